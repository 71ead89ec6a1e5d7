// The talking head and the screen fade on the GL device (llvmpipe), 800 x 600: the intel-events
// panel loaded through the movie loader speaks Sergeant Vell's sample line, with her looping
// portrait clip (movies:portraits/vell.lua) playing in the portrait's rectangle, the subtitle's
// letters over their background and her name from the portrait file; the fader panel, at the
// end of a fade out, covers every pixel with the fade colour. The match's pause holds the
// portrait, a portrait shown again resumes where it stopped, and a line without a speaker shows
// the intercepted transmission's overlay. The speaking frame is written to
// "talking_head.png" in the test's temporary folder. Skipped with the reason when there is no EGL
// device.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/filesystem/filepath.h"
#include "engine/localizer/localizer.h"
#include "engine/localizer/stringtablesource.h"
#include "engine/prismel/pngfile.h"
#include "game/gamemodui/panels/inteleventspanel.h"
#include "game/gamemodui/panels/uifaderpanel.h"
#include "game/gamemodui/talkingheadplayer.h"
#include "game/scaleform/sfdivxmovie.h"
#include "game/scaleform/sfmoviemanager.h"
#include "kits/gfx/gfx.h"
#include "shared/renderanim/moviemanager.h"
#include "shared/renderanim/renderanim.h"
#include "support/uipicture.h"

namespace
{
constexpr const char* kMoviesSource = "talkingheadpicture-movies";
constexpr uint32_t kClear = 0xFF808080u;
constexpr uint32_t kSubtitleColour = 0xFFF2F2F2u;  // intel_events_panel.uid
constexpr uint32_t kNameColour = 0xFFF2D890u;

struct Rect
{
    int32_t left, top, width, height;
};

class TalkingHeadPictureTest : public testsupport::UIPictureTest
{
protected:
    TalkingHeadPictureTest() : UIPictureTest({"talkingheadpicture-data", "2", kClear})
    {
        width = 800;
        height = 600;
    }
    void SetUp() override
    {
        UIPictureTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
        {
            return;
        }
        const char* root = std::getenv("AFL2_SOURCE_DIR");
        ASSERT_TRUE(fs::FilePath::AddAlias("movies", kMoviesSource,
                                           std::string(root) + "/data/GameAssets/Data/movies", 0));
        ASSERT_TRUE(ra::Startup("Data:"));
        ASSERT_TRUE(MovieManager::Create());
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(loc::StringTableSource::Compile(
            "7410001\tHold the ridge. Their armour comes over the ash at first light.\n"
            "7410010\tSergeant Vell\n7410011\tIntercepted transmission\n",
            bytes, &error));
        ASSERT_TRUE(Localizer::ResLoadFromMemory(bytes, "talkingheadpicture", &error)) << error;
        moviesReady = true;
    }
    void TearDown() override
    {
        if (moviesReady)
        {
            Localizer::ResUnload("talkingheadpicture");
            SFMovieManager::Instance()->Clear();
            MovieManager::Destroy();
            ra::Shutdown();
            fs::FilePath::RemoveAlias("movies", kMoviesSource);
        }
        UIPictureTest::TearDown();
    }

    // A rectangle of the stage (1600 x 1200) in window pixels, through the panel's viewport.
    Rect OnScreen(const SFMovie& movie, float x, float y, float w, float h) const
    {
        GFxMovieView* view = movie.GetMovieView();  // one reference added
        GFxViewport viewport;
        view->GetViewport(&viewport);
        view->Release();
        const float scale = static_cast<float>(viewport.height) / 1200.0f;
        return {viewport.left + static_cast<int32_t>(x * scale + 0.5f),
                viewport.top + static_cast<int32_t>(y * scale + 0.5f),
                static_cast<int32_t>(w * scale), static_cast<int32_t>(h * scale)};
    }
    std::vector<uint32_t> Pixels(const Rect& r) const
    {
        std::vector<uint32_t> pixels;
        for (int32_t y = r.top + 2; y < r.top + r.height - 2; ++y)
        {
            for (int32_t x = r.left + 2; x < r.left + r.width - 2; ++x)
            {
                pixels.push_back(At(x, y) & 0x00FFFFFFu);
            }
        }
        return pixels;
    }
    int Count(const Rect& r, uint32_t colour, int tolerance) const
    {
        int count = 0;
        for (uint32_t pixel : Pixels(r))
        {
            count += testsupport::Near(pixel, colour, tolerance) ? 1 : 0;
        }
        return count;
    }

    // The frame, top row first, in the test's temporary folder.
    void WritePicture(const std::string& name) const
    {
        const std::string path = ::testing::TempDir() + name;
        std::vector<uint32_t> rows(static_cast<size_t>(width) * height);
        for (int32_t y = 0; y < height; ++y)
        {
            for (int32_t x = 0; x < width; ++x)
            {
                rows[static_cast<size_t>(y) * width + x] = At(x, y) | 0xFF000000u;
            }
        }
        EXPECT_TRUE(pm::WritePNG(path, rows.data(), width, height)) << path;
    }

    bool moviesReady = false;
};

TEST_F(TalkingHeadPictureTest, TheIntelEventsPanelSpeaksWithAMovingPortrait)
{
    SFMovieManager& manager = *SFMovieManager::Instance();
    auto* panel = new IntelEventsPanel();
    ASSERT_TRUE(panel->HasMovieView());
    manager.AddMovie(panel, IntelEventsPanel::kLayer);
    bool paused = false;
    TalkingHeadPlayer::Services services;
    services.isPaused = [&paused]() { return paused; };
    TalkingHeadPlayer player(true, TalkingHeadPlayer::kInGameSlot, services, panel);
    TalkingHeadPlayer::Line line = TalkingHeadPlayer::MakeLine(7410001);
    line.actor = "vell";
    line.duration = 5.0f;
    ASSERT_TRUE(player.PlaySpeech(line, false));
    player.Update(0.0f);
    ASSERT_TRUE(player.IsPlaying());
    ASSERT_EQ(player.GetPortraitFile(), "movies:portraits/vell.lua");
    ASSERT_TRUE(panel->GetPortrait()->IsOpen());
    EXPECT_EQ(player.GetStats().portraitsShown, 1u);

    // The intel event's clip lies at (16, 800) of the stage; the portrait 160 x 160 at (0, 32)
    // in it, the name at (176, 32) and the subtitle at (176, 72).
    DrawFrame(0.25f);
    const Rect portrait = OnScreen(*panel, 16.0f, 832.0f, 160.0f, 160.0f);
    const Rect name = OnScreen(*panel, 192.0f, 832.0f, 456.0f, 28.0f);
    const Rect subtitle = OnScreen(*panel, 192.0f, 872.0f, 456.0f, 104.0f);
    WritePicture("talking_head.png");
    const std::vector<uint32_t> first = Pixels(portrait);
    int drawn = 0;
    for (uint32_t pixel : first)
    {
        drawn += testsupport::Near(pixel, kClear, 4) ? 0 : 1;
    }
    EXPECT_GT(drawn, static_cast<int>(first.size()) * 9 / 10) << "the video fills the portrait";
    EXPECT_GT(Count(subtitle, kSubtitleColour, 40), 30) << "the subtitle's letters";
    EXPECT_GT(Count(name, kNameColour, 40), 15) << "the speaker's name";
    const Rect overlay = OnScreen(*panel, 16.0f, 800.0f, 160.0f, 24.0f);
    EXPECT_EQ(Count(overlay, 0xFF802020u, 12), 0) << "no intercepted transmission";

    player.Update(0.25f);
    DrawFrame(0.25f);
    const std::vector<uint32_t> second = Pixels(portrait);
    ASSERT_EQ(second.size(), first.size());
    int moved = 0;
    for (size_t i = 0; i < first.size(); ++i)
    {
        moved += testsupport::Near(first[i], second[i], 8) ? 0 : 1;
    }
    EXPECT_GT(moved, 20) << "the portrait moves from one frame to the next";

    // The match's pause holds the portrait where it is.
    paused = true;
    player.Update(0.25f);
    DrawFrame(0.25f);
    const std::vector<uint32_t> held = Pixels(portrait);
    player.Update(0.25f);
    DrawFrame(0.25f);
    EXPECT_EQ(Pixels(portrait), held);
    paused = false;
    player.Update(0.25f);
    DrawFrame(0.25f);
    EXPECT_NE(Pixels(portrait), held);

    // The portrait resumes where it stopped the last time it showed.
    player.StopAll();
    const float stopped = player.GetSavedPortraitPosition("movies:portraits/vell.lua");
    EXPECT_GT(stopped, 0.5f);
    for (int i = 0; i < 3; ++i)
    {
        player.Update(0.25f);  // the panel closes and the video stops
        DrawFrame(0.25f);
    }
    EXPECT_FALSE(player.IsClosing());
    ASSERT_TRUE(player.PlaySpeech(line, false));
    player.Update(0.0f);
    EXPECT_NEAR(panel->GetPortrait()->GetTime(), stopped, 0.2f);

    // A line without a speaker shows the missing-speaker portrait with its intercepted
    // transmission's overlay (0xFF802020, 160 x 24 at the intel event's top left).
    TalkingHeadPlayer::Line nobody = TalkingHeadPlayer::MakeLine(7410001);
    nobody.duration = 5.0f;
    ASSERT_TRUE(player.PlaySpeech(nobody, false));
    player.Update(0.0f);
    EXPECT_EQ(player.GetPortraitFile(), "movies:portraits/speech_missing.lua");
    DrawFrame(0.25f);
    EXPECT_GT(Count(overlay, 0xFF802020u, 12), overlay.width * overlay.height / 3);
    EXPECT_GT(Count(name, kNameColour, 40), 15) << "the overlay's speaker name";
}

TEST_F(TalkingHeadPictureTest, AtTheEndOfAFadeOutEveryPixelIsTheFadeColour)
{
    SFMovieManager& manager = *SFMovieManager::Instance();
    auto* fader = new UIFaderPanel();
    ASSERT_TRUE(fader->HasMovieView());
    fader->SetVisibleQuiet(false);
    manager.AddMovie(fader, UIFaderPanel::kLayer);
    constexpr uint32_t kColour = 0xFF3050A0u;
    fader->Fade(UIFaderPanel::kFadingOut, kColour);
    int frames = 0;
    while (fader->GetState() != UIFaderPanel::kNoFade && frames < 90)
    {
        DrawFrame();
        ++frames;
    }
    ASSERT_EQ(fader->GetState(), UIFaderPanel::kNoFade) << "the transition completes";
    EXPECT_GT(frames, 5) << "a fade, not a cut";
    EXPECT_TRUE(fader->IsVisible());
    DrawFrame();
    int off = 0;
    for (int32_t y = 0; y < height; ++y)
    {
        for (int32_t x = 0; x < width; ++x)
        {
            off += testsupport::Near(At(x, y), kColour, 2) ? 0 : 1;
        }
    }
    EXPECT_EQ(off, 0);

    // The fade back in takes the card away.
    fader->Fade(UIFaderPanel::kFadingIn, kColour & 0x00FFFFFFu);
    for (frames = 0; fader->GetState() != UIFaderPanel::kNoFade && frames < 90; ++frames)
    {
        DrawFrame();
    }
    EXPECT_FALSE(fader->IsVisible());
    DrawFrame();
    EXPECT_TRUE(testsupport::Near(At(width / 2, height / 2), kClear, 2));
}
}  // namespace

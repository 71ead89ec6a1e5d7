/*
 * Exercises the full-screen video panel on a recording view, which keeps the calls sent to the
 * movie so that they can be read back. Two tests check the placement arithmetic, one the movie
 * description, and the rest play a short sample clip on a null render device. A show goes from
 * LoadMovie through Play and a run of updates to one of three ends: the clip's end, a skip by
 * Escape, or Stop. The tests follow what an end must give back: the cursor, the open movie, the
 * finished callback and the hold on the tooltips.
 */
#include "game/gamemodui/panels/fullscreendisplaypanel.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/localizer/localizer.h"
#include "engine/platform/input.h"
#include "engine/platform/window.h"
#include "engine/util/dictionary.h"
#include "engine/util/systemconfig.h"
#include "game/gamemodui/panels/tooltippanel.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfdivxmovie.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/sftext.h"
#include "kits/gfx/recordingmovieview.h"
#include "kits/gfx/uidesc/uidescription.h"
#include "shared/renderanim/moviemanager.h"
#include "shared/renderanim/renderanim.h"
#include "support/renderdevice.h"

namespace
{
constexpr const char* kClip = "Data:movies/startup.lua";  // 2 s, 128 x 72, two subtitles

// A recording view of a 1024 x 768 stage. The definition comes first because the view is created
// from it. Several panels may use one view in turn, and recorded calls stay in its journal until
// it is cleared.
struct RecordedView
{
    GFxPtr<RecordingMovieDef> definition{
        GFxNew<RecordingMovieDef>("fullscreen.uid", 1024.0f, 768.0f)};
    GFxPtr<GFxMovieView> view{definition->CreateInstance(true)};

    RecordingMovieView& Recording() const { return static_cast<RecordingMovieView&>(*view); }
    // Only the size is set. The panel takes the viewport's aspect from it, so a test sets it
    // before loading a movie.
    void SetViewport(int32_t width, int32_t height) const
    {
        GFxViewport viewport;
        viewport.width = width;
        viewport.height = height;
        view->SetViewport(viewport);
    }
};

Plat::InputEvent Key(Plat::InputEventType type, Plat::InputKey key)
{
    Plat::InputEvent event;
    event.type = type;
    event.device = Plat::InputDevice_Keyboard;
    event.key = key;
    return event;
}

// The panel on a recording view, playing the sample start-up clip on the null device.
class FullScreenDisplayPanelTest : public testing::Test
{
protected:
    // The steps build on one another, first the device, then the animation library, then the movie
    // manager, and TearDown undoes them in reverse. A failed ASSERT here keeps the test body from
    // running, but TearDown still runs.
    void SetUp() override
    {
        std::string reason;
        ASSERT_TRUE(testsupport::StartTestDevice(false, 320, 180, reason)) << reason;
        ASSERT_TRUE(ra::Startup("Data:"));
        ASSERT_TRUE(MovieManager::Create());
        // A known start, since the tests read the cursor's visibility and a modal show hides it.
        Plat::Input::ShowCursor(true);
    }
    void TearDown() override
    {
        MovieManager::Destroy();
        ra::Shutdown();
        testsupport::StopTestDevice();
        Plat::Window::Shutdown();
        Plat::Input::Shutdown();
    }

public:
    // These members are public because a test is a class derived from the fixture, and C++ does
    // not let it form a pointer to a protected member through the fixture's name.
    void Finished(int32_t reason) { reasons.push_back(reason); }
    FullScreenDisplayPanel::FinishedDelegate Callback()
    {
        return {static_cast<FullScreenDisplayPanelTest*>(this),
                &FullScreenDisplayPanelTest::Finished};
    }

    // Plays the next of a list from inside the finished callback, as the start-up movies do.
    void PlayNext(int32_t reason)
    {
        reasons.push_back(reason);
        // The count falls before it is tested, so with 3 at the start the first and second end
        // each start another show and the third stops the chain. At zero the movie is not even
        // loaded.
        if (--remaining > 0 && chained->LoadMovie(kClip))
        {
            chained->SetFinishedCallback({static_cast<FullScreenDisplayPanelTest*>(this),
                                          &FullScreenDisplayPanelTest::PlayNext});
            chained->Play(false);
        }
    }

    std::vector<int32_t> reasons;
    // The panel that PlayNext drives. It is not owned, and the test must set it before the first
    // show can end.
    FullScreenDisplayPanel* chained = nullptr;
    // Shows left, the one now playing included.
    int remaining = 0;
};

TEST(FitVideoRectTest, KeepingTheAspectLetterboxesInsideTheStage)
{
    struct Case
    {
        float videoAspect, viewportAspect;
        bool keep;
        float x, y, width, height;
    };
    // The rectangle is in stage units, and the stage is stretched over the viewport. A 16:9 video
    // in a 4:3 viewport gets 768 * 0.75 = 576 of the height and (768 - 576) / 2 = 96 above it. A
    // 4:3 video in a 16:9 viewport gets 1024 * 0.75 = 768 of the width; that square looks 4:3 once
    // stretched. An aspect of zero falls back to the whole stage.
    const Case cases[] = {
        {16.0f / 9.0f, 4.0f / 3.0f, true, 0.0f, 96.0f, 1024.0f, 576.0f},  // bars above and below
        {4.0f / 3.0f, 16.0f / 9.0f, true, 128.0f, 0.0f, 768.0f, 768.0f},  // bars at the sides
        {4.0f / 3.0f, 4.0f / 3.0f, true, 0.0f, 0.0f, 1024.0f, 768.0f},    // the same shape
        {16.0f / 9.0f, 4.0f / 3.0f, false, 0.0f, 0.0f, 1024.0f, 768.0f},  // stretched
        {0.0f, 4.0f / 3.0f, true, 0.0f, 0.0f, 1024.0f, 768.0f},           // no video shape
        {16.0f / 9.0f, 0.0f, true, 0.0f, 0.0f, 1024.0f, 768.0f},          // no viewport shape
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.videoAspect << " in " << c.viewportAspect);
        const VideoRect rect =
            FitVideoRect(c.videoAspect, c.viewportAspect, 1024.0f, 768.0f, c.keep);
        EXPECT_FLOAT_EQ(rect.x, c.x);
        EXPECT_FLOAT_EQ(rect.y, c.y);
        EXPECT_FLOAT_EQ(rect.width, c.width);
        EXPECT_FLOAT_EQ(rect.height, c.height);
    }
}

TEST(FullScreenDisplayPanelPlacement, CoversTheMonitorGridAndScalesTheSubtitles)
{
    struct Case
    {
        int32_t columns, rows, width, height;
        int32_t left, top, movieWidth, movieHeight;
        float scaleX, scaleY, subtitleWidth;
    };
    // The movie covers the whole grid, centred across and ending at the cell's bottom edge: for 2
    // x 2 cells of 800 x 600, left is (800 - 1600) / 2 = -400 and top is 600 - 1200 = -600. The
    // horizontal scale is the column count times 4:3 over the cell's aspect, 3 * 0.75 = 2.25 for
    // three 16:9 cells. The subtitle width starts from 921.6, nine tenths of 1024, and grows the
    // opposite way: 921.6 * 3 / 0.75 = 3686.4.
    const Case cases[] = {
        {1, 1, 1024, 768, 0, 0, 1024, 768, 1.0f, 1.0f, 921.6f},
        {3, 1, 1920, 1080, -1920, 0, 5760, 1080, 2.25f, 1.0f, 3686.4f},
        {2, 2, 800, 600, -400, -600, 1600, 1200, 2.0f, 2.0f, 1843.2f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.columns << "x" << c.rows << " of " << c.width << "x" << c.height);
        RecordedView recorded;
        FullScreenDisplayPanel panel(recorded.view.Get());
        panel.SetHorizontalMonitorCount(c.columns);
        panel.SetVerticalMonitorCount(c.rows);
        int32_t left = 7;
        int32_t top = 7;
        int32_t movieWidth = 1024;
        int32_t movieHeight = 768;
        panel.AdjustViewport(c.width, c.height, 1.0f, left, top, movieWidth, movieHeight);
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(top, c.top);
        EXPECT_EQ(movieWidth, c.movieWidth);
        EXPECT_EQ(movieHeight, c.movieHeight);
        const std::vector<GFxStoredValue>* scale =
            recorded.Recording().LastInvokeArgs("Receive_SetMovieClipScale");
        const std::vector<GFxStoredValue>* width =
            recorded.Recording().LastInvokeArgs("Receive_SetMovieClipWidth");
        const std::vector<GFxStoredValue>* x =
            recorded.Recording().LastInvokeArgs("Receive_SetMovieClipX");
        // Null pointers must end the test here, as the lines below dereference all three.
        ASSERT_TRUE(scale != nullptr && width != nullptr && x != nullptr);
        ASSERT_GE(scale->size(), 2u);
        // The arguments are read from the end of the list: the last two are the horizontal and the
        // vertical scale.
        EXPECT_NEAR((*scale)[scale->size() - 2].GetNumber(), c.scaleX, 1e-3);
        EXPECT_NEAR(scale->back().GetNumber(), c.scaleY, 1e-3);
        EXPECT_NEAR(width->back().GetNumber(), c.subtitleWidth, 1e-2);
        EXPECT_NEAR(x->back().GetNumber(), 20.0, 1e-6);
    }
}

TEST(FullScreenDisplayPanelMovie, TheMovieDescriptionHasTheVideoAndSubtitleClips)
{
    GFxMovieData data;
    std::string error;
    const char* root = getenv("AFL2_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(LoadUIDescriptionFile(
        std::string(root) + "/data/GameAssets/Data/UI/movies/fullscreen_display.uid", data, error))
        << error;
    const GFxClipNode* picture = nullptr;
    bool hasSubtitle = false;
    for (const GFxClipNode& clip : data.clips)
    {
        // Keeps a match found earlier while the loop goes on to look for the subtitle. The pointer
        // refers into data.clips, which is not changed afterwards.
        picture = clip.path == "/display_item" ? &clip : picture;
        hasSubtitle =
            hasSubtitle || (clip.path == "/subtitle_text" && clip.kind == GFxClipKind::Text);
    }
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->kind, GFxClipKind::Image);
    // The picture shows the texture the video widget registers.
    EXPECT_EQ(picture->image, FullScreenDisplayPanel::kVideoTexture);
    EXPECT_TRUE(hasSubtitle);
}

TEST_F(FullScreenDisplayPanelTest, LoadingFailsForAMissingMovieOrWithoutAView)
{
    RecordedView recorded;
    FullScreenDisplayPanel panel(recorded.view.Get());
    EXPECT_EQ(GetPanelMovieID(FullScreenDisplayPanel::kPanelSlot), panel.GetMovieId());
    EXPECT_FALSE(panel.LoadMovie("Data:movies/no_such_movie.lua"));
    EXPECT_FALSE(panel.LoadMovie(nullptr));
    EXPECT_FALSE(panel.GetVideoWidget()->IsOpen());
    panel.Play(false);  // nothing loaded: no show
    EXPECT_FALSE(panel.IsPlaying());
    EXPECT_TRUE(Plat::Input::IsCursorVisible());

    FullScreenDisplayPanel withoutView(nullptr);
    EXPECT_FALSE(withoutView.LoadMovie(kClip));
    // The failed loads must leave no movie open in the manager.
    EXPECT_EQ(MovieManager::Instance()->GetMovieCount(), 0u);
}

TEST_F(FullScreenDisplayPanelTest, EscapeSkipsOnlyAModalSkippableShow)
{
    struct Case
    {
        bool modal, skippable;
        Plat::InputEventType type;
        Plat::InputKey key;
        bool consumed;
    };
    // Only the first case ends the show; each of the others changes one condition of it: not
    // skippable, not modal, a release instead of a press, another key.
    const Case cases[] = {
        {true, true, Plat::InputEvent_KeyPress, Plat::Key_Escape, true},
        {true, false, Plat::InputEvent_KeyPress, Plat::Key_Escape, false},
        {false, true, Plat::InputEvent_KeyPress, Plat::Key_Escape, false},
        {true, true, Plat::InputEvent_KeyRelease, Plat::Key_Escape, false},
        {true, true, Plat::InputEvent_KeyPress, Plat::Key_Space, false},
    };
    RecordedView recorded;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.modal << c.skippable << c.type << " " << c.key);
        reasons.clear();
        FullScreenDisplayPanel panel(recorded.view.Get());
        ASSERT_TRUE(panel.LoadMovie(kClip));
        panel.SetModal(c.modal);
        panel.SetSkippable(c.skippable);
        panel.SetFinishedCallback(Callback());
        panel.Play(false);
        EXPECT_EQ(Plat::Input::IsCursorVisible(), !c.modal);  // a modal show hides it
        // The return value tells whether the panel consumed the key. One that is not consumed must
        // leave the show running and the callback unrun.
        EXPECT_EQ(panel.OnInputEvent(Key(c.type, c.key), false, true), c.consumed);
        EXPECT_EQ(panel.IsPlaying(), !c.consumed);
        EXPECT_EQ(reasons, c.consumed ? std::vector<int32_t>{FullScreenDisplayPanel::Finish_Skipped}
                                      : std::vector<int32_t>{});
        if (c.consumed)
        {
            EXPECT_TRUE(Plat::Input::IsCursorVisible());
            EXPECT_FALSE(panel.GetVideoWidget()->IsOpen());  // released when skipped
            // A second Escape finds no show.
            EXPECT_FALSE(panel.OnInputEvent(Key(c.type, c.key), false, true));
        }
        // Ends the shows that Escape did not, so the cursor is back before the next case checks
        // it.
        panel.Stop();
        EXPECT_TRUE(Plat::Input::IsCursorVisible());
    }
}

TEST_F(FullScreenDisplayPanelTest, TheFinishedCallbackRunsOnceAtTheEndOrOnSkip)
{
    struct Case
    {
        bool skip;
        bool loop;
        std::vector<int32_t> reasons;
    };
    const Case cases[] = {
        {false, false, {FullScreenDisplayPanel::Finish_Ended}},
        {true, false, {FullScreenDisplayPanel::Finish_Skipped}},
        {false, true, {}},  // a looping show only ends when skipped or stopped
        {true, true, {FullScreenDisplayPanel::Finish_Skipped}},
    };
    RecordedView recorded;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "skip " << c.skip << " loop " << c.loop);
        reasons.clear();
        FullScreenDisplayPanel panel(recorded.view.Get());
        ASSERT_TRUE(panel.LoadMovie(kClip));
        panel.SetFinishedCallback(Callback());
        panel.Play(c.loop);
        if (c.skip)
        {
            panel.Update(0.5f);
            // Neither SetModal nor SetSkippable is called in this test, so the accepted Escape
            // also shows that a new panel is modal and skippable.
            EXPECT_TRUE(
                panel.OnInputEvent(Key(Plat::InputEvent_KeyPress, Plat::Key_Escape), false, true));
        }
        for (int frame = 0; frame < 60; ++frame)  // 6 s: past the end three times over
        {
            panel.Update(0.1f);
        }
        // The updates go on long after the end, so a callback that ran again on a later frame
        // would add a second entry.
        EXPECT_EQ(reasons, c.reasons);
        EXPECT_EQ(panel.IsPlaying(), c.loop && !c.skip);
        panel.Stop();
        EXPECT_EQ(reasons, c.reasons);  // Stop forgets the callback
    }
    EXPECT_EQ(MovieManager::Instance()->GetMovieCount(), 0u);
}

// Loads and plays from inside the finished callback, while the panel is still dealing with the end
// of the show before. The first show is skipped and the next two run out, so both kinds of end are
// tried as the place to start another.
TEST_F(FullScreenDisplayPanelTest, TheCallbackMayPlayTheNextMovie)
{
    RecordedView recorded;
    FullScreenDisplayPanel panel(recorded.view.Get());
    chained = &panel;
    remaining = 3;
    ASSERT_TRUE(panel.LoadMovie(kClip));
    panel.SetFinishedCallback(
        {static_cast<FullScreenDisplayPanelTest*>(this), &FullScreenDisplayPanelTest::PlayNext});
    panel.Play(false);
    panel.Update(0.5f);
    EXPECT_TRUE(panel.OnInputEvent(Key(Plat::InputEvent_KeyPress, Plat::Key_Escape), false, true));
    for (int frame = 0; frame < 100; ++frame)  // 10 s: the two further shows play to their end
    {
        panel.Update(0.1f);
    }
    const std::vector<int32_t> expected = {FullScreenDisplayPanel::Finish_Skipped,
                                           FullScreenDisplayPanel::Finish_Ended,
                                           FullScreenDisplayPanel::Finish_Ended};
    EXPECT_EQ(reasons, expected);
    EXPECT_FALSE(panel.IsPlaying());
    EXPECT_TRUE(Plat::Input::IsCursorVisible());
    // The panel is still alive and Stop was not called, so the last show's end alone must have
    // released its movie.
    EXPECT_EQ(MovieManager::Instance()->GetMovieCount(), 0u);
}

TEST_F(FullScreenDisplayPanelTest, StopWithoutAMovieDoesNothing)
{
    RecordedView recorded;
    FullScreenDisplayPanel panel(recorded.view.Get());
    panel.SetFinishedCallback(Callback());
    // Cleared so that the count below covers Stop alone and none of the calls made while the panel
    // was set up.
    recorded.Recording().Journal().Clear();
    const int32_t cursorChanges = Plat::Input::GetCursorChangeCount();
    panel.Stop();
    EXPECT_TRUE(reasons.empty());
    EXPECT_EQ(Plat::Input::GetCursorChangeCount(), cursorChanges);
    EXPECT_EQ(recorded.Recording().GetJournal().Count(GFxJournalKind::Invoke), 0u);
    EXPECT_FALSE(panel.IsPlaying());
}

TEST_F(FullScreenDisplayPanelTest, KeepAspectLetterboxesTheVideoInsideTheViewport)
{
    struct Case
    {
        int32_t width, height;
        bool keep;
        VideoRect rect;
    };
    // The clip is 16:9 on a 1024 x 768 stage.
    const Case cases[] = {
        {1024, 768, true, {0.0f, 96.0f, 1024.0f, 576.0f}},
        {1920, 1080, true, {0.0f, 0.0f, 1024.0f, 768.0f}},
        {1024, 768, false, {0.0f, 0.0f, 1024.0f, 768.0f}},
    };
    RecordedView recorded;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " keep " << c.keep);
        // Set before the movie is loaded, because the rectangle is read straight after LoadMovie
        // with no update between.
        recorded.SetViewport(c.width, c.height);
        FullScreenDisplayPanel panel(recorded.view.Get());
        panel.SetKeepAspect(c.keep);
        ASSERT_TRUE(panel.LoadMovie(kClip));
        const VideoRect& rect = panel.GetVideoRect();
        EXPECT_FLOAT_EQ(rect.x, c.rect.x);
        EXPECT_FLOAT_EQ(rect.y, c.rect.y);
        EXPECT_FLOAT_EQ(rect.width, c.rect.width);
        EXPECT_FLOAT_EQ(rect.height, c.rect.height);
        const std::vector<GFxStoredValue>* args =
            recorded.Recording().LastInvokeArgs("SetAspectRatio");
        ASSERT_NE(args, nullptr);
        ASSERT_EQ(args->size(), 3u);
        EXPECT_NEAR((*args)[0].GetNumber(), 16.0 / 9.0, 1e-4);
        // The cast avoids an integer division, which would turn 1024 / 768 into 1.
        EXPECT_NEAR((*args)[1].GetNumber(), static_cast<double>(c.width) / c.height, 1e-4);
        EXPECT_EQ((*args)[2].GetBool(), c.keep);
    }
    // Turning the aspect off while a video is open stretches it over the stage.
    recorded.SetViewport(1024, 768);
    FullScreenDisplayPanel panel(recorded.view.Get());
    ASSERT_TRUE(panel.LoadMovie(kClip));
    EXPECT_FLOAT_EQ(panel.GetVideoRect().height, 576.0f);
    // The rectangle must change at once, without a new load: from 576 high to the full 768.
    panel.SetKeepAspect(false);
    EXPECT_FLOAT_EQ(panel.GetVideoRect().height, 768.0f);
}

TEST_F(FullScreenDisplayPanelTest, SubtitlesFollowTheClockAndClearAfterTheLast)
{
    const char* root = getenv("AFL2_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    std::string error;
    // The expected texts are the English ones, so the locale is loaded before the movie and its
    // subtitles.
    ASSERT_TRUE(Localizer::ResLoad(std::string(root) + "/data/GameAssets/Locale/english", &error))
        << error;
    RecordedView recorded;
    FullScreenDisplayPanel panel(recorded.view.Get());
    ASSERT_TRUE(panel.LoadMovie(kClip));
    panel.SetModal(false);
    panel.Play(false);
    EXPECT_TRUE(panel.GetSubtitleText()->IsVisible());
    // The clip's subtitles run 0..1 s and 1..2 s.
    struct Step
    {
        float dt;
        const char16_t* text;
    };
    // The steps add up to 0.5, 0.9, 1.2, 2.2, 2.3 and 7.3 s. The third crosses the change at 1 s,
    // the fourth passes the last subtitle's end at 2 s, and the last two show that the text stays
    // empty.
    const Step steps[] = {
        {0.5f, u"Colour bars: the picture is on."},
        {0.4f, u"Colour bars: the picture is on."},
        {0.3f, u"Each frame counts itself in white blocks."},
        {1.0f, u""},  // past the last one
        {0.1f, u""},  // the list is dropped
        {5.0f, u""},
    };
    float time = 0.0f;
    for (const Step& step : steps)
    {
        time += step.dt;
        SCOPED_TRACE(testing::Message() << "at " << time << " s");
        panel.OnUpdate(step.dt);
        EXPECT_EQ(std::u16string(panel.GetSubtitleText()->GetText().c_str()), step.text);
    }
    panel.Stop();
    Localizer::ResUnload();
}

// The subtitle text shows unless the setting "ShowSubtitles" is 0; a setting never stored,
// or no settings store at all, shows it.
TEST_F(FullScreenDisplayPanelTest, TheSubtitleSettingShowsOrHidesTheText)
{
    // The value counts only when it is stored. Any stored value but 0 shows the text, 2 and -3
    // included.
    const struct
    {
        bool store;
        bool stored;
        int32_t value;
        bool shown;
    } cases[] = {
        {false, false, 0, true}, {true, false, 0, true}, {true, true, 1, true},
        {true, true, 0, false},  {true, true, 2, true},  {true, true, -3, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "store " << c.store << " stored " << c.stored << " value " << c.value);
        if (c.store)
        {
            SystemConfig::Initialize();
            if (c.stored)
            {
                SystemConfig::Instance().SetSetting(
                    Dictionary::Instance().GetKey(FullScreenDisplayPanel::kShowSubtitles), c.value);
            }
        }
        // Asked before a panel exists, so the answer comes from the settings alone; the panel's
        // own text is then checked against it.
        EXPECT_EQ(AreSubtitlesShown(), c.shown);
        RecordedView recorded;
        FullScreenDisplayPanel panel(recorded.view.Get());
        ASSERT_TRUE(panel.LoadMovie(kClip));
        panel.SetModal(false);
        panel.Play(false);
        EXPECT_EQ(panel.GetSubtitleText()->IsVisible(), c.shown);
        panel.Stop();
        if (c.store)
        {
            // Closes the store opened for this case, so that the next one can open its own.
            SystemConfig::Shutdown();
        }
    }
}

}  // namespace

// A show holds the tooltips back while it plays: one count per show, however often it was
// started, given back once when it ends, is skipped or is stopped.
TEST_F(FullScreenDisplayPanelTest, TooltipsWaitWhileAShowPlays)
{
    // The tooltip panel is added to a layer of the movie manager, so the manager has to exist
    // first.
    SFMovieManager::Create();
    RecordedView tipView;
    TooltipPanel* tooltips = TooltipPanel::AddToLayer(
        *SFMovieManager::Instance(), TooltipPanel::kFrontEndLayer, tipView.view.Get());
    ASSERT_EQ(TooltipPanel::Instance(), tooltips);
    enum End
    {
        kEnded,
        kSkipped,
        kStopped
    };
    for (const End end : {kEnded, kSkipped, kStopped})
    {
        SCOPED_TRACE(end);
        RecordedView recorded;
        FullScreenDisplayPanel panel(recorded.view.Get());
        ASSERT_TRUE(panel.LoadMovie(kClip));
        panel.Play(false);
        // If each Play took a count, the single end below would leave the tooltips disabled.
        panel.Play(false);  // started again: still one count
        EXPECT_FALSE(tooltips->IsEnabled());
        if (end == kSkipped)
        {
            panel.OnInputEvent(Key(Plat::InputEvent_KeyPress, Plat::Key_Escape), false, true);
        }
        else if (end == kStopped)
        {
            panel.Stop();
        }
        // In the first case these updates bring the show to its end. In the other two they run on
        // a show already over, which must not disturb the count.
        for (int frame = 0; frame < 30; ++frame)  // 3 s: past the 2 s clip
        {
            panel.Update(0.1f);
        }
        EXPECT_TRUE(tooltips->IsEnabled());
        panel.Stop();  // a second end gives nothing back twice
        EXPECT_TRUE(tooltips->IsEnabled());
    }
    // A panel that goes while its show plays gives the count back too.
    {
        RecordedView recorded;
        FullScreenDisplayPanel panel(recorded.view.Get());
        ASSERT_TRUE(panel.LoadMovie(kClip));
        // Looping, so the show cannot end by itself and only the panel's destructor is left to
        // give the count back.
        panel.Play(true);
        EXPECT_FALSE(tooltips->IsEnabled());
    }
    EXPECT_TRUE(tooltips->IsEnabled());
    // Comes after the last use of the tooltip panel, which was placed in this manager's layer.
    SFMovieManager::Destroy();
}

// The recorded match's loading screen drawn on the GL device (llvmpipe), 1024 x 768, read back:
// the free-for-all match of two computer players shows its two rows in their team colours and
// no other row; a bar's filled share is the load progress. Skipped with the reason when there
// is no EGL device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/filesystem/filepath.h"
#include "engine/platform/options.h"
#include "engine/prismel/device.h"
#include "engine/prismel/offscreenstart.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/frontend/scaleformfrontend/gameloadpanel.h"
#include "game/scaleform/sffontglue.h"
#include "game/scaleform/sfmovieloader.h"
#include "game/scaleform/sfrenderer.h"
#include "kits/gfx/gfx.h"
#include "kits/gfx/gfxmoviedata.h"
#include "kits/gfx/runtime/gfxmoviedefimpl.h"
#include "kits/gfx/uidesc/uidescription.h"
#include "shared/userinterfaceproxies/renderproxy.h"
#include "support/uipicture.h"

namespace
{
constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;
constexpr const char* kDataSource = "gameloadpicture-data";
// The team colours of free-for-all teams 0 and 1 (relation entries 4 and 5); the others grey.
constexpr uint32_t kTeam0 = 0xFFE02090u;
constexpr uint32_t kTeam1 = 0xFF20C0E0u;
// The row clips of our movie: rows 50 pixels apart from y 150; a bar 132 x 16 at (840, 164).
constexpr int32_t kBarLeft = 840;
constexpr int32_t kBarWidth = 132;
constexpr int32_t kBarTop = 164;
constexpr int32_t kBarHeight = 16;
constexpr int32_t kRowSpacing = 50;

using testsupport::Near;

class GameLoadPictureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* root = std::getenv("AFL2_SOURCE_DIR");
        ASSERT_NE(root, nullptr);
        ASSERT_TRUE(fs::FilePath::AddAlias("DATA", kDataSource,
                                           std::string(root) + "/data/GameAssets/Data", 0));
        AFL2_REQUIRE_GL_THREADS("2", kWidth, kHeight);
        started = true;
        RenderProxy::Init();
        ASSERT_TRUE(testsupport::CreateDescriptionLoader(glyphs, renderer));
        Plat::Options::SetCommandLine(0, nullptr);

        // The recorded match: the sample map, free-for-all, two computer players of teams 0
        // and 1 at positions 0 and 1.
        ScenarioInfo scenario;
        scenario.SetPath("data:maps\\ffa\\ash_fields");
        info.SetScenario(scenario);
        info.SetGameType(GT_SINGLEPLAYER_FFA_SOLO);
        info.SetPlayerCount(2);
        for (size_t index = 0; index < 2; ++index)
        {
            GameInfo::PlayerInfo& slot = info.GetPlayer(index);
            slot.kind = GameInfo::LocalComputer;
            slot.setupPosition = static_cast<int32_t>(index);
            slot.team = static_cast<uint32_t>(index);
            slot.raceId = static_cast<uint8_t>(index);
            slot.computerDifficulty = 1;
        }
        sources.mapDisplayName = u"Ash Fields";
        sources.scenarioPath = "data:maps\\ffa\\ash_fields";
        sources.winConditionName = "annihilate";
        sources.races[0] = {"race_vendrake", u"Vendrake", {}};
        sources.races[1] = {"race_ordovar", u"Ordovar", {}};
        sources.relationColours.fill(0xFF808080u);
        sources.relationColours[4] = kTeam0;
        sources.relationColours[5] = kTeam1;
    }
    void TearDown() override
    {
        panel.reset();
        if (started)
        {
            SFMovieLoader::Destroy();
            renderer.Reset();
            glyphs.Reset();
            RenderProxy::Shutdown();
            pm::Device::Shutdown();
        }
        fs::FilePath::RemoveAlias("DATA", kDataSource);
    }

    // The screen by name through the loader, shown for the match, at the window's size.
    void ShowScreen()
    {
        panel = std::make_unique<GameLoadPanel>();
        ASSERT_TRUE(panel->HasMovieView());
        panel->Show(true, info, sources);
        GFxPtr<GFxMovieView> view(panel->GetMovieView());
        GFxViewport viewport;
        viewport.bufferWidth = kWidth;
        viewport.bufferHeight = kHeight;
        viewport.width = kWidth;
        viewport.height = kHeight;
        view->SetViewport(viewport);
    }
    void Draw()
    {
        panel->Update(1.0f / 30.0f);
        pm::Device& device = *pm::Device::Instance();
        ASSERT_TRUE(device.BeginScene());
        device.Clear(pm::kClearColour | pm::kClearDepth, 0xFF000000u, 1.0f, 0);
        panel->Render();
        device.EndScene();
        frame = device.GrabScreen();
        ASSERT_NE(frame, nullptr);
        ASSERT_EQ(frame->width, kWidth);
        ASSERT_EQ(frame->height, kHeight);
    }
    uint32_t At(int32_t x, int32_t y) const
    {
        return frame->pixels[static_cast<size_t>(kHeight - 1 - y) * kWidth + x];
    }
    // The share of a row's bar (along its middle line) in the colour.
    double BarShare(int32_t row, uint32_t colour) const
    {
        const int32_t y = kBarTop + row * kRowSpacing + kBarHeight / 2;
        int32_t filled = 0;
        for (int32_t x = kBarLeft; x < kBarLeft + kBarWidth; ++x)
        {
            filled += Near(At(x, y), colour, 24) ? 1 : 0;
        }
        return static_cast<double>(filled) / kBarWidth;
    }

    bool started = false;
    GFxPtr<SFFontGlue> glyphs;
    GFxPtr<SFRenderer> renderer;
    std::unique_ptr<GameLoadPanel> panel;
    GameInfo info;
    GameLoadSources sources;
    std::unique_ptr<pm::Device::FrameGrab> frame;
};

// Rows 0 and 1 in their team colours with the computers' full bars; rows 2 to 7 not drawn.
TEST_F(GameLoadPictureTest, TheRecordedMatchShowsTwoRowsInTheirColours)
{
    ShowScreen();
    panel->SetProgress(0.4f);
    panel->ShowComplete();
    Draw();
    EXPECT_EQ(panel->GetLayout(), GameLoadPanel::Layout_Multiplayer);
    EXPECT_NEAR(BarShare(0, kTeam0), 1.0, 0.02);
    EXPECT_NEAR(BarShare(1, kTeam1), 1.0, 0.02);
    for (int32_t row = 2; row < 8; ++row)
    {
        EXPECT_EQ(BarShare(row, kTeam0), 0.0) << row;
        EXPECT_EQ(BarShare(row, kTeam1), 0.0) << row;
        EXPECT_EQ(BarShare(row, 0xFF808080u), 0.0) << row;
    }
}

// A person's row is the main bar: its filled share is the load progress.
TEST_F(GameLoadPictureTest, TheMainBarsFilledShareIsTheProgress)
{
    info.GetPlayer(0).kind = GameInfo::LocalHuman;
    info.GetPlayer(0).name = u"Iri";
    ShowScreen();
    for (const float progress : {0.2f, 0.37f, 0.81f})
    {
        panel->SetProgress(progress);
        Draw();
        EXPECT_NEAR(BarShare(0, kTeam0), progress, 0.02) << progress;
        // The computer's bar stays full.
        EXPECT_NEAR(BarShare(1, kTeam1), 1.0, 0.02) << progress;
    }
}
}  // namespace

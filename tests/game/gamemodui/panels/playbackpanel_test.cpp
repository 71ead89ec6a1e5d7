// The replay and observer controls' panel: its slot while it lives, its widgets (each in its
// movie description, the speed indicators named ".5x" to "4x" among them), the fog list it owns
// and takes away while its movie is still there, and its place at the origin at the HUD scale.
#include "game/gamemodui/panels/playbackpanel.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/gamemodui/panels/hudscale.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfprogressbar.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/uicontract.h"
#include "kits/gfx/gfxmoviedata.h"
#include "kits/gfx/recordingmovieview.h"
#include "kits/gfx/uidesc/uidescription.h"

namespace
{
class PlaybackPanelTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetHUDScaleForTest(); }
    void TearDown() override { ResetHUDScaleForTest(); }

    // The invokes of `method` whose first argument is the fog list's path.
    size_t FogListCalls(const char* method) const
    {
        size_t count = 0;
        const GFxJournal& journal = m_view->GetJournal();
        for (size_t i = 0; i < journal.Size(); ++i)
        {
            const GFxJournalEntry& entry = journal.At(i);
            if (entry.kind == GFxJournalKind::Invoke && entry.name == method &&
                !entry.args.empty() && entry.args[0].GetType() == GFxValue::String &&
                entry.args[0].GetString() == PlaybackPanel::kFogDropDown)
            {
                ++count;
            }
        }
        return count;
    }

    GFxPtr<RecordingMovieDef> m_definition{
        GFxNew<RecordingMovieDef>("playback_panel_v2.uid", 1600.0f, 140.0f)};
    GFxPtr<GFxMovieView> m_view{m_definition->CreateInstance(true)};
};

TEST_F(PlaybackPanelTest, HoldsItsSlotAndItsWidgetsWhichItsMovieHas)
{
    auto panel = std::make_unique<PlaybackPanel>(m_view.Get());
    EXPECT_EQ(GetPanelMovieID(PlaybackPanel::kPanelSlot), panel->GetMovieId());
    const struct
    {
        const char* path;
        const char* kind;
    } widgets[] = {
        {PlaybackPanel::kPanel, "widget"},
        {PlaybackPanel::kPauseButton, "button"},
        {PlaybackPanel::kPlayButton, "button"},
        {PlaybackPanel::kTimeElapsed, "text"},
        {PlaybackPanel::kTimeRemaining, "text"},
        {PlaybackPanel::kProgressBar, "bar"},
        {PlaybackPanel::kFastForwardButton, "button"},
        {PlaybackPanel::kSpeedHalf, "widget"},
        {PlaybackPanel::kSpeedNormal, "widget"},
        {PlaybackPanel::kSpeedDouble, "widget"},
        {PlaybackPanel::kSpeedQuadruple, "widget"},
        {PlaybackPanel::kMessage, "text"},
        {PlaybackPanel::kObserverPanel, "widget"},
        {PlaybackPanel::kInfantryFogButton, "button"},
        {PlaybackPanel::kArrowButton, "button"},
        {PlaybackPanel::kCursorButton, "button"},
        {PlaybackPanel::kHideUIButton, "button"},
        {PlaybackPanel::kMinimizeButton, "button"},
    };
    UIContract contract;
    for (const auto& w : widgets)
    {
        SCOPED_TRACE(w.path);
        SFWidget* widget = panel->FindWidget(w.path);
        ASSERT_NE(widget, nullptr);
        const std::string kind = w.kind;
        EXPECT_EQ(dynamic_cast<SFButton*>(widget) != nullptr, kind == "button");
        EXPECT_EQ(dynamic_cast<SFText*>(widget) != nullptr, kind == "text");
        EXPECT_EQ(dynamic_cast<SFProgressBar*>(widget) != nullptr, kind == "bar");
        contract.widgetPaths.emplace_back(w.path);
    }
    contract.widgetPaths.emplace_back(PlaybackPanel::kFogDropDown);
    contract.widgetPaths.emplace_back(std::string(PlaybackPanel::kProgressBar) + "/mask");
    contract.events = {"OnRelease"};
    ASSERT_NE(panel->GetFogDropDown(), nullptr);
    panel.reset();
    EXPECT_EQ(GetPanelMovieID(PlaybackPanel::kPanelSlot), PanelMovieIDs::kNoMovie);

    const char* root = getenv("AFL2_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    GFxMovieData movie;
    std::string error;
    ASSERT_TRUE(LoadUIDescriptionFile(
        std::string(root) + "/data/GameAssets/Data/UI/movies/hud/playback_panel_v2.uid", movie,
        error))
        << error;
    EXPECT_EQ(CheckUIContract(movie, contract, nullptr), std::vector<std::string>{});
}

TEST_F(PlaybackPanelTest, DestroyingThePanelClearsAndDestroysItsFogListWhileTheMovieIsThere)
{
    auto panel = std::make_unique<PlaybackPanel>(m_view.Get());
    EXPECT_EQ(FogListCalls("Receive_CreateDropDownBox"), 1u);
    EXPECT_EQ(FogListCalls("Receive_DropDownBoxClear"), 0u);
    panel.reset();
    // Sent through the panel's own view: after its teardown the calls would be skipped.
    EXPECT_EQ(FogListCalls("Receive_DropDownBoxClear"), 1u);
    EXPECT_EQ(FogListCalls("Receive_DestroyDropDownBox"), 1u);
}

TEST_F(PlaybackPanelTest, SitsAtTheOriginAtTheHUDScale)
{
    PlaybackPanel panel(m_view.Get());
    const struct
    {
        const char* what;
        int32_t cellHeight;
        float scale;
        int32_t width;
        int32_t height;
    } cases[] = {
        {"1920 x 1200", 1200, 1.0f, 1600, 140},
        {"half height", 600, 1.0f, 800, 70},
        {"scale clamped to a half", 1200, 0.25f, 800, 70},
    };
    for (const auto& c : cases)
    {
        int32_t left = -1;
        int32_t top = -1;
        int32_t width = 1600;
        int32_t height = 140;
        panel.AdjustViewport(1920, c.cellHeight, c.scale, left, top, width, height);
        EXPECT_EQ(left, 0) << c.what;
        EXPECT_EQ(top, 0) << c.what;
        EXPECT_EQ(width, c.width) << c.what;
        EXPECT_EQ(height, c.height) << c.what;
    }
}
}  // namespace

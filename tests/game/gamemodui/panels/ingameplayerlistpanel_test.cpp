// The multiplayer player list's panel: its elements and slot, its stand-in description, the
// game types that show it from the start and the hit test that takes the mouse only over the
// background.
#include "game/gamemodui/panels/ingameplayerlistpanel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/input.h"
#include "engine/platform/window.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfimage.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/uicontract.h"
#include "kits/gfx/gfxmoviedata.h"
#include "kits/gfx/recordingmovieview.h"
#include "kits/gfx/uidesc/uidescription.h"

namespace
{
using Panel = InGamePlayerListPanel;

class InGamePlayerListPanelTest : public ::testing::Test
{
protected:
    // The window size and the cursor are global state that the hit test below changes. Shutting
    // both down keeps them out of the next test.
    void TearDown() override
    {
        Plat::Input::Shutdown();
        Plat::Window::Shutdown();
    }

    RecordingMovieView& Recording() { return static_cast<RecordingMovieView&>(*m_view); }

    // The definition comes before the view, which is made from it. Its 320 x 280 stage is also the
    // viewport's size in the hit test, which keeps stage units and pixels equal there.
    GFxPtr<RecordingMovieDef> m_definition{GFxNew<RecordingMovieDef>("list.uid", 320.0f, 280.0f)};
    GFxPtr<GFxMovieView> m_view{m_definition->CreateInstance(true)};
};

TEST_F(InGamePlayerListPanelTest, ItMakesEveryRowsElementsAndHoldsItsSlotWhileItLives)
{
    // The panel is on the heap so that the test can destroy it midway and then look at the slot.
    auto panel = std::make_unique<Panel>(m_view.Get());
    EXPECT_EQ(GetPanelMovieID(Panel::kPanelSlot), panel->GetMovieId());
    // The five are the elements outside the rows: the list, the block of all players, minimise,
    // maximise and the background. The rest is one full set for each of eight rows.
    EXPECT_EQ(panel->GetWidgetCount(), 5u + 8u * Panel::RowElementCount);
    // One path is spelled out in full, because the other checks build theirs with RowPath and
    // would not notice a change in it. Rows count from 1, so 8 is the last.
    EXPECT_EQ(
        Panel::RowPath(8, Panel::RowFastPing),
        "/player_list_mc/all_players_anim_mc/all_players_mc/player8_mc/ping_mc/fast_ping_txt");
    // One element of each kind is tried in every row. The string that RowPath returns lives until
    // the end of the full expression, so its c_str() stays valid during the lookup.
    for (int32_t row = 1; row <= Panel::kRows; ++row)
    {
        EXPECT_NE(dynamic_cast<SFButton*>(
                      panel->FindWidget(Panel::RowPath(row, Panel::RowNameButton).c_str())),
                  nullptr);
        EXPECT_NE(dynamic_cast<SFText*>(
                      panel->FindWidget(Panel::RowPath(row, Panel::RowSlowPing).c_str())),
                  nullptr);
        EXPECT_NE(dynamic_cast<SFImage*>(
                      panel->FindWidget(Panel::RowPath(row, Panel::RowRaceIcon).c_str())),
                  nullptr);
        EXPECT_NE(dynamic_cast<SFButton*>(
                      panel->FindWidget(Panel::RowPath(row, Panel::RowVoiceButton).c_str())),
                  nullptr);
    }
    EXPECT_NE(dynamic_cast<SFButton*>(panel->FindWidget(Panel::kMaximisePath)), nullptr);
    panel.reset();
    EXPECT_EQ(GetPanelMovieID(Panel::kPanelSlot), PanelMovieIDs::kNoMovie);
}

TEST_F(InGamePlayerListPanelTest, TheDescriptionHoldsWhatThePanelAndItsBindingUse)
{
    const char* root = std::getenv("AFL2_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    GFxMovieData movie;
    std::string error;
    ASSERT_TRUE(LoadUIDescriptionFile(
        std::string(root) + "/data/GameAssets/Data/UI/movies/hud/player_list_panel.uid", movie,
        error))
        << error;
    UIContract contract;
    contract.widgetPaths = {Panel::kListPath, Panel::kAllPlayersPath, Panel::kMinimisePath,
                            Panel::kMaximisePath, Panel::kBackgroundPath};
    for (int32_t row = 1; row <= Panel::kRows; ++row)
    {
        // The cast relies on the row elements being numbered from 0 without gaps, with
        // RowElementCount last. A new element placed before the count is then checked here without
        // further changes.
        for (int32_t e = 0; e < Panel::RowElementCount; ++e)
        {
            contract.widgetPaths.push_back(Panel::RowPath(row, static_cast<Panel::RowElement>(e)));
        }
    }
    // The row events carry the row's index: the drawn movie raises them, the stand-in none.
    contract.calls = {"Receive_UpdateVoice"};
    // An empty result means that the description has every listed path and the call. On a failure
    // the missing entries are printed.
    EXPECT_EQ(CheckUIContract(movie, contract, nullptr), std::vector<std::string>{});
}

// StartsVisible is static and depends on its two arguments alone, so no view or fixture is needed.
TEST(InGamePlayerListPanelStart, MultiplayerMatchesShowTheListUnlessHUDNoticesAreOff)
{
    // Of these types 16, 256 and 1024 show the list. The switch is tried on type 16, which is
    // shown without it, so the hidden result can come from the switch alone.
    const struct
    {
        const char* what;
        uint32_t gameType;
        bool hudNoticeSwitch;
        bool shown;
    } cases[] = {
        {"1v1 multiplayer skirmish", 16, false, true},
        {"multiplayer free-for-all solo", 256, false, true},
        {"multiplayer free-for-all teams", 1024, false, true},
        {"HUD notices off", 16, true, false},
        {"single-player skirmish", 4, false, false},
        {"campaign mission", 2, false, false},
        {"co-operative campaign", 8, false, false},
        {"survival", 64, false, false},
        {"single-player free-for-all", 128, false, false},
        {"replay", 2048, false, false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Panel::StartsVisible(c.gameType, c.hudNoticeSwitch), c.shown) << c.what;
    }
}

TEST_F(InGamePlayerListPanelTest, OnlyTheBackgroundTakesTheMouseLeftAndTopEdgesIncluded)
{
    Panel panel(m_view.Get());
    // Cursor positions are fractions of this window: 0.7 across is pixel 700 of 1000, and 0.2 down
    // is pixel 160 of 800.
    ASSERT_TRUE(Plat::Window::SetClientSize(1000, 800));
    GFxViewport viewport;
    viewport.width = 320;
    viewport.height = 280;
    viewport.left = 600;
    viewport.top = 20;
    // At the stage's own size the scale is 1, so only the offset counts: stage x 100 becomes 600 +
    // 100 = 700, and stage y 50 becomes 20 + 50 = 70.
    m_view->SetViewport(viewport);
    // The background spans x 100..300 and y 50..250 of the stage: window pixels 700..900 and
    // 70..270.
    Recording().SetArrayAnswer("Receive_GetMovieClipBounds",
                               GFxStoredValue::String(Panel::kBackgroundPath),
                               {GFxStoredValue::Number(100.0), GFxStoredValue::Number(300.0),
                                GFxStoredValue::Number(50.0), GFxStoredValue::Number(250.0)});
    // Left and top edges belong to the background, right and bottom edges do not. Pixel 700 hits
    // and 699 misses; 899.9 hits and 900 misses; 70 down hits and 270 misses.
    const struct
    {
        const char* what;
        float x;  // fractions of the window
        float y;
        bool hit;
    } cases[] = {
        {"left edge", 0.700f, 0.2f, true},
        {"last pixel before the right edge", 0.8999f, 0.2f, true},
        {"one pixel right of the right edge", 0.900f, 0.2f, false},
        {"one pixel left of the left edge", 0.699f, 0.2f, false},
        {"top edge", 0.8f, 70.0f / 800.0f, true},
        {"bottom edge", 0.8f, 270.0f / 800.0f, false},
    };
    for (const auto& c : cases)
    {
        Plat::Input::SetCursorPos(c.x, c.y);
        // The point the movie manager passes is not used: the cursor decides.
        EXPECT_EQ(panel.HitTest(0.0f, 0.0f), c.hit) << c.what;
    }
    // A movie that gives no bounds takes nothing.
    Recording().ClearAnswers();
    // The scripted bounds are cleared first, so that no answer is left when the movie is told to
    // lack the call.
    Recording().SetMissing("Receive_GetMovieClipBounds");
    // This is pixel 800, 160, inside the earlier bounds, so the miss comes from the missing bounds
    // and not from the position.
    Plat::Input::SetCursorPos(0.8f, 0.2f);
    EXPECT_FALSE(panel.HitTest(0.0f, 0.0f));
}
}  // namespace

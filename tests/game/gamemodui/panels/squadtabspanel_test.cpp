// The squad-tabs panel: the tabs of all four layouts whatever the mode, its panel slot, the
// hit test by game type, its top-right placement and the contract of its movie description.
#include "game/gamemodui/panels/squadtabspanel.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemodui/panels/hudscale.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfimage.h"
#include "game/scaleform/sfprogressbar.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/uicontract.h"
#include "kits/gfx/recordingmovieview.h"
#include "kits/gfx/uidesc/uidescription.h"

namespace
{
// A recording movie the size of the squad-tabs stage, with one instance of it. The journal it
// keeps lets a test read back which calls a panel made on its clips.
struct RecordedView
{
    GFxPtr<RecordingMovieDef> definition{GFxNew<RecordingMovieDef>("tabs.uid", 300.0f, 1200.0f)};
    // Made from the definition above, so the two members must stay in this order: members are
    // initialised as they are declared.
    GFxPtr<GFxMovieView> view{definition->CreateInstance(true)};

    // The cast holds because the view comes from a RecordingMovieDef; a view of another definition
    // must not be put here.
    RecordingMovieView& Recording() const { return static_cast<RecordingMovieView&>(*view); }
    // The clip of every widget, in creation order: a widget hides its clip when it is made.
    std::vector<std::string> WidgetPaths(const SFMovie& panel) const
    {
        std::vector<std::string> paths;
        // A clip may be hidden more than once. The set lets a path through the first time only,
        // while the vector keeps the order, which a set would lose.
        std::set<std::string> seen;
        Recording().Journal().ForEach(
            [&](const GFxJournalEntry& entry)
            {
                // Keeps only calls of the form (path, false). The count of arguments is tested
                // before they are indexed, so a call of another shape is skipped.
                if (entry.kind != GFxJournalKind::Invoke || entry.name != "Receive_SetVisible" ||
                    entry.args.size() != 2 || entry.args[1].GetBool())
                {
                    return;
                }
                const std::string path = entry.args[0].GetString();
                // Hides aimed at clips that are no widgets of this panel are dropped here, before
                // they can enter the set.
                if (panel.FindWidget(path.c_str()) != nullptr && seen.insert(path).second)
                {
                    paths.push_back(path);
                }
            });
        return paths;
    }
};

// Match rules whose game type a test sets by writing the field. It is read again at each call, so
// a change takes effect at once.
class GameTypeRules : public ModMatchRules
{
public:
    uint32_t gameType = 0;
    uint32_t GetGameType() const override { return gameType; }
};

// Installs its own match rules as the global instance and puts the shared state back afterwards:
// the rules pointer, the panel slot and the HUD scale. Without that, one test's state would leak
// into the next.
class SquadTabsPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetHUDScaleForTest();
        ModMatchRules::SetInstance(&m_rules);
    }
    void TearDown() override
    {
        // The rules are a member and die with the fixture, so the global pointer to them has to go
        // first.
        ModMatchRules::SetInstance(nullptr);
        ClearPanelMovieID(SquadTabsPanel::kPanelSlot);
        ResetHUDScaleForTest();
    }
    GameTypeRules m_rules;
};

// Appends the index as two digits: "/mp_tab" and 3 give "/mp_tab03". The text is cut at 63
// characters; the longest path built here, "/bastion_tab02/minion_tab02", has 27.
std::string TabPath(const char* prefix, int index)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%s%02d", prefix, index);
    return text;
}

TEST_F(SquadTabsPanelTest, ThePanelMakesAllTwentyEightTabsAndNineMinionTabsInEveryMode)
{
    // One family of tabs: its clip prefix, how many tabs it has, and which optional parts they
    // carry. The rows below add up to 7 + 9 + 3 + 9 = 28 tabs.
    struct Layout
    {
        const char* prefix;
        int tabs;
        bool revive;
        bool bastion;
    };
    const Layout layouts[] = {
        {"/tab", 7, false, false},
        {"/mp_tab", 9, true, false},
        {"/bastion_tab", 3, false, true},
        {"/ab_tab", 9, true, false},
    };
    for (const uint32_t gameType : {2u, 4u, 32u, 128u})
    {
        SCOPED_TRACE(testing::Message() << "game type " << gameType);
        // Set before the panel is made, so that a constructor that looked at the game type would
        // be caught making fewer tabs.
        m_rules.gameType = gameType;
        RecordedView recorded;
        SquadTabsPanel panel(recorded.view.Get());
        int tabs = 0;
        for (const Layout& layout : layouts)
        {
            // The second counter is not reset between layouts, so it ends at the total.
            for (int i = 0; i < layout.tabs; ++i, ++tabs)
            {
                const std::string tab = TabPath(layout.prefix, i);
                SCOPED_TRACE(tab);
                EXPECT_NE(panel.FindWidget(tab.c_str()), nullptr);
                EXPECT_NE(dynamic_cast<SFButton*>(panel.FindWidget((tab + "/tab_mc").c_str())),
                          nullptr);
                EXPECT_NE(dynamic_cast<SFProgressBar*>(
                              panel.FindWidget((tab + "/health_mc/healthbar_mc").c_str())),
                          nullptr);
                EXPECT_NE(dynamic_cast<SFImage*>(panel.FindWidget(
                              (tab + "/consumables_train01/car04/car/icon").c_str())),
                          nullptr);
                EXPECT_NE(panel.FindWidget((tab + "/health_mc/man8/alive_mc").c_str()), nullptr);
                // Presence is compared with the layout's flag, so the check fails both when a part
                // is missing and when a layout has a part it should not have.
                EXPECT_EQ(panel.FindWidget((tab + "/res_panel_slider/res_panel/res_btn").c_str()) !=
                              nullptr,
                          layout.revive);
                EXPECT_EQ(panel.FindWidget((tab + "/rally_point").c_str()) != nullptr,
                          layout.revive);
                EXPECT_EQ(panel.FindWidget((tab + "/voice_btn").c_str()) != nullptr,
                          layout.bastion);
                EXPECT_EQ(panel.FindWidget((tab + "/health_mc/energybar_mc").c_str()) != nullptr,
                          layout.bastion);
                if (!layout.bastion)
                {
                    continue;
                }
                // Three minion tabs under each of the three Bastion tabs make the nine of the
                // test's name.
                for (int j = 0; j < 3; ++j)
                {
                    const std::string minion = TabPath((tab + "/minion_tab").c_str(), j);
                    SCOPED_TRACE(minion);
                    EXPECT_NE(panel.FindWidget((minion + "/tab_mc").c_str()), nullptr);
                    EXPECT_NE(panel.FindWidget((minion + "/health_mc/man0").c_str()), nullptr);
                    // Minion tabs have no revive panel, rally point, energy or voice.
                    for (const char* missing : {"/res_panel_slider", "/rally_point",
                                                "/health_mc/energybar_mc", "/voice_btn"})
                    {
                        EXPECT_EQ(panel.FindWidget((minion + missing).c_str()), nullptr) << missing;
                    }
                }
            }
        }
        EXPECT_EQ(tabs, 28);
        // Campaign tabs and the two headers; the wide tabs with their revive panels; the Bastion
        // tabs with their minion tabs.
        EXPECT_EQ(panel.GetTabHitAreas().size(), 7u + 2u);
        // Nine multiplayer and nine army-builder tabs, each with two areas: its own and that of
        // its revive panel.
        EXPECT_EQ(panel.GetWideTabHitAreas().size(), 18u * 2u);
        EXPECT_EQ(panel.GetBastionTabHitAreas().size(), 3u + 9u);
        for (SFWidget* hitArea : panel.GetWideTabHitAreas())
        {
            // The areas must belong to this panel and count as visible straight after
            // construction, with no update in between.
            EXPECT_EQ(hitArea->GetOwner(), &panel);
            EXPECT_TRUE(hitArea->IsVisible());
        }
        EXPECT_NE(dynamic_cast<SFText*>(panel.FindWidget("/ally_header_mc/header_txt")), nullptr);
    }
}

TEST_F(SquadTabsPanelTest, TheSlotHoldsThePanelWhileItLives)
{
    RecordedView recorded;
    {
        // The inner scope ends the panel's life before the second check, while the view it was
        // built on still exists.
        SquadTabsPanel panel(recorded.view.Get());
        EXPECT_EQ(GetPanelMovieID(SquadTabsPanel::kPanelSlot), panel.GetMovieId());
    }
    EXPECT_EQ(GetPanelMovieID(SquadTabsPanel::kPanelSlot), PanelMovieIDs::kNoMovie);
}

// Bastion games test the Bastion tabs; every other game, campaigns included, the multiplayer
// and army-builder tabs; the campaign tabs and headers are never tested.
TEST_F(SquadTabsPanelTest, TheHitTestAsksTheHitAreasOfTheGameTypesLayout)
{
    // The clip the movie reports the pointer over, and whether the panel should then count as hit
    // under that game type.
    struct Case
    {
        uint32_t gameType;
        const char* overClip;
        bool hit;
    };
    const Case cases[] = {
        {32, "/bastion_tab01/minion_tab02/hit_area_mc", true},
        {32, "/mp_tab00/hit_area_mc", false},
        {4, "/mp_tab03/res_panel_slider/res_panel/hit_area_mc", true},
        {4, "/bastion_tab00/hit_area_mc", false},
        {2, "/ab_tab08/hit_area_mc", true},
        {2, "/tab00/hit_area_mc", false},
        {2, "/self_header_mc/hit_area_mc", false},
        {128, "/mp_tab08/hit_area_mc", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.gameType << " over " << c.overClip);
        m_rules.gameType = c.gameType;
        RecordedView recorded;
        // The answer is tied to the clip's path, so the result depends on which hit areas the
        // panel asks about. The point (10, 10) is the same in hits and misses.
        recorded.Recording().SetAnswer("Receive_GetMouseOver", GFxStoredValue::String(c.overClip),
                                       GFxStoredValue::Bool(true));
        SquadTabsPanel panel(recorded.view.Get());
        EXPECT_EQ(panel.HitTest(10.0f, 10.0f), c.hit);
    }
}

TEST_F(SquadTabsPanelTest, ThePanelSitsTopRightScaledByTheHUDScale)
{
    RecordedView recorded;
    SquadTabsPanel panel(recorded.view.Get());
    struct Case
    {
        int32_t width, height, left, movieWidth, movieHeight;
    };
    // The scale is the window height over the stage's 1200. At 1600 x 1200 it is 1 and left is
    // 1600 - 300 = 1300; at 1200 x 600 it is 0.5, the movie is 150 x 600 and left is 1200 - 150 =
    // 1050. One panel serves both, so the second result must not depend on the first.
    for (const Case& c : {Case{1600, 1200, 1300, 300, 1200}, Case{1200, 600, 1050, 150, 600}})
    {
        // Both start at -1, so a value the panel fails to write shows up. The movie's size goes in
        // as the stage size and comes back scaled.
        int32_t left = -1;
        int32_t top = -1;
        int32_t movieWidth = 300;
        int32_t movieHeight = 1200;
        panel.AdjustViewport(c.width, c.height, 1.0f, left, top, movieWidth, movieHeight);
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(top, 0);
        EXPECT_EQ(movieWidth, c.movieWidth);
        EXPECT_EQ(movieHeight, c.movieHeight);
    }
}

TEST_F(SquadTabsPanelTest, TheDescriptionHasEveryClipAndCallTheTabsUse)
{
    RecordedView recorded;
    SquadTabsPanel panel(recorded.view.Get());
    UIContract contract;
    const std::vector<std::string> paths = recorded.WidgetPaths(panel);
    // A widget that did not hide its clip, or two widgets on one path, would make the counts
    // differ, and the contract below would then miss clips.
    EXPECT_EQ(paths.size(), panel.GetWidgetCount());
    for (const std::string& path : paths)
    {
        contract.widgetPaths.push_back(path);
        SFWidget* widget = panel.FindWidget(path.c_str());
        // Besides its own clip, a button needs one clip per state, each with an image in it, and a
        // progress clip in the disabled state.
        if (auto* button = dynamic_cast<SFButton*>(widget))
        {
            for (int32_t state = 0; state < SFButton::State_Count; ++state)
            {
                contract.widgetPaths.push_back(button->GetStatePath(state));
                contract.widgetPaths.push_back(button->GetStatePath(state) + "/image");
            }
            contract.widgetPaths.push_back(path + "/disabled/progress");
        }
        else if (dynamic_cast<SFProgressBar*>(widget) != nullptr)
        {
            for (const char* part : {"/mask", "/image", "/endcap"})
            {
                contract.widgetPaths.push_back(path + part);
            }
        }
        else if (dynamic_cast<SFImage*>(widget) != nullptr)
        {
            contract.widgetPaths.push_back(path + "/image");
        }
    }
    // Unlike the widget paths, these names are listed by hand: a call or event added to the tabs
    // is checked only once it is added here.
    contract.calls = {"Suppressed", "MinionSuppressed", "Unconscious", "Receive_UpdateVoice"};
    contract.events = {"OnPress", "OnRelease", "OnRollOver", "OnRollOut", "OnVoiceAnimLooping"};

    GFxMovieData movie;
    std::string error;
    const char* root = getenv("AFL2_SOURCE_DIR");
    // The test fails, and does not skip, when the variable is unset; stopping here also keeps a
    // null pointer out of the string below.
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(LoadUIDescriptionFile(
        std::string(root) + "/data/GameAssets/Data/UI/movies/hud/squad_tabs.uid", movie, error))
        << error;
    // The recording definition and the placement test use the same 300 x 1200, so a change of the
    // movie's size has to be made there too.
    EXPECT_EQ(movie.width, 300.0f);
    EXPECT_EQ(movie.height, 1200.0f);
    // Comparing with an empty list, not just testing for emptiness, makes a failure print the
    // entries the check returned.
    EXPECT_EQ(CheckUIContract(movie, contract, nullptr), std::vector<std::string>{});
}
}  // namespace

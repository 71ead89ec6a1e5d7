// The end-of-match, survival and victory-point panels: their slots while they live (the
// survival victory's too), their widgets and classes, the clips of their movie descriptions,
// the viewport rules (centred and scaled, filling the height, filling the cell, the HUD scale at
// the top-left corner and at the top centre), the score HUD that never takes the mouse, and the
// debriefings' timelines that hold until played.
#include <stdlib.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/gamemodui/panels/bastiondebriefpanel.h"
#include "game/gamemodui/panels/bastionpanel.h"
#include "game/gamemodui/panels/bastionvictorypanel.h"
#include "game/gamemodui/panels/debriefpanel.h"
#include "game/gamemodui/panels/hudscale.h"
#include "game/gamemodui/panels/mpgameoverpanel.h"
#include "game/gamemodui/panels/victorypointpanel.h"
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
// Pads a number to at least two digits, so 3 becomes "03", the form the squad and wargear clip
// names use. The buffer has room for seven characters and the terminator, and snprintf cuts off
// anything longer.
std::string Two(int n)
{
    char text[8];
    std::snprintf(text, sizeof(text), "%02d", n);
    return text;
}

// Builds twelve paths, four under each of three outcome clips. Like the other path lists below, it
// serves two tests: one compares the list's size with the panel's widget count and looks every
// path up, the other checks the same paths against the movie description. A path must therefore
// stand here exactly once, as a duplicate would raise the size and fail the count.
std::vector<std::string> GameOverPaths()
{
    std::vector<std::string> paths;
    for (const char* w : {"victory", "defeat", "game_over"})
    {
        // The empty part keeps the root clip itself in the list, so "/victory" is there beside
        // "/victory/window".
        const std::string root = std::string("/") + w;
        for (const char* part : {"", "/window", "/window/buttons/view_battlefield_btn",
                                 "/window/buttons/continue_btn"})
        {
            paths.push_back(root + part);
        }
    }
    return paths;
}

// The six result pictures under "/debriefing" that both debriefing lists append, so a picture
// added here is expected of both panels.
std::vector<std::string> ResultImages()
{
    std::vector<std::string> paths;
    for (const char* name : {"standard_victory", "standard_defeat", "light_victory", "light_defeat",
                             "header_victory", "header_defeat"})
    {
        paths.push_back(std::string("/debriefing/") + name);
    }
    return paths;
}

// Adds up to 131 paths, 84 of them for the four squads. Only clips expected as widgets get an
// entry: "/debriefing/body/squad_summary" and its "/wargear" serve as prefixes here and are not
// listed themselves, so adding them for completeness would break the widget count.
std::vector<std::string> DebriefPaths()
{
    std::vector<std::string> paths = {"/debriefing", "/fade_to_black"};
    for (const std::string& image : ResultImages())
    {
        paths.push_back(image);
    }
    const std::string body = "/debriefing/body";
    for (const char* part : {"", "/continue_btn", "/restart_btn", "/quick_load_btn"})
    {
        paths.push_back(body + part);
    }
    // Both ending pages carry the same five clips, which gives ten paths.
    for (const char* page : {"/mission_complete", "/emergency_extraction"})
    {
        for (const char* part :
             {"", "/mission_title_txt", "/boss_name_txt", "/boss_title_txt", "/boss_image"})
        {
            paths.push_back(body + page + part);
        }
    }
    // The reward clips belong to the mission-complete page alone, which is why they stand outside
    // the loop over the two pages.
    for (const char* part :
         {"/reward_mc", "/reward_mc/reward_hit_area", "/reward_mc/reward_panel/item_icon",
          "/reward_mc/reward_panel/item_name_txt"})
    {
        paths.push_back(body + "/mission_complete" + part);
    }
    paths.push_back("/debriefing/header_squad_summary");
    // Squads are numbered from 00 to 03. Each adds nine clips of its own and three for each of its
    // four attributes, 21 in total.
    for (int i = 0; i < 4; ++i)
    {
        const std::string squad = body + "/squad_summary/squad_" + Two(i);
        for (const char* part : {"", "/name", "/portrait", "/xp", "/xp/xp_text", "/xp/level_text",
                                 "/lvl_up_back", "/lvl_up_arrows", "/new_attr"})
        {
            paths.push_back(squad + part);
        }
        // An attribute has one clip directly under the squad and two texts under "/new_attr", the
        // value and its shadow. For squad 1 and attribute 2 these are ".../squad_01/attr_2",
        // ".../squad_01/new_attr/attr_2/attr/attr_txt" and
        // ".../squad_01/new_attr/attr_2/attr_shadow/attr_txt".
        for (int a = 0; a < 4; ++a)
        {
            const std::string attr = "attr_" + std::to_string(a);
            paths.push_back(squad + "/" + attr);
            paths.push_back(squad + "/new_attr/" + attr + "/attr/attr_txt");
            paths.push_back(squad + "/new_attr/" + attr + "/attr_shadow/attr_txt");
        }
    }
    const std::string wargear = body + "/squad_summary/wargear";
    // Each index names an item in both the incoming and the outgoing set, so six rounds give
    // twelve paths, wargear_00 to wargear_05 in either set.
    for (int j = 0; j < 6; ++j)
    {
        paths.push_back(wargear + "/wargear_items/incoming_set/wargear_" + Two(j));
        paths.push_back(wargear + "/wargear_items/outgoing_set/wargear_" + Two(j));
    }
    for (const char* part : {"/wargear_items", "/arrow_btn_l", "/arrow_btn_r"})
    {
        paths.push_back(wargear + part);
    }
    for (const char* part :
         {"", "/continue_button", "/item_icon", "/item_name_txt", "/first_paragraph"})
    {
        paths.push_back(std::string("/coop_wargear") + part);
    }
    return paths;
}

// Adds up to 69 paths. It differs from the other debriefing in having three squads instead of
// four, in listing "/debriefing/body/squad_summary" itself, and in a separate level-up body.
std::vector<std::string> BastionDebriefPaths()
{
    std::vector<std::string> paths = {"/debriefing", "/fade_to_black", "/debriefing/return_txt"};
    for (const std::string& image : ResultImages())
    {
        paths.push_back(image);
    }
    for (const char* path :
         {"/debriefing/body", "/debriefing/body/continue_btn", "/debriefing/body_level_up",
          "/debriefing/header_squad_summary", "/debriefing/header_squad_summary/wave_txt/txt",
          "/debriefing/header_defeat/wave_txt/txt", "/debriefing/body/squad_summary",
          "/debriefing/body/squad_summary/score_mc/score_container/score_txt",
          "/debriefing/body/squad_summary/xp_mc/xp_container/xp_earned_txt"})
    {
        paths.push_back(path);
    }
    // Three squads of twelve clips. The attributes are plain clips here, with no "/new_attr"
    // branch, so they fit in the list of parts.
    for (int i = 0; i < 3; ++i)
    {
        const std::string squad = "/debriefing/body/squad_summary/squad_" + Two(i);
        for (const char* part :
             {"", "/gamertag_mc", "/gamertag_mc/gamertag_txt", "/portrait", "/xp", "/xp/xp_text",
              "/xp/level_text", "/lvl_up_back", "/lvl_up_arrows", "/attr_0", "/attr_1", "/attr_2"})
        {
            paths.push_back(squad + part);
        }
    }
    const std::string up = "/debriefing/body_level_up";
    for (const char* part :
         {"/rank_txt", "/squad/lifetime_kills_txt", "/squad/lifetime_deaths_txt",
          "/squad/lifetime_revivals_txt", "/squad/highest_wave_txt", "/squad/highest_score_txt",
          "/squad/leaderboard_fail_txt", "/squad/portrait", "/current_rank_img_mc",
          "/current_rank_img_mc/gem_mc", "/current_rank_img_mc/badge_mc", "/reward_panel_mc",
          "/reward_panel_mc/reward_hit_area", "/reward_panel_mc/reward_panel/item_icon",
          "/reward_panel_mc/reward_panel/item_name_txt"})
    {
        paths.push_back(up + part);
    }
    return paths;
}

// Adds up to 54 paths. The numbered clips do not share one base: the total's digits count from 0
// to 4, the offsets from 1 to 4 and the kickers from 1 to 6, so the loop bounds have to stay as
// they are for the names to match.
std::vector<std::string> BastionPaths()
{
    std::vector<std::string> paths = {"/score_mc/highscore_glow_mc", "/score_mc/score_num/txt",
                                      "/x_total_mc"};
    for (int i = 0; i < 5; ++i)
    {
        paths.push_back("/x_total_mc/x_total_num" + std::to_string(i) + "/txt");
    }
    for (const char* path : {"/x_timer_countdown_mc", "/x_timer_mc", "/x_timer_mc/new_txt_mc/txt",
                             "/x_timer_mc/old_txt_mc/txt"})
    {
        paths.push_back(path);
    }
    // The survival and capture-point groups are built alike, with the kind repeated inside the
    // number's name: "cpoint" gives "/x_cpoint_mc/old_cpoint_num/txt". Each group adds seven
    // paths.
    for (const char* kind : {"survival", "cpoint"})
    {
        const std::string group = std::string("/x_") + kind + "_mc";
        paths.push_back(group);
        paths.push_back(group + "/old_" + kind + "_num/txt");
        paths.push_back(group + "/new_" + kind + "_num/txt");
        for (int i = 1; i <= 4; ++i)
        {
            paths.push_back(group + "/old_offset_" + std::to_string(i) + "/txt");
        }
    }
    for (int k = 1; k <= 6; ++k)
    {
        paths.push_back("/kicker" + std::to_string(k) + "_mc");
        paths.push_back("/kicker" + std::to_string(k) + "_mc/text_mc/txt");
    }
    for (const char* path :
         {"/wave_num_top_mc", "/wave_num_top_mc/num_txt/txt", "/pbar_mc", "/pbar_mc/pb_trail",
          "/next_wave_mc", "/next_wave_mc/wave_mc/next_wave_num_txt",
          "/next_wave_mc/wave_name/next_wave_name_txt", "/wave_complete_mc",
          "/wave_complete_mc/wave_complete_mc/wave_num_complete_txt",
          "/wave_complete_mc/wave_name_mc/wave_name_complete_txt", "/portrait_mc",
          "/portrait_mc/portrait", "/kicker_survival_mc", "/kicker_survival_mc/text_mc/txt",
          "/kicker_cpoint_mc", "/kicker_cpoint_mc/text_mc/txt"})
    {
        paths.push_back(path);
    }
    return paths;
}

// The events each stand-in raises itself; the events with an argument ("OnStartXPAnimSound",
// "OnXPBarFlip"), "OnRewardPanelSwap" and the wave banner's "OnWaveCompleteAnimEnded" are the
// drawn movies' own.
struct PanelCase
{
    const char* description;  // under data/GameAssets/Data/UI/movies/
    int32_t slot;
    // Returns a panel made with new on the given view. The caller owns it, so it goes straight
    // into a unique_ptr.
    std::function<SFMovie*(GFxMovieView*)> make;
    // The complete set of widget paths: the panel must have exactly this many widgets, and its
    // description must hold these clips.
    std::vector<std::string> paths;
    // Functions the movie description has to answer to, handed on to the contract check.
    std::vector<std::string> calls;
    std::vector<std::string> events;
};

// The table behind the slot test and the description test; a panel added here is covered by both.
// It is built anew on each call, so a caller may not keep a reference into it past the call's own
// result.
std::vector<PanelCase> Panels()
{
    return {
        {"message_boxes/victory_defeat_panel.uid",
         MPGameOverPanel::kPanelSlot,
         [](GFxMovieView* v) { return new MPGameOverPanel(v); },
         GameOverPaths(),
         {},
         {}},
        {"debriefing.uid",
         DebriefPanel::kPanelSlot,
         [](GFxMovieView* v) { return new DebriefPanel(v); },
         DebriefPaths(),
         {"StartSquadXPAnimation", "StartAttributeIncreaseSounds"},
         {"OnRewardPanelShown", "OnDebriefingCloseAnimEnd", "OnSquadSummaryFadeIn"}},
        {"bastion_debriefing.uid",
         BastionDebriefPanel::kPanelSlot,
         [](GFxMovieView* v) { return new BastionDebriefPanel(v); },
         BastionDebriefPaths(),
         {"StartSquadXPAnimation"},
         {"OnSquadSummaryFadeIn", "OnDebriefingCloseAnimEnd", "OnBadgePanelShown",
          "OnRewardPanelAnimEnded"}},
        {"hud/bastion_panel.uid",
         BastionPanel::kPanelSlot,
         [](GFxMovieView* v) { return new BastionPanel(v); },
         BastionPaths(),
         {"Receive_GetMovieClipWidth", "Receive_SetMovieClipWidth"},
         {"OnKickerAnimComplete", "OnWaveCompleteAnimRetracted", "OnNewWaveAnnounceAnimRetracted",
          "OnBarRefillAnimComplete", "OnMultiplierFlashAnimComplete",
          "OnCaptureKickerAnimComplete"}},
        {"bastion_gamewin.uid",
         BastionVictoryPanel::kPanelSlot,
         [](GFxMovieView* v) { return new BastionVictoryPanel(v); },
         {"/victory_mc"},
         {},
         {"OnVictoryTimelineComplete"}},
        {"hud/victory_point_panel.uid",
         VictoryPointPanel::kPanelSlot,
         [](GFxMovieView* v) { return new VictoryPointPanel(v); },
         {"/vp_panel_mc/bar"},
         {"SetVPCount", "Receive_SelectPanelType", "Receive_SetFFATeamVisible",
          "Receive_SetFFATooltips", "Receive_SetFFAMaxTickets", "Receive_InitializeFFAUIElements",
          "SetTeamVPCount", "Receive_SetFFAVPCount", "SetTeamScore", "SetTeamScore_FFA",
          "Receive_ChangeLeaderArrowPosition"},
         {}},
    };
}

// A placement in pixels of the cell. The order of the members matters, because the expected values
// in the viewport table are written as left, top, width, height.
struct Viewport
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// Runs the panel's viewport rule and returns what it made of it. The width and height go in as the
// movie's native size and come back as the placed size, so the panel has to be given the native
// size for the result to mean anything.
Viewport Adjust(SFMovie& panel, int32_t cellWidth, int32_t cellHeight, float scale,
                int32_t nativeWidth, int32_t nativeHeight)
{
    Viewport v{0, 0, nativeWidth, nativeHeight};
    panel.AdjustViewport(cellWidth, cellHeight, scale, v.left, v.top, v.width, v.height);
    return v;
}

class EndOfMatchPanelsTest : public ::testing::Test
{
protected:
    // The HUD scale is reset on both sides of a test, so that one test's viewport height cannot
    // show in the next test's numbers.
    void SetUp() override { ResetHUDScaleForTest(); }
    void TearDown() override { ResetHUDScaleForTest(); }

    // One 1024 x 768 definition per test, from which the test makes as many view instances as it
    // needs. The size is the one the viewport test passes as native.
    GFxPtr<RecordingMovieDef> m_definition{GFxNew<RecordingMovieDef>("panel.uid", 1024.0f, 768.0f)};
};

TEST_F(EndOfMatchPanelsTest, EachPanelHoldsItsSlotWhileItLivesAndFreesItAfter)
{
    for (const PanelCase& c : Panels())
    {
        SCOPED_TRACE(c.description);
        // Declared before the panel, so the view outlives it: locals are destroyed in reverse
        // order and the panel works on this view.
        GFxPtr<GFxMovieView> view{m_definition->CreateInstance(true)};
        std::unique_ptr<SFMovie> panel(c.make(view.Get()));
        EXPECT_EQ(GetPanelMovieID(c.slot), panel->GetMovieId());
        // The equal count together with the lookups below shows that no widget is missing and that
        // none exists beyond the list.
        EXPECT_EQ(panel->GetWidgetCount(), c.paths.size());
        for (const std::string& path : c.paths)
        {
            EXPECT_NE(panel->FindWidget(path.c_str()), nullptr) << path;
        }
        // Destroyed by hand, since the slot has to be read after the panel's end but within the
        // same round.
        panel.reset();
        // The survival victory frees its slot like every other panel.
        EXPECT_EQ(GetPanelMovieID(c.slot), PanelMovieIDs::kNoMovie);
    }
}

// Two panels of one class share a slot, and the later one takes it over. When the older one dies
// the slot must still name the newer, so a panel may clear its slot only while its own movie id
// stands there.
TEST_F(EndOfMatchPanelsTest, AnOlderPanelLeavesANewerOnesSlotAlone)
{
    GFxPtr<GFxMovieView> view{m_definition->CreateInstance(true)};
    auto older = std::make_unique<BastionVictoryPanel>(view.Get());
    BastionVictoryPanel newer(view.Get());
    older.reset();
    EXPECT_EQ(GetPanelMovieID(BastionVictoryPanel::kPanelSlot), newer.GetMovieId());
}

// Samples the widget classes by dynamic_cast, which yields null for a widget of another class as
// well as for a path that is not found. The second half then loads every panel's real description
// from the source tree.
TEST_F(EndOfMatchPanelsTest, WidgetsHaveTheirClassesAndTheDescriptionsTheirClips)
{
    GFxPtr<GFxMovieView> view{m_definition->CreateInstance(true)};
    MPGameOverPanel gameOver(view.Get());
    EXPECT_NE(
        dynamic_cast<SFButton*>(gameOver.FindWidget("/game_over/window/buttons/continue_btn")),
        nullptr);
    DebriefPanel debrief(view.Get());
    EXPECT_NE(dynamic_cast<SFImage*>(debrief.FindWidget("/debriefing/header_defeat")), nullptr);
    EXPECT_NE(dynamic_cast<SFText*>(debrief.FindWidget(
                  "/debriefing/body/squad_summary/squad_03/new_attr/attr_3/attr_shadow/attr_txt")),
              nullptr);
    EXPECT_NE(dynamic_cast<SFButton*>(debrief.FindWidget("/coop_wargear/continue_button")),
              nullptr);
    BastionDebriefPanel bastionDebrief(view.Get());
    EXPECT_NE(dynamic_cast<SFButton*>(
                  bastionDebrief.FindWidget("/debriefing/body/squad_summary/squad_02/gamertag_mc")),
              nullptr);
    BastionPanel bastion(view.Get());
    EXPECT_NE(dynamic_cast<SFText*>(bastion.FindWidget("/kicker6_mc/text_mc/txt")), nullptr);
    EXPECT_NE(dynamic_cast<SFImage*>(bastion.FindWidget("/portrait_mc/portrait")), nullptr);

    const char* root = getenv("AFL2_SOURCE_DIR");
    // Checked before use, because building a std::string from a null pointer is undefined.
    ASSERT_NE(root, nullptr);
    for (const PanelCase& c : Panels())
    {
        SCOPED_TRACE(c.description);
        GFxMovieData movie;
        std::string error;
        ASSERT_TRUE(LoadUIDescriptionFile(
            std::string(root) + "/data/GameAssets/Data/UI/movies/" + c.description, movie, error))
            << error;
        UIContract contract;
        contract.widgetPaths = c.paths;
        contract.calls = c.calls;
        contract.events = c.events;
        // Compared with an empty list instead of testing for emptiness, so that a failure prints
        // the entries the check returned.
        EXPECT_EQ(CheckUIContract(movie, contract, nullptr), std::vector<std::string>{});
    }
}

TEST_F(EndOfMatchPanelsTest, ViewportsFollowTheirRules)
{
    GFxPtr<GFxMovieView> view{m_definition->CreateInstance(true)};
    MPGameOverPanel gameOver(view.Get());
    DebriefPanel debrief(view.Get());
    BastionDebriefPanel bastionDebrief(view.Get());
    BastionVictoryPanel victory(view.Get());
    BastionPanel bastion(view.Get());
    VictoryPointPanel points(view.Get());
    // The numbers follow from the 1024 x 768 movie. Game over at 0.8 is 819 x 614 after
    // truncation, and (1600 - 819) / 2 gives 390. A debriefing 1080 high is 1080 * 4 / 3 = 1440
    // wide, so in a cell of 1000 its left edge lies at (1000 - 1440) / 2 = -220, outside the cell.
    // The victory points at half scale are 512 wide and start at (1000 - 512) / 2 = 244.
    const struct
    {
        const char* what;
        SFMovie* panel;
        int32_t cellWidth;
        int32_t cellHeight;
        float scale;
        Viewport expected;
    } cases[] = {
        // Centred, scaled by the movie scale; products and halves truncated.
        {"game over, 0.8", &gameOver, 1600, 1200, 0.8f, {390, 293, 819, 614}},
        {"game over, 1", &gameOver, 1920, 1080, 1.0f, {448, 156, 1024, 768}},
        // The debriefings fill the height, keep the aspect and ignore the scale.
        {"debrief", &debrief, 1920, 1080, 0.5f, {240, 0, 1440, 1080}},
        {"survival debrief", &bastionDebrief, 1920, 1080, 1.0f, {240, 0, 1440, 1080}},
        {"debrief, narrow", &debrief, 1000, 1080, 1.0f, {-220, 0, 1440, 1080}},
        // The survival victory fills the cell.
        {"survival victory", &victory, 1920, 1080, 0.8f, {0, 0, 1920, 1080}},
        // The HUD scale (600 / 1200 = 0.5): the top-left corner and the top centre.
        {"score HUD", &bastion, 1000, 600, 1.0f, {0, 0, 512, 384}},
        {"victory points", &points, 1000, 600, 1.0f, {244, 0, 512, 384}},
        {"victory points, full", &points, 1600, 1200, 1.0f, {288, 0, 1024, 768}},
    };
    for (const auto& c : cases)
    {
        const Viewport v = Adjust(*c.panel, c.cellWidth, c.cellHeight, c.scale, 1024, 768);
        EXPECT_EQ(v.left, c.expected.left) << c.what;
        EXPECT_EQ(v.top, c.expected.top) << c.what;
        EXPECT_EQ(v.width, c.expected.width) << c.what;
        EXPECT_EQ(v.height, c.expected.height) << c.what;
    }
}

TEST_F(EndOfMatchPanelsTest, TheScoreHUDNeverTakesTheMouse)
{
    GFxPtr<GFxMovieView> view{m_definition->CreateInstance(true)};
    // The movie is made to claim every hit, so the score HUD's refusal can only come from the
    // panel itself.
    static_cast<RecordingMovieView&>(*view).SetAnswer("Receive_HitTest",
                                                      GFxStoredValue::Bool(true));
    BastionPanel bastion(view.Get());
    EXPECT_FALSE(bastion.HitTest(10.0f, 10.0f));
    VictoryPointPanel points(view.Get());
    // The counter-check: on the same view the victory-point panel does report the hit, which shows
    // that the prepared answer is in effect.
    EXPECT_TRUE(points.HitTest(10.0f, 10.0f));
}

TEST_F(EndOfMatchPanelsTest, DebriefingTimelinesHoldUntilPlayed)
{
    const struct
    {
        const char* what;
        std::function<TimelinePanel*(GFxMovieView*)> make;
        // True when the timeline stands still from construction until SetPlaying(true); the
        // survival victory runs at once.
        bool heldAtFirst;
    } cases[] = {
        {"debrief", [](GFxMovieView* v) { return new DebriefPanel(v); }, true},
        {"survival debrief", [](GFxMovieView* v) { return new BastionDebriefPanel(v); }, true},
        {"survival victory", [](GFxMovieView* v) { return new BastionVictoryPanel(v); }, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        GFxPtr<GFxMovieView> view{m_definition->CreateInstance(true)};
        auto& recording = static_cast<RecordingMovieView&>(*view);
        std::unique_ptr<TimelinePanel> panel(c.make(view.Get()));
        EXPECT_EQ(panel->IsPlaying(), !c.heldAtFirst);
        // A baseline, so that only the time advanced by the updates below is measured.
        const float before = recording.GetTimeAdvanced();
        panel->Update(0.5f);
        EXPECT_FLOAT_EQ(recording.GetTimeAdvanced() - before, c.heldAtFirst ? 0.0f : 0.5f);
        panel->SetPlaying(true);
        panel->Update(0.25f);
        panel->SetPlaying(false);
        panel->Update(1.0f);
        // The quarter second played counts and the full second after the pause does not: 0 + 0.25
        // for a held panel, 0.5 + 0.25 for one that ran from the start.
        EXPECT_FLOAT_EQ(recording.GetTimeAdvanced() - before, c.heldAtFirst ? 0.25f : 0.75f);
    }
    // Without a view there is nothing to hold.
    DebriefPanel viewless(static_cast<GFxMovieView*>(nullptr));
    // The same class starts held when it has a view, so the hold depends on the view and not on
    // the class alone.
    EXPECT_TRUE(viewless.IsPlaying());
}
}  // namespace

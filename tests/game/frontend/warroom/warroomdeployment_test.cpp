// The War Room's squad deployment, squad tabs and mission-reward dialog over the sample
// campaign's default profile (its squads and completed missions replaced per test), on
// recording movie views.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomcontroller.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroommissionrewarddialog.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomsquaddeployment.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomsquadtabs.h"
#include "game/gamemod/campaign/campaigndescription.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignmission.h"
#include "game/gamemod/campaign/campaignnetwork.h"
#include "game/gamemod/campaign/campaignsquad.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/campaign/campaigntestsupport.h"
#include "game/gamemod/campaign/missionhistoryentry.h"
#include "game/gamemod/simulation/actions/applymodifiersaction.h"
#include "game/gamemod/simulation/actions/requirementaction.h"
#include "game/gamemod/simulation/actions/squadpopulation.h"
#include "game/gamemod/simulation/modifiers/modifier.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/squaduiextinfo.h"
#include "game/gamemodui/panels/messageboxmanager.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfimage.h"
#include "kits/gfx/recordingmovieview.h"
#include "warroomtestsupport.h"

namespace
{
// Each test writes squads, and where needed a completed mission and flags, as Lua text into a
// campaign folder, and Load turns them into the manager's current CampaignState. A RecordedPanel
// then builds one panel on a view that journals its calls, and Show makes the panel read that
// state. Checks look at three places: the widgets, the journal of calls sent to the movie, and the
// campaign state that clicks and movie commands change. Order matters: the files come before Load,
// and Load, the network ID and canned movie answers come before Show. The cap arithmetic test uses
// no campaign at all.
constexpr const char* kCaptain = "sbps\\\\ordovar\\\\deepcut_captain";
// The four backslashes in the source are two in the string, and Lua reads those as one when Load
// pastes the path into squads.lua.
constexpr const char* kLine = "sbps\\\\ordovar\\\\quarry_line";
constexpr const char* kBreakers = "sbps\\\\ordovar\\\\slate_breakers";
using warroomtest::kWargearAndUnlock;

// One entry of the squads table. Its position in the list given to Load is the squad's index,
// which the tests use for GetSquad and for the panel rows.
struct SquadSpec
{
    // Has no default and must not be null, because Load appends it to a std::string.
    const char* blueprint;
    // 1 is the local player, 2 the partner and 0 nobody.
    int32_t owner = 1;
    // 1 sends the squad in as a hero, 0 in support.
    int32_t mode = 1;
    // Null leaves the field out of the table, which makes a single-blueprint squad.
    const char* support = nullptr;
};

// A movie of the panel type on a recording view, hidden until the test shows it.
template <typename Panel>
struct RecordedPanel
{
    // The three members depend on each other in this order: the definition creates the view, and
    // the panel is given the view as a raw pointer. Destruction runs backwards, so the panel goes
    // before its view.
    GFxPtr<RecordingMovieDef> definition{GFxNew<RecordingMovieDef>("panel.uid", 1024.0f, 768.0f)};
    GFxPtr<GFxMovieView> view{definition->CreateInstance(true)};
    Panel panel{view.Get()};

    // Starts hidden so that nothing is drawn from the campaign until the test has finished its
    // setup and calls Show.
    RecordedPanel() { panel.SetVisibleQuiet(false); }
    // The cast is unchecked and holds because the view was created by a RecordingMovieDef.
    RecordingMovieView& Recording() const { return static_cast<RecordingMovieView&>(*view); }
    // Hides first, so that SetVisible(true) is a real change from hidden to shown on a second call
    // too. The reward dialog tests rely on this to open the same dialog again.
    void Show()
    {
        panel.SetVisibleQuiet(false);
        panel.SetVisible(true);
    }
    SFWidget* Widget(const std::string& path) const { return panel.FindWidget(path.c_str()); }
    // A missing widget counts as not shown, so a false result alone does not prove that the clip
    // exists. Where that matters, check Widget for null as well, as ABoxWithoutAnOfferIsHidden
    // does.
    bool Shown(const std::string& path) const
    {
        const SFWidget* widget = Widget(path);
        return widget != nullptr && widget->IsVisible();
    }
    // The y values sent to clips, in order, as "<path> <y>".
    std::vector<std::string> Placements() const
    {
        std::vector<std::string> out;
        Recording().Journal().ForEach(
            [&](const GFxJournalEntry& entry)
            {
                // Other calls and other argument counts are skipped, so the result can be compared
                // with a complete expected list.
                if (entry.name == "Receive_SetMovieClipY" && entry.args.size() == 2)
                {
                    // The cast drops any fraction, so a y of 125.0 reads "125".
                    out.push_back(entry.args[0].GetString() + " " +
                                  std::to_string(static_cast<int>(entry.args[1].GetNumber())));
                }
            });
        return out;
    }
    // The label the clip was last sent; empty when none.
    std::string LastFrame(const std::string& path) const
    {
        const std::vector<std::string> labels = warroomtest::FrameLabels(Recording(), path);
        return labels.empty() ? std::string() : labels.back();
    }
    // Counts over the whole journal, which no test here clears. The numbers therefore add up over
    // every Show and Refresh, and a repeated animation shows as 2.
    size_t CountFrames(const std::string& path, const std::string& label) const
    {
        const std::vector<std::string> labels = warroomtest::FrameLabels(Recording(), path);
        return static_cast<size_t>(std::count(labels.begin(), labels.end(), label));
    }
};

// The fixture is built anew for each test, with its own CampaignManager. Panels are local
// variables of the test bodies, so they are gone before TearDown destroys the manager and its
// state.
class WarRoomPanelsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no test works on a campaign
        // without its data.
        ASSERT_TRUE(m_data.IsLoaded());
        ASSERT_TRUE(m_folder.IsMounted());
        CampaignManager::Create();
    }
    void TearDown() override { CampaignManager::Destroy(); }

    // The sample profile with these squads, when given one completed-mission record (a Lua
    // table's fields) and the campaign's flag word (the sample's without); the state becomes
    // the manager's current one.
    CampaignState& Load(const std::vector<SquadSpec>& squads, const std::string& completed = "",
                        std::optional<uint32_t> flags = std::nullopt)
    {
        std::string text = "squads = {\n";
        for (const SquadSpec& squad : squads)
        {
            // For {kBreakers, 1, 0} this gives { blueprint = "sbps\\ordovar\\slate_breakers",
            // owner = 1, deployment_mode = 0 }, and Lua accepts the comma left after the last
            // entry.
            text += std::string("{ blueprint = \"") + squad.blueprint +
                    "\", owner = " + std::to_string(squad.owner) +
                    ", deployment_mode = " + std::to_string(squad.mode);
            if (squad.support != nullptr)
            {
                text += std::string(", support_blueprint = \"") + squad.support + "\"";
            }
            text += " },\n";
        }
        m_folder.Write("campaign/xp2_ordovar/default_profile/squads.lua", text + "}\n");
        // Written every time, so that a test loading twice starts from the sample again.
        const std::string campaign = warroomtest::CampaignTableWith(completed, flags);
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function must
        // return a reference.
        EXPECT_FALSE(campaign.empty());
        m_folder.Write("campaign/xp2_ordovar/default_profile/campaign.lua", campaign);
        auto state = std::make_unique<CampaignState>(nullptr, nullptr, true);
        // Taken before the move below, which leaves the unique_ptr empty. The manager owns the
        // state from then on, so a reference from Load must not be used after the next Load or
        // after TearDown.
        CampaignState* raw = state.get();
        // Reads the two tables back from disk, so both must have been written by now.
        EXPECT_TRUE(raw->LoadProfileTables("data:campaign/xp2_ordovar/default_profile/"));
        CampaignManager::Instance()->SetCurrentState(std::move(state));
        return *raw;
    }
    // Turns the loaded campaign into a two-player one. Call it before Show, so that the first
    // layout already has the drop-downs or the group headers.
    static void MakeNetworked() { CampaignManager::Instance()->GetNetwork()->SetID(42); }
    // The expected numbers are computed from the blueprints with this helper, so the tests hold no
    // population figures of the sample data.
    static int32_t Population(const PropertyBagGroup* blueprint)
    {
        PopulationPair pair;
        GetSquadPopulation(pair, blueprint, nullptr);
        return pair.personnel;
    }
    // Returns an empty string when the blueprint has no UI info. Two such blueprints would compare
    // equal, so a test that tells portraits apart must also check that they differ.
    static std::string Portrait(const PropertyBagGroup* blueprint)
    {
        const SquadUIExtInfo* ui = QueryOfGroupType<SquadUIExtInfo>(blueprint);
        return ui != nullptr ? ui->GetPortraitPath(u"") : std::string();
    }

    testsupport::SampleCampaignData m_data;
    testsupport::CampaignDataFolder m_folder;
};

// ---- Squad deployment

TEST_F(WarRoomPanelsTest, ATwoBlueprintSquadShowsBothVariantsAndNoTraits)
{
    // Row 0 is a single-blueprint squad in hero mode, row 1 has a hero and a support blueprint,
    // and row 2 is a single-blueprint squad in support.
    CampaignState& state = Load({{kLine}, {kCaptain, 1, 1, kLine}, {kBreakers, 1, 0}});
    RecordedPanel<WarRoomSquadDeployment> deployment;
    deployment.Show();

    const std::vector<const PropertyBagGroup*> variants = state.GetSquad(1)->GetBlueprints();
    ASSERT_EQ(variants.size(), 2u);
    const auto image = [&](const char* path)
    { return static_cast<SFImage*>(deployment.Widget(path))->GetImage(); };
    EXPECT_EQ(image("/hero_01/hero_top/portrait_mc"), Portrait(variants[0]));
    EXPECT_EQ(image("/hero_01/support_top/portrait_mc"), Portrait(variants[1]));
    EXPECT_EQ(image("/hero_01/hero_bottom/portrait_mc"), Portrait(variants[0]));
    // Without this the checks above would also pass if the panel showed the same portrait
    // everywhere.
    EXPECT_NE(Portrait(variants[0]), Portrait(variants[1]));
    // The trait clips are numbered one below their rows: /traits_00 goes with /hero_01, here the
    // two-blueprint squad.
    EXPECT_FALSE(deployment.Shown("/traits_00"));
    EXPECT_TRUE(deployment.Shown("/traits_01"));  // the single-blueprint squad of row 2
    // Hero mode: the hero's top record and the switch to support.
    EXPECT_TRUE(deployment.Shown("/hero_01/hero_top"));
    EXPECT_FALSE(deployment.Shown("/hero_01/support_top"));
    EXPECT_FALSE(deployment.Shown("/hero_01/hero_bottom"));
    EXPECT_TRUE(deployment.Shown("/hero_01/support_bottom"));
    // Support mode on row 2: the other way round; only the rows of squads show.
    EXPECT_TRUE(deployment.Shown("/hero_02/support_top"));
    EXPECT_TRUE(deployment.Shown("/hero_02/hero_bottom"));
    EXPECT_FALSE(deployment.Shown("/hero_03"));
    // The two-blueprint hero counts its hero's population; the support squad its own.
    EXPECT_EQ(deployment.panel.GetPopulationUsed(),
              Population(variants[0]) + Population(state.GetSquad(2)->GetBlueprint()));
    // Outside a networked campaign there are no drop-downs.
    EXPECT_FALSE(deployment.Shown("/player_dropdown_01_mc"));
}

TEST_F(WarRoomPanelsTest, HeroModeFreesTheSquadsPopulation)
{
    CampaignState& state = Load({{kCaptain}, {kLine, 1, 0}, {kBreakers, 1, 1, kLine}});
    RecordedPanel<WarRoomSquadDeployment> deployment;
    deployment.Show();
    const int32_t line = Population(state.GetSquad(1)->GetBlueprint());
    const int32_t hero = Population(state.GetSquad(2)->GetBlueprint());
    const int32_t support = Population(state.GetSquad(2)->GetSupportBlueprint());
    // If the line cost nothing, the clicks below could not show that hero mode frees it.
    ASSERT_GT(line, 0);
    // The captain in row 0 is a single-blueprint hero and free, the line in support counts in
    // full, and row 2 counts its hero blueprint.
    EXPECT_EQ(deployment.panel.GetPopulationUsed(), line + hero);

    struct Click
    {
        int32_t row;
        // Records 0 and 1 are the top pair that shows the current mode, 2 and 3 the bottom pair
        // that switches: 2 to hero, 3 to support.
        int32_t record;
        int32_t expectedUsed;
        int32_t expectedMode;
    };
    // The clicks run in order on one panel, so each expected value includes the effect of those
    // before it. The total goes from line + hero to hero, then support, then line + support.
    const Click clicks[] = {
        {1, 2, hero, 1},            // the line goes in as a hero: its population is free
        {2, 3, support, 0},         // the variant squad switches to its support blueprint
        {1, 3, line + support, 0},  // back to support
        {1, 0, line + support, 0},  // a top record is no switch
    };
    for (const Click& click : clicks)
    {
        deployment.panel.OnSlotClick(click.row, click.record);
        EXPECT_EQ(deployment.panel.GetPopulationUsed(), click.expectedUsed)
            << click.row << " " << click.record;
        // The click must reach the campaign state and not just the clips.
        EXPECT_EQ(state.GetSquad(click.row)->GetDeploymentMode(), click.expectedMode);
    }
    EXPECT_TRUE(deployment.Shown("/hero_01/support_top"));
    EXPECT_FALSE(deployment.Shown("/hero_01/hero_top"));
    // The row's clip shows the mode; the traits are muted in hero mode only.
    EXPECT_EQ(deployment.LastFrame("/hero_01"), "support");
    EXPECT_EQ(deployment.LastFrame("/hero_02"), "support");
    // /traits_00 belongs to row 1, which the third click put back in support.
    EXPECT_FALSE(deployment.Shown("/traits_00/trait_00/mute"));
}

TEST_F(WarRoomPanelsTest, APopulationOverTheCapBlocksDeploy)
{
    // The sample race gives the campaign no population cap of its own: the cap is 0.
    CampaignState& state = Load({{kCaptain}, {kLine, 1, 0}});
    RecordedPanel<WarRoomSquadDeployment> deployment;
    deployment.Show();
    ASSERT_EQ(deployment.panel.GetPopulationCap(), 0);
    auto* deploy = static_cast<SFButton*>(deployment.Widget("/deploy_btn"));
    EXPECT_FALSE(deployment.panel.IsPopulationWithinCap());
    EXPECT_FALSE(deploy->IsEnabled());

    deployment.panel.OnSlotClick(1, 2);  // the line goes in as a hero
    EXPECT_EQ(deployment.panel.GetPopulationUsed(), 0);
    // 0 used against a cap of 0 passes, so a total equal to the cap is still allowed.
    EXPECT_TRUE(deployment.panel.IsPopulationWithinCap());
    EXPECT_TRUE(deploy->IsEnabled());
    EXPECT_EQ(state.GetSquad(1)->GetDeploymentMode(), 1);
}

// Needs no fixture: ApplyCapActions is static and works on the list of actions and the starting
// cap alone.
TEST(WarRoomPopulationCap, UpgradeModifiersRaiseTheCapStepByStep)
{
    const auto modifier =
        [](int32_t family, uint32_t kind, int32_t usage, float value, const char* subTarget = "")
    {
        Modifier::Definition definition;
        definition.targetFamily = family;
        definition.kindIndex = kind;
        definition.usageType = usage;
        definition.value = value;
        definition.targetTypeName = subTarget;
        // The load ID is computed from the definition, so every field has to be set before this
        // line.
        return Modifier(definition.ComputeLoadID(), definition, "cap");
    };
    // The fraction makes the truncation after each step visible: 13 x 1.5 = 19.5 gives 19, while
    // keeping it would give 13.7 x 1.5 = 20.55 and so 20.
    const Modifier add = modifier(2, 1, Modifier::UT_Addition, 3.7f);
    const Modifier times = modifier(2, 1, Modifier::UT_Multiplication, 1.5f);
    // This one and the next three each differ from a counting modifier in one respect: family,
    // kind, a named sub-target or the usage. Their value of 100 would push the result far past 19
    // if one were applied.
    const Modifier player = modifier(1, 1, Modifier::UT_Addition, 100.0f);
    const Modifier otherKind = modifier(2, 0, Modifier::UT_Addition, 100.0f);
    const Modifier subTarget = modifier(2, 1, Modifier::UT_Addition, 100.0f, "sbps\\line");
    const Modifier enable = modifier(2, 1, Modifier::UT_Enable, 100.0f);
    ApplyModifiersAction first;
    // The order counts: the addition comes before the multiplication. Multiplying first would give
    // 15 and then 18.
    first.modifiers = {&add, &player, &times, &otherKind, &subTarget, &enable};
    ApplyModifiersAction nested;
    nested.modifiers = {&add};
    RequirementAction requirement;
    requirement.subactions = {&nested};
    // 10 + 3.7 = 13 (truncated), x 1.5 = 19; the requirement's child adds 3.7 again: 22.
    EXPECT_EQ(WarRoomSquadDeployment::ApplyCapActions({&first}, 10), 19);
    EXPECT_EQ(WarRoomSquadDeployment::ApplyCapActions({&first, &requirement}, 10), 22);
    // A null action is skipped, and 0 + 3.7 is truncated to 3.
    EXPECT_EQ(WarRoomSquadDeployment::ApplyCapActions({nullptr, &requirement}, 0), 3);
    // The list is emptied before requirement is destroyed, so its destructor finds no pointer to
    // the local variable nested.
    requirement.subactions.clear();  // the actions are the test's own
}

TEST_F(WarRoomPanelsTest, FourCountedSquadsOfPlayerTwoRefuseAFifth)
{
    // Squad 0 has no owner, player 1 has three squads and player 2 has four, so only player 1 has
    // room for one more.
    CampaignState& state = Load({{kCaptain, 0},
                                 {kLine, 1},
                                 {kBreakers, 1},
                                 {kLine, 1},
                                 {kCaptain, 2},
                                 {kLine, 2},
                                 {kBreakers, 2},
                                 {kLine, 2}});
    MakeNetworked();
    RecordedPanel<WarRoomSquadDeployment> deployment;
    deployment.Show();
    ASSERT_EQ(state.CountSquadsOfOwner(2), 4);
    EXPECT_TRUE(deployment.Shown("/player_dropdown_00_mc"));
    EXPECT_NE(deployment.Recording().Journal().Count(GFxJournalKind::Invoke,
                                                     "Receive_PopulateDropDownList"),
              0u);

    // The text is "row;item", and item 0 stands for player 1 and item 1 for player 2. This asks
    // for a fifth squad for player 2, so squad 0 stays without an owner.
    deployment.Recording().RaiseFSCommand("_level0.OnSelectDropDownItem", "0;1");
    EXPECT_EQ(state.GetSquad(0)->GetOwner(), 0);

    // Malformed or out-of-range answers change nothing either.
    for (const char* text : {"", "1", "x;0", "0;", ";0", "4;0", "-1;0", "0;2", "0;0x"})
    {
        // "x;0", "0;", ";0" and "0;0x" would all act like "0;0" if a bad or half-read number were
        // taken as 0, and squad 0 would then go to player 1.
        deployment.Recording().RaiseFSCommand("_level0.OnSelectDropDownItem", text);
        EXPECT_EQ(state.GetSquad(0)->GetOwner(), 0) << text;
    }

    // The same row with a well-formed answer for the player who has room, which shows that the
    // refusals above were not due to a dead command.
    deployment.Recording().RaiseFSCommand("_level0.OnSelectDropDownItem", "0;0");
    EXPECT_EQ(state.GetSquad(0)->GetOwner(), 1);
    EXPECT_TRUE(deployment.Shown("/hero_00/portrait_highlight/blue"));
    EXPECT_FALSE(deployment.Shown("/hero_00/portrait_highlight/yellow"));
    const GFxJournalEntry* selection = deployment.Recording().Journal().Last(
        GFxJournalKind::Invoke, "Receive_SetDropDownSelection");
    ASSERT_NE(selection, nullptr);
    // The second argument is the selected item, counted from 0, so owner 1 is sent as 0.
    EXPECT_EQ(selection->args[1].GetNumber(), 0.0);
}

TEST_F(WarRoomPanelsTest, CloseReturnsToTheBriefingOnlyWhileDeployShows)
{
    Load({{kCaptain}});
    WarRoomController* controller = CreateWarRoomController();
    ASSERT_NE(controller, nullptr);
    RecordedPanel<WarRoomSquadDeployment> deployment;
    deployment.Show();
    deployment.panel.ShowDeployButton(true);
    deployment.panel.OnCloseRelease();
    EXPECT_EQ(controller->GetMode(), WarRoomController::kModeBriefing);
    deployment.panel.ShowDeployButton(false);
    // The mode is still the briefing from the first close, so reaching the star map proves that
    // this second close changed it.
    deployment.panel.OnCloseRelease();
    EXPECT_EQ(controller->GetMode(), WarRoomController::kModeStarMap);
    DestroyWarRoomController();
}

// Message boxes that the test counts; the movie side answers every call.
class CountedBoxes : public MessageBoxManager
{
public:
    // Registers itself as the front end for as long as it lives. The destructor takes the pointer
    // back, so the manager's static setting never refers to a dead object.
    CountedBoxes() { MessageBoxManager::SetFrontEnd(this); }
    ~CountedBoxes() override { MessageBoxManager::SetFrontEnd(nullptr); }
    bool Invoke(const char*, GFxValue*, const GFxValue*, uint32_t) override { return true; }
    void RegisterCallback(const char*, EventDelegate) override {}
};

TEST_F(WarRoomPanelsTest, DeployingTheLastMissionAsksFirstUnlessOverTheCap)
{
    // The campaign's last mission is one of the first day's missions.
    const std::string description = warroomtest::SampleFileWith(
        "campaign_description.lua", "last_mission = \"ember_ford_hold\"",
        "last_mission = \"ash_fields_vigil\"");
    ASSERT_FALSE(description.empty());
    // Has to be on disk before Load. The check on GetLastMission below confirms that the edit
    // reached the campaign record.
    m_folder.Write("campaign/xp2_ordovar/campaign_description.lua", description);
    CampaignState& state = Load({{kCaptain}, {kLine}});
    ASSERT_NE(state.GetCampaignRecord(), nullptr);
    ASSERT_STREQ(state.GetCampaignRecord()->GetLastMission(), "ash_fields_vigil");
    // -1 means not found. The loop needs both a last mission and another one among the active
    // missions, and the asserts after it stop the test if either is missing.
    int32_t lastIndex = -1;
    int32_t otherIndex = -1;
    for (int32_t i = 0; i < state.GetActiveMissionCount(); ++i)
    {
        // Wrapped in a std::string to compare the text and not the pointers.
        const bool isLast = std::string(state.GetActiveMission(i)->GetId()) == "ash_fields_vigil";
        (isLast ? lastIndex : otherIndex) = i;
    }
    ASSERT_GE(lastIndex, 0);
    ASSERT_GE(otherIndex, 0);

    CountedBoxes boxes;
    WarRoomController* controller = CreateWarRoomController();
    RecordedPanel<WarRoomSquadDeployment> deployment;
    const struct
    {
        int32_t mission;
        int32_t lineMode;  // 0 sends the line in support: over the sample's cap of 0
        size_t boxes;
    } cases[] = {
        {lastIndex, 1, 1},   // the last mission asks before it launches
        {otherIndex, 1, 0},  // any other goes to the launch button at once
        {lastIndex, 0, 0},   // over the cap nothing deploys
    };
    for (const auto& c : cases)
    {
        // Makes the count start from 0 in each case, so a box from an earlier case is not counted
        // again.
        boxes.DeleteAllMessageBoxes();
        // Set before Show, so that the panel works out the population with the new mode. With 1
        // both squads are free heroes and the total of 0 fits the cap of 0.
        state.GetSquad(1)->SetDeploymentMode(c.lineMode);
        controller->SelectMission(c.mission);
        deployment.Show();
        deployment.panel.OnDeployRelease();
        // The first and third case pick the same mission and differ only in the line's mode, so
        // the missing box in the third shows that the cap is checked before the question is asked.
        EXPECT_EQ(boxes.GetBoxCount(), c.boxes) << c.mission << " " << c.lineMode;
    }
    DestroyWarRoomController();
}

// ---- Squad tabs

TEST_F(WarRoomPanelsTest, SinglePlayerTabsStartAt125WithoutHeaders)
{
    Load({{kCaptain}, {kLine}, {kBreakers}});
    RecordedPanel<WarRoomSquadTabs> tabs;
    for (const char* tab : {"/tab00", "/tab01", "/tab02"})
    {
        // The panel asks the movie for each clip's height to stack the next one below it, so the
        // answers must be set before Show.
        tabs.Recording().SetAnswer("Receive_GetMovieClipHeight", GFxStoredValue::String(tab),
                                   GFxStoredValue::Number(80));
    }
    tabs.Show();
    // Each tab starts 80 below the one before: 125, 205, 285. Comparing the whole list also proves
    // that no header was placed.
    EXPECT_EQ(tabs.Placements(),
              (std::vector<std::string>{"/tab00 125", "/tab01 205", "/tab02 285"}));
    for (const char* header : {"/self_header_mc", "/ally_header_mc", "/unowned_header_mc"})
    {
        EXPECT_FALSE(tabs.Shown(header)) << header;
    }
    EXPECT_EQ(tabs.panel.GetTabSquad(0), 0);
    EXPECT_EQ(tabs.panel.GetTabSquad(2), 2);
    EXPECT_FALSE(tabs.Shown("/tab03"));
    EXPECT_TRUE(tabs.Shown("/tab00/portrait_mc/hex_mc/self_mc"));
    EXPECT_FALSE(tabs.Shown("/tab00/portrait_mc/hex_mc/ally_mc"));
}

TEST_F(WarRoomPanelsTest, ThePartnersSquadsFollowTheirHeaderAfterAGap)
{
    Load({{kCaptain, 1}, {kLine, 2}, {kBreakers, 1}});
    MakeNetworked();
    RecordedPanel<WarRoomSquadTabs> tabs;
    tabs.Recording().SetAnswer("Receive_GetMovieClipHeight",
                               GFxStoredValue::String("/self_header_mc"),
                               GFxStoredValue::Number(30));
    tabs.Recording().SetAnswer("Receive_GetMovieClipHeight",
                               GFxStoredValue::String("/ally_header_mc"),
                               GFxStoredValue::Number(30));
    for (const char* tab : {"/tab00", "/tab01", "/tab02"})
    {
        tabs.Recording().SetAnswer("Receive_GetMovieClipHeight", GFxStoredValue::String(tab),
                                   GFxStoredValue::Number(80));
    }
    tabs.Show();
    // The header at 125 is 30 high, so the tabs follow at 155 and 235. The second ends at 315, a
    // gap of 16 puts the partner's header at 331, and its tab follows at 361.
    EXPECT_EQ(tabs.Placements(),
              (std::vector<std::string>{"/self_header_mc 125", "/tab00 155", "/tab01 235",
                                        "/ally_header_mc 331", "/tab02 361"}));
    // Tabs are grouped by owner and keep the squad order within a group, so a tab's number is not
    // its squad's index: tab 1 holds squad 2.
    EXPECT_EQ(tabs.panel.GetTabSquad(0), 0);
    EXPECT_EQ(tabs.panel.GetTabSquad(1), 2);
    EXPECT_EQ(tabs.panel.GetTabSquad(2), 1);  // the partner's
    EXPECT_TRUE(tabs.Shown("/tab02/portrait_mc/hex_mc/ally_mc"));
    EXPECT_FALSE(tabs.Shown("/unowned_header_mc"));
}

TEST_F(WarRoomPanelsTest, ALevelUpMessageEntersOnceAndLeavesWhenThePointsAreSpent)
{
    CampaignState& state = Load({{kCaptain}});
    CampaignSquad& squad = *state.GetSquad(0);
    squad.SetAdditionalDiscretionaryPoints(1);
    // The available points are derived, so they have to be recomputed after the additional points
    // change.
    squad.RecomputeTotalAttributePoints();
    ASSERT_GT(squad.GetAvailableAttributePoints(), 0);
    RecordedPanel<WarRoomSquadTabs> tabs;
    tabs.Show();
    // Further refreshes with the points still unspent must not send "enter" again, or the
    // animation would restart each time.
    tabs.panel.Refresh();
    tabs.panel.Refresh();
    const std::string message = "/tab00/portrait_mc/level_up_message";
    EXPECT_EQ(tabs.CountFrames(message, "enter"), 1u);
    EXPECT_TRUE(tabs.Shown(message));
    EXPECT_EQ(tabs.CountFrames(message, "exit"), 0u);

    // Taking the granted point away leaves 0 available, the same as spending it.
    squad.SetAdditionalDiscretionaryPoints(0);
    squad.RecomputeTotalAttributePoints();
    ASSERT_EQ(squad.GetAvailableAttributePoints(), 0);
    tabs.panel.Refresh();
    tabs.panel.Refresh();
    EXPECT_EQ(tabs.CountFrames(message, "exit"), 1u);
    EXPECT_EQ(tabs.CountFrames(message, "enter"), 1u);
}

TEST_F(WarRoomPanelsTest, APingEntersForSomethingNewAndHidesWhenItsExitEnds)
{
    CampaignState& state = Load({{kCaptain}});
    // Set before Show, so that the first layout already has something to announce.
    state.GetSquad(0)->SetTabPing(true);
    RecordedPanel<WarRoomSquadTabs> tabs;
    tabs.Show();
    const std::string ping = "/tab00/portrait_mc/ping";
    EXPECT_TRUE(tabs.Shown(ping));
    tabs.panel.Refresh();
    EXPECT_EQ(tabs.CountFrames(ping, "enter"), 1u);

    state.GetSquad(0)->SetTabPing(false);
    tabs.panel.Refresh();
    EXPECT_EQ(tabs.CountFrames(ping, "exit"), 1u);
    EXPECT_TRUE(tabs.Shown(ping));  // until its animation has ended
    // The event carries the path of the clip whose animation ended. One from another tab must
    // leave this ping alone.
    tabs.Recording().RaiseFSCommand(WarRoomSquadTabs::kPingExitEvent, "/tab01/portrait_mc/ping");
    EXPECT_TRUE(tabs.Shown(ping));
    tabs.Recording().RaiseFSCommand(WarRoomSquadTabs::kPingExitEvent, ping.c_str());
    EXPECT_FALSE(tabs.Shown(ping));
}

TEST_F(WarRoomPanelsTest, TheSideButtonsFollowTheCampaign)
{
    const struct
    {
        bool completed;
        bool deploymentFlag;
        bool reward;
        bool deployment;
    } cases[] = {
        {false, false, false, false},
        {true, false, true, false},  // a reward still to choose
        {false, true, false, true},  // the campaign scripts opened the deployment
    };
    for (const auto& c : cases)
    {
        // The flag word is given as 0 and not left out, because leaving it out would keep the
        // sample's own flags.
        Load({{kCaptain}}, c.completed ? kWargearAndUnlock : "",
             c.deploymentFlag ? WarRoomSquadTabs::kFlagDeployment : 0);
        // Made inside the loop, so each panel is destroyed before the next Load replaces the
        // campaign state.
        RecordedPanel<WarRoomSquadTabs> tabs;
        tabs.Show();
        EXPECT_EQ(tabs.Shown("/reward_btn_mc"), c.reward) << c.completed;
        EXPECT_EQ(tabs.Shown("/deployment_btn_mc"), c.deploymentFlag);
        EXPECT_TRUE(tabs.Shown("/exit_mc"));
        EXPECT_FALSE(tabs.Widget("/invite_to_coop_btn_mc")->IsEnabled());  // no match
        EXPECT_FALSE(tabs.Shown("/bridge_tutorial_btn_mc"));               // no tutorial panel
    }
}

TEST_F(WarRoomPanelsTest, AnOwnerChangeMovesTheTabToItsGroup)
{
    CampaignState& state = Load({{kCaptain, 1}, {kLine, 1}});
    MakeNetworked();
    RecordedPanel<WarRoomSquadTabs> tabs;
    tabs.Show();
    EXPECT_FALSE(tabs.Shown("/ally_header_mc"));
    // The panel writes the new owner to the campaign and lays the tabs out again by itself, with
    // no Refresh from the test. Squad 1 moves up to tab 0 and squad 0 goes under the partner's
    // header.
    tabs.panel.SetSquadOwner(0, 2, -1);
    EXPECT_EQ(state.GetSquad(0)->GetOwner(), 2);
    EXPECT_TRUE(tabs.Shown("/self_header_mc"));
    EXPECT_TRUE(tabs.Shown("/ally_header_mc"));
    EXPECT_EQ(tabs.panel.GetTabSquad(0), 1);
    EXPECT_EQ(tabs.panel.GetTabSquad(1), 0);
    EXPECT_TRUE(tabs.Shown("/tab01/portrait_mc/hex_mc/ally_mc"));
}

TEST_F(WarRoomPanelsTest, SelectingASquadTogglesOnlyItsTab)
{
    Load({{kCaptain}, {kLine}});
    RecordedPanel<WarRoomSquadTabs> tabs;
    tabs.Show();
    tabs.panel.SetSelectedSquad(1);
    EXPECT_FALSE(static_cast<SFButton*>(tabs.Widget("/tab00/portrait_mc/hex_mc"))->IsToggledOn());
    EXPECT_TRUE(static_cast<SFButton*>(tabs.Widget("/tab01/portrait_mc/hex_mc"))->IsToggledOn());
    // Makes sure that the panel counts as visible, so that the next call is a real change to
    // hidden.
    tabs.panel.SetVisibleQuiet(true);
    tabs.panel.SetVisible(false);  // hiding deselects
    EXPECT_EQ(tabs.panel.GetSelectedSquad(), -1);
}

// ---- Mission reward dialog

TEST_F(WarRoomPanelsTest, AWargearAndOneUnlockShowTwoRewards)
{
    Load({{kCaptain}}, kWargearAndUnlock);
    RecordedPanel<WarRoomMissionRewardDialog> dialog;
    dialog.Show();
    EXPECT_EQ(dialog.panel.GetBaseClip(), WarRoomMissionRewardDialog::kTwoRewards);
    EXPECT_TRUE(dialog.Shown(WarRoomMissionRewardDialog::kTwoRewards));
    // Boxes and rewards are numbered separately: the argument is the box, the result the reward in
    // it. Reward 0 is the wargear, 1 the unlock, and -1 means that the box offers nothing.
    EXPECT_EQ(dialog.panel.GetOfferedReward(0), 0);
    EXPECT_EQ(dialog.panel.GetOfferedReward(1), 1);
    EXPECT_EQ(dialog.panel.GetOfferedReward(2), -1);
    EXPECT_TRUE(dialog.Shown("/intro/reward_body/two_rewards/reward_00"));
    EXPECT_FALSE(dialog.Shown("/intro/reward_body/two_rewards/reward_00/reward_icon/highlight"));
}

TEST_F(WarRoomPanelsTest, WithoutWargearTheUnlocksStartInTheFirstRecord)
{
    // The armybuilder_wargear field names an upgrade here and not a wargear item, so reward 0 is
    // not offered and the unlock, reward 1, takes the first box. A chosen value of -1 marks the
    // reward as still open.
    Load({{kCaptain}},
         "id = \"ash_fields_c1\", armybuilder_wargear = \"upgrade\\\\ordovar\\\\keen_edges\", "
         "armybuilder_category_reward = \"upgrade\\\\ordovar\\\\layered_shields\", "
         "armybuilder_reward_chosen = -1");
    RecordedPanel<WarRoomMissionRewardDialog> dialog;
    dialog.Show();
    EXPECT_EQ(dialog.panel.GetOfferedReward(0), 1);
    EXPECT_EQ(dialog.panel.GetOfferedReward(1), -1);
}

// The two-reward clip serves a single offer too: its second box, which offers nothing, is
// hidden.
TEST_F(WarRoomPanelsTest, ABoxWithoutAnOfferIsHidden)
{
    Load({{kCaptain}},
         "id = \"ash_fields_c1\", armybuilder_wargear = \"wargear\\\\wargear\\\\slate_pauldron\", "
         "armybuilder_reward_chosen = -1");
    RecordedPanel<WarRoomMissionRewardDialog> dialog;
    dialog.Show();
    ASSERT_EQ(dialog.panel.GetBaseClip(), WarRoomMissionRewardDialog::kTwoRewards);
    EXPECT_EQ(dialog.panel.GetOfferedReward(0), 0);
    EXPECT_EQ(dialog.panel.GetOfferedReward(1), -1);
    const std::string clip = WarRoomMissionRewardDialog::kTwoRewards;
    EXPECT_TRUE(dialog.Shown(clip + "/reward_00"));
    // Shown is also false for a missing widget, so this proves that the box exists and was hidden.
    ASSERT_NE(dialog.Widget(clip + "/reward_01"), nullptr);
    EXPECT_FALSE(dialog.Shown(clip + "/reward_01"));
    // A click on the empty box chooses nothing.
    dialog.panel.SelectRecord(1);
    EXPECT_FALSE(dialog.panel.IsContinueEnabled());
}

TEST_F(WarRoomPanelsTest, ContinueWaitsForAClickThenGivesTheReward)
{
    CampaignState& state = Load({{kCaptain}}, kWargearAndUnlock);
    RecordedPanel<WarRoomMissionRewardDialog> dialog;
    dialog.Show();
    const int32_t notices = state.GetNotificationCount();
    EXPECT_FALSE(dialog.panel.IsContinueEnabled());
    // Without a choice the click has no effect: the record stays pending and no notification is
    // added.
    dialog.panel.OnContinueClicked();
    EXPECT_NE(WarRoomMissionRewardDialog::FindPendingRecord(), nullptr);
    EXPECT_EQ(state.GetNotificationCount(), notices);

    dialog.panel.SelectRecord(0);
    EXPECT_TRUE(dialog.panel.IsContinueEnabled());
    EXPECT_TRUE(dialog.Shown("/intro/reward_body/two_rewards/reward_00/reward_icon/highlight"));
    EXPECT_EQ(dialog.panel.GetChosenReward(), 0);
    // With a choice the same click stores the reward number in the mission record, adds one
    // notification and gives the squad's campaign the wargear.
    dialog.panel.OnContinueClicked();
    EXPECT_EQ(WarRoomMissionRewardDialog::FindPendingRecord(), nullptr);
    EXPECT_EQ(state.GetLastCompletedMission()->GetArmyBuilderRewardChosen(), 0);
    EXPECT_EQ(state.GetNotificationCount(), notices + 1);
    const PropertyBagGroup* wargear = state.GetLastCompletedMission()->GetArmyBuilderReward(0);
    EXPECT_TRUE(state.HasWargear(wargear));

    // A record with a chosen reward is never offered again.
    dialog.Show();
    EXPECT_EQ(dialog.panel.GetOfferedReward(0), -1);
}

TEST_F(WarRoomPanelsTest, DismissLeavesTheRewardAskedFor)
{
    CampaignState& state = Load({{kCaptain}}, kWargearAndUnlock);
    RecordedPanel<WarRoomMissionRewardDialog> dialog;
    // Asks for the longer "opening" animation on the next show. It is used up there, so the later
    // show plays "open".
    dialog.panel.PlayOpening();
    dialog.Show();
    EXPECT_EQ(dialog.CountFrames("/intro", "opening"), 1u);
    // A box is chosen before the dismissal, to show that dismissing drops the choice: the record
    // still holds -1 afterwards.
    dialog.panel.SelectRecord(1);
    dialog.panel.OnDismissClicked();
    EXPECT_FALSE(dialog.panel.IsOpeningPending());
    EXPECT_NE(WarRoomMissionRewardDialog::FindPendingRecord(), nullptr);
    EXPECT_EQ(state.GetLastCompletedMission()->GetArmyBuilderRewardChosen(), -1);

    // The squad tabs keep the reward button, and the next show offers the choice again.
    RecordedPanel<WarRoomSquadTabs> tabs;
    tabs.Show();
    EXPECT_TRUE(tabs.Shown("/reward_btn_mc"));
    dialog.Show();
    EXPECT_EQ(dialog.panel.GetOfferedReward(0), 0);
    // Exactly one "open" in the whole journal, which means that the first show sent "opening" in
    // its place and not both.
    EXPECT_EQ(dialog.CountFrames("/intro", "open"), 1u);
}
}  // namespace

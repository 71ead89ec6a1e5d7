// The resource bar and the selection texts of the selection panel: what they show of the local
// player and the selection, when the kickers play, what a campaign hides, and the level line's
// flash after a level gained.
#include "game/gamemodui/bindings/bindingresources.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/contentmanagement/bastionmanager.h"
#include "game/gamemod/simulation/extensions/holdext.h"
#include "game/gamemod/simulation/extensions/squadlevelingext.h"
#include "game/gamemod/simulation/propertybags/holdextinfo.h"
#include "game/gamemod/simulation/propertybags/levelxptable.h"
#include "game/gamemod/simulation/propertybags/raceresourcetable.h"
#include "game/gamemod/simulation/propertybags/squadholdableextinfo.h"
#include "game/gamemod/simulation/propertybags/squadlevelingextinfo.h"
#include "game/gamemod/simulation/propertybags/squadloadoutextinfo.h"
#include "game/gamemod/simulation/propertybags/squaduiextinfo.h"
#include "game/gamemod/simulation/propertybags/structureextinfo.h"
#include "game/gamemod/simulation/propertybags/typeextinfo.h"
#include "game/gamemod/simulation/propertybags/uiextinfo.h"
#include "game/gamemod/simulation/queries/playervisibility.h"
#include "game/gamemodui/bindings/bindingbastionselectiontext.h"
#include "game/gamemodui/bindings/bindingselectiontext.h"
#include "game/gamemodui/hudqueries.h"
#include "game/scaleform/uicontract.h"
#include "kits/gfx/uidesc/uidescription.h"
#include "selectionpanelbindingfixture.h"

namespace
{
using panelbindingtest::kLocal;
using panelbindingtest::kOther;

// Widens character by character, which is right for ASCII only: each byte becomes one UTF-16 unit,
// so a multi-byte UTF-8 character would fall apart. It serves texts built with std::to_string,
// which yields narrow strings.
std::u16string U16(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

// Gives write access to a blueprint that was handed out as const, so that a test can attach
// property bags after making it.
PropertyBagGroup& Mutable(const PropertyBagGroup* blueprint)
{
    return *const_cast<PropertyBagGroup*>(blueprint);
}

// Fixture for the resource bar. The campaign manager is global state that outlives a single test,
// so the fixture creates it on request and removes it in TearDown.
class ResourcesTest : public panelbindingtest::SelectionPanelBindingTest
{
protected:
    // A campaign whose current record shows the resources and hides the income as asked.
    void StartCampaign(bool resourcesShown, bool incomeRatesHidden)
    {
        CampaignManager::Create();
        // The manager has to exist first, since the state draws on its random source. The record
        // is set before the state is handed over, because state is null after the move; later
        // changes go through GetCurrentState.
        auto state = std::make_unique<CampaignState>(
            nullptr, CampaignManager::Instance()->GetRandom(), true);
        state->SetCurrentRecord({resourcesShown, incomeRatesHidden});
        CampaignManager::Instance()->SetCurrentState(std::move(state));
    }
    void TearDown() override
    {
        // Runs after each test of the fixture, also those that start no campaign, and before the
        // base fixture takes its own objects down.
        CampaignManager::Destroy();
        SelectionPanelBindingTest::TearDown();
    }
};

// Works with numbers that tell truncation and conversion apart: an income step of 0.5 shown as
// +300/min and one of 0.25 shown as +150/min both mean 600 steps a minute.
TEST_F(ResourcesTest, TheBarShowsTheShownResourcesTheIncomePerMinuteAndThePopulation)
{
    RaceResourceTable table;
    table.basePopulationCap = {20, 5};
    table.maxPopulationCap = {100, 10};
    // The caps of 5 and 3 lie well above the incomes of 0.5 and 0.25 set below, so they do not cut
    // the rates the bar shows.
    table.incomeCap = {5.0f, 3.0f, 0.0f, 1.0f};
    me->SetResourceTable(table);
    me->SetResources({250.0f, 20.0f, 0.0f, 0.0f});
    me->SetGenerated({0.5f, 0.25f, 0.0f, 0.0f});
    // Adds one step of income to the stock, so it must follow both setters: 250 + 0.5 is 250.5 and
    // 20 + 0.25 is 20.25. The bar shows 250 and 20, which proves that fractions are dropped.
    me->SimulateIncome();
    auto* resources = Add(new BindingResources(&host));
    Frame();
    ASSERT_TRUE(resources->IsBound());
    EXPECT_EQ(TextOf("/resources/requisition_text"), u"250") << "250.5 truncated";
    EXPECT_EQ(TextOf("/resources/power_text"), u"20");
    EXPECT_EQ(TextOf("/resources/requisition_rate_text"), u"+300/min");
    EXPECT_EQ(TextOf("/resources/power_rate_text"), u"+150/min");
    // The maximum is asked from the player instead of being written out, so the expected text
    // follows whatever the player makes of the caps in the table. The first number is 0 because
    // this test makes no units.
    EXPECT_EQ(TextOf("/resources/pop_cap_text"),
              U16("0/" + std::to_string(me->GetMaxPopulation().personnel)));
    for (const char* path : {"/resources/requisition_image", "/resources/power_image",
                             "/resources/popcap_image", "/req_kicker", "/power_kicker"})
    {
        EXPECT_TRUE(Visible(path)) << path;
    }

    // An observer has no bar.
    BindingUpdateContext observer(&sim.world, &mirror.world, nullptr, &proxy);
    // Updates the same host with a context that has no local player. The binding was bound a
    // moment ago, so this also checks that it lets go of the bar and hides it.
    host.Update(observer);
    EXPECT_FALSE(resources->IsBound());
    EXPECT_FALSE(Visible("/resources/requisition_text"));
}

// A gain plays the kicker of its kind with the amount truncated; another kind, a panel that is
// not there or a bar that is not shown plays none.
TEST_F(ResourcesTest, AGainPlaysTheKickerOfItsKindOnlyWhileTheBarIsShown)
{
    struct Case
    {
        const char* name;
        int32_t kind;
        bool panelShown;
        int32_t gameType;
        const char* kicker;  // null: none plays
        const char* text;
    };
    // The first two rows play a kicker, and each of the others takes away one condition: a known
    // kind, a panel with a movie, or a game type that shows the bar. The last two use the power
    // kicker, which the second row has shown to work.
    const Case cases[] = {
        {"requisition", BindingResources::kKickerRequisition, true, 4, "/req_kicker",
         "/req_kicker/kicker/kicker_text"},
        {"power", BindingResources::kKickerPower, true, 4, "/power_kicker",
         "/power_kicker/kicker/kicker_text"},
        {"another kind", 2, true, 4, nullptr, nullptr},
        {"the panel is not there", BindingResources::kKickerPower, false, 4, nullptr, nullptr},
        {"a survival game shows no bar", BindingResources::kKickerPower, true, 32, nullptr,
         nullptr},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        SetGameType(test.gameType);
        if (!test.panelShown)
        {
            // Without a movie ID the panel counts as not there. The end of the loop body puts the
            // ID back; otherwise the survival row would pass for the wrong reason.
            ClearPanelMovieID(SelectionPanel::kPanelSlot);
        }
        // A host and a binding for each case, so nothing bound in an earlier case remains. The
        // host is updated directly because Frame serves the fixture's own host.
        BindingHost own(&binder, &outlines);
        auto* resources = new BindingResources(&own);
        own.AddBinding(resources);
        own.Update(context);
        // Taken after the update, which may set frames of its own, so the comparison below
        // measures ShowKicker alone.
        const size_t before = Recording().InvokeCount("Receive_SetFrame");
        resources->ShowKicker(test.kind, 12.9f);
        if (test.kicker == nullptr)
        {
            EXPECT_EQ(Recording().InvokeCount("Receive_SetFrame"), before);
        }
        else
        {
            // The recording covers the whole test and not just this case. One call is the right
            // number because each kicker plays in a single row; a further row playing the same
            // kicker would find two.
            const auto plays = Calls("Receive_SetFrame", test.kicker);
            ASSERT_EQ(plays.size(), 1u);
            EXPECT_EQ(plays[0][0].GetString(), "start");
            EXPECT_TRUE(plays[0][1].GetBool());
            // The amount passed is 12.9, so +12 shows that it is truncated and not rounded to 13.
            EXPECT_EQ(TextOf(test.text), u"+12");
        }
        SetPanelMovieID(SelectionPanel::kPanelSlot, panel->GetMovieId());
    }
}

TEST_F(ResourcesTest, ACampaignRecordHidesTheIncomeOrTheWholeBar)
{
    SetGameType(2);
    StartCampaign(true, true);
    auto* resources = Add(new BindingResources(&host));
    // Two frames, so the checks below hold for a bar that has been updated again after it was
    // bound, and not just for the first fill.
    Frame();
    Frame();
    ASSERT_TRUE(resources->IsBound());
    EXPECT_EQ(TextOf("/resources/requisition_text"), u"0");
    for (const char* rate : {"/resources/requisition_rate_text", "/resources/power_rate_text"})
    {
        EXPECT_FALSE(Visible(rate)) << rate;
        EXPECT_EQ(TextOf(rate), u"") << rate;
        // The widget exists in the movie but belongs to no binding, which is more than being
        // hidden: the rate is left out when the bar is bound.
        EXPECT_EQ(Widget(rate)->GetOwner(), nullptr) << rate << " is not bound";
    }

    // Replaces the record while the bar is bound. The next frame must notice it, so the record has
    // to be read again on updates and not just when the bar is first bound.
    CampaignManager::Instance()->GetCurrentState()->SetCurrentRecord({false, true});
    Frame();
    EXPECT_FALSE(resources->IsBound()) << "a record without resources hides the bar";
    EXPECT_FALSE(Visible("/resources/requisition_text"));

    // Outside a campaign game the rates are shown whatever a loaded campaign says.
    SetGameType(4);
    // This record still hides the income, so the rate becoming visible shows that the record has
    // no say once the game type is not a campaign.
    CampaignManager::Instance()->GetCurrentState()->SetCurrentRecord({true, true});
    Frame();
    EXPECT_TRUE(Visible("/resources/requisition_rate_text"));
}

// Every clip the resource, selection-text and reinforcement bindings look up is in the
// selection panel's movie description.
TEST(SelectionPanelBindingClips, EveryClipTheBindingsFindIsInTheMovieDescription)
{
    GFxMovieData movie;
    std::string error;
    // The environment variable must hold the root of the source tree. It is checked before use
    // because building a std::string from a null pointer is undefined behaviour.
    const char* root = getenv("AFL2_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(LoadUIDescriptionFile(
        std::string(root) + "/data/GameAssets/Data/UI/movies/hud/selection_panel.uid", movie,
        error))
        << error;
    // The list is kept by hand: a clip that a binding starts to look up must be added here as
    // well, or this test will not notice when the movie lacks it.
    UIContract contract;
    contract.widgetPaths = {"/resources/requisition_text",
                            "/resources/requisition_rate_text",
                            "/resources/power_text",
                            "/resources/power_rate_text",
                            "/resources/pop_cap_text",
                            "/resources/requisition_image",
                            "/resources/power_image",
                            "/resources/popcap_image",
                            "/req_kicker",
                            "/req_kicker/kicker/kicker_text",
                            "/power_kicker",
                            "/power_kicker/kicker/kicker_text",
                            "/main_panel/selection_text",
                            "/main_panel/selection_text/unit_name",
                            "/main_panel/selection_text/unit_type",
                            "/main_panel/selection_text/unit_owner",
                            "/main_panel/selection_text/unit_level",
                            "/main_panel/selection_text/bn_gamertag",
                            "/main_panel/selection_text/bn_level",
                            "/main_panel/kills_txt",
                            "/main_panel/kills_count_txt",
                            "/main_panel/reinforce_btn",
                            "/main_panel/reinforce_btn/hotkey/hotkey_text",
                            "/main_panel/reinforce_overwatch",
                            "/main_panel/reinforce_queue_btn",
                            "/main_panel/reinforce_queue_btn/count_txt",
                            "/main_panel/reinforce_queue_btn/progress_dial",
                            "/main_panel/squad_full",
                            "/main_panel/squad_full/text",
                            "/main_panel/squad_partial",
                            "/main_panel/squad_partial/text"};
    // The check returns its complaints as strings. Comparing with an empty list, instead of asking
    // whether it is empty, makes gtest print them when the test fails.
    EXPECT_EQ(CheckUIContract(movie, contract, nullptr), std::vector<std::string>{});
}

// ---------------------------------------------------------------------------------------------
// Selection texts

class SelectionTextTest : public panelbindingtest::SelectionPanelBindingTest
{
protected:
    // The blueprint members have their initialisers, so they exist before this body runs. Squads
    // get their name from squadName and the building from screenName, while briefText gives the
    // type line for both; the case table below expects exactly these texts.
    SelectionTextTest()
    {
        for (const PropertyBagGroup* blueprint : {rifles, rangers})
        {
            auto ui = std::make_unique<SquadUIExtInfo>();
            ui->squadName = LocString(blueprint == rifles ? u"Rifles" : u"Rangers");
            ui->ui.briefText = LocString(u"Line infantry");
            Mutable(blueprint).AddBag(SquadUIExtInfo::kKey, std::move(ui));
            Mutable(blueprint).AddBag(SquadLoadoutExtInfo::kKey,
                                      std::make_unique<SquadLoadoutExtInfo>());
        }
        auto ui = std::make_unique<UIExtInfo>();
        ui->ui.screenName = LocString(u"Depot");
        ui->ui.briefText = LocString(u"Supplies");
        Mutable(depot).AddBag(UIExtInfo::kKey, std::move(ui));
    }
    // A squad blueprint levelling over three rows (0, 100, 300 experience) up to level 2.
    const PropertyBagGroup* LevellingSquad()
    {
        const PropertyBagGroup* blueprint = sim.blueprints.Make(
            "squad\\veterans",
            {"squad_loadout_ext", "squad_ui_ext", "squad_formation_ext", "squad_leveling_ext"}, 1);
        auto bag = std::make_unique<SquadLevelingExtInfo>();
        bag->overrideTables = std::make_unique<LevelXPTableSet>();
        std::vector<LevelXPTable::Row>& rows = bag->overrideTables->rows.Rows();
        // Empties the table first, so that the three rows added here are the whole of it and the
        // row index equals the level.
        rows.clear();
        for (float xp : {0.0f, 100.0f, 300.0f})
        {
            rows.push_back({xp, 0, 1.0f, 1.0f});
        }
        // The index of the last of the three rows. With it, 100 experience gives level 1 and 300
        // gives level 2, the two steps the flash test takes.
        bag->maxLevel = 2;
        Mutable(blueprint).AddBag(SquadLevelingExtInfo::kKey, std::move(bag));
        Mutable(blueprint).AddBag(SquadLoadoutExtInfo::kKey,
                                  std::make_unique<SquadLoadoutExtInfo>());
        // The bag is left with its defaults, as the test using this blueprint looks at the level
        // line and not at the names.
        Mutable(blueprint).AddBag(SquadUIExtInfo::kKey, std::make_unique<SquadUIExtInfo>());
        return blueprint;
    }

    const PropertyBagGroup* member = sim.blueprints.Make("trooper", {"moving_ext"});
    const PropertyBagGroup* rifles = sim.blueprints.Make(
        "squad\\rifles", {"squad_loadout_ext", "squad_ui_ext", "squad_formation_ext"}, 1);
    const PropertyBagGroup* rangers = sim.blueprints.Make(
        "squad\\rangers", {"squad_loadout_ext", "squad_ui_ext", "squad_formation_ext"}, 1);
    const PropertyBagGroup* depot = sim.blueprints.Make("depot", {});
};

// One squad, squads of one blueprint and a single entity show their texts; squads of
// different blueprints hide the selection text.
TEST_F(SelectionTextTest, SquadsOfOneBlueprintShowTheFirstSquadAndMixedOnesHideTheText)
{
    Squad* first = MakeSquad(rifles, member, kLocal, 2, 0.0f);
    Squad* second = MakeSquad(rifles, member, kLocal, 2, 10.0f);
    Squad* third = MakeSquad(rifles, member, kLocal, 2, 20.0f);
    Squad* mixed = MakeSquad(rangers, member, kLocal, 2, 30.0f);
    Squad* theirs = MakeSquad(rangers, member, kOther, 2, 40.0f);
    Entity* building = sim.Spawn(depot, kLocal, 50.0f, 0.0f);
    mirror.AddEntity(building->GetID(), {50.0f, 0.0f, 0.0f});
    // The interval is passed explicitly here, while the other tests leave it out and take the
    // constructor's default.
    auto* text = Add(new BindingSelectionText(&host, 1000));
    EXPECT_EQ(text->GetRefreshInterval(), 1000);
    struct Case
    {
        const char* name;
        std::vector<const Squad*> squads;
        const Entity* entity;
        bool shown;
        // The defaults let the rows that show nothing stop after the flag. Their empty texts are
        // not compared, because the loop reads the texts only when shown is true.
        const char16_t* unitName = u"";
        const char16_t* unitType = u"";
        const char16_t* owner = u"";
    };
    // The mixed row puts the odd squad last, so a check of the first two alone would miss it. The
    // row with another player's squad shows that the text is not limited to the local player's own
    // squads.
    const Case cases[] = {
        {"three of one blueprint",
         {first, second, third},
         nullptr,
         true,
         u"Rifles",
         u"Line infantry",
         u"Me"},
        {"three of different blueprints", {first, second, mixed}, nullptr, false},
        {"one squad of another player",
         {theirs},
         nullptr,
         true,
         u"Rangers",
         u"Line infantry",
         u"Them"},
        {"a building", {}, building, true, u"Depot", u"Supplies", u"Me"},
        {"nothing", {}, nullptr, false},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        SelectList(test.squads, test.entity);
        Frame();
        EXPECT_EQ(text->IsBound(), test.shown);
        EXPECT_EQ(Visible("/main_panel/selection_text"), test.shown);
        if (test.shown)
        {
            EXPECT_EQ(TextOf("/main_panel/selection_text/unit_name"), test.unitName);
            EXPECT_EQ(TextOf("/main_panel/selection_text/unit_type"), test.unitType);
            EXPECT_EQ(TextOf("/main_panel/selection_text/unit_owner"), test.owner);
            EXPECT_FALSE(Visible("/main_panel/selection_text/unit_level")) << "no levelling";
        }
    }
}

// A level gained while the squad stays selected flashes its level line for 30 updates, in
// the flash colour on odd frames; another squad shows its level without a flash.
TEST_F(SelectionTextTest, ALevelGainedFlashesTheLevelLineForThirtyUpdatesOnFrameParity)
{
    const PropertyBagGroup* veterans = LevellingSquad();
    Squad* squad = MakeSquad(veterans, member, kLocal, 2, 0.0f);
    Squad* another = MakeSquad(veterans, member, kLocal, 2, 20.0f);
    SquadLevelingExt* leveling = FindSquadLevelingExt(squad);
    ASSERT_NE(leveling, nullptr);
    auto* text = Add(new BindingSelectionText(&host));
    Select({squad});
    const char* level = "/main_panel/selection_text/unit_level";
    // Fetches the whole list of colour calls anew at each use, so sizes taken at different moments
    // can be compared and back() is the latest colour.
    const auto colours = [&]() { return Calls("Receive_SetTextColor", level); };
    // The movie receives the colour without its top byte, so the expected values are cut to the
    // low 24 bits. They are doubles because the recorded argument is read back as a number.
    const double white = BindingSelectionText::kWhite & 0xFFFFFFu;
    const double flash = BindingSelectionText::kFlashColour & 0xFFFFFFu;

    Frame();
    EXPECT_TRUE(Visible(level)) << "three levels";
    EXPECT_EQ(TextOf(level), u"Level 0");
    // Level 0 is simply what the squad had when it was first shown. A flash needs an earlier level
    // of the same squad to compare with.
    EXPECT_EQ(text->GetFlashCount(), BindingSelectionText::kNoFlash) << "first sight";
    const size_t sent = colours().size();

    // Exactly the threshold of the second row, so this also shows that reaching a threshold is
    // enough for the level.
    leveling->GrantExperience(100.0f);
    ASSERT_EQ(leveling->GetLevel(), 1u);
    std::vector<bool> flashed;
    // Four updates beyond the thirty show that the flash ends. The tick is set by hand because the
    // colour depends on whether it is odd.
    for (uint32_t tick = 1; tick <= 34; ++tick)
    {
        sim.world.SetTick(tick);
        Frame();
        const auto all = colours();
        flashed.push_back(all.back()[0].GetNumber() == flash);
    }
    EXPECT_EQ(TextOf(level), u"Level 1");
    std::vector<bool> expected;
    for (uint32_t tick = 1; tick <= 34; ++tick)
    {
        // True for the odd ticks from 1 to 29, fifteen in all. Ticks 31 and 33 are odd as well but
        // must be white, which is what separates the end of the flash from mere parity.
        expected.push_back(tick <= 30 && (tick % 2) == 1);
    }
    EXPECT_EQ(flashed, expected);
    EXPECT_GT(colours().size(), sent);
    EXPECT_EQ(colours().back()[0].GetNumber(), white);

    // Another squad stops a running flash.
    leveling->GrantExperience(200.0f);
    // The 200 just granted bring the squad to 300 and level 2. Tick 35 is odd, so the new flash is
    // visible in this very frame.
    sim.world.SetTick(35);
    Frame();
    EXPECT_EQ(colours().back()[0].GetNumber(), flash);
    Select({another});
    // An odd tick again, on purpose for the check: a flash still running would show its colour
    // here, so white proves that it has stopped. An even tick would be white in either case.
    sim.world.SetTick(37);
    Frame();
    EXPECT_EQ(text->GetFlashCount(), BindingSelectionText::kNoFlash);
    EXPECT_EQ(colours().back()[0].GetNumber(), white);
    EXPECT_EQ(TextOf(level), u"Level 0");
}

// The survival mode's text replaces the selection text and shows the local hero.
TEST_F(SelectionTextTest, SurvivalGamesShowTheirOwnTextInstead)
{
    Squad* squad = MakeSquad(rifles, member, kLocal, 2, 0.0f);
    // Both bindings share the host and use the same clips, so the game type must leave exactly one
    // of them bound at a time.
    auto* text = Add(new BindingSelectionText(&host));
    auto* survival = Add(new BindingBastionSelectionText(&host));
    Select({squad});
    Frame();
    EXPECT_TRUE(text->IsBound());
    EXPECT_FALSE(survival->IsBound());
    SetGameType(32);
    Frame();
    EXPECT_FALSE(text->IsBound());
    EXPECT_TRUE(survival->IsBound());
    EXPECT_TRUE(Visible("/main_panel/kills_txt"));
    EXPECT_TRUE(Visible("/main_panel/selection_text/unit_owner")) << "no survival match runs";

    // While the survival match runs the owner line stays hidden.
    BastionManager::Create();
    // A survival game type alone keeps the owner line visible; it takes an active match in the
    // manager to hide it.
    BastionManager::Instance()->SetActive(true);
    Frame();
    EXPECT_FALSE(Visible("/main_panel/selection_text/unit_owner"));
    // The manager is global, and leaving it active would make later tests run as if a survival
    // match were on.
    BastionManager::Destroy();
}

// Every entity visible but those the test hides.
class HiddenEntities final : public PlayerVisibility
{
public:
    // Answers from the set alone and ignores the player and the three flags, so a test decides
    // visibility purely by entity ID.
    bool IsEntityVisibleToPlayer(const Player*, const Entity& entity, bool, bool) const override
    {
        return hidden.count(entity.GetID()) == 0;
    }
    std::set<uint32_t> hidden;
};

// A garrison whose first occupant the local player cannot see names no owner, in the neutral
// colour; once the occupant is seen the owner's name returns.
TEST_F(SelectionTextTest, AGarrisonWhoseOccupantsWeCannotSeeShowsTheNeutralOwnerText)
{
    const PropertyBagGroup* bunker = sim.blueprints.Make("bunker", {"hold_ext", "structure_ext"});
    auto hold = std::make_unique<HoldExtInfo>();
    // The bunker accepts hold type 0, and the garrison blueprint below declares the same type. The
    // two must agree for the squad to be let in.
    hold->acceptableTypes.push_back(0);
    hold->revertOwnership = false;
    hold->numSquadSlots = 4;
    Mutable(bunker).AddBag(HoldExtInfo::kKey, std::move(hold));
    Mutable(bunker).AddBag(StructureExtInfo::kKey, std::make_unique<StructureExtInfo>());
    const PropertyBagGroup* garrison = sim.blueprints.Make(
        "squad\\garrison",
        {"squad_loadout_ext", "squad_ui_ext", "squad_formation_ext", "squad_holdable_ext"}, 1);
    auto holdable = std::make_unique<SquadHoldableExtInfo>();
    holdable->holdType = 0;
    Mutable(garrison).AddBag(SquadHoldableExtInfo::kKey, std::move(holdable));
    Mutable(garrison).AddBag(SquadUIExtInfo::kKey, std::make_unique<SquadUIExtInfo>());
    Mutable(garrison).AddBag(SquadLoadoutExtInfo::kKey, std::make_unique<SquadLoadoutExtInfo>());
    Entity* building = sim.Spawn(bunker, kOther, 0.0f, 0.0f);
    mirror.AddEntity(building->GetID(), {0.0f, 0.0f, 0.0f});
    Squad* inside = MakeSquad(garrison, member, kOther, 2, 5.0f);
    HoldExt* ext = GetEntityHoldExt(building);
    ASSERT_NE(ext, nullptr);
    // Loading takes two steps, and the second is done only if the first was granted. Bunker and
    // squad belong to the same other player, so the owner's name is the same for both.
    ASSERT_TRUE(ext->BeginLoading(*inside));
    ext->LoadSquad(*inside, false, false);
    // Makes sure that someone is inside, because the checks below are about occupants and would
    // mean nothing for an empty building.
    ASSERT_FALSE(ext->GetHeldSquadIDs().empty());

    HiddenEntities visibility;
    // The global points to a local object, so it must be reset before the test returns. From here
    // on the test uses EXPECT only, which does not leave early, so the reset at the end is
    // reached.
    PlayerVisibility::SetInstance(&visibility);
    Add(new BindingSelectionText(&host));
    Select({}, building);
    const char* owner = "/main_panel/selection_text/unit_owner";
    // Hides just the first of the squad's two members. The second stays visible, yet this is
    // enough to withhold the owner's name.
    visibility.hidden = {inside->GetMemberIDs()[0]};
    Frame();
    EXPECT_EQ(TextOf(owner), u"Unknown");
    EXPECT_EQ(Calls("Receive_SetTextColor", owner).back()[0].GetNumber(),
              static_cast<double>(GetUIColourByCode(HUDQueries::Colour_Neutral) & 0xFFFFFFu));

    visibility.hidden.clear();
    Frame();
    EXPECT_EQ(TextOf(owner), u"Them");
    // The occupant is visible at this point, so the return to "Unknown" is due to the player's
    // defeat and not to visibility.
    other->SetOutOfGame(true);
    Frame();
    EXPECT_EQ(TextOf(owner), u"Unknown") << "a player who lost owns nothing";
    PlayerVisibility::SetInstance(nullptr);
}

// In a survival match the text shows the local player's hero squad, whatever is selected.
TEST_F(SelectionTextTest, TheSurvivalTextShowsTheLocalHeroWhateverIsSelected)
{
    const PropertyBagGroup* heroUnit = sim.blueprints.Make("hero", {"type_ext"});
    auto type = std::make_unique<TypeExtInfo>();
    // The braces clear the whole name, so what follows the four letters copied in stays zero; the
    // copy itself brings no terminator.
    TypeExtInfo::UnitTypeName name{};
    std::copy_n("hero", 4, name.begin());
    type->unitTypeNames.push_back(name);
    Mutable(heroUnit).AddBag(TypeExtInfo::kKey, std::move(type));
    const PropertyBagGroup* champion = sim.blueprints.Make(
        "squad\\champion", {"squad_loadout_ext", "squad_ui_ext", "squad_formation_ext"}, 1);
    auto ui = std::make_unique<SquadUIExtInfo>();
    // Only screenName is set, and unit_name is expected to show it. The rifle squads of this
    // fixture are named by squadName instead.
    ui->ui.screenName = LocString(u"Champion");
    Mutable(champion).AddBag(SquadUIExtInfo::kKey, std::move(ui));
    Mutable(champion).AddBag(SquadLoadoutExtInfo::kKey, std::make_unique<SquadLoadoutExtInfo>());
    // The other player's champion is made before ours, so a search that took the first hero squad
    // without looking at the owner would return the wrong one.
    MakeSquad(champion, heroUnit, kOther, 1, 30.0f);
    Squad* line = MakeSquad(rifles, member, kLocal, 2, 0.0f);
    Squad* ours = MakeSquad(champion, heroUnit, kLocal, 1, 10.0f);
    ASSERT_EQ(FindLocalHeroSquad(me, &sim.world, nullptr), ours);
    // The local player does own a rifle squad, but its members lack the hero type, and the
    // champion is not of the rifles blueprint. Neither fits both conditions, so nothing is found.
    EXPECT_EQ(FindLocalHeroSquad(me, &sim.world, rifles), nullptr) << "not the match's hero";

    SetGameType(32);
    BastionManager::Create();
    BastionManager::Instance()->SetActive(true);
    Add(new BindingBastionSelectionText(&host));
    // Selects the rifle squad, so the name "Champion" below can come only from the search for the
    // hero and not from the selection.
    Select({line});
    Frame();
    EXPECT_EQ(TextOf("/main_panel/selection_text/unit_name"), u"Champion");
    EXPECT_EQ(TextOf("/main_panel/selection_text/bn_gamertag"), u"Me");
    EXPECT_FALSE(Visible("/main_panel/selection_text/unit_owner"));
    BastionManager::Destroy();
}
}  // namespace

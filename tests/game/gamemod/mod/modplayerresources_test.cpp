// A player's economy: scaled and capped additions, spending, income with caps and upkeep,
// population caps, the race's resource table, and team stockpiles shared through the alliance.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/attrtext.h"
#include "game/gamemod/mod/blueprintfolder.h"
#include "game/gamemod/mod/modalliance.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modteamresources.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/controllers/entityfactoryimp.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/extensions/extensionregistry.h"
#include "game/gamemod/simulation/extensions/resourceext.h"
#include "game/gamemod/simulation/modifiers/modifiermanager.h"
#include "game/gamemod/simulation/propertybags/resourceextinfo.h"
#include "game/gamemod/simulation/states/statecreators.h"
#include "game/gamemod/simulation/testblueprints.h"

namespace
{
constexpr uint32_t kBase = Player::Base_PlayerID;

// A player modifier of the manager's: an addition or a multiplication of one kind.
const Modifier* PlayerModifier(uint32_t kind, float value, bool multiply)
{
    // The manager is made on first use and nothing here destroys it, so later tests share it. The
    // modifier returned belongs to the manager, not to the caller.
    if (ModifierManager::Instance() == nullptr)
    {
        ModifierManager::Create();
    }
    Modifier::Definition definition;
    definition.value = value;
    definition.kindIndex = kind;
    definition.applicationType = Modifier::AT_Player;
    definition.targetFamily = Modifier::TF_Player;
    definition.usageType = multiply ? Modifier::UT_Multiplication : Modifier::UT_Addition;
    return ModifierManager::Instance()->GetOrCreateModifier(definition, "");
}

// Applies (value + add) x mult to one player modifier kind.
void Apply(ModifierContainer& modifiers, uint32_t kind, float add, float mult)
{
    // An addition of 0 and a factor of 1 change nothing, so no modifier is made for them and the
    // container holds just what the test asks for.
    if (add != 0.0f)
    {
        modifiers.AddModifier(PlayerModifier(kind, add, false));
    }
    if (mult != 1.0f)
    {
        modifiers.AddModifier(PlayerModifier(kind, mult, true));
    }
}

// Keeps just the requisition of each message, which is enough to tell the calls apart by amount
// and order.
struct ResourceObserver : IModPlayerObserver
{
    void OnResourcesChanged(ModPlayer&, float requisition, float, float, float, int kind) override
    {
        added.push_back(requisition);
        kinds.push_back(kind);
    }
    void OnResourcesSpent(ModPlayer&, float requisition, float, float, float) override
    {
        spent.push_back(requisition);
    }
    std::vector<float> added;
    std::vector<int> kinds;
    std::vector<float> spent;
};

// Counts each crossing of the upkeep threshold, upwards and downwards alike.
struct UpkeepListener : GameEventSys::Listener
{
    void OnGameEvent(const GameEventSys::Event& event) override
    {
        if (event.code == GameEventSys::GE_PlayerUpkeepChanged)
        {
            ++count;
        }
    }
    int count = 0;
};

// The limits differ between the components, so a mix-up shows in the result. In resourceMaxCap a 0
// means no limit, so requisition alone is capped there.
RaceResourceTable Table()
{
    RaceResourceTable table;
    table.basePopulationCap = {20, 5};
    table.maxPopulationCap = {100, 10};
    table.upkeepThreshold = {10, 100};
    table.incomeCap = {5.0f, 3.0f, 0.0f, 1.0f};
    table.resourceMaxCap = {500.0f, 0.0f, 0.0f, 0.0f};
    return table;
}

// An addition passes through the modifiers of its kind, then for income the computer player's
// bonus, and last the race's maximum. The observer is told the amount before that last limit.
TEST(ModPlayerResources, AdditionsAreScaledCappedAndTold)
{
    ModPlayer player(kBase);
    player.SetResourceTable(Table());
    ResourceObserver observer;
    player.AttachObserver(&observer);

    player.AddResources(ModPlayer::RK_Plain, {450.0f, 700.0f, 0.0f, 0.0f});
    // Requisition would be 450 + 100 = 550 and stops at 500; power adds up to 700 + 100 = 800.
    player.AddResources(ModPlayer::RK_Plain, {100.0f, 100.0f, 0.0f, 0.0f});
    EXPECT_EQ(player.GetResources().requisition, 500.0f) << "capped at the race's maximum";
    EXPECT_EQ(player.GetResources().power, 800.0f) << "a cap of 0 is no cap";

    Apply(player.GetPlayerModifiers(), ModPlayer::PM_GiftRequisition, 10.0f, 0.5f);
    // The stockpile is emptied before each stage, so the next amount read is the addition alone.
    player.SetResources({});
    player.AddResources(ModPlayer::RK_Gift, {30.0f, 0.0f, 0.0f, 0.0f});
    EXPECT_EQ(player.GetResources().requisition, 20.0f);  // (30 + 10) x 0.5

    // The computer player's bonus scales income only; its popcap multiplier is 0.
    player.SetAIBonus(2, {2.0f, 2.0f, 0.0f, 2.0f});
    player.SetResources({});
    // The requisition becomes 1 x 2 = 2, and the third component 4 x 0 = 0.
    player.AddResources(ModPlayer::RK_Income, {1.0f, 1.0f, 4.0f, 1.0f});
    EXPECT_EQ(player.GetResources(), (ResourceAmount{2.0f, 2.0f, 0.0f, 2.0f}));
    // A refund is not income, so the bonus leaves it at 1 and the total is 2 + 1 = 3.
    player.AddResources(ModPlayer::RK_Refund, {1.0f, 0.0f, 0.0f, 0.0f});
    EXPECT_EQ(player.GetResources().requisition, 3.0f);

    // The second entry is 100 although just 50 of it fitted under the cap. Five additions gave
    // five messages, so SetResources sends none.
    EXPECT_EQ(observer.added, (std::vector<float>{450.0f, 100.0f, 20.0f, 2.0f, 1.0f}));
    EXPECT_EQ(observer.kinds, (std::vector<int>{0, 0, 1, 2, 3}));
    player.DetachObserver(&observer);
}

// A computer player's income bonus is its level's in the AI tuning blueprint; a level set later
// takes that level's bonus; without a tuning blueprint income is not scaled.
TEST(ModPlayerResources, AIIncomeBonusComesFromTheAITuningOfTheLevel)
{
    ModPlayer player(kBase);
    // Empties the stockpile first, so the returned amount is what one addition of income brought.
    const auto income = [&player]
    {
        player.SetResources({});
        player.AddResources(ModPlayer::RK_Income, {10.0f, 10.0f, 4.0f, 10.0f});
        return player.GetResources();
    };
    player.SetAIBonusLevel(1);
    // Without a tuning blueprint even the third component keeps its 4; once a bonus is found it
    // becomes 0, as the checks below expect.
    EXPECT_EQ(income(), (ResourceAmount{10.0f, 10.0f, 4.0f, 10.0f}));
    {
        testsupport::BlueprintFolder folder;
        folder.Write("ai_tuning/ai.attr",
                     "ai_tuning_bag = { player = { resource_bonus = { standard = 1.5, hard = 2 "
                     "} } }");
        folder.Load();
        // The level is set again now that the blueprints are loaded, and picks standard: 10 x 1.5
        // = 15. Level 2 picks hard and gives 20.
        player.SetAIBonusLevel(1);
        EXPECT_EQ(income(), (ResourceAmount{15.0f, 15.0f, 0.0f, 15.0f}));
        player.SetAIBonusLevel(2);
        EXPECT_EQ(income(), (ResourceAmount{20.0f, 20.0f, 0.0f, 20.0f}));
        EXPECT_EQ(player.GetAIBonusLevel(), 2);
    }
}

TEST(ModPlayerResources, OverspendingRaisesOnlyNegativeComponentsToZero)
{
    ModPlayer player(kBase);
    ResourceObserver observer;
    player.AttachObserver(&observer);
    player.SetResources({60.0f, 50.0f, 0.0f, 5.0f});
    EXPECT_FALSE(player.CanAfford({100.0f, 10.0f, 0.0f, 0.0f}));
    // Having exactly the price is enough; above, one component that falls short makes the whole
    // price unaffordable.
    EXPECT_TRUE(player.CanAfford({60.0f, 50.0f, 0.0f, 5.0f}));
    // Subtracting does not check first whether the player can pay. Requisition would be 60 - 100 =
    // -40 and is raised to 0, while power is a plain 50 - 10 = 40.
    player.SubtractResources({100.0f, 10.0f, 0.0f, 0.0f});
    EXPECT_EQ(player.GetResources(), (ResourceAmount{0.0f, 40.0f, 0.0f, 5.0f}));
    // The observer hears the 100 asked for, not the 60 that were there to take.
    EXPECT_EQ(observer.spent, (std::vector<float>{100.0f}));
    player.DetachObserver(&observer);
}

// SimulateIncome turns what was generated into income, limits it by the race's table and adds it
// to the stockpile. What has not been paid out stays readable as the pending income.
TEST(ModPlayerResources, IncomeIsCappedAndNothingIsAddedWhenItSumsToZero)
{
    ModPlayer player(kBase);
    player.SetResourceTable(Table());
    player.SetGenerated({8.0f, 1.0f, 0.0f, 0.5f});
    player.SimulateIncome();
    // The income caps are 5, 3, 0 and 1, so 8 is cut to 5, and the 1 and the 0.5 are below theirs.
    EXPECT_EQ(player.GetLastIncome(), (ResourceAmount{5.0f, 1.0f, 0.0f, 0.5f}));
    EXPECT_EQ(player.GetResources(), (ResourceAmount{5.0f, 1.0f, 0.0f, 0.5f}));
    // Income that was paid out leaves nothing pending, or the next step would pay it twice.
    EXPECT_EQ(player.GetPendingIncome(), ResourceAmount{});

    // Modifiers that take the income below zero: floored at 0, nothing added, pending kept.
    Apply(player.GetPlayerModifiers(), ModPlayer::PM_IncomeRequisition, -100.0f, 1.0f);
    player.SetGenerated({8.0f, 0.0f, 0.0f, -1.0f});
    player.SimulateIncome();
    EXPECT_EQ(player.GetResources(), (ResourceAmount{5.0f, 1.0f, 0.0f, 0.5f}));
    // The requisition, 8 - 100, was floored at 0, while the generated -1 is kept as it is in the
    // pending income.
    EXPECT_EQ(player.GetPendingIncome(), (ResourceAmount{0.0f, 0.0f, 0.0f, -1.0f}));

    // This player has no resource table, and without one the 8 generated bring nothing.
    ModPlayer raceless(kBase + 1);
    raceless.SetGenerated({8.0f, 0.0f, 0.0f, 0.0f});
    raceless.SimulateIncome();
    EXPECT_EQ(raceless.GetResources(), ResourceAmount{});
}

// Upkeep is counted only while the population is above the threshold. Each crossing sends one
// event, and going back below it clears what was counted.
TEST(ModPlayerResources, UpkeepThresholdCrossingsAreAnnouncedAndResetTheUpkeep)
{
    GameEventSys events;
    UpkeepListener listener;
    events.AddListener(&listener);
    // Installed before the player's first change of population, since the crossings are sent
    // through this instance.
    GameEventSys::SetInstance(&events);

    ModPlayer player(kBase);
    player.SetResourceTable(Table());  // over at 11 personnel
    // Exactly 10 is not yet over the threshold of 10; the next 2 make 12 and cross it.
    player.UpdatePopulation({10, 0}, true);
    EXPECT_FALSE(player.IsOverUpkeepThreshold());
    player.AddUpkeep({1.0f, 0.0f, 0.0f, 0.0f}, 1.0f);  // not over: not counted
    EXPECT_EQ(player.GetUpkeep(), ResourceAmount{});
    player.UpdatePopulation({2, 0}, true);
    EXPECT_TRUE(player.IsOverUpkeepThreshold());
    EXPECT_EQ(listener.count, 1);
    player.AddUpkeep({1.5f, 0.5f, 0.0f, 0.0f}, 1.0f);
    EXPECT_EQ(player.GetUpkeep().requisition, 1.5f);

    // Over the threshold the upkeep comes off the income.
    player.SetGenerated({4.0f, 0.2f, 0.0f, 0.0f});
    player.SimulateIncome();
    // Requisition is 4 - 1.5 = 2.5. Power would be 0.2 - 0.5 and is floored at 0 in the next
    // check, so upkeep does not turn income negative.
    EXPECT_EQ(player.GetLastIncome().requisition, 2.5f);
    EXPECT_EQ(player.GetLastIncome().power, 0.0f);

    // With false the 2 are taken off again, which returns the population to 10 and counts as a
    // second crossing.
    player.UpdatePopulation({2, 0}, false);
    EXPECT_FALSE(player.IsOverUpkeepThreshold());
    EXPECT_EQ(listener.count, 2);
    EXPECT_EQ(player.GetUpkeep(), ResourceAmount{});
    GameEventSys::SetInstance(nullptr);
}

// The cap is the base plus the generated population, then the modifiers, then the race's maximum.
// A forced cap replaces the result for each component that is not -1.
TEST(ModPlayerResources, PopulationCaps)
{
    ModPlayer player(kBase);
    player.SetResourceTable(Table());
    player.SetBasePopulationCap({20, 5});
    player.SetGenerated({0.0f, 0.0f, 3.7f, 0.0f});
    // 20 + 3.7 = 23.7 is cut to 23, not rounded up.
    EXPECT_EQ(player.GetMaxPopulation(), (PopulationPair{23, 5}));
    Apply(player.GetPlayerModifiers(), ModPlayer::PM_PersonnelCap, 100.0f, 1.0f);
    EXPECT_EQ(player.GetMaxPopulation(), (PopulationPair{100, 5})) << "limited by the maximum";
    player.SetForcedPopulationCap({50, -1});
    // Personnel is forced to 50, while the -1 leaves vehicles at their computed 5.
    EXPECT_EQ(player.GetMaxPopulation(), (PopulationPair{50, 5}));

    player.SetUsedPopulation({4, 1});
    player.SetReservedPopulation({3, 2});
    // Reserved places count as taken: 4 + 3 = 7 and 1 + 2 = 3.
    EXPECT_EQ(player.GetCurrentPopulation(), (PopulationPair{7, 3}));
    player.ReleaseReservedPopulation({3, 1});
    EXPECT_EQ(player.GetReservedPopulation(), (PopulationPair{0, 1}));
}

// Reads a race's section from text, once with entries left out and once with the whole section
// absent. Whatever is absent stays 0.
TEST(ModPlayerResources, RaceTableReadsItsSectionsAndDefaults)
{
    AttributeTree tree;
    AttrReadError error;
    ASSERT_TRUE(AttrText::Parse(R"(attrib 1
mp_resource_info = {
    race_population_cap_table = { base_personnel_cap = 30, max_vehicle_cap = 12 },
    population_upkeep_threshold = { personnel = 5000 },
    income_cap = { requisition = 20, power = 10 },
    starting_resources = { requisition = 400, power = 100 },
}
)",
                                tree, error));
    AttributesInterface attributes(tree, "racebps\\test");
    RaceResourceTable table;
    table.Read(attributes, "mp_resource_info");
    EXPECT_EQ(table.basePopulationCap, (PopulationPair{30, 0}));
    EXPECT_EQ(table.maxPopulationCap, (PopulationPair{0, 12}));
    // The text asks for 5000, and the reader limits it to 1000.
    EXPECT_EQ(table.upkeepThreshold.personnel, 1000) << "clamped";
    // The file's 20 is divided by 10, so the cap can be compared directly with the income of one
    // step.
    EXPECT_EQ(table.incomeCap.requisition, 2.0f) << "per tick";
    EXPECT_EQ(table.startingResources, (ResourceAmount{400.0f, 100.0f, 0.0f, 0.0f}));
    EXPECT_EQ(table.resourceMaxCap, ResourceAmount{});

    RaceResourceTable missing;
    missing.Read(attributes, "campaign_resource_info");
    EXPECT_EQ(missing.startingResources, ResourceAmount{});

    ResourceAmount ranged;
    // There is no table of this name, so the first amount is taken as it is and the last one does
    // not matter.
    ReadResourceAmountRanged(attributes, {1.0f, 1.0f, 1.0f, 1.0f}, "nothing",
                             {9.0f, 9.0f, 9.0f, 9.0f}, ranged);
    EXPECT_EQ(ranged, (ResourceAmount{1.0f, 1.0f, 1.0f, 1.0f}));
    // The ranged read looks in the table that is currently open, so the section has to be entered
    // first. RaceResourceTable::Read above was given the section's name instead.
    attributes.EnterTable("mp_resource_info");
    ReadResourceAmountRanged(attributes, {0.0f, 0.0f, 0.0f, 0.0f}, "starting_resources",
                             {300.0f, 300.0f, 5.0f, 5.0f}, ranged);
    // The 400 is limited to 300 and the 100 fits. The two entries absent from an existing table
    // take the last amount, 5, and not the first, unlike an absent table.
    EXPECT_EQ(ranged, (ResourceAmount{300.0f, 100.0f, 5.0f, 5.0f}));
}

// Builds a world of three players without teams under a set-up that shares resources. Each has a
// start of 100 and 50 in its table and a used population of 2 and 1, so a merged total is easy to
// recognise.
class TeamResourcesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_setup.Reset();
        // Mode 1 turns sharing on; together with a game team it is what makes UsesTeamResources
        // true.
        m_setup.SetTeamResourceMode(1);
        ModSetup::SetInstance(&m_setup);
        m_world = std::make_unique<ModWorld>();
        for (uint32_t i = 0; i < 3; ++i)
        {
            auto player = std::make_unique<ModPlayer>(kBase + i);
            RaceResourceTable table;
            table.startingResources = {100.0f, 50.0f, 0.0f, 0.0f};
            player->SetResourceTable(table);
            player->SetUsedPopulation({2, 1});
            // The world takes the player over, so the table and the population are set before the
            // pointer is moved away.
            ASSERT_TRUE(m_world->AddPlayer(std::move(player)));
        }
    }
    void TearDown() override
    {
        // The world is destroyed while the set-up is still installed.
        m_world.reset();
        ModSetup::SetInstance(nullptr);
    }
    ModPlayer* P(size_t index) { return static_cast<ModPlayer*>(m_world->GetPlayerAt(index)); }

    ModSetup m_setup;
    std::unique_ptr<ModWorld> m_world;
};

// Joining a team moves a player from its own stockpile to the team's record. Resources, used
// population and modifiers are all read through that record, so a change made through one member
// shows for the other.
TEST_F(TeamResourcesTest, TeamMatesShareOneStockpileAndOthersKeepTheirOwn)
{
    m_world->GetAlliance().SetPlayerTeam(P(0), 4);
    m_world->GetAlliance().SetPlayerTeam(P(1), 4);
    ASSERT_EQ(m_world->GetTeamResources().GetTeamCount(), 1u) << "one record per team";
    EXPECT_TRUE(P(0)->UsesTeamResources());
    EXPECT_FALSE(P(2)->UsesTeamResources()) << "no game team";

    // The first to join gave the record its start. The second found the record there and added no
    // start of its own, or this would read 200.
    EXPECT_EQ(P(0)->GetResources(), (ResourceAmount{100.0f, 50.0f, 0.0f, 0.0f}));
    P(0)->AddResources(ModPlayer::RK_Plain, {25.0f, 0.0f, 0.0f, 0.0f});
    EXPECT_EQ(P(1)->GetResources().requisition, 125.0f) << "a gift to one is seen by the other";
    // Setting a table does not pay out its start, so the player without a team still has nothing.
    EXPECT_EQ(P(2)->GetResources(), ResourceAmount{});

    // Each joining player brought its own used population to the team.
    EXPECT_EQ(P(1)->GetUsedPopulation(), (PopulationPair{4, 2}));
    EXPECT_EQ(P(2)->GetUsedPopulation(), (PopulationPair{2, 1}));
    Apply(P(1)->GetPlayerModifiers(), ModPlayer::PM_IncomePower, 0.0f, 3.0f);
    // The factor was put into player 1's container and acts on player 0, 1 x 3 = 3, since both use
    // the team's container.
    EXPECT_EQ(P(0)->ModifyPlayerValue(ModPlayer::PM_IncomePower, 1.0f), 3.0f);

    // The mode is asked anew on each query, so the players stop sharing although their team is
    // unchanged.
    m_setup.SetTeamResourceMode(0);
    EXPECT_FALSE(P(0)->UsesTeamResources()) << "only when the set-up shares resources";
}

// The race's start from the set-up, 400, takes precedence over the 100 in the player's own table.
// For that the slot, the player map and the race have to be in place before the player joins.
TEST_F(TeamResourcesTest, ATeamStartsWithTheStartOfTheRaceTheSetUpGivesItsFirstPlayer)
{
    m_setup.AddRace(RaceBlueprint{6, "vesk", "", {}});
    RaceResourceInfo info;
    info.mp.startingResources = {400.0f, 0.0f, 0.0f, 0.0f};
    m_setup.SetRaceResourceInfo(6, info);
    m_setup.SetSlotCount(1);
    // Ties slot 0 to player kBase + 2 on team 7, which is how the team finds the race of its first
    // player.
    m_setup.SetPlayerMap({{0, kBase + 2, 7}});
    m_setup.SetSlotRaceByName(0, "vesk");
    m_world->GetAlliance().SetPlayerTeam(P(2), 7);
    EXPECT_EQ(P(2)->GetResources().requisition, 400.0f);
}

TEST(ModTeamResources, RecordsAreFoundAddedOnceAndSurviveGrowth)
{
    ModTeamResources teams;
    EXPECT_EQ(teams.FindTeam(3), nullptr);
    EXPECT_EQ(teams.GetOrAddTeam({1.0f, 0.0f, 0.0f, 0.0f}, 3), 0u);
    // The team exists already, so its index is returned and the new start is ignored; the check
    // for 1 below would show a 9.
    EXPECT_EQ(teams.GetOrAddTeam({9.0f, 0.0f, 0.0f, 0.0f}, 3), 0u);
    EXPECT_EQ(teams.GetTeamCount(), 1u);
    // The record is looked up by its team each time and no pointer to it is kept, because records
    // may move when the list grows.
    Apply(*teams.FindTeam(3)->playerModifiers, 0, 7.0f, 2.0f);
    for (int32_t team = 10; team < 20; ++team)  // well past eight records
    {
        teams.GetOrAddTeam({static_cast<float>(team), 0.0f, 0.0f, 0.0f}, team);
    }
    EXPECT_EQ(teams.FindTeam(3)->resources.requisition, 1.0f);
    EXPECT_EQ(teams.FindTeam(3)->playerModifiers->GetEntry(0).addition, 7.0f);
    EXPECT_EQ(teams.FindTeam(19)->resources.requisition, 19.0f);
    // A new record starts with -1 for both, which means that no cap is forced.
    EXPECT_EQ(teams.FindTeam(19)->forcedPopulationCap, (PopulationPair{-1, -1}));
}

TEST(ModTeamResources, SaveAndLoadKeepTheRecordsAndRefuseDamage)
{
    ModTeamResources teams;
    teams.GetOrAddTeam({10.0f, 20.0f, 0.0f, 1.0f}, 2);
    teams.GetOrAddTeam({5.0f, 0.0f, 0.0f, 0.0f}, 7);
    // The two records get different fields filled, so data read back into the wrong record would
    // show.
    teams.FindTeam(7)->usedPopulation = {3, 4};
    Apply(*teams.FindTeam(7)->playerModifiers, 12, 0.0f, 1.5f);
    teams.FindTeam(2)->rallyTarget.SetPosition({1.0f, 2.0f, 3.0f});

    std::vector<uint8_t> bytes;
    {
        fs::RamStream stream;
        ASSERT_TRUE(stream.Open(0));
        fs::Chunky writer(stream);
        teams.Save(writer);
        // The bytes are copied out because the buffer belongs to the stream, which ends with this
        // block.
        bytes.assign(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength());
    }

    ModTeamResources loaded;
    {
        fs::RamStream in;
        ASSERT_TRUE(in.Attach(bytes.data(), bytes.size()));
        fs::Chunky reader(in);
        ASSERT_TRUE(loaded.Load(reader));
    }
    ASSERT_EQ(loaded.GetTeamCount(), 2u);
    EXPECT_EQ(loaded.FindTeam(2)->resources, (ResourceAmount{10.0f, 20.0f, 0.0f, 1.0f}));
    EXPECT_EQ(loaded.FindTeam(7)->usedPopulation, (PopulationPair{3, 4}));
    EXPECT_EQ(loaded.FindTeam(7)->playerModifiers->GetEntry(12).multiplier, 1.5f);
    EXPECT_EQ(loaded.FindTeam(2)->rallyTarget.GetPosition().y, 2.0f);

    // Every cut of the chunk is refused and leaves the records as they were.
    for (size_t size = 1; size < bytes.size(); size += 7)
    {
        ModTeamResources target;
        // A load that had replaced the records, even with an empty list, would lose team 99.
        target.GetOrAddTeam({}, 99);
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
        fs::RamStream in;
        ASSERT_TRUE(in.Attach(cut.data(), cut.size()));
        // A cut may be refused by an exception or by the return value. Both are accepted, because
        // what counts is that the records below are unchanged.
        try
        {
            fs::Chunky reader(in);
            target.Load(reader);
        }
        catch (const fs::ByteStream::Exception&)
        {
        }
        ASSERT_EQ(target.GetTeamCount(), 1u) << size;
        EXPECT_NE(target.FindTeam(99), nullptr);
    }
}
}  // namespace

namespace
{
// Every world step collects the yield of the player's resource points, of an ally's that
// shares, and of no enemy's, and turns it into income. A player without a race gathers
// nothing, not even from its own points.
TEST(ModPlayerResources, EveryWorldStepRunsThePlayersIncome)
{
    // The creators have to be registered before entities with extensions are made, and they are
    // unregistered in reverse order at the end.
    RegisterExtensionCreators();
    RegisterStateCreators();
    ModSetup setup;
    setup.Reset();
    ModSetup::SetInstance(&setup);
    {
        // The blueprints and the factory are declared before the world and so are destroyed after
        // it, since the world's entities use them. The block ends all three before the set-up and
        // the creators go.
        simtest::TestBlueprints blueprints;
        EntityFactoryImp entityFactory;
        ModWorld world;
        world.SetEntityFactory(&entityFactory);
        world.GetCollisionSystem().SetPlayArea(64.0f, 64.0f);
        for (uint32_t id : {kBase, kBase + 1, kBase + 2})
        {
            ASSERT_TRUE(world.AddPlayer(world.CreateModPlayer(id)));
        }
        // The first two players are allies and the third is their enemy; the teams have to stand
        // before the steps, as they decide which points are shared.
        world.GetAlliance().SetPlayerTeam(world.GetPlayerFromID(kBase), 0);
        world.GetAlliance().SetPlayerTeam(world.GetPlayerFromID(kBase + 1), 0);
        world.GetAlliance().SetPlayerTeam(world.GetPlayerFromID(kBase + 2), 1);
        auto& player = static_cast<ModPlayer&>(*world.GetPlayerFromID(kBase));
        // No other player gets a table, so the ally on the same team stays without a race.
        player.SetResourceTable(Table());
        // (requisition, power) a tick; a team of two collects half.
        const auto point = [&](const char* name, float requisition, float power, bool shared)
        {
            const PropertyBagGroup* blueprint = blueprints.Make(name, {"resource_ext"});
            auto info = std::make_unique<ResourceExtInfo>();
            info->resourceChoicePerSecond = {requisition, power, 0.0f, 0.0f};
            info->totalAmountOfResources = {1000.0f, 1000.0f, 0.0f, 0.0f};
            // The whole array is filled, so the half applies whatever entry the team's size
            // selects.
            info->teamResourceMultipliers.fill(0.5f);
            info->shareWithAllies = shared;
            // Make returns a const group, so the cast is needed to add the bag; it happens before
            // an entity is made from the group.
            const_cast<PropertyBagGroup*>(blueprint)->AddBag(ResourceExtInfo::kKey,
                                                             std::move(info));
            return blueprint;
        };
        const auto place = [&](const PropertyBagGroup* blueprint, uint32_t owner)
        {
            Entity* entity = world.CreateEntity(blueprint, owner, {0.0f, 0.0f, 0.0f});
            world.SpawnEntity(*entity, {0.0f, 0.0f, 0.0f});
            return entity;
        };
        place(point("own", 1.5f, 0.5f, false), kBase);
        Entity* allyShared = place(point("ally_shared", 0.5f, 0.5f, true), kBase + 1);
        Entity* allyOwn = place(point("ally_own", 8.0f, 8.0f, false), kBase + 1);
        place(point("enemy", 8.0f, 8.0f, true), kBase + 2);
        place(point("unowned", 8.0f, 8.0f, true), Player::InvalidID);
        for (int i = 0; i < 3; ++i)
        {
            world.Simulate();
        }
        // In one step the player's own point gives 1.5 x 0.5 = 0.75 requisition and the ally's
        // shared one 0.25, and in power 0.25 each. That is 1 and 0.5 a step, below the income
        // caps, and 3 and 1.5 after three steps.
        EXPECT_EQ(player.GetResources(), (ResourceAmount{3.0f, 1.5f, 0.0f, 0.0f}));
        // The raceless ally took nothing: its own point is whole, the shared one lost only
        // what the player took.
        ResourceAmount remaining;
        ASSERT_TRUE(GetEntityResourceExt(*allyOwn)->GetRemaining(remaining));
        EXPECT_EQ(remaining.requisition, 1000.0f);
        ASSERT_TRUE(GetEntityResourceExt(*allyShared)->GetRemaining(remaining));
        // Each step takes 0.5 x 0.5 = 0.25 from the shared point. Had the ally gathered too, more
        // than 0.75 would be missing.
        EXPECT_EQ(remaining.requisition, 1000.0f - 3 * 0.25f);
    }
    ModSetup::SetInstance(nullptr);
    UnregisterStateCreators();
    UnregisterExtensionCreators();
}
}  // namespace

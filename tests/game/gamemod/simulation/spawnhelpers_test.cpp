#include "game/gamemod/simulation/controllers/spawnhelpers.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "engine/corvane/collision/collisionsystem.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"
#include "game/gamemod/simulation/propertybags/costextinfo.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/simworld.h"
#include "support/tracecapture.h"

namespace
{
using GroundDynamicsUtils::WorldToCell;
using testsupport::TraceCapture;

// The play area is 64 x 32.
// Every player production-cost entry adds 1 (a player's unit of 20 requisition costs 21).
class DearerUnits : public BlueprintCostModifiers
{
public:
    DearerUnits() { BlueprintCostModifiers::Install(this); }
    ~DearerUnits() override { BlueprintCostModifiers::Install(nullptr); }
    float ModifyPlayerProductionCost(uint32_t, const Player* player, uint32_t,
                                     float value) const override
    {
        return player != nullptr ? value + 1.0f : value;
    }
};

class SpawnTest : public ::testing::Test
{
protected:
    SpawnTest() { sim.world.GetCollisionSystem().SetPlayArea(64.0f, 32.0f); }
    const PropertyBagGroup* Unit(const char* name)
    {
        const PropertyBagGroup* blueprint = sim.blueprints.Make(name, {"moving_ext"});
        sim.blueprints.SetValue(blueprint, "moving_ext", "speed_max", 2.0f);
        return blueprint;
    }
    const PropertyBagGroup* Squad(const char* name, SquadLoadout loadout)
    {
        const PropertyBagGroup* blueprint = sim.SquadBlueprint(name);
        sim.blueprints.SetSquadLoadout(blueprint, std::move(loadout));
        return blueprint;
    }
    simtest::SimWorld sim;
    std::vector<std::unique_ptr<PropertyBagGroup>> m_groups;
};

TEST_F(SpawnTest, TheCountLimitIsSharedOutOneEntryPerRound)
{
    const PropertyBagGroup* a = Unit("a");
    const PropertyBagGroup* b = Unit("b");
    const SquadLoadout loadout{{3, 1, a}, {2, 1, b}};
    struct Case
    {
        int32_t limit;
        std::vector<const PropertyBagGroup*> members;
    };
    const Case cases[] = {
        {5, {a, b, a, b, a}},  // 1 + 1 from "num", then 1, 1, then 1 more for the first
        {0, {a, b}},           // no limit: "num" of each
        {1, {a}},
        {9, {a, b, a, b, a}},  // the spare room runs out
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.limit);
        ::Squad* squad =
            CreateSquadEntities(nullptr, simtest::kPlayerA, Squad("ab", loadout), c.limit, loadout);
        ASSERT_NE(squad, nullptr);
        std::vector<const PropertyBagGroup*> members;
        for (const Entity* member : GetSquadMembers(squad, false))
        {
            members.push_back(member->GetBlueprint());
            EXPECT_FALSE(member->HasEntityFlag(Entity::EF_Spawned));
        }
        EXPECT_EQ(members, c.members);
    }
}

TEST_F(SpawnTest, MembersStandInFormationOnFreeCellsFacingThePoint)
{
    const PropertyBagGroup* trooper = Unit("trooper");
    const PropertyBagGroup* troop = Squad("troop", {{6, 4, trooper}});
    // An enemy on the spawn position itself.
    sim.Spawn(trooper, simtest::kEnemy, 0.5f, 0.5f);
    ::Squad* squad = SpawnSquadAt(troop, simtest::kPlayerA, 0, {0.5f, 0.0f, 0.5f},
                                  {0.5f, 0.0f, 10.5f}, nullptr, {{6, 4, trooper}}, false);
    ASSERT_NE(squad, nullptr);
    const std::vector<Entity*> members = GetSquadMembers(squad, true);
    ASSERT_EQ(members.size(), 4u);
    std::set<std::pair<int32_t, int32_t>> cells{{32, 16}};  // the enemy's
    for (const Entity* member : members)
    {
        const PathCell cell = WorldToCell(member->GetPosition().x, member->GetPosition().z);
        EXPECT_TRUE(cells.insert({cell.x, cell.y}).second) << "a cell taken twice";
        EXPECT_GT(member->GetHeading().z, 0.0f) << "faces the point up z";
        EXPECT_LT(std::abs(member->GetPosition().x - 0.5f), 12.0f);
    }
    EXPECT_TRUE(IsAnySquadMemberAliveAndSpawned(squad));
    EXPECT_FLOAT_EQ(GetSquadLoadoutFill(squad), 1.0f);  // the recount after the spawn
}

TEST_F(SpawnTest, SearchesFacingAndTheWorldCentre)
{
    const PropertyBagGroup* trooper = Unit("trooper");
    // One member needs no search, even on an occupied spot.
    sim.Spawn(trooper, simtest::kEnemy, 5.5f, 5.5f);
    Math::Vector2f out;
    ASSERT_TRUE(FindSquadSpawnPoint(1, 0, {5.5f, 0.0f, 5.5f}, {}, 1, out));
    EXPECT_EQ(out.x, 5.5f);
    ASSERT_TRUE(FindSquadSpawnPoint(4, 0, {5.5f, 0.0f, 5.5f}, {}, -1, out));
    EXPECT_EQ(out.y, 5.5f);

    // Facing point, position and spawn point all alike: the squad faces (0, 1).
    const PropertyBagGroup* single = Squad("single", {{1, 1, trooper}});
    ::Squad* alone = SpawnSquadAt(single, simtest::kPlayerA, 0, {-20.5f, 0.0f, -10.5f},
                                  {-20.5f, 0.0f, -10.5f}, nullptr, {{1, 1, trooper}}, false);
    ASSERT_NE(alone, nullptr);
    const Entity* member = GetSquadMembers(alone, true).at(0);
    EXPECT_EQ(member->GetHeading().x, 0.0f);
    EXPECT_EQ(member->GetHeading().z, 1.0f);
    EXPECT_EQ(member->GetPosition().x, -20.5f);

    // Every cell near the slot taken: the member goes to the world's centre, traced.
    for (int32_t x = 40; x < 64; ++x)
    {
        for (int32_t y = 10; y < 32; ++y)
        {
            sim.Spawn(trooper, simtest::kEnemy, static_cast<float>(x) - 31.5f,
                      static_cast<float>(y) - 15.5f);
        }
    }
    TraceCapture trace;
    ::Squad* squad = CreateSquadEntities(nullptr, simtest::kPlayerA, single, 0, {{1, 1, trooper}});
    ASSERT_NE(squad, nullptr);
    PlaceSquadInFormation(*squad, {28.5f, 12.5f}, {28.5f, 0.0f, 12.5f}, {0.0f, 0.0f, 0.0f}, nullptr,
                          false);
    EXPECT_EQ(trace.Count("Unable to find a spawn position for trooper in its squad formation at "
                          "<28.500000, 12.500000>.  Attempting to spawn at the center of the "
                          "world."),
              1u);
    const Entity* moved = GetSquadMembers(squad, true).at(0);
    EXPECT_EQ(moved->GetPosition().x, 0.0f);
    EXPECT_EQ(moved->GetPosition().z, 0.0f);
}

// A squad made from its members hears "creation finished" once they are in: the scenario
// rules get GE_SquadCreated and the owner's observers the squad.
TEST_F(SpawnTest, AMadeSquadHearsCreationFinishedWithItsMembers)
{
    const PropertyBagGroup* trooper = Unit("trooper");
    const PropertyBagGroup* pair = Squad("pair", {{2, 2, trooper}});
    ::Squad* squad = CreateSquadEntities(nullptr, simtest::kPlayerA, pair, 0, {{2, 2, trooper}});
    ASSERT_NE(squad, nullptr);
    EXPECT_EQ(sim.events.Count(GameEventSys::GE_SquadCreated), 1u);
    EXPECT_EQ(sim.events.events.back().squadID, squad->GetID());
    EXPECT_EQ(sim.rules.announced, std::vector<uint32_t>{squad->GetID()});
    EXPECT_EQ(squad->GetMemberCount(), 2u);
}

TEST_F(SpawnTest, BadLoadoutsSpawnNothingAndAreTracedOncePerBlueprint)
{
    const PropertyBagGroup* trooper = Unit("trooper");
    struct Case
    {
        const char* name;
        SquadLoadout loadout;
        int32_t limit;
    };
    const Case cases[] = {
        {"empty", {}, 0},
        {"untyped first", {{2, 2, nullptr}, {2, 2, trooper}}, 0},
        {"zero slots", {{0, 0, trooper}}, 0},
        {"negative num", {{4, -3, trooper}}, 0},
        {"negative limit", {{4, 2, trooper}}, -2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const PropertyBagGroup* blueprint = Squad(c.name, c.loadout);
        const size_t entities = sim.world.GetEntityCount();
        TraceCapture trace;
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(SpawnSquadAt(blueprint, simtest::kPlayerA, c.limit, {}, {}, nullptr,
                                   c.loadout, false),
                      nullptr);
        }
        EXPECT_EQ(sim.world.GetEntityCount(), entities);
        EXPECT_EQ(trace.Count(std::string("Squad blueprint ") + c.name +
                              " has an empty or broken unit list"),
                  1u);
    }
}

TEST_F(SpawnTest, LoadoutCostLeavesOneOfTheExcludedBlueprintOut)
{
    auto costed = [this](const char* name, float requisition, float power)
    {
        auto group = std::make_unique<PropertyBagGroup>(name, name, 0, 700 + m_groups.size());
        auto bag = std::make_unique<CostExtInfo>();
        bag->cost.requisition = requisition;
        bag->cost.power = power;
        group->AddBag(CostExtInfo::kKey, std::move(bag));
        group->SetLoadComplete();
        m_groups.push_back(std::move(group));
        return m_groups.back().get();
    };
    const PropertyBagGroup* rifle = costed("rifle", 20.0f, 0.0f);
    const PropertyBagGroup* leader = costed("leader", 60.0f, 15.0f);
    const PropertyBagGroup* squad = Squad("costed", {{6, 4, rifle}, {1, 1, leader}, {2, 0, rifle}});
    EXPECT_EQ(GetSquadLoadoutCost(squad, nullptr), (ResourceAmount{140.0f, 15.0f, 0.0f, 0.0f}));
    EXPECT_EQ(GetSquadLoadoutCost(squad, leader), (ResourceAmount{80.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(GetSquadLoadoutCost(squad, rifle), (ResourceAmount{120.0f, 15.0f, 0.0f, 0.0f}));
    EXPECT_EQ(GetSquadLoadoutCost(nullptr, nullptr), ResourceAmount{});

    // For a player, each unit's requisition and power pass through its cost entries first.
    DearerUnits dearer;
    const Player* player = sim.world.GetPlayerFromID(simtest::kPlayerA);
    EXPECT_EQ(GetSquadLoadoutCost(squad, nullptr, player),
              (ResourceAmount{145.0f, 20.0f, 0.0f, 0.0f}));
    EXPECT_EQ(GetSquadLoadoutCost(squad, nullptr), (ResourceAmount{140.0f, 15.0f, 0.0f, 0.0f}));
}

TEST_F(SpawnTest, MovingSpawnPointsAndAccessors)
{
    const PropertyBagGroup* still = sim.blueprints.Make("still", {});
    Math::Vector3f out;
    FindMovingSpawnPoint(still, {3.25f, 1.0f, 4.75f}, {}, out);
    EXPECT_EQ(out.x, 3.25f);  // no moving bag: the position itself
    EXPECT_EQ(out.z, 4.75f);
    const PropertyBagGroup* trooper = Unit("trooper");
    Entity* blocker = sim.Spawn(trooper, simtest::kEnemy, 3.5f, 4.5f);
    FindMovingSpawnPoint(trooper, {3.5f, 1.0f, 4.5f}, {}, out);
    EXPECT_NE(WorldToCell(out.x, out.z), WorldToCell(3.5f, 4.5f));
    EXPECT_EQ(out.y, 1.0f);
    EXPECT_EQ(GetEntityHealthExtInfo(blocker), nullptr);  // a code-built blueprint has no bags
    EXPECT_EQ(GetEntityHoldExtInfo(nullptr), nullptr);
    EXPECT_EQ(GetEntityConstructionExt(nullptr), nullptr);
    EXPECT_EQ(GetSquadFormationExt(nullptr), nullptr);
}
}  // namespace

// Footprint layers and the predictive avoidance of large units over the pathfinder's maps: which
// units get a record, when layers 1 and 2 are on their grids, two large units on crossing and
// head-on paths, the goal entity lifted around a search, the saved record; and the direction
// helper of formation movement.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/simbase/pathfinding/sparsegrid.h"
#include "groundworld.h"

namespace
{
using groundtest::GroundWorld;

Entity* UnitOf(GroundWorld& ground, const PropertyBagGroup* blueprint, uint32_t owner, float x,
               float z)
{
    Entity* entity = ground.sim.Spawn(blueprint, owner, x, z);
    entity->GetController()->OnAddToPathfinding();
    return entity;
}

// Two units' footprint squares (size s, centred on their cells) share a cell.
bool CoresOverlap(const GroundWorld& ground, const Entity& a, const Entity& b, int32_t size)
{
    const PathCell ca = ground.CellOf(a);
    const PathCell cb = ground.CellOf(b);
    return std::abs(ca.x - cb.x) < size && std::abs(ca.y - cb.y) < size;
}

struct Crossing
{
    int32_t firstMode = 0;  // the highest avoidance mode each unit reached
    int32_t secondMode = 0;
    bool yieldedSlowly = false;  // a yielding unit's speed limit was a tenth
    bool overlapped = false;
    bool layer2Seen = false;  // a layer 2 left on the grid between steps
    bool bothArrived = false;
};

// Two size-5 units driving from `a` to `a'` and from `b` to `b'` (x, z pairs) for up to 300
// steps.
Crossing Drive(uint32_t secondOwner, const float a[4], const float b[4])
{
    GroundWorld ground(64, 64);
    ground.Generate();
    const PropertyBagGroup* blueprint = ground.Mover(5, 4.0f);
    Entity* first = UnitOf(ground, blueprint, simtest::kPlayerA, a[0], a[1]);
    Entity* second = UnitOf(ground, blueprint, secondOwner, b[0], b[1]);
    GroundDynamics& one = GroundWorld::Ground(*first);
    GroundDynamics& two = GroundWorld::Ground(*second);
    EXPECT_TRUE(one.RequestMoveFull(GroundWorld::At(a[2], a[3]), 0.0f, 1, 1.0f, 0, {0.0f, 0.0f}, -1,
                                    false));
    EXPECT_TRUE(two.RequestMoveFull(GroundWorld::At(b[2], b[3]), 0.0f, 1, 1.0f, 0, {0.0f, 0.0f}, -1,
                                    false));
    Crossing seen;
    for (int32_t i = 0; i < 300; ++i)
    {
        ground.Step();
        seen.firstMode = std::max(seen.firstMode, one.GetAvoidance()->GetMode());
        seen.secondMode = std::max(seen.secondMode, two.GetAvoidance()->GetMode());
        for (GroundDynamics* unit : {&one, &two})
        {
            if (unit->GetAvoidance()->IsYielding())
            {
                seen.yieldedSlowly = seen.yieldedSlowly || unit->GetSpeed() < 0.5f;
            }
            seen.layer2Seen = seen.layer2Seen || unit->GetLayer(2).IsPlaced();
        }
        seen.overlapped = seen.overlapped || CoresOverlap(ground, *first, *second, 5);
        if (one.GetMoveResult() != EntityDynamics::MR_Moving &&
            two.GetMoveResult() != EntityDynamics::MR_Moving)
        {
            break;
        }
    }
    seen.bothArrived = one.GetMoveResult() == EntityDynamics::MR_Arrived &&
                       two.GetMoveResult() == EntityDynamics::MR_Arrived;
    return seen;
}
}  // namespace

TEST(GroundAvoidanceTest, OnlyLargeUnitsOfRightOfWayKeepARecordAndAPredictedFootprint)
{
    GroundWorld ground(64, 64);
    ground.Generate();
    Entity* small = ground.Unit(ground.Mover(1, 5.0f), -10.5f, -10.5f);
    Entity* middle = ground.Unit(ground.Mover(3, 5.0f), 0.5f, -10.5f);  // priority 1
    Entity* large = ground.Unit(ground.Mover(5, 5.0f), 10.5f, -10.5f);
    Entity* vehicle = ground.Unit(ground.Mover(5, 5.0f, 0.0f, 0.0f, 4.0f), -10.5f, 10.5f);
    EXPECT_EQ(GroundWorld::Ground(*small).GetAvoidance(), nullptr);
    EXPECT_EQ(GroundWorld::Ground(*middle).GetAvoidance(), nullptr);
    GroundDynamics& dynamics = GroundWorld::Ground(*large);
    ASSERT_NE(dynamics.GetAvoidance(), nullptr);
    ASSERT_NE(GroundWorld::Ground(*vehicle).GetAvoidance(), nullptr);
    // One entry per layer, three for the long vehicle; every entry is the unit's, of its size.
    for (int32_t layer = 0; layer < 3; ++layer)
    {
        EXPECT_EQ(GroundWorld::Ground(*small).GetLayer(layer).GetCount(), 1);
        EXPECT_EQ(GroundWorld::Ground(*vehicle).GetLayer(layer).GetCount(), 3);
        EXPECT_EQ(dynamics.GetLayer(layer).GetEntry(0).entity, large);
        EXPECT_EQ(dynamics.GetLayer(layer).GetEntry(0).size, 5u);
        EXPECT_EQ(dynamics.GetLayer(layer).GetEntry(0).layerMask, 2u);
    }
    // Standing: no predicted footprint. Moving: layer 1 on the prediction grid each step, ahead
    // of the unit; after the move it is gone and the record is reset.
    EXPECT_FALSE(dynamics.GetLayer(1).IsPlaced());
    ASSERT_TRUE(dynamics.RequestMoveFull(GroundWorld::At(10.5f, 20.5f), 0.0f, 1, 1.0f, 0,
                                         {0.0f, 0.0f}, -1, false));
    ground.Step(3);
    ASSERT_TRUE(dynamics.GetLayer(1).IsPlaced());
    EXPECT_GT(dynamics.GetLayer(1).GetCell(0).y, ground.CellOf(*large).y);
    EXPECT_FALSE(GroundWorld::Ground(*small).GetLayer(1).IsPlaced());
    ground.Step(200);
    ASSERT_EQ(dynamics.GetMoveResult(), EntityDynamics::MR_Arrived);
    EXPECT_FALSE(dynamics.GetLayer(1).IsPlaced());
    EXPECT_EQ(dynamics.GetAvoidance()->GetCounter(), 0);
    EXPECT_EQ(dynamics.GetAvoidance()->GetMode(), GroundLookAhead::kNone);
    // Leaving the world takes both layers off.
    ASSERT_TRUE(dynamics.RequestMoveFull(GroundWorld::At(10.5f, -20.5f), 0.0f, 1, 1.0f, 0,
                                         {0.0f, 0.0f}, -1, false));
    ground.Step(3);
    ASSERT_TRUE(dynamics.GetLayer(1).IsPlaced());
    dynamics.OnRemWorld();
    EXPECT_FALSE(dynamics.GetLayer(0).IsPlaced());
    EXPECT_FALSE(dynamics.GetLayer(1).IsPlaced());
}

TEST(GroundAvoidanceTest, LargeUnitsOnCrossingPathsKeepOutOfEachOthersWay)
{
    // At right angles, the same player's: the one farther from its goal yields at a tenth of its
    // speed; they never share a cell and both arrive.
    const float east[4] = {-20.5f, 0.5f, 20.5f, 0.5f};
    const float north[4] = {0.5f, -16.5f, 0.5f, 24.5f};
    const Crossing same = Drive(simtest::kPlayerA, east, north);
    EXPECT_EQ(std::max(same.firstMode, same.secondMode), GroundLookAhead::kYield);
    EXPECT_TRUE(same.yieldedSlowly);
    EXPECT_FALSE(same.overlapped);
    EXPECT_FALSE(same.layer2Seen);
    EXPECT_TRUE(same.bothArrived);
    // Another player's: neither yields.
    const Crossing enemies = Drive(simtest::kEnemy, east, north);
    EXPECT_NE(enemies.firstMode, GroundLookAhead::kYield);
    EXPECT_NE(enemies.secondMode, GroundLookAhead::kYield);
    EXPECT_FALSE(enemies.overlapped);
    // Head-on: a new path around the other's predicted footprint.
    const float west[4] = {20.5f, 2.5f, -20.5f, 2.5f};
    const Crossing headOn = Drive(simtest::kEnemy, east, west);
    EXPECT_EQ(std::max(headOn.firstMode, headOn.secondMode), GroundLookAhead::kWayCrossed);
    EXPECT_FALSE(headOn.overlapped);
    EXPECT_FALSE(headOn.layer2Seen);
    EXPECT_TRUE(headOn.bothArrived);
}

TEST(GroundAvoidanceTest, AGoalEntitysFootprintIsLiftedOnlyAroundTheSearch)
{
    GroundWorld ground(64, 64);
    ground.Generate();
    Entity* hunter = ground.Unit(ground.Mover(1, 5.0f), -10.5f, 0.5f);
    Entity* goal = ground.Unit(ground.Mover(3, 5.0f), 10.5f, 0.5f);
    GroundDynamics& dynamics = GroundWorld::Ground(*hunter);
    GroundDynamics& target = GroundWorld::Ground(*goal);
    Target at;
    at.SetEntity(*goal);
    ASSERT_TRUE(dynamics.RequestMoveFull(at, 2.0f, 1, 1.0f, 0, {0.0f, 0.0f}, -1, false));
    ground.Step();
    EXPECT_TRUE(target.GetLayer(0).IsPlaced());
    dynamics.BeforePathSearch(GroundLookAhead::kSearchFull);
    EXPECT_FALSE(target.GetLayer(0).IsPlaced());
    dynamics.AfterPathSearch(GroundLookAhead::kSearchFull);
    EXPECT_TRUE(target.GetLayer(0).IsPlaced());
    // A leg search leaves it; a goal out of the grid (its override runs) is not put back.
    dynamics.BeforePathSearch(GroundLookAhead::kSearchLeg);
    EXPECT_TRUE(target.GetLayer(0).IsPlaced());
    dynamics.AfterPathSearch(GroundLookAhead::kSearchLeg);
    target.RemPathfinding();
    dynamics.BeforePathSearch(GroundLookAhead::kSearchFull);
    dynamics.AfterPathSearch(GroundLookAhead::kSearchFull);
    EXPECT_FALSE(target.GetLayer(0).IsPlaced());
}

TEST(GroundAvoidanceTest, AMoveSavedWhileAvoidingReadsBackToTheSameBytes)
{
    GroundWorld ground(64, 64);
    ground.Generate();
    const PropertyBagGroup* blueprint = ground.Mover(5, 4.0f);
    Entity* first = ground.Unit(blueprint, -20.5f, 2.5f);
    Entity* second = ground.Unit(blueprint, 20.5f, 2.5f);
    GroundDynamics& one = GroundWorld::Ground(*first);
    ASSERT_TRUE(one.RequestMoveFull(GroundWorld::At(20.5f, 2.5f), 0.0f, 1, 1.0f, 0, {0.0f, 0.0f},
                                    -1, false));
    ASSERT_TRUE(GroundWorld::Ground(*second).RequestMoveFull(GroundWorld::At(-20.5f, 2.5f), 0.0f, 1,
                                                             1.0f, 0, {0.0f, 0.0f}, -1, false));
    int32_t steps = 0;
    while (one.GetAvoidance()->GetMode() == GroundLookAhead::kNone && steps++ < 200)
    {
        ground.Step();
    }
    ASSERT_NE(one.GetAvoidance()->GetMode(), GroundLookAhead::kNone);
    const std::vector<uint8_t> saved = one.SaveState();
    ASSERT_TRUE(one.RestoreState(saved));
    EXPECT_EQ(one.SaveState(), saved);
    EXPECT_TRUE(one.GetLayer(1).IsPlaced());
    // A record where the unit keeps none (damaged presence flag) is refused.
    GroundDynamics& small = GroundWorld::Ground(*ground.Unit(ground.Mover(1, 5.0f), 0.5f, -20.5f));
    const std::vector<uint8_t> standing = small.SaveState();
    EXPECT_FALSE(small.RestoreState(saved));
    EXPECT_EQ(small.SaveState(), standing);
}

TEST(GroundAvoidanceTest, AnUnreachableGoalWhileCoolingDownIsAskedForOnceMoreWithoutAvoidance)
{
    GroundWorld ground(64, 64);
    // A closed box around the goal.
    ground.Block(40, 40, 54, 40);
    ground.Block(40, 54, 54, 54);
    ground.Block(40, 40, 40, 54);
    ground.Block(54, 40, 54, 54);
    ground.Generate();
    Entity* unit = ground.Unit(ground.Mover(5, 5.0f), -10.5f, -10.5f);
    GroundDynamics& dynamics = GroundWorld::Ground(*unit);
    GroundLookAhead& avoidance = *dynamics.GetAvoidance();
    ASSERT_TRUE(dynamics.RequestMoveFull(GroundWorld::At(15.5f, 15.5f), 0.0f, 1, 1.0f, 0,
                                         {0.0f, 0.0f}, 30, false));
    int32_t reissued = 0;
    for (int32_t i = 0; i < 600 && dynamics.GetMoveResult() == EntityDynamics::MR_Moving; ++i)
    {
        if (avoidance.GetCounter() >= 0)
        {
            avoidance.SetCounter(5);  // cooling down until it has given up once
        }
        ground.Step();
        if (avoidance.GetCounter() < 0 && dynamics.HasNewRequest())
        {
            ++reissued;
            // The same request with its own blocked limit.
            EXPECT_EQ(dynamics.GetPendingRequest().blockedLimit, 30);
            EXPECT_FALSE(dynamics.GetLayer(1).IsPlaced());
        }
    }
    EXPECT_EQ(reissued, 1);
    EXPECT_EQ(dynamics.GetMoveResult(), EntityDynamics::MR_CannotReach);
    // The move's end resets the record.
    EXPECT_EQ(avoidance.GetCounter(), 0);
}

TEST(DirectionBetweenTest, NormalisedDifferenceOrNothing)
{
    struct Case
    {
        Math::Vector2f a, b;
        bool flag;
        Math::Vector2f out;
    };
    const float tiny = std::numeric_limits<float>::denorm_min();
    const Case cases[] = {
        {{3.0f, 4.0f}, {0.0f, 0.0f}, true, {0.6f, 0.8f}},
        {{1.0f, 1.0f}, {1.0f, 5.0f}, true, {0.0f, -1.0f}},
        {{3.0f, 4.0f}, {0.0f, 0.0f}, false, {0.0f, 0.0f}},
        {{2.0f, 2.0f}, {2.0f, 2.0f}, true, {0.0f, 0.0f}},
        // Apart by less than a squared length can hold: no direction, never a NaN.
        {{tiny, 0.0f}, {0.0f, 0.0f}, true, {0.0f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        Math::Vector2f out{9.0f, 9.0f};
        GroundDynamicsUtils::DirectionBetween(c.a, c.b, out, c.flag);
        EXPECT_NEAR(out.x, c.out.x, 1e-6f);
        EXPECT_NEAR(out.y, c.out.y, 1e-6f);
    }
}

// Ground dynamics of single units over the pathfinder's maps: requests and their sub-states,
// failures, stops on occupied cells, halts, predictions, footprints, reservations, overrides and
// the sync token; and the planner's re-path timing and retries.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "../simulation/combatblueprints.h"
#include "engine/corvane/terrainfixture.h"
#include "engine/util/crc/crcblock.h"
#include "game/gamemod/simulation/dynamics/driveloop.h"
#include "game/gamemod/simulation/dynamics/drivestate.h"
#include "game/gamemod/simulation/dynamics/grounddynamicspath.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/events/modevents.h"
#include "game/gamemod/simulation/extensions/meleeext.h"
#include "game/gamemod/simulation/propertybags/meleeextinfo.h"
#include "game/gamemod/simulation/simbase/pathfinding/reservationmap.h"
#include "game/gamemod/simulation/simbase/pathfinding/sparsegrid.h"
#include "game/gamemod/simulation/states/dynamicsoverride.h"
#include "groundworld.h"

namespace
{
using groundtest::GroundWorld;

uint32_t TokenOf(const GroundDynamics& dynamics)
{
    CRCBlock block;
    dynamics.GetSyncToken(block);
    return block.GetCRCValue();
}

// An override that holds the entity for a number of steps; it may take itself out of the
// dynamics while it runs, as an owner that dies in the step does.
class HoldOverride final : public DynamicsOverride
{
public:
    HoldOverride(Entity& entity, int32_t steps) : DynamicsOverride(entity), m_steps(steps) {}
    bool IsFinished() const override { return m_steps <= 0; }
    void Advance() override
    {
        --m_steps;
        ++updates;
        if (removeWhileRunning)
        {
            GroundWorld::Ground(*GetEntity()).SetDynamicsOverride(nullptr);
        }
    }
    void ApplyToEntity() override { ++applied; }
    void OnDetach() override { ++removed; }

    bool removeWhileRunning = false;
    int32_t updates = 0;
    int32_t applied = 0;
    int32_t removed = 0;

private:
    int32_t m_steps;
};

TEST(GroundPathTest, RepathIntervalPenaltyAndRetryDelay)
{
    struct Case
    {
        float distance;
        int32_t interval;
    };
    const Case cases[] = {{0.0f, 1}, {5.0f, 1}, {8.0f, 1}, {41.5f, 20}, {75.0f, 40}, {80.0f, 40}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(GroundDynamicsPath::RepathInterval(c.distance), c.interval) << c.distance;
    }
    EXPECT_EQ(GroundDynamicsPath::RepathInterval(std::numeric_limits<float>::quiet_NaN()), 1);
    EXPECT_EQ(GroundDynamicsPath::SearchPenalty(256), 0);
    EXPECT_EQ(GroundDynamicsPath::SearchPenalty(1000), 7);
    // A huge closed count cannot overflow the interval (mended): held to 40 ticks.
    EXPECT_EQ(GroundDynamicsPath::SearchPenalty(std::numeric_limits<int32_t>::max()), 40);

    GroundWorld ground(64, 64);
    for (int32_t retry = 0; retry < 6; ++retry)
    {
        const int32_t base = retry == 0 || retry == 1 ? 12 : retry == 2 ? 16 : 24;
        const int32_t delay = GroundDynamicsPath::RetryDelay(retry);
        EXPECT_GE(delay, base);
        EXPECT_LE(delay, base + 7);
    }
}

class GroundDynamicsTest : public ::testing::Test
{
protected:
    GroundDynamicsTest() : ground(64, 64) {}
    GroundWorld ground;
};

TEST_F(GroundDynamicsTest, AMoveIsPlannedFollowedAndEndsOnTheGoal)
{
    // A wall across the middle with a gap at its top end: a long route over the path sectors,
    // followed leg by leg.
    ground.Block(30, 0, 31, 50);
    ground.Generate();
    Entity* unit = ground.Unit(ground.Mover(1, 5.0f), -20.5f, -20.5f);
    GroundDynamics& dynamics = GroundWorld::Ground(*unit);
    const GroundDynamicsPath& path = dynamics.GetPathState();
    const uint64_t searches = GroundDynamicsPath::GetSearchCount();
    ASSERT_TRUE(dynamics.RequestMoveFull(GroundWorld::At(20.5f, -20.5f), 0.0f, 1, 1.0f, 0,
                                         {0.0f, 0.0f}, -1, false));
    EXPECT_EQ(dynamics.GetMoveResult(), EntityDynamics::MR_Moving);
    ground.Step();
    EXPECT_EQ(dynamics.GetSubState(), GroundDynamics::SS_FollowingPath);
    EXPECT_EQ(GroundDynamicsPath::GetSearchCount(), searches + 1);
    ASSERT_EQ(path.GetPathState(), GroundDynamicsPath::kPartial);
    EXPECT_GE(path.GetSectorPath().size(), 4u);
    EXPECT_EQ(path.GetSectorIndex(), 1u);
    EXPECT_EQ(path.GetLastSectorSearch().pathType, 1);
    // The leg ends in a sector of the route, marked as a sector end (not a stop).
    const SimPathPoint& legEnd = path.GetPath()[path.GetPath().GetSize() - 1];
    EXPECT_EQ(legEnd.flags & (SimPath::kSectorEnd | SimPath::kStopPoint), SimPath::kSectorEnd);
    bool becameFull = false;
    float highest = -100.0f;
    for (int32_t i = 0; i < 400 && dynamics.GetMoveResult() == EntityDynamics::MR_Moving; ++i)
    {
        ground.Step();
        highest = std::max(highest, unit->GetPosition().z);
        becameFull = becameFull || path.GetPathState() == GroundDynamicsPath::kFull;
    }
    // Around the wall: the unit climbed past row 50, and the last legs were searched whole.
    EXPECT_GT(highest, 50.0f - 32.0f);
    EXPECT_TRUE(becameFull);
    EXPECT_GT(GroundDynamicsPath::GetSearchCount(), searches + 2);
    EXPECT_EQ(dynamics.GetMoveResult(), EntityDynamics::MR_Arrived);
    EXPECT_NEAR(unit->GetPosition().x, 20.5f, 0.01f);
    EXPECT_NEAR(unit->GetPosition().z, -20.5f, 0.01f);
    EXPECT_EQ(dynamics.GetSubState(), GroundDynamics::SS_Stop);
    EXPECT_TRUE(dynamics.GetLayer(0).IsPlaced());
}

TEST_F(GroundDynamicsTest, AFacingRequestAlwaysSearchesAndTurnsInPlace)
{
    ground.Generate();
    Entity* unit = ground.Unit(ground.Mover(1, 5.0f), 0.5f, 0.5f);
    GroundDynamics& dynamics = GroundWorld::Ground(*unit);
    dynamics.RequestFacing({1.0f, 0.0f});
    ground.Step();
    const SimPath& path = dynamics.GetPathState().GetPath();
    ASSERT_EQ(path.GetSize(), 2u);
    EXPECT_EQ(path[0].flags, 0x3u);
    EXPECT_EQ(path[1].flags, 0x7u);
    EXPECT_EQ(path[1].position.x, 0.5f);
    EXPECT_EQ(path[1].direction.x, 1.0f);
    for (int32_t i = 0; i < 20 && dynamics.GetMoveResult() == EntityDynamics::MR_Moving; ++i)
    {
        ground.Step();
    }
    EXPECT_EQ(dynamics.GetMoveResult(), EntityDynamics::MR_Arrived);
    EXPECT_NEAR(unit->GetHeading().x, 1.0f, 1e-5f);
    EXPECT_EQ(unit->GetPosition().x, 0.5f);
}

// The way the unit is being turned: a facing request's direction until it faces it; along its
// path, the way to the path's current waypoint; nothing while it stands.
TEST_F(GroundDynamicsTest, TheFacingGoalIsTheRequestedDirectionOrTheWayAlongThePath)
{
    ground.Generate();
    Entity* unit = ground.Unit(ground.Mover(1, 5.0f), 0.5f, 0.5f);
    GroundDynamics& dynamics = GroundWorld::Ground(*unit);
    Math::Vector2f goal;
    EXPECT_FALSE(dynamics.GetFacingGoal(goal)) << "standing";
    dynamics.RequestFacing({0.0f, 2.0f});
    ASSERT_TRUE(dynamics.GetFacingGoal(goal)) << "a request not yet taken";
    EXPECT_NEAR(goal.x, 0.0f, 1e-6f);
    EXPECT_NEAR(goal.y, 1.0f, 1e-6f);
    for (int32_t i = 0; i < 20 && dynamics.GetMoveResult() == EntityDynamics::MR_Moving; ++i)
    {
        ground.Step();
    }
    EXPECT_NEAR(unit->GetHeading().z, 1.0f, 1e-5f);
    EXPECT_FALSE(dynamics.GetFacingGoal(goal)) << "turned";
    ASSERT_TRUE(dynamics.RequestMoveFull(GroundWorld::At(-15.5f, 16.5f), 0.0f, 1, 1.0f, 0,
                                         {0.0f, 0.0f}, -1, false));
    ground.Step();
    ground.Step();
    ASSERT_TRUE(dynamics.IsFollowingPath());
    ASSERT_TRUE(dynamics.GetFacingGoal(goal));
    const SimPath& path = dynamics.GetPathState().GetPath();
    const Math::Vector2f waypoint = path[path.GetCurrentWaypoint()].position;
    const Math::Vector2f way{waypoint.x - unit->GetPosition().x,
                             waypoint.y - unit->GetPosition().z};
    const float length = std::sqrt(way.x * way.x + way.y * way.y);
    EXPECT_NEAR(goal.x, way.x / length, 1e-5f);
    EXPECT_NEAR(goal.y, way.y / length, 1e-5f);
    EXPECT_LT(goal.x, 0.0f);
    EXPECT_GT(goal.y, 0.0f);
}

TEST_F(GroundDynamicsTest, RefusedRequestsAndAGoalBehindAClosedWall)
{
    // A closed box around the goal.
    ground.Block(40, 40, 50, 40);
    ground.Block(40, 50, 50, 50);
    ground.Block(40, 40, 40, 50);
    ground.Block(50, 40, 50, 50);
    ground.Generate();
    Entity* unit = ground.Unit(ground.Mover(1, 5.0f), -10.5f, -10.5f);
    GroundDynamics& dynamics = GroundWorld::Ground(*unit);
    ground.Step();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(dynamics.RequestMoveFull(Target(), 0.0f, 1, 1.0f, 0, {}, -1, false));
    EXPECT_FALSE(
        dynamics.RequestMoveFull(GroundWorld::At(nan, 0.0f), 0.0f, 1, 1.0f, 0, {}, -1, false));
    EXPECT_FALSE(
        dynamics.RequestMoveFull(GroundWorld::At(40.0f, 0.0f), 0.0f, 1, 1.0f, 0, {}, -1, false));
    Target self;
    self.SetEntity(*unit);
    EXPECT_FALSE(dynamics.RequestMoveFull(self, 0.0f, 1, 1.0f, 0, {}, -1, false));
    EXPECT_FALSE(dynamics.HasNewRequest());
    // A NaN goal through the entity-level call reads as failed at once.
    dynamics.RequestGroundPath(GroundWorld::At(nan, nan), 0.0f, 1, 1.0f, 0, {}, -1, false);
    EXPECT_EQ(dynamics.GetMoveResult(), EntityDynamics::MR_CannotReach);
    // A point outside the world through it is taken inside the world (mended).
    dynamics.RequestGroundPath(GroundWorld::At(-500.0f, -10.5f), 0.0f, 1, 1.0f, 0, {}, -1, false);
    ASSERT_TRUE(dynamics.HasNewRequest());
    EXPECT_GT(dynamics.GetPendingRequest().target.GetPosition().x, -32.0f);
    EXPECT_EQ(dynamics.GetPendingRequest().target.GetPosition().z, -10.5f);

    dynamics.RequestMove(GroundWorld::At(13.5f, 13.5f));
    int32_t steps = 0;
    for (; steps < 400 && dynamics.GetMoveResult() == EntityDynamics::MR_Moving; ++steps)
    {
        ground.Step();
    }
    // The sector route was partial: the unit went to the nearest cell of its last sector
    // (end action 3) and then reported no path to the goal.
    EXPECT_EQ(dynamics.GetMoveResult(), EntityDynamics::MR_CannotReach);
    EXPECT_EQ(dynamics.GetCantGetThereType(), GroundDynamics::CGT_NoPath);
    EXPECT_EQ(dynamics.GetFailReason(), StraightLineDynamics::FR_Terrain);
    const PathCell end = ground.CellOf(*unit);
    EXPECT_GE(end.x, 37);
    EXPECT_GE(end.y, 37);
    // A new move waiting reads as moving at once.
    dynamics.RequestMove(GroundWorld::At(-5.5f, -10.5f));
    EXPECT_EQ(dynamics.GetMoveResult(), EntityDynamics::MR_Moving);
}

TEST_F(GroundDynamicsTest, AStopOnAnOccupiedCellMovesTheUnitToAReservedFreeCell)
{
    ground.Generate();
    const PropertyBagGroup* blueprint = ground.Mover(1, 5.0f);
    Entity* first = ground.Unit(blueprint, 0.5f, 0.5f);
    Entity* second = ground.Unit(blueprint, 0.5f, 0.5f);
    GroundDynamics& dynamics = GroundWorld::Ground(*second);
    ground.Step(30);
    EXPECT_FALSE(ground.CellOf(*first) == ground.CellOf(*second));
    EXPECT_EQ(dynamics.GetMoveResult(), EntityDynamics::MR_Arrived);
    // Within 8 rings; the reservation is given back once it stands there.
    const PathCell cell = ground.CellOf(*second);
    EXPECT_LE(std::abs(cell.x - 32), 8);
    EXPECT_LE(std::abs(cell.y - 32), 8);
    EXPECT_FALSE(dynamics.IsCellReserved());
    EXPECT_EQ(ground.maps.reservation->Get(cell), 0u);
}

TEST_F(GroundDynamicsTest, ReservationsOfSizeOneAndOfASquareMoveAndClear)
{
    ground.Generate();
    GroundDynamics& small = GroundWorld::Ground(*ground.Unit(ground.Mover(1, 5.0f), 0.5f, 0.5f));
    GroundDynamics& tank = GroundWorld::Ground(*ground.Unit(ground.Mover(3, 5.0f), 10.5f, 0.5f));
    ReservationMap& map = *ground.maps.reservation;
    const uint32_t smallId = small.GetEntity().GetID();
    const uint32_t tankId = tank.GetEntity().GetID();
    ASSERT_TRUE(small.ReserveCell({20, 20}));
    EXPECT_EQ(map.Get({20, 20}), smallId);
    EXPECT_TRUE(small.ReserveCell({20, 20}));
    // The tank's square may not take a cell the small unit holds.
    EXPECT_FALSE(tank.ReserveCell({21, 21}));
    EXPECT_FALSE(tank.IsCellReserved());
    ASSERT_TRUE(tank.ReserveCell({30, 30}));
    for (const PathCell cell : {PathCell{29, 29}, PathCell{31, 31}, PathCell{29, 31}})
    {
        EXPECT_EQ(map.Get(cell), tankId);
    }
    // Moving clears the old square and fills the new one.
    ASSERT_TRUE(tank.ReserveCell({40, 40}));
    EXPECT_EQ(map.Get({29, 29}), 0u);
    EXPECT_EQ(map.Get({41, 39}), tankId);
    EXPECT_FALSE(small.ReserveCell({41, 41}));
    EXPECT_EQ(map.Get({20, 20}), smallId);
    small.ReleaseCell();
    tank.ReleaseCell();
    EXPECT_EQ(map.Get({20, 20}), 0u);
    EXPECT_EQ(map.Get({40, 40}), 0u);
}

TEST_F(GroundDynamicsTest, AStopWhileDrivingRunsOutTheHaltPath)
{
    ground.Generate();
    Entity* unit = ground.Unit(ground.Mover(1, 8.0f, 4.0f, 4.0f), -25.5f, 0.5f);
    GroundDynamics& dynamics = GroundWorld::Ground(*unit);
    dynamics.RequestMove(GroundWorld::At(25.5f, 0.5f));
    ground.Step(20);
    ASSERT_GT(dynamics.GetCurrentSpeed(), 4.0f);
    const float x = unit->GetPosition().x;
    dynamics.ResetMovement();
    ground.Step();
    EXPECT_EQ(dynamics.GetSubState(), GroundDynamics::SS_Halting);
    EXPECT_EQ(dynamics.GetStatus(), GroundDynamics::ST_Moving);
    for (int32_t i = 0; i < 60 && dynamics.GetMoveResult() == EntityDynamics::MR_Moving; ++i)
    {
        ground.Step();
    }
    EXPECT_EQ(dynamics.GetMoveResult(), EntityDynamics::MR_Arrived);
    // It braked over about v^2 / 2a, not at once.
    EXPECT_GT(unit->GetPosition().x, x + 2.0f);
    EXPECT_EQ(dynamics.GetCurrentSpeed(), 0.0f);
}

TEST_F(GroundDynamicsTest, PredictionAtSpeedZeroAndAStraightRemainingPath)
{
    ground.Generate();
    Entity* unit = ground.Unit(ground.Mover(1, 5.0f), 0.5f, 0.5f);
    Entity* still = ground.Unit(ground.Mover(1, 0.0f), 5.5f, 0.5f);
    GroundDynamics& dynamics = GroundWorld::Ground(*unit);
    SimPath path;
    SimPathPoint a;
    a.position = {0.5f, 0.5f};
    a.direction = {0.0f, 1.0f};
    a.flags = 0x3;
    SimPathPoint b;
    b.position = {0.5f, 10.5f};
    b.direction = {0.0f, 1.0f};
    SimPathPoint c;
    c.position = {0.5f, 20.5f};
    c.direction = {0.0f, 1.0f};
    c.flags = 0x7;
    for (const SimPathPoint& p : {a, b, c})
    {
        path.Append(p);
    }
    dynamics.RequestFollowPath(path, -1);
    ground.Step();
    EXPECT_TRUE(dynamics.IsFollowingPath());
    EXPECT_TRUE(dynamics.IsRemainingPathStraight());
    // Ahead by speed x time along the path.
    Math::Vector2f position;
    Math::Vector2f direction;
    dynamics.GetPredictedPose(1.0f, position, direction);
    EXPECT_NEAR(position.y, unit->GetPosition().z + 5.0f, 1e-4f);
    // A unit that cannot move (speed 0) on a path predicts its own position and the direction
    // of its next point.
    GroundDynamics& frozen = GroundWorld::Ground(*still);
    a.position.x += 5.0f;
    b.position.x += 5.0f;
    c.position.x += 5.0f;
    SimPath stillPath;
    for (const SimPathPoint& p : {a, b, c})
    {
        stillPath.Append(p);
    }
    frozen.RequestFollowPath(stillPath, -1);
    ground.Step();
    ASSERT_EQ(frozen.GetCurrentSpeed(), 0.0f);
    ASSERT_FALSE(frozen.GetPathState().GetPath().IsEmpty());
    frozen.GetPredictedPose(3.0f, position, direction);
    EXPECT_EQ(position.x, still->GetPosition().x);
    EXPECT_EQ(position.y, still->GetPosition().z);
    EXPECT_EQ(direction.y, 1.0f);
}

TEST_F(GroundDynamicsTest, TheRemainingPathIsStraightWhenItsPointsLieNearTheLineToItsEnd)
{
    ground.Generate();
    struct Case
    {
        const char* name;
        // After the unit's own position; a point counts as on the line when the sum of its
        // distances from the line's ends (each moved in by 2.5 %) is at most the line's length.
        std::vector<Math::Vector2f> points;
        uint32_t current;
        bool straight;
    };
    const std::vector<Case> cases{
        {"points on the line", {{0.5f, 10.5f}, {0.5f, 20.5f}}, 0, true},
        {"a point off the line", {{5.5f, 10.5f}, {0.5f, 20.5f}}, 0, false},
        {"the bend already passed", {{5.5f, 10.5f}, {0.5f, 20.5f}}, 1, true},
        {"only the last point left", {{0.5f, 20.5f}}, 0, true},
    };
    float x = 0.5f;
    for (const Case& c : cases)
    {
        // One step takes it half a unit along, short of its next point.
        Entity* unit = ground.Unit(ground.Mover(1, 5.0f), x, 0.5f);
        GroundDynamics& dynamics = GroundWorld::Ground(*unit);
        SimPath path;
        for (const Math::Vector2f& at : c.points)
        {
            SimPathPoint point;
            point.position = {at.x + x - 0.5f, at.y};
            point.direction = {0.0f, 1.0f};
            path.Append(point);
        }
        path.Back().flags = 0x7;
        path.SetCurrentWaypoint(c.current);
        dynamics.RequestFollowPath(path, -1);
        ground.Step();
        ASSERT_TRUE(dynamics.IsFollowingPath()) << c.name;
        ASSERT_EQ(dynamics.GetPathState().GetPath().GetCurrentWaypoint(), c.current) << c.name;
        EXPECT_EQ(dynamics.IsRemainingPathStraight(), c.straight) << c.name;
        x += 8.0f;
    }
}

TEST_F(GroundDynamicsTest, TheRestOfThePathAndTheGoalsCellTellHowFarTheUnitIsFromItsGoal)
{
    ground.Generate();
    // No path yet: nothing is left to drive, and the unit stands in its (own) goal's cell.
    Entity* unit = ground.Unit(ground.Mover(1, 5.0f), 0.5f, 0.5f);
    GroundDynamics& dynamics = GroundWorld::Ground(*unit);
    EXPECT_TRUE(GroundDynamicsUtils::IsWithinPathDistance(unit, 0.0f));
    EXPECT_FALSE(GroundDynamicsUtils::IsWithinPathDistance(nullptr, 100.0f));
    ASSERT_TRUE(dynamics.RequestMoveFull(GroundWorld::At(0.5f, 20.5f), 0.0f, 1, 1.0f, 0,
                                         {0.0f, 0.0f}, -1, false));
    ground.Step();
    ASSERT_TRUE(dynamics.IsFollowingPath());
    // Driving north from z 0.5 to 20.5: the rest is the way from the position to the goal.
    const float rest = 20.5f - unit->GetPosition().z;
    ASSERT_GT(rest, 10.0f);
    EXPECT_TRUE(GroundDynamicsUtils::IsWithinPathDistance(unit, rest + 0.01f));
    EXPECT_FALSE(GroundDynamicsUtils::IsWithinPathDistance(unit, rest - 0.01f));
    EXPECT_FALSE(GroundDynamicsUtils::IsAtTargetCell(dynamics));
    for (int32_t i = 0; i < 200 && dynamics.GetMoveResult() == EntityDynamics::MR_Moving; ++i)
    {
        ground.Step();
    }
    ASSERT_EQ(dynamics.GetMoveResult(), EntityDynamics::MR_Arrived);
    EXPECT_TRUE(GroundDynamicsUtils::IsAtTargetCell(dynamics));
    // A facing goal counts as reached wherever the unit stands.
    Target facing;
    facing.SetDirection({1.0f, 0.0f, 0.0f});
    dynamics.RequestMove(facing);
    EXPECT_TRUE(GroundDynamicsUtils::IsAtTargetCell(dynamics));
}

TEST_F(GroundDynamicsTest, FootprintLayersAndNeighboursLiftedAndRestored)
{
    ground.Generate();
    Entity* small = ground.Unit(ground.Mover(1, 5.0f), 0.5f, 0.5f);
    Entity* tank = ground.Unit(ground.Mover(3, 5.0f), 10.5f, 0.5f);
    Entity* longVehicle = ground.Unit(ground.Mover(3, 5.0f, 0.0f, 0.0f, 4.0f), -10.5f, 0.5f);
    EXPECT_EQ(GroundWorld::Ground(*small).GetLayer(0).GetCount(), 1);
    EXPECT_EQ(GroundWorld::Ground(*tank).GetLayer(0).GetCount(), 1);
    const GroundFootprintLayer& layer = GroundWorld::Ground(*longVehicle).GetLayer(0);
    ASSERT_EQ(layer.GetCount(), 3);
    EXPECT_TRUE(layer.GetEntry(1).inGrid);
    EXPECT_TRUE(layer.GetEntry(2).inGrid);
    EXPECT_EQ(layer.GetCell(1).y - layer.GetCell(0).y, 4);
    EXPECT_EQ(layer.GetCell(0).y - layer.GetCell(2).y, 4);
    // The tank's own cell is blocked for others; the small unit's goal lies inside it.
    SparseGrid& grid = *ground.maps.occupancy;
    const PathCell tankCell = ground.CellOf(*tank);
    EXPECT_NE(grid.TestCell(tankCell, 1, 1, 2, 0, small, nullptr), SparseGrid::kFree);
    // A unit standing in the tank's footprint lifts it for its step and puts it back.
    Entity* intruder = ground.Unit(ground.Mover(1, 5.0f), 11.5f, 0.5f);
    ground.Step();
    EXPECT_TRUE(GroundWorld::Ground(*tank).GetLayer(0).IsPlaced());
    EXPECT_TRUE(GroundWorld::Ground(*intruder).GetLayer(0).IsPlaced());
    ground.Step(30);
    // The intruder left the tank's footprint for a reserved cell.
    const PathCell cell = ground.CellOf(*intruder);
    EXPECT_TRUE(std::abs(cell.x - tankCell.x) > 1 || std::abs(cell.y - tankCell.y) > 1);
    // Masks and the right-of-way override reach every entry.
    GroundDynamics& dynamics = GroundWorld::Ground(*longVehicle);
    dynamics.AddPassLayerBits(0x8);
    dynamics.SetRightOfWayPriorityOverride(5);
    EXPECT_EQ(layer.GetEntry(2).layerMask, 0xAu);
    EXPECT_EQ(layer.GetEntry(0).priority, 5);
    dynamics.SetRightOfWayPriorityOverride(-1);
    EXPECT_EQ(layer.GetEntry(0).priority, dynamics.GetPriority());
    // Leaving the world lifts the footprint.
    dynamics.OnRemWorld();
    EXPECT_FALSE(layer.IsPlaced());
}

TEST_F(GroundDynamicsTest, OverridesTakeOverAndHandBack)
{
    ground.Generate();
    Entity* unit = ground.Unit(ground.Mover(1, 5.0f), 0.5f, 0.5f);
    GroundDynamics& dynamics = GroundWorld::Ground(*unit);
    {
        // It finishes while a move request waits: status 1, sub-state 4, taken next step.
        HoldOverride hold(*unit, 3);
        dynamics.SetDynamicsOverride(nullptr);
        dynamics.SetDynamicsOverride(&hold);
        ground.Step();
        EXPECT_EQ(dynamics.GetSubState(), GroundDynamics::SS_Override);
        EXPECT_FALSE(dynamics.GetLayer(0).IsPlaced());
        dynamics.RequestMove(GroundWorld::At(5.5f, 0.5f));
        ground.Step(2);
        EXPECT_EQ(hold.updates, 3);
        EXPECT_EQ(hold.removed, 1);
        EXPECT_EQ(dynamics.GetInstalledOverride(), nullptr);
        EXPECT_EQ(dynamics.GetSubState(), GroundDynamics::SS_ReachedGoal);
        EXPECT_EQ(dynamics.GetStatus(), GroundDynamics::ST_Done);
        EXPECT_TRUE(dynamics.GetLayer(0).IsPlaced());
        ground.Step();
        EXPECT_EQ(dynamics.GetSubState(), GroundDynamics::SS_FollowingPath);
    }
    {
        // Taken away by its owner while it runs (mended): marked, not applied, let go of after
        // the step.
        HoldOverride hold(*unit, 100);
        hold.removeWhileRunning = true;
        dynamics.SetDynamicsOverride(&hold);
        ground.Step();
        EXPECT_EQ(hold.updates, 1);
        EXPECT_EQ(hold.applied, 0);
        EXPECT_EQ(hold.removed, 1);
        EXPECT_EQ(dynamics.GetInstalledOverride(), nullptr);
        EXPECT_FALSE(dynamics.IsOverrideActive());
    }
}

// A unit saved under an override takes it up as it ran: its owner puts it back before the
// first step, and that step neither starts it again nor hands the unit back.
TEST_F(GroundDynamicsTest, AnOverrideSavedWhileItRunsIsTakenUpAsItRan)
{
    ground.Generate();
    Entity* unit = ground.Unit(ground.Mover(1, 5.0f), 0.5f, 0.5f);
    Entity* copy = ground.Unit(ground.Mover(1, 5.0f), 8.5f, 8.5f);
    GroundDynamics& dynamics = GroundWorld::Ground(*unit);
    GroundDynamics& loaded = GroundWorld::Ground(*copy);
    const std::vector<uint8_t> free = loaded.SaveState();
    HoldOverride hold(*unit, 100);
    dynamics.SetDynamicsOverride(&hold);
    ground.Step();
    dynamics.RequestMove(GroundWorld::At(5.5f, 0.5f));
    ASSERT_TRUE(dynamics.IsOverrideActive());
    const std::vector<uint8_t> saved = dynamics.SaveState();
    dynamics.SetDynamicsOverride(nullptr);

    ASSERT_TRUE(loaded.RestoreState(saved));
    EXPECT_TRUE(loaded.IsOverrideActive());
    HoldOverride again(*copy, 100);
    loaded.SetDynamicsOverride(&again);
    ground.Step();
    EXPECT_EQ(again.updates, 1);
    EXPECT_EQ(loaded.GetSubState(), GroundDynamics::SS_Override);
    EXPECT_TRUE(loaded.HasNewRequest()) << "the move waits for the override's end";
    loaded.SetDynamicsOverride(nullptr);
    ASSERT_TRUE(loaded.RestoreState(free));
    EXPECT_FALSE(loaded.IsOverrideActive());
}

TEST_F(GroundDynamicsTest, TheSyncTokenFollowsTheRequestAndTheLevel)
{
    ground.Generate();
    const PropertyBagGroup* blueprint = ground.Mover(1, 5.0f);
    Entity* a = ground.Unit(blueprint, 0.5f, 0.5f);
    GroundDynamics& dynamics = GroundWorld::Ground(*a);
    ground.Step();
    const uint32_t idle = TokenOf(dynamics);
    EXPECT_EQ(TokenOf(dynamics), idle);
    dynamics.RequestMove(GroundWorld::At(5.5f, 0.5f));
    const uint32_t moving = TokenOf(dynamics);
    EXPECT_NE(moving, idle);
    ground.sim.world.SetSyncCheckingLevel(SimManager::SCL_High);
    const uint32_t full = TokenOf(dynamics);
    EXPECT_NE(full, moving);
    ground.sim.world.SetSyncCheckingLevel(SimManager::SCL_Normal);
    EXPECT_EQ(TokenOf(dynamics), moving);

    // The pending request's path and an installed override are entries of the full form only.
    Entity* b = ground.Unit(blueprint, 10.5f, 0.5f);
    GroundDynamics& follower = GroundWorld::Ground(*b);
    const auto follow = [&follower](float bendX)
    {
        SimPath path;
        for (const Math::Vector2f& at : {Math::Vector2f{bendX, 5.5f}, Math::Vector2f{10.5f, 9.5f}})
        {
            SimPathPoint point;
            point.position = at;
            point.direction = {0.0f, 1.0f};
            path.Append(point);
        }
        follower.RequestFollowPath(path, -1);
    };
    const auto tokens = [&]()
    {
        std::pair<uint32_t, uint32_t> normalAndFull;
        normalAndFull.first = TokenOf(follower);
        ground.sim.world.SetSyncCheckingLevel(SimManager::SCL_High);
        normalAndFull.second = TokenOf(follower);
        ground.sim.world.SetSyncCheckingLevel(SimManager::SCL_Normal);
        return normalAndFull;
    };
    follow(10.5f);
    const auto straight = tokens();
    follow(12.5f);
    const auto bent = tokens();
    EXPECT_EQ(bent.first, straight.first);
    EXPECT_NE(bent.second, straight.second);
    {
        HoldOverride hold(*b, 100);
        follower.SetDynamicsOverride(&hold);
        const auto held = tokens();
        EXPECT_EQ(held.first, bent.first);
        EXPECT_NE(held.second, bent.second);
        follower.SetDynamicsOverride(nullptr);
    }

    std::string name;
    dynamics.AppendSubStateName(name);
    EXPECT_EQ(name.rfind("SS_ReachedGoal, ptr:0x", 0), 0u) << name;
    char line[96];
    dynamics.GetDebugSubStateLine(line, sizeof(line));
    EXPECT_STREQ(line, "\tGD subState = 4");
}

// A unit whose moving data leans ("orient_to_terrain", on by default) tilts to the slope it
// stands and drives on, and its transform turns its heading into the tilt; one that does not
// lean stays upright on the same slope; switching the flag tilts or rights it at once.
TEST_F(GroundDynamicsTest, ALeaningUnitTiltsToTheSlopeItDrivesOn)
{
    // Heights rise along x by a quarter per unit: the normal is (-0.25, 1, 0) normalised.
    ground.sim.UseTerrain(corvanetest::MakeTerrain(
        65, 65,
        [](uint32_t column, uint32_t) { return 0.25f * (static_cast<float>(column) - 32.0f); }));
    ground.Generate();
    const float n = 1.0f / std::sqrt(1.0f + 0.0625f);
    const PropertyBagGroup* leaning = ground.Mover(1, 5.0f);
    const PropertyBagGroup* upright = ground.Mover(1, 5.0f);
    ground.sim.blueprints.SetValue(upright, "moving_ext", "orient_to_terrain", 0.0f);
    Entity* a = ground.Unit(leaning, -10.5f, -10.5f);
    Entity* b = ground.Unit(upright, -10.5f, 10.5f);
    // Entering the maps seats and tilts.
    EXPECT_NEAR(a->GetUp().x, -0.25f * n, 1e-5f);
    EXPECT_NEAR(a->GetUp().y, n, 1e-5f);
    EXPECT_EQ(b->GetUp().y, 1.0f);
    ASSERT_TRUE(GroundWorld::Ground(*a).GetLeanFlag());
    ASSERT_FALSE(GroundWorld::Ground(*b).GetLeanFlag());

    GroundWorld::Ground(*a).RequestMove(GroundWorld::At(10.5f, -10.5f));
    GroundWorld::Ground(*b).RequestMove(GroundWorld::At(10.5f, 10.5f));
    ground.Step(10);
    // On the way uphill (heading +x): the tilted transform's forward climbs.
    EXPECT_NEAR(a->GetPosition().y, 0.25f * a->GetPosition().x, 1e-3f);
    const Math::Matrix43f transform = a->GetTransform();
    EXPECT_NEAR(transform.Row(1).x, -0.25f * n, 1e-5f);
    EXPECT_NEAR(transform.Row(2).x, n, 1e-3f);
    EXPECT_NEAR(transform.Row(2).y, 0.25f * n, 1e-3f);
    EXPECT_NEAR(Math::Dot(transform.Row(0), transform.Row(1)), 0.0f, 1e-5f);
    EXPECT_NEAR(Math::Dot(transform.Row(1), transform.Row(2)), 0.0f, 1e-5f);
    EXPECT_NEAR(Math::Length(transform.Row(0)), 1.0f, 1e-5f);
    // The heading itself stays on the ground.
    EXPECT_EQ(a->GetHeading().y, 0.0f);
    // Snapped to the same slope, the other one stands upright.
    EXPECT_NEAR(b->GetPosition().y, 0.25f * b->GetPosition().x, 1e-3f);
    EXPECT_EQ(b->GetUp().y, 1.0f);
    EXPECT_EQ(b->GetTransform().Row(2).y, 0.0f);

    GroundWorld::Ground(*a).SetLeanFlag(false);
    EXPECT_EQ(a->GetUp().y, 1.0f);
    GroundWorld::Ground(*b).SetLeanFlag(true);
    EXPECT_NEAR(b->GetUp().y, n, 1e-5f);
}

// The pivot's notice reaches the entity only for a turn above 3 degrees, with the angle and the
// time at the rotation rate.
class PivotEvents final : public ModEventObserver
{
public:
    void OnModEvent(const ModEvent& event) override
    {
        const auto& pivot = static_cast<const EntityPivotStartEvent&>(event);
        angles.push_back(pivot.angle);
        durations.push_back(pivot.duration);
    }
    std::vector<float> angles;
    std::vector<float> durations;
};

TEST_F(GroundDynamicsTest, APivotAboveThreeDegreesTellsTheEntity)
{
    ground.Generate();
    Entity* unit = ground.Unit(ground.Mover(1, 5.0f), 0.5f, 0.5f);
    PivotEvents events;
    unit->GetController()->AttachModObserver(&events, ModEvent_EntityPivotStart);
    for (const float degrees : {2.0f, 2.9f, 30.0f})
    {
        const float a = degrees * 0.017453292f;
        SimPath path;
        SimPathPoint pivot;
        pivot.position = {0.5f, 0.5f};
        pivot.direction = {0.0f, 1.0f};
        pivot.flags = DriveLoop::kPivotPoint;
        SimPathPoint next;
        next.position = {0.5f, 5.5f};
        next.direction = {std::sin(a), std::cos(a)};
        path.Append(pivot);
        path.Append(next);
        DriveState state;
        state.entity = unit;
        state.path = &path;
        state.position = pivot.position;
        state.heading = {0.0f, 1.0f};
        state.rotationRate = 2.0f;
        DriveLoop::PivotAtPoint(state);
        EXPECT_EQ(path.GetCurrentWaypoint(), 1u);
    }
    unit->GetController()->DetachModObserver(&events);
    ASSERT_EQ(events.angles.size(), 1u);
    EXPECT_NEAR(std::fabs(events.angles[0]), 30.0f, 1e-3f);
    EXPECT_NEAR(events.durations[0], 30.0f * 0.017453292f / 2.0f, 1e-5f);
}
}  // namespace

namespace
{
struct Pose
{
    float x;
    float z;
    float hx;
    float hz;
    friend bool operator==(const Pose&, const Pose&) = default;
};

Pose PoseOf(const Entity& unit)
{
    return {unit.GetPosition().x, unit.GetPosition().z, unit.GetHeading().x, unit.GetHeading().z};
}

// A world with a wall and one unit at (-20.5, -20.5) (or at `start` with `heading`).
struct WalledWorld
{
    explicit WalledWorld(const Pose& start = {-20.5f, -20.5f, 0.0f, 1.0f}) : ground(64, 64)
    {
        ground.Block(30, 0, 31, 50);
        ground.Generate();
        unit = ground.Unit(ground.Mover(1, 5.0f), start.x, start.z);
        unit->SetHeading({start.hx, 0.0f, start.hz});
    }
    GroundWorld ground;
    Entity* unit = nullptr;
};
}  // namespace

// The movement saved halfway round a wall goes on, in a fresh world, exactly as it would have;
// damaged bytes are refused and change nothing.
TEST(GroundDynamicsSaveTest, AMoveSavedHalfwayGoesOnExactlyAndDamagedBytesAreRefused)
{
    std::vector<uint8_t> saved;
    Pose atSave{};
    std::vector<Pose> uninterrupted;
    {
        WalledWorld world;
        GroundDynamics& dynamics = GroundWorld::Ground(*world.unit);
        ASSERT_TRUE(dynamics.RequestMoveFull(GroundWorld::At(20.5f, -20.5f), 0.0f, 1, 1.0f, 0,
                                             {0.0f, 0.0f}, -1, false));
        world.ground.Step(30);
        ASSERT_EQ(dynamics.GetSubState(), GroundDynamics::SS_FollowingPath);
        // Halfway along a sector route, which the saved bytes keep.
        ASSERT_FALSE(dynamics.GetPathState().GetSectorPath().empty());
        saved = dynamics.SaveState();
        atSave = PoseOf(*world.unit);
        for (int32_t i = 0; i < 60; ++i)
        {
            world.ground.Step();
            uninterrupted.push_back(PoseOf(*world.unit));
        }
    }
    WalledWorld world(atSave);
    GroundDynamics& dynamics = GroundWorld::Ground(*world.unit);
    const std::vector<uint8_t> standing = dynamics.SaveState();
    std::vector<uint8_t> badVersion = saved;
    badVersion[0] = 9;
    std::vector<uint8_t> longer = saved;
    longer.push_back(0);
    const std::vector<std::vector<uint8_t>> damaged = {
        {saved.begin(), saved.end() - 3}, badVersion, longer, {}};
    for (const std::vector<uint8_t>& bytes : damaged)
    {
        EXPECT_FALSE(dynamics.RestoreState(bytes)) << bytes.size();
        EXPECT_EQ(dynamics.SaveState(), standing) << bytes.size();
    }
    ASSERT_TRUE(dynamics.RestoreState(saved));
    EXPECT_EQ(dynamics.SaveState(), saved);
    EXPECT_TRUE(dynamics.GetLayer(0).IsPlaced());
    std::vector<Pose> resumed;
    for (int32_t i = 0; i < 60; ++i)
    {
        world.ground.Step();
        resumed.push_back(PoseOf(*world.unit));
    }
    EXPECT_EQ(resumed, uninterrupted);
}

TEST(GroundPathMeleeTest, AMeleeOpponentInThePlannedCellIsApproachedAgain)
{
    GroundWorld ground(64, 64);
    ground.Generate();
    const auto fighter = [&](const std::string& name)
    {
        const PropertyBagGroup* blueprint = simtest::MakeCombatUnit(
            ground.sim.blueprints, name, 100.0f, {}, nullptr, {"melee_ext", "moving_ext"});
        auto info = std::make_unique<MeleeExtInfo>();
        info->meleeBaseSize = MeleeExtInfo::kSmallBaseSize;
        const_cast<PropertyBagGroup&>(*blueprint).AddBag(MeleeExtInfo::kKey, std::move(info));
        ground.sim.blueprints.SetValue(blueprint, "moving_ext", "speed_max", 0.5f);
        ground.sim.blueprints.SetValue(blueprint, "moving_ext", "rotation_rate", 6.0f);
        return blueprint;
    };
    Entity* attacker = ground.sim.Spawn(fighter("attacker"), simtest::kPlayerA, 0.5f, 0.5f);
    Entity* opponent = ground.sim.Spawn(fighter("opponent"), simtest::kEnemy, 20.5f, 0.5f);
    attacker->GetController()->OnAddToPathfinding();
    opponent->GetController()->OnAddToPathfinding();
    ASSERT_NE(MeleeExt::Of(*attacker), nullptr);
    GroundDynamics& dynamics = GroundWorld::Ground(*attacker);
    Target goal;
    goal.SetEntity(*opponent);
    ASSERT_TRUE(dynamics.RequestMoveFull(goal, 0.0f, 1, 1.0f, 0, {0.0f, 0.0f}, -1, false));
    ground.Step();
    // The opponent stands still: only a melee target is planned again.
    const auto repathsOver = [&](int32_t ticks)
    {
        const uint64_t before = GroundDynamicsPath::GetRepathCount();
        ground.Step(ticks);
        return GroundDynamicsPath::GetRepathCount() - before;
    };
    EXPECT_EQ(repathsOver(60), 0u);
    MeleeExt::Of(*attacker)->SetTarget(opponent, false);
    EXPECT_GT(repathsOver(60), 0u);
}

TEST(GroundPathSmoothHaltTest, AVehicleGivenAGoalBehindItBrakesAlongItsOldPathFirst)
{
    for (const bool smooth : {false, true})
    {
        GroundWorld ground(96, 64);
        ground.Generate();
        Entity* unit = ground.Unit(ground.Mover(1, 6.0f, 2.0f, 2.0f), -30.5f, 0.5f);
        GroundDynamics& dynamics = GroundWorld::Ground(*unit);
        dynamics.SetSmoothHalt(smooth);
        ASSERT_TRUE(dynamics.RequestMoveFull(GroundWorld::At(40.5f, 0.5f), 0.0f, 1, 1.0f, 0,
                                             {0.0f, 0.0f}, -1, false));
        ground.Step(30);
        ASSERT_GT(dynamics.GetCurrentSpeed(), 1.0f);
        const float x = unit->GetPosition().x;
        ASSERT_TRUE(dynamics.RequestMoveFull(GroundWorld::At(-40.5f, 0.5f), 0.0f, 1, 1.0f, 0,
                                             {0.0f, 0.0f}, -1, false));
        ground.Step();
        const SimPath& path = dynamics.GetPathState().GetPath();
        ASSERT_GE(path.GetSize(), 2u);
        float furthestEast = -100.0f;
        for (const SimPathPoint& point : path)
        {
            furthestEast = std::max(furthestEast, point.position.x);
        }
        // With the smooth halt the path first runs on east to the halt point, then back west.
        EXPECT_EQ(furthestEast > x + 0.5f, smooth) << furthestEast << " " << x;
        EXPECT_EQ(path[path.GetSize() - 1].position, (Math::Vector2f{-40.5f, 0.5f}));
        for (int32_t i = 0; i < 600 && dynamics.GetMoveResult() == EntityDynamics::MR_Moving; ++i)
        {
            ground.Step();
        }
        EXPECT_EQ(dynamics.GetMoveResult(), EntityDynamics::MR_Arrived) << smooth;
    }
}

// The path smoother over the pathfinder's maps: corners dropped where the straight line is free
// and cheaper, kept around walls and occupants near the start, directions re-aimed; the
// manipulators each mover gets; and an entity's sector route to another.
#include <gtest/gtest.h>

#include <cmath>

#include "game/gamemod/simulation/dynamics/fidgetmanipulator.h"
#include "game/gamemod/simulation/dynamics/locomotionmanipulator.h"
#include "game/gamemod/simulation/dynamics/pathsmoother.h"
#include "game/gamemod/simulation/dynamics/pivotmanipulator.h"
#include "game/gamemod/simulation/dynamics/removestopsmanipulator.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathplan.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathqueries.h"
#include "game/gamemod/simulation/simbase/pathfinding/simpath.h"
#include "game/gamemod/simulation/simbase/pathfinding/spmdata.h"
#include "groundworld.h"

namespace
{
using groundtest::GroundWorld;

SimPathPoint Point(float x, float z, uint32_t flags)
{
    SimPathPoint point;
    point.position = {x, z};
    point.direction = {0.0f, 1.0f};
    point.flags = flags;
    return point;
}

class PathSmootherTest : public ::testing::Test
{
protected:
    PathSmootherTest() : ground(64, 64) {}

    // The unit at the path's start and its context.
    SPMData Context()
    {
        SPMData context;
        unit = ground.Unit(ground.Mover(1, 5.0f), 0.5f, 0.5f);
        GroundDynamicsUtils::GetEntityPathingParams(unit, context.params);
        context.cells = ground.maps.cells;
        context.entity = unit;
        return context;
    }
    // (0.5, 0.5) north to (0.5, 10.5), then east to (10.5, 10.5), with a stop at the corner.
    static void Corner(SimPath& path)
    {
        SimPathPoint first = Point(0.5f, 0.5f, 0x3);
        first.direction = {1.0f, 0.0f};
        path.Append(first);
        path.Append(Point(0.5f, 10.5f, 0x1));
        path.Append(Point(10.5f, 10.5f, 0x7));
    }

    GroundWorld ground;
    Entity* unit = nullptr;
};

TEST_F(PathSmootherTest, AFreeCheaperLineDropsTheCornerAndReaimsTheDirections)
{
    ground.Generate();
    const SPMData context = Context();
    SimPath path;
    Corner(path);
    PathSmoother smoother;
    EXPECT_TRUE(smoother.RunsFor(0x1));
    smoother.Manipulate(path, context);
    ASSERT_EQ(path.GetSize(), 2u);
    // The first point keeps the unit's heading; the last follows the new segment, with its flags.
    EXPECT_EQ(path[0].direction, (Math::Vector2f{1.0f, 0.0f}));
    EXPECT_NEAR(path[1].direction.x, std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(path[1].direction.y, std::sqrt(0.5f), 1e-6f);
    EXPECT_EQ(path[1].flags, 0x7u);
    EXPECT_EQ(path[1].position, (Math::Vector2f{10.5f, 10.5f}));
}

TEST_F(PathSmootherTest, WallsOccupantsNearTheStartShortPathsAndOpenLandKeepThePath)
{
    // A block across the diagonal keeps the corner.
    ground.Block(35, 35, 40, 40);
    ground.Generate();
    const SPMData context = Context();
    PathSmoother smoother;
    SimPath walled;
    Corner(walled);
    smoother.Manipulate(walled, context);
    ASSERT_EQ(walled.GetSize(), 3u);
    EXPECT_EQ(walled[1].position, (Math::Vector2f{0.5f, 10.5f}));
    // Directions follow the kept segments: north, then east.
    EXPECT_EQ(walled[1].direction, (Math::Vector2f{0.0f, 1.0f}));
    EXPECT_EQ(walled[2].direction, (Math::Vector2f{1.0f, 0.0f}));

    // Two points, or no cells to test against: unchanged.
    SimPath shortPath;
    shortPath.Append(Point(0.5f, 0.5f, 0x3));
    shortPath.Append(Point(5.5f, 0.5f, 0x7));
    smoother.Manipulate(shortPath, context);
    EXPECT_EQ(shortPath.GetSize(), 2u);
    EXPECT_EQ(shortPath[1].direction, (Math::Vector2f{0.0f, 1.0f}));
    SPMData open = context;
    open.cells = nullptr;
    SimPath unchanged;
    Corner(unchanged);
    smoother.Manipulate(unchanged, open);
    EXPECT_EQ(unchanged.GetSize(), 3u);
    EXPECT_FALSE(PathSmoother::TestSmootherLine({32.5f, 32.5f}, {33.5f, 33.5f}, {32.5f, 32.5f},
                                                {42.5f, 42.5f}, open));
    // Lines leaving the map are blocked.
    EXPECT_FALSE(PathSmoother::TestSmootherLine({32.5f, 32.5f}, {70.5f, 32.5f}, {32.5f, 32.5f},
                                                {70.5f, 32.5f}, context));
}

TEST_F(PathSmootherTest, AUnitStandingOnTheLineNearTheStartKeepsTheCorner)
{
    ground.Generate();
    const SPMData context = Context();
    ground.Unit(ground.Mover(1, 5.0f), 3.5f, 3.5f);
    SimPath path;
    Corner(path);
    PathSmoother smoother;
    smoother.Manipulate(path, context);
    EXPECT_EQ(path.GetSize(), 3u);
}

TEST_F(PathSmootherTest, AMoveAroundAWallFollowsASmoothedPath)
{
    ground.Block(30, 0, 31, 50);
    ground.Generate();
    // Without the sector map the route is searched whole: one path round the wall.
    ground.maps.high = nullptr;
    ground.maps.sectors = nullptr;
    Entity* mover = ground.Unit(ground.Mover(1, 5.0f), -20.5f, -20.5f);
    GroundDynamics& dynamics = GroundWorld::Ground(*mover);
    ASSERT_TRUE(dynamics.RequestMoveFull(GroundWorld::At(20.5f, -20.5f), 0.0f, 1, 1.0f, 0,
                                         {0.0f, 0.0f}, -1, false));
    ground.Step();
    const SimPath& path = dynamics.GetPathState().GetPath();
    // Straight to the gap's corner and from it to the goal: no point in between can be left out.
    ASSERT_GE(path.GetSize(), 3u);
    ASSERT_LE(path.GetSize(), 5u);
    SPMData context;
    GroundDynamicsUtils::GetEntityPathingParams(mover, context.params);
    context.cells = ground.maps.cells;
    context.entity = mover;
    const Math::Vector2f offset{32.0f, 32.0f};
    for (size_t i = 2; i < path.GetSize(); ++i)
    {
        EXPECT_FALSE(PathSmoother::TestSmootherLine(
            path[i - 2].position + offset, path[i].position + offset, path[0].position + offset,
            path[path.GetSize() - 1].position + offset, context))
            << i;
    }
    for (int32_t i = 0; i < 400 && dynamics.GetMoveResult() == EntityDynamics::MR_Moving; ++i)
    {
        ground.Step();
    }
    EXPECT_EQ(dynamics.GetMoveResult(), EntityDynamics::MR_Arrived);
}

TEST_F(PathSmootherTest, EveryMoverSmoothsFirstAndWalkersMarkTheirSteps)
{
    ground.Generate();
    const auto& vehicle = GroundWorld::Ground(*ground.Unit(ground.Mover(1, 5.0f), 0.5f, 0.5f))
                              .GetPathState()
                              .GetManipulators();
    ASSERT_EQ(vehicle.size(), 1u);
    EXPECT_NE(dynamic_cast<const PathSmoother*>(vehicle[0].get()), nullptr);
    const auto& walker = GroundWorld::Ground(*ground.Unit(ground.Walker(3.0f), 10.5f, 0.5f))
                             .GetPathState()
                             .GetManipulators();
    ASSERT_EQ(walker.size(), 5u);
    EXPECT_NE(dynamic_cast<const PathSmoother*>(walker[0].get()), nullptr);
    EXPECT_NE(dynamic_cast<const RemoveStopsManipulator*>(walker[1].get()), nullptr);
    EXPECT_NE(dynamic_cast<const LocomotionManipulator*>(walker[2].get()), nullptr);
    EXPECT_NE(dynamic_cast<const FidgetManipulator*>(walker[3].get()), nullptr);
    EXPECT_NE(dynamic_cast<const PivotManipulator*>(walker[4].get()), nullptr);
}
}  // namespace

namespace
{
// The sector route between two units: through the gap of a wall, and into a closed box.
TEST(HighPathForEntityTest, ARouteThroughAGapIsCompleteAndOneIntoAClosedBoxIsNot)
{
    GroundWorld ground(64, 64);
    ground.Block(30, 0, 31, 50);  // a wall with a gap at its top
    ground.Block(44, 4, 54, 4);   // a closed box around cells 45..53, 5..13
    ground.Block(44, 14, 54, 14);
    ground.Block(44, 4, 44, 14);
    ground.Block(54, 4, 54, 14);
    ground.Generate();
    ASSERT_TRUE(ground.pathfinder->HasSectorMap());
    PathHigh high(ground.pathfinder->GetSectorMap(), ground.pathfinder->GetPreciseMap());
    const PropertyBagGroup* blueprint = ground.Mover(1, 5.0f);
    Entity* unit = ground.Unit(blueprint, -20.5f, -20.5f);
    Entity* beyondTheWall = ground.Unit(blueprint, 10.5f, -20.5f);
    Entity* boxed = ground.Unit(blueprint, 17.5f, -23.5f);
    struct Case
    {
        const char* name;
        const Entity* target;
        int32_t pathType;
    };
    const Case cases[] = {{"through the gap", beyondTheWall, 1}, {"closed box", boxed, 4}};
    for (const Case& c : cases)
    {
        Target goal;
        goal.SetEntity(*c.target);
        std::vector<uint16_t> route;
        PathHigh::Result result;
        PathPlan plan;
        const bool found =
            PathQueries::FindHighPathForEntity(high, ground.pathfinder->GetSectorMap(), nullptr,
                                               *unit, goal, 0.0f, 0, plan, route, result);
        EXPECT_EQ(found ? result.pathType : 0, c.pathType) << c.name;
        if (c.pathType == 1)
        {
            EXPECT_GE(route.size(), 2u) << c.name;
        }
    }
    // No target position, no squad, no entity: nothing is searched.
    std::vector<uint16_t> route;
    PathHigh::Result result;
    PathPlan plan;
    const Target none;
    EXPECT_FALSE(PathQueries::FindHighPathForEntity(high, ground.pathfinder->GetSectorMap(),
                                                    nullptr, *unit, none, 0.0f, 0, plan, route,
                                                    result));
    EXPECT_FALSE(CanSquadLeaderReachEntity(nullptr, beyondTheWall));
}
}  // namespace

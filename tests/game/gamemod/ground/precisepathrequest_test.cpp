// The precise path request of a unit: the goal cell moved off a cell the unit cannot take (the
// nearest fitting cell nobody else reserved), a path to such a substitute reported as partial,
// the short bounded searches towards a point, and the failed legs of sector routes counted.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "game/gamemod/simulation/dynamics/grounddynamicspath.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathqueries.h"
#include "game/gamemod/simulation/simbase/pathfinding/reservationmap.h"
#include "game/gamemod/simulation/simbase/pathfinding/simpath.h"
#include "game/gamemod/simulation/simbase/pathfinding/sparsegrid.h"
#include "game/gamemod/simulation/simbase/pathfinding/sparsegridentry.h"
#include "groundworld.h"

namespace
{
using groundtest::GroundWorld;

// 40 x 40 with a rock of 5 x 5 cells (18..22) in the middle; the unit stands at cell (5, 20).
class PrecisePathRequestTest : public ::testing::Test
{
protected:
    PrecisePathRequestTest() : ground(40, 40)
    {
        ground.Block(18, 18, 22, 22);
        ground.Generate();
        blueprint = ground.Mover(1, 5.0f);
        unit = ground.Unit(blueprint, Centre(5, 20).x, Centre(5, 20).y);
    }
    static Math::Vector2f Centre(int32_t x, int32_t y)
    {
        return {static_cast<float>(x) - 19.5f, static_cast<float>(y) - 19.5f};
    }
    static Target AtCell(int32_t x, int32_t y)
    {
        return GroundWorld::At(Centre(x, y).x, Centre(x, y).y);
    }
    PathQueries::PreciseRequest From(float range = 0.0f) const
    {
        PathQueries::PreciseRequest how;
        how.range = range;
        how.startPosition = {unit->GetPosition().x, unit->GetPosition().z};
        how.startDirection = {1.0f, 0.0f};
        return how;
    }

    GroundWorld ground;
    const PropertyBagGroup* blueprint = nullptr;
    Entity* unit = nullptr;
};

TEST_F(PrecisePathRequestTest, TheGoalCellIsTheNearestFittingUnreservedCellAndItsStatusSaysWhy)
{
    ground.maps.reservation->Set({30, 10}, 777);
    // Another unit standing on the rock's middle cell.
    Target onRock;
    onRock.SetEntity(*ground.Unit(blueprint, Centre(20, 20).x, Centre(20, 20).y));
    struct Case
    {
        const char* name;
        Target target;
        float range;
        bool found;
        int32_t status;
        int32_t maxOffset;  // of the found cell from the target's cell (-1: the target's cell)
    };
    const Case cases[] = {
        {"a free cell", AtCell(30, 30), 0.0f, true, 0, -1},
        {"the rock's middle: its edge", AtCell(20, 20), 0.0f, true, 1, 3},
        {"reserved by another unit", AtCell(30, 10), 0.0f, true, 1, 1},
        // Standing beside the rock the unit does not touch the other unit's box ...
        {"an entity on the rock, range 0", onRock, 0.0f, true, 1, 3},
        // ... but it is within 3 of it.
        {"an entity on the rock, range 3", onRock, 3.0f, true, 0, 3},
        {"outside the world", GroundWorld::At(25.0f, 0.0f), 0.0f, false, 2, -1},
        {"no position", Target(), 0.0f, false, 2, -1},
    };
    const PathRequest request = PathRequest::ForEntity(*unit);
    for (const Case& c : cases)
    {
        const PathQueries::BoundedGoalCell goal = PathQueries::FindBoundedGoalCell(
            *ground.maps.search, *unit, c.target, request, c.range);
        EXPECT_EQ(goal.found, c.found) << c.name;
        EXPECT_EQ(goal.status, c.status) << c.name;
        if (!c.found || c.target.GetKind() == Target::TK_None)
        {
            continue;
        }
        const Math::Vector3f p = c.target.GetPosition();
        const PathCell targetCell = ground.maps.CellOf({p.x, p.z});
        if (c.maxOffset < 0)
        {
            EXPECT_TRUE(goal.cell == targetCell) << c.name;
            continue;
        }
        EXPECT_FALSE(goal.cell == targetCell) << c.name;
        EXPECT_LE(std::abs(goal.cell.x - targetCell.x), c.maxOffset) << c.name;
        EXPECT_LE(std::abs(goal.cell.y - targetCell.y), c.maxOffset) << c.name;
        EXPECT_GE(ground.maps.cells->GetClearance(0, goal.cell), 1) << c.name;
        EXPECT_NE(ground.maps.reservation->Get(goal.cell), 777u) << c.name;
    }
}

TEST_F(PrecisePathRequestTest, APathToASubstituteGoalIsReportedAsPartial)
{
    const PathRequest request = PathRequest::ForEntity(*unit);
    struct Case
    {
        const char* name;
        Target target;
        bool ignoreClearance;
        bool found;
        int32_t pathType;
    };
    const Case cases[] = {
        // A free goal: the complete path ends on the goal itself.
        {"a free goal", AtCell(30, 20), false, true, PathSearchResult::kComplete},
        // The rock's middle: the path to the cell on its edge is complete, reported as partial.
        {"the rock's middle", AtCell(20, 20), false, true, PathSearchResult::kPartial},
        // Ignoring clearance there is no substitute, and the search has 64 steps.
        {"ignoring clearance", AtCell(20, 20), true, true, -1},
        {"outside the world", GroundWorld::At(0.0f, 30.0f), false, false, -1},
    };
    for (const Case& c : cases)
    {
        SimPath path;
        PathSearchResult result;
        PathQueries::PreciseRequest how = From();
        how.ignoreClearance = c.ignoreClearance;
        EXPECT_EQ(PathQueries::RequestPrecisePath(*ground.maps.search, *unit, request, c.target,
                                                  how, path, result),
                  c.found)
            << c.name;
        if (!c.found)
        {
            EXPECT_EQ(result.pathType, PathSearchResult::kNoPath) << c.name;
            continue;
        }
        ASSERT_GE(path.GetSize(), 2u) << c.name;
        if (c.ignoreClearance)
        {
            EXPECT_LE(result.numSearched, PathQueries::kIgnoreClearanceBudget) << c.name;
            continue;
        }
        EXPECT_EQ(result.pathType, c.pathType) << c.name;
        const Math::Vector3f goal = c.target.GetPosition();
        const PathCell goalCell = ground.maps.CellOf({goal.x, goal.z});
        const PathCell end = ground.maps.CellOf(path.Back().position);
        if (c.pathType == PathSearchResult::kComplete)
        {
            EXPECT_TRUE(end == goalCell) << c.name;
        }
        else
        {
            // The substitute: the cell of the rock's edge on the unit's side.
            EXPECT_EQ(end.x, 17) << c.name;
            EXPECT_LE(std::abs(end.y - 20), 1) << c.name;
        }
    }
}

TEST_F(PrecisePathRequestTest, TheBoundedSearchesEndOnTheGoalOrTheReachableCellNearestIt)
{
    const PathRequest request = PathRequest::ForEntity(*unit);
    const PathCell unitCell = ground.CellOf(*unit);
    Math::Vector2f point;
    // A free goal a few cells away is reached.
    ASSERT_TRUE(
        PathQueries::FindBoundedReachableCell(*ground.maps.search, *unit, Centre(9, 20), point));
    EXPECT_TRUE(ground.maps.CellOf(point) == (PathCell{9, 20}));
    ASSERT_TRUE(PathQueries::FindBoundedCellTowards(*ground.maps.search, unitCell, Centre(9, 22),
                                                    nullptr, request, point));
    EXPECT_TRUE(ground.maps.CellOf(point) == (PathCell{9, 22}));
    // The rock's middle: the search ends on the rock's edge, the cell closest to it.
    ASSERT_TRUE(PathQueries::FindBoundedCellTowards(*ground.maps.search, unitCell, Centre(20, 20),
                                                    nullptr, request, point));
    EXPECT_EQ(ground.maps.CellOf(point).x, 17);
    // The budgets: the octile distance x 3 and x 1.5, within 16 to 100 steps.
    EXPECT_EQ(PathPrecise::BoundedBudget(unitCell, {20, 20}, PathQueries::kBoundedTowardsFactor),
              45);
    EXPECT_EQ(PathPrecise::BoundedBudget(unitCell, {10, 20}, PathQueries::kBoundedReachableFactor),
              16);
    // A goal that is not a number finds nothing.
    EXPECT_FALSE(PathQueries::FindBoundedReachableCell(*ground.maps.search, *unit,
                                                       {std::nanf(""), 0.0f}, point));
}

// A unit whose way out is barred by something the sector map does not know (an occupant that
// will not move) fails the leg of its route, and the failure is counted.
TEST(FailedLegTest, ALegThatFindsNoWayIntoTheRouteIsCounted)
{
    GroundWorld ground(64, 64);
    ground.Block(30, 0, 31, 50);
    ground.Generate();
    Entity* unit = ground.Unit(ground.Mover(1, 5.0f), -20.5f, -20.5f);
    GroundDynamicsPath::ResetCounts();
    SparseGridEntry wall(7);
    wall.priority = 100;
    ground.maps.occupancy->Insert(ground.CellOf(*unit), wall);
    GroundDynamics& dynamics = GroundWorld::Ground(*unit);
    EXPECT_TRUE(dynamics.RequestMoveFull(GroundWorld::At(20.5f, -20.5f), 0.0f, 1, 1.0f, 0,
                                         {0.0f, 0.0f}, -1, false));
    ground.Step();
    EXPECT_GE(GroundDynamicsPath::GetFailedLegCount(), 1u);
    EXPECT_LE(GroundDynamicsPath::GetFailedLegCount(), GroundDynamicsPath::GetSearchCount());
    ground.maps.occupancy->Remove(wall);
    // With the way open again the unit's legs succeed: no further failures.
    const uint64_t failed = GroundDynamicsPath::GetFailedLegCount();
    for (int32_t i = 0; i < 400 && dynamics.GetMoveResult() == EntityDynamics::MR_Moving; ++i)
    {
        ground.Step();
    }
    EXPECT_EQ(dynamics.GetMoveResult(), EntityDynamics::MR_Arrived);
    EXPECT_EQ(GroundDynamicsPath::GetFailedLegCount(), failed);
    GroundDynamicsPath::ResetCounts();
    EXPECT_EQ(GroundDynamicsPath::GetFailedLegCount(), 0u);
}
}  // namespace

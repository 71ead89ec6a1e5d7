/*
 * Checks the rules that decide whether a cell, an area or a straight line is passable for
 * building, shooting or walking. The functor tests ask about cells and areas of a small byte grid,
 * where a count above 0 blocks. The line tests share a fixture whose play area has the size of
 * those grids, and let DoLineDraw feed a visitor, which is then asked whether it was blocked, how
 * far it came or what the line cost. A last test fixes the names and order of the entries that
 * path data adds to a checksum block.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/entity/entity.h"
#include "engine/math/scalar.h"
#include "engine/util/crc/crcblock.h"
#include "engine/util/crc/valuecrcentry.h"
#include "game/gamemod/simulation/pathfindinggrids.h"
#include "game/gamemod/simulation/simbase/pathfinding/canbuildfunctor.h"
#include "game/gamemod/simulation/simbase/pathfinding/canshootfunctor.h"
#include "game/gamemod/simulation/simbase/pathfinding/linedrawcheckcanshoot.h"
#include "game/gamemod/simulation/simbase/pathfinding/linedrawusepathcost.h"
#include "game/gamemod/simulation/simbase/pathfinding/modpathcost.h"
#include "game/gamemod/simulation/simbase/pathfinding/precisemap.h"
#include "game/gamemod/simulation/simbase/pathfinding/precisemapcells.h"
#include "game/gamemod/simulation/simbase/pathfinding/sparsegrid.h"
#include "game/gamemod/simulation/simbase/pathfinding/spmdata.h"
#include "game/gamemod/simulation/simworld.h"

namespace
{
// An 8 x 8 map whose bytes are 0 but those set.
ByteGrid Grid(const std::vector<PathCell>& set)
{
    ByteGrid grid;
    grid.Assign(8, 8, 0);
    for (const PathCell& cell : set)
    {
        grid.Set(static_cast<uint32_t>(cell.x), static_cast<uint32_t>(cell.y), 1);
    }
    return grid;
}

TEST(CanBuildFunctor, CountsAndMovableOccupants)
{
    // Only (2, 2) has a count, so each other refusal in this test comes from the missing occupancy
    // grid, the map edge or an occupant.
    const ByteGrid grid = Grid({{2, 2}});
    CanBuildFunctor canBuild(grid);
    // Without an occupancy grid nothing may be built.
    EXPECT_FALSE(canBuild.IsCellPassable({0, 0}));
    EXPECT_FALSE(canBuild.IsAreaPassable({0, 0}, {1, 1}));
    SparseGrid occupancy(8, 8);
    // The functor works on this very grid, not on a snapshot: the entries inserted below change
    // its answers without a second call.
    canBuild.SetOccupancyGrid(&occupancy);
    EXPECT_TRUE(canBuild.IsCellPassable({0, 0}));
    EXPECT_FALSE(canBuild.IsCellPassable({2, 2}));   // a count above 0
    EXPECT_FALSE(canBuild.IsCellPassable({-1, 0}));  // outside
    EXPECT_FALSE(canBuild.IsCellPassable({8, 0}));

    // A movable entity (below the priority limit 0) bars its cell; one at or above it does not.
    Entity mover(5, nullptr);
    SparseGridEntry low(1);
    low.entity = &mover;
    low.priority = -1;
    occupancy.Insert({5, 5}, low);
    EXPECT_FALSE(canBuild.IsCellPassable({5, 5}));
    EXPECT_TRUE(canBuild.IsCellPassable({5, 3}));
    // Taken out before the high entry goes into the same cell, so that the next answer depends on
    // that entry alone.
    occupancy.Remove(low);
    SparseGridEntry high(1);
    high.entity = &mover;
    high.priority = 3;
    occupancy.Insert({5, 5}, high);
    EXPECT_TRUE(canBuild.IsCellPassable({5, 5}));
    occupancy.Remove(high);

    // Areas run from `from` up to but without `to`. So (0, 0) to (3, 3) covers 0 to 2 on both axes
    // and meets the count at (2, 2), while (4, 4) to (9, 5) covers x 4 to 8 in row 4 and fails at
    // x = 8, the first column outside.
    const struct
    {
        PathCell from;
        PathCell to;
        bool passable;
    } areas[] = {
        {{2, 2}, {2, 2}, true},  // empty: from = to
        {{0, 0}, {2, 2}, true},  // half open: (2, 2) is not in it
        {{0, 0}, {3, 3}, false}, {{2, 2}, {3, 3}, false},
        {{4, 4}, {9, 5}, false},  // runs off the map
        {{5, 5}, {1, 1}, true},   // reversed: empty
    };
    for (const auto& a : areas)
    {
        EXPECT_EQ(canBuild.IsAreaPassable(a.from, a.to), a.passable)
            << a.from.x << "," << a.from.y << " .. " << a.to.x << "," << a.to.y;
    }
}

TEST(CanShootFunctor, ZeroCountsPassAndTheOutsideBlocks)
{
    const ByteGrid grid = Grid({{1, 0}, {3, 3}});
    const CanShootFunctor canShoot(grid);
    // No occupancy grid is set here, yet a free cell passes; the build functor refuses in that
    // state.
    EXPECT_TRUE(canShoot.IsCellPassable({0, 0}));
    EXPECT_FALSE(canShoot.IsCellPassable({1, 0}));
    EXPECT_FALSE(canShoot.IsCellPassable({0, -1}));
    // Rows 1 and 2 over the full width hold neither count. Raising the end to 4 adds row 3, and
    // with it (3, 3).
    EXPECT_TRUE(canShoot.IsAreaPassable({0, 1}, {8, 3}));
    EXPECT_FALSE(canShoot.IsAreaPassable({0, 1}, {8, 4}));
}

class LineVisitors : public ::testing::Test
{
protected:
    // DoLineDraw gets only a visitor and two points, no map size. The area set here matches the 8
    // x 8 grids, so x = 7.5 is the centre of the last column.
    LineVisitors() { sim.world.GetCollisionSystem().SetPlayArea(8.0f, 8.0f); }
    simtest::SimWorld sim;
};

TEST_F(LineVisitors, ShootingStopsAtTheFirstBlockedCell)
{
    // Two blocked cells on the same row: a visitor that kept the last one would report (6, 1).
    const ByteGrid grid = Grid({{4, 1}, {6, 1}});
    const CanShootFunctor canShoot(grid);
    LineDrawCheckCanShootExt line(canShoot);
    GroundDynamicsUtils::DoLineDraw(line, {0.5f, 1.5f}, {7.5f, 1.5f});
    EXPECT_TRUE(line.IsBlocked());
    EXPECT_EQ(line.GetFirstBlocked(), (PathCell{4, 1}));
    LineDrawCheckCanShoot clear(canShoot);
    GroundDynamicsUtils::DoLineDraw(clear, {0.5f, 2.5f}, {7.5f, 2.5f});
    EXPECT_FALSE(clear.IsBlocked());
}

TEST_F(LineVisitors, PathCostAlongALineAndOffTheMap)
{
    LineDrawUsePathCost cost(BasicPathCost::Get());
    GroundDynamicsUtils::DoLineDraw(cost, {0.5f, 0.5f}, {4.5f, 0.5f});
    // The bounds are loose on purpose of rounding: the line is 4 long and touches five cells, and
    // either count at a cost of 1 lies between 0 and 6.
    EXPECT_GT(cost.GetTotalCost(), 0.0f);
    EXPECT_LT(cost.GetTotalCost(), 6.0f);
    LineDrawUsePathCost off(BasicPathCost::Get());
    GroundDynamicsUtils::DoLineDraw(off, {0.5f, 0.5f}, {12.5f, 0.5f});
    // Leaving the map gives exactly kMaxFloat, not a sum of the cells crossed before the edge, so
    // callers can compare for equality.
    EXPECT_EQ(off.GetTotalCost(), Math::kMaxFloat);
}

TEST_F(LineVisitors, UnitLinesOverThePathfindersMaps)
{
    pathtest::GridPassable passable(8, 8, true);
    // Blocked before Generate runs, because the precise map is built from this grid there.
    passable.Set(5, 1, false);
    PreciseMap precise;
    precise.SetLayerCount(1);
    precise.Generate({&passable}, 8, 8);
    SparseGrid sparse(8, 8);
    const PreciseMapCells cells(&precise, &sparse, nullptr);
    Entity self(3, nullptr);
    Entity other(4, nullptr);
    SparseGridEntry standing(1);
    standing.entity = &self;
    standing.priority = 5;  // at or above the searches' priority: it will not move
    sparse.Insert({2, 3}, standing);

    PathingParams params;
    params.layer = 0;
    params.movementClass = 1;
    params.blockMask = 2;
    // The distance reaches the centre of the last free cell. On row 1 that is cell 4, so 4.5 - 0.5
    // = 4; before the unit at (2, 3) it is cell 1, so 1.5 - 0.5 = 1. A clear line gives its full
    // 7. A line that ends off the map gives 0, although its first cells are free.
    const struct
    {
        const char* name;
        Math::Vector2f from;
        Math::Vector2f to;
        uint32_t flags;
        const Entity* entity;
        bool blocked;
        float distance;
    } cases[] = {
        {"into the blocked cell", {0.5f, 1.5f}, {7.5f, 1.5f}, 0, &self, true, 4.0f},
        {"past the unit itself", {0.5f, 3.5f}, {7.5f, 3.5f}, 0, &self, false, 7.0f},
        {"past another's unit", {0.5f, 3.5f}, {7.5f, 3.5f}, 0, &other, true, 1.0f},
        {"occupants ignored", {0.5f, 3.5f}, {7.5f, 3.5f}, 2, &other, false, 7.0f},
        {"off the map", {0.5f, 3.5f}, {9.5f, 3.5f}, 0, &self, true, 0.0f},
    };
    for (const auto& c : cases)
    {
        // Starts at -1, so that the 0 expected off the map must have been written by the visitor.
        float distance = -1.0f;
        LineDrawTestAllCells line(params, c.flags, c.entity, &distance, &cells);
        GroundDynamicsUtils::DoLineDraw(line, c.from, c.to);
        EXPECT_EQ(line.IsDone(), c.blocked) << c.name;
        EXPECT_FLOAT_EQ(distance, c.distance) << c.name;
    }
    LineDrawTestAllCellsImpass impass(0, 1, &cells);
    GroundDynamicsUtils::DoLineDraw(impass, {0.5f, 1.5f}, {7.5f, 1.5f});
    EXPECT_TRUE(impass.IsDone());
    LineDrawTestAllCellsImpass wide(0, 3, &cells);  // size 3 fits nowhere on the border row
    GroundDynamicsUtils::DoLineDraw(wide, {0.5f, 4.5f}, {1.5f, 4.5f});
    EXPECT_TRUE(wide.IsDone());
    // Row 4 holds neither the blocked cell nor the standing unit, and size 1 crosses all of it, so
    // the refusal above comes from the size.
    LineDrawTestAllCellsImpass open(0, 1, &cells);
    GroundDynamicsUtils::DoLineDraw(open, {0.5f, 4.5f}, {7.5f, 4.5f});
    EXPECT_FALSE(open.IsDone());
    sparse.Remove(standing);
}

TEST(SPMData, SyncToken)
{
    SPMData data;
    data.params.size = 3;
    data.params.passType = 2;
    data.params.movementClass = 5;
    data.maxSpeed = 4.5f;
    data.rotationRate = 90.0f;
    data.style = 0x21;
    CRCBlock block;
    data.GetSyncToken(block);
    std::vector<std::string> names;
    uint32_t style = 0;
    for (const CRCEntry* entry = block.GetEntryList().GetFirst(); entry != nullptr;
         entry = entry->GetNext())
    {
        // Two separate tests instead of an else, so that an entry matching both casts yields its
        // name and its value.
        if (const auto* keyed = dynamic_cast<const keyedCRCEntry*>(entry))
        {
            names.emplace_back(keyed->GetName());
        }
        if (const auto* value = dynamic_cast<const valueCRCEntry<uint32_t>*>(entry))
        {
            style = value->GetValue();  // the last unsigned entry
        }
    }
    // Comparing whole vectors fixes the order too: an entry added, renamed or moved fails here.
    EXPECT_EQ(names,
              (std::vector<std::string>{"SPMData", "attr:precise size", "attr:pass type",
                                        "attr:priority", "max speed", "turn speed", "path style"}));
    EXPECT_EQ(style, 0x21u);
}
}  // namespace

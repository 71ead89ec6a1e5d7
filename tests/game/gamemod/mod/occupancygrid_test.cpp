#include "game/gamemod/mod/occupancygrid.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace
{
constexpr uint32_t kMark = 7;

// A 5 x 4 grid, free but for (3, 1) held by the asker and (4, 3) held by another.
struct SmallGrid
{
    std::vector<uint32_t> cells = std::vector<uint32_t>(20, 0u);
    OccupancyGrid grid;
    SmallGrid()
    {
        cells[1 * 5 + 3] = kMark;
        cells[3 * 5 + 4] = 9;
        grid = {cells, 5, 4};
    }
};

TEST(OccupancyGridTest, AreaFreeBySizeAndCentre)
{
    const SmallGrid g;
    struct Case
    {
        PathCell centre;
        uint32_t size;
        bool free;
    };
    const Case cases[] = {
        {{0, 0}, 0, true},    // size 0: the centre alone
        {{4, 3}, 0, false},   // another's mark
        {{4, 3}, 1, false},   // size 1: the centre alone
        {{3, 1}, 1, true},    // the asker's own mark is free
        {{3, 2}, 1, true},    // next to the other's cell, alone
        {{3, 2}, 2, false},   // even size 2 covers 3 x 3, reaching (4, 3)
        {{3, 2}, 3, false},   // odd size 3 covers 3 x 3 as well
        {{1, 1}, 3, true},    // (0..2, 0..2) all free
        {{0, 0}, 5, true},    // clipped to columns 0..2, rows 0..2
        {{-1, 0}, 1, false},  // a centre outside the grid is never free
        {{5, 0}, 0, false},
        {{0, 4}, 1, false},
        {{-3, -3}, 3, false},  // the whole square off the grid
        {{-1, 1}, 3, true},    // partly on the grid: its column 0 part is tested
        {{std::numeric_limits<int32_t>::max(), 0}, 9, false},
        {{std::numeric_limits<int32_t>::min(), 0}, 0xFFFFFFFFu, false},  // still short of it
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(IsGridAreaFree(g.grid, kMark, c.centre, c.size), c.free)
            << c.centre.x << "," << c.centre.y << " size " << c.size;
    }
}

TEST(OccupancyGridTest, SquareBoundsClipToTheGrid)
{
    const SmallGrid g;
    const GridRange atEdge = GetGridSquareBounds({0, 0}, 5, g.grid);
    EXPECT_EQ(atEdge.firstColumn, 0);
    EXPECT_EQ(atEdge.lastColumn, 2);
    EXPECT_EQ(atEdge.firstRow, 0);
    EXPECT_EQ(atEdge.lastRow, 2);
    const GridRange even = GetGridSquareBounds({2, 2}, 2, g.grid);
    EXPECT_EQ(even.lastColumn - even.firstColumn + 1, 3);
    const GridRange far = GetGridSquareBounds({4, 3}, 9, g.grid);
    EXPECT_EQ(far.firstColumn, 0);
    EXPECT_EQ(far.lastColumn, 4);
    EXPECT_EQ(far.lastRow, 3);
    EXPECT_TRUE(GetGridSquareBounds({40, 1}, 3, g.grid).IsEmpty());
    EXPECT_TRUE(GetGridSquareBounds({1, 1}, 3, OccupancyGrid{}).IsEmpty());
}

TEST(OccupancyGridTest, RangeFreeRowByRowAndEmptyRange)
{
    const SmallGrid g;
    EXPECT_TRUE(IsGridRangeFree(g.grid, kMark, {0, 4, 0, 2}));
    EXPECT_FALSE(IsGridRangeFree(g.grid, kMark, {0, 4, 0, 3}));
    EXPECT_FALSE(IsGridRangeFree(g.grid, 0, {3, 3, 1, 1}));     // (3, 1) is not the asker's
    EXPECT_TRUE(IsGridRangeFree(g.grid, kMark, {3, 2, 0, 3}));  // empty: nothing to test
    // A range past the grid is clipped, not read out of bounds.
    EXPECT_FALSE(IsGridRangeFree(g.grid, kMark, {-10, 10, -10, 10}));
    // A grid whose size disagrees with its cells is never free.
    const OccupancyGrid bad{g.cells, 6, 4};
    EXPECT_FALSE(IsGridRangeFree(bad, kMark, {0, 1, 0, 1}));
    EXPECT_FALSE(IsGridAreaFree(bad, kMark, {0, 0}, 1));
}

TEST(OccupancyGridTest, WorldToGridCellRoundsDownAndClamps)
{
    const GridPlacement placement{2.0f, 3.0f};
    struct Case
    {
        Math::Vector3f position;
        PathCell cell;
    };
    const Case cases[] = {
        {{0.0f, 0.0f, 0.0f}, {2, 3}},
        {{-2.5f, 0.0f, -3.5f}, {-1, -1}},  // -0.5 gives -1, not 0
        {{1.99f, 9.0f, -3.0f}, {3, 0}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(WorldToGridCell(c.position, placement), c.cell);
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float huge = 1e30f;
    const SmallGrid g;
    for (const Math::Vector3f& p :
         {Math::Vector3f{nan, 0.0f, 0.0f}, Math::Vector3f{huge, 0, 0}, Math::Vector3f{0, 0, -huge}})
    {
        EXPECT_FALSE(g.grid.Contains(WorldToGridCell(p, placement)));
        EXPECT_FALSE(IsGridAreaFree(g.grid, kMark, WorldToGridCell(p, placement), 1));
    }
}
}  // namespace

/*
 * Checks a window of cells that can be marked: its bounds around a centre, the clipping of marked
 * squares and the test for a free square. Prepared makes the setup calls in the order SetCentre,
 * EnsureSize, Clear. CountMarked reads a grid back cell by cell, so clipping shows as a smaller
 * count.
 */
#include "game/gamemod/simulation/simbase/pathfinding/cellmarkgrid.h"

#include <gtest/gtest.h>

namespace
{
CellMarkGrid Prepared(int32_t x, int32_t y)
{
    CellMarkGrid grid;
    grid.SetCentre(x, y);
    grid.EnsureSize();
    grid.Clear();
    return grid;
}

int32_t CountMarked(const CellMarkGrid& grid)
{
    int32_t count = 0;
    // Scans two cells past each bound, so that a mark reported outside the window would be counted
    // too.
    for (int32_t y = grid.GetMinY() - 2; y <= grid.GetMaxY() + 2; ++y)
    {
        for (int32_t x = grid.GetMinX() - 2; x <= grid.GetMaxX() + 2; ++x)
        {
            count += grid.IsMarked(PathCell{x, y}) ? 1 : 0;
        }
    }
    return count;
}

TEST(CellMarkGrid, SizeAndBoundsAroundTheCentre)
{
    // Near the map edge the bounds reach beyond the map: they are not clamped.
    const CellMarkGrid grid = Prepared(3, 100);
    EXPECT_EQ(grid.GetWidth(), 51);
    EXPECT_EQ(grid.GetHeight(), 51);
    EXPECT_EQ(grid.GetWordsPerRow(), 2);
    EXPECT_EQ(grid.GetMinX(), -22);
    EXPECT_EQ(grid.GetMaxX(), 28);
    EXPECT_EQ(grid.GetMinY(), 75);
    EXPECT_EQ(grid.GetMaxY(), 125);
    EXPECT_EQ(CountMarked(grid), 0);
}

TEST(CellMarkGrid, MarkSquareSizesAndClipping)
{
    struct Case
    {
        int32_t size;
        PathCell offset;  // from the centre (0, 0)
        int32_t marked;
    };
    // Sizes 0 and 2 give 1 and 9 cells, so a square reaches size / 2 cells, rounded down, each
    // way. Columns end at 25: size 3 at x 26 covers 25 to 27 and keeps one column of 3.
    const Case cases[] = {
        {0, {0, 0}, 1},   {1, {5, 5}, 1},   {2, {0, 0}, 9},  {3, {0, 0}, 9},
        {5, {0, 0}, 25},  {1, {26, 0}, 0},  {3, {26, 0}, 3}, {3, {25, 0}, 6},
        {3, {-26, 3}, 3}, {5, {25, 25}, 9}, {7, {40, 0}, 0},
    };
    for (const Case& c : cases)
    {
        CellMarkGrid grid = Prepared(0, 0);
        grid.MarkSquare(c.size, c.offset);
        EXPECT_EQ(CountMarked(grid), c.marked) << c.size << " at " << c.offset.x;
    }
}

TEST(CellMarkGrid, SquareFreeNeedsTheWholeSquareInside)
{
    CellMarkGrid grid = Prepared(10, 10);
    EXPECT_TRUE(grid.IsSquareFree(PathCell{10, 10}, 51));
    EXPECT_TRUE(grid.IsSquareFree(PathCell{35, 10}, 1));
    EXPECT_FALSE(grid.IsSquareFree(PathCell{35, 10}, 3));  // reaches past maxX
    EXPECT_FALSE(grid.IsSquareFree(PathCell{36, 10}, 1));
    grid.MarkSquare(3, PathCell{36, 10});  // only column 35 is inside
    EXPECT_TRUE(grid.IsMarked(PathCell{35, 9}));
    EXPECT_TRUE(grid.IsSquareFree(PathCell{33, 10}, 1));
    EXPECT_FALSE(grid.IsSquareFree(PathCell{34, 10}, 3));
    // Re-preparing clears the marks; words beyond bit 31 of a row work.
    grid = Prepared(10, 10);
    // The row starts at column -15, so column 30 is cell 45 of its row.
    grid.MarkSquare(1, PathCell{30, 12});
    EXPECT_TRUE(grid.IsMarked(PathCell{30, 12}));
    EXPECT_FALSE(grid.IsMarked(PathCell{29, 12}));
    EXPECT_FALSE(grid.IsSquareFree(PathCell{29, 11}, 3));
    EXPECT_TRUE(grid.IsSquareFree(PathCell{28, 11}, 3));
}
}  // namespace

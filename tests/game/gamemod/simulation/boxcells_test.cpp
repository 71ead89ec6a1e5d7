/*
 * Checks how an oriented box is turned into map cells: its split into a right and a left edge
 * chain, its widening by a margin, and the walk over the rows of cells inside it. The walk's rows
 * are collected into a set and compared, cell by cell, with a separate inside test over whole
 * maps. The origin lies at the middle of the map, so cell x covers x - width/2 to x + 1 - width/2,
 * and rows work the same way.
 */
#include "game/gamemod/simulation/simbase/pathfinding/boxcells.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <utility>

#include "pathfindinggrids.h"

namespace
{
using Cells = std::set<std::pair<int32_t, int32_t>>;

// The span handed to the callback includes both ends, so the loop also takes x1. A set cannot show
// the order in which rows were visited, so a test that checks it passes `rows`; the others pass
// nullptr.
Cells RasterCells(const Math::OBB2f& box, int32_t width, int32_t height, std::vector<int32_t>* rows)
{
    Cells cells;
    ForEachCellRowInBox(box, static_cast<float>(width) * 0.5f, static_cast<float>(height) * 0.5f,
                        width, height,
                        [&](int32_t y, int32_t x0, int32_t x1)
                        {
                            if (rows != nullptr)
                            {
                                rows->push_back(y);
                            }
                            for (int32_t x = x0; x <= x1; ++x)
                            {
                                cells.insert({x, y});
                            }
                        });
    return cells;
}

// The second axis is the first turned by a quarter, so the two stay perpendicular and of unit
// length, and the extents remain plain half lengths.
Math::OBB2f Turned(float cx, float cy, float e0, float e1, float radians)
{
    Math::OBB2f box;
    box.centre = {cx, cy};
    box.extents[0] = e0;
    box.extents[1] = e1;
    box.axes[0] = {std::cos(radians), std::sin(radians)};
    box.axes[1] = {-std::sin(radians), std::cos(radians)};
    return box;
}

TEST(BoxEdgeChainsTest, AxisAlignedSquareGivesOneVerticalEdgePerSide)
{
    Math::OBB2f box;
    box.extents[0] = box.extents[1] = 1.0f;
    BoxEdgeChain first;
    BoxEdgeChain second;
    // False goes with a box that lies along the map's axes. Its level sides are left out of the
    // chains, so the square from -1 to 1 leaves one edge on each side, starting at y = 1 and
    // running down by 2.
    EXPECT_FALSE(SplitOBBIntoEdgeChains(box, first, second));
    ASSERT_EQ(first.count, 1);
    ASSERT_EQ(second.count, 1);
    EXPECT_EQ(first.edges[0].x, 1.0f);
    EXPECT_EQ(first.edges[0].y, 1.0f);
    EXPECT_EQ(first.edges[0].dx, 0.0f);
    EXPECT_EQ(first.edges[0].dy, -2.0f);
    EXPECT_EQ(second.edges[0].x, -1.0f);
    EXPECT_EQ(second.edges[0].y, 1.0f);
    EXPECT_EQ(second.edges[0].dy, -2.0f);
}

TEST(BoxEdgeChainsTest, TurnedBoxesRunFromTheTopCornerToTheBottomOne)
{
    // A square turned by 45 degrees and a long box at two other angles.
    const Math::OBB2f boxes[] = {Turned(0.0f, 0.0f, 1.0f, 1.0f, 0.78539816f),
                                 Turned(3.0f, -2.0f, 4.0f, 1.0f, 0.4f),
                                 Turned(-1.0f, 5.0f, 1.5f, 3.0f, 2.5f)};
    for (const Math::OBB2f& box : boxes)
    {
        BoxEdgeChain right;
        BoxEdgeChain left;
        ASSERT_TRUE(SplitOBBIntoEdgeChains(box, right, left));
        ASSERT_EQ(right.count, 2);
        ASSERT_EQ(left.count, 2);
        // Both chains begin at the very same corner, so equality is exact; the bottom ends are
        // sums of rounded values and only have to agree within a tolerance.
        EXPECT_EQ(right.edges[0].x, left.edges[0].x);
        EXPECT_EQ(right.edges[0].y, left.edges[0].y);
        const BoxEdge& r = right.edges[1];
        const BoxEdge& l = left.edges[1];
        EXPECT_NEAR(r.x + r.dx, l.x + l.dx, 1.0e-4f);
        EXPECT_NEAR(r.y + r.dy, l.y + l.dy, 1.0e-4f);
        // Down from the top, the right chain passes the right-most corner.
        EXPECT_LT(right.edges[0].dy, 0.0f);
        EXPECT_LT(left.edges[0].dy, 0.0f);
        EXPECT_GT(right.edges[0].x + right.edges[0].dx, left.edges[0].x + left.edges[0].dx);
    }
}

TEST(BoxWideningTest, GrowsByWholeCellsAlongRowsAndColumns)
{
    Math::OBB2f square;
    square.extents[0] = 2.0f;
    square.extents[1] = 3.0f;
    const Math::OBB2f wide = WidenOBB2f(square, 4.0f);
    EXPECT_EQ(wide.extents[0], 6.0f);
    EXPECT_EQ(wide.extents[1], 7.0f);
    const Math::OBB2f turned = WidenOBB2f(Turned(0.0f, 0.0f, 2.0f, 2.0f, 0.78539816f), 4.0f);
    // The extent grows by 4 / 0.7071 = 5.66, from 2 to 7.66, so the growth along the slanted axis
    // still spans 4 units when measured along a row or a column.
    EXPECT_NEAR(turned.extents[0], 2.0f + 4.0f / 0.70710677f, 1.0e-4f);
    EXPECT_NEAR(turned.extents[1], 2.0f + 4.0f / 0.70710677f, 1.0e-4f);
}

// The rows hold exactly the cells whose squares lie inside the box, on even and odd maps.
TEST(BoxCellsTest, RowsHoldTheCellsWhollyInsideTheBox)
{
    std::mt19937 random(1234);
    const std::pair<int32_t, int32_t> sizes[] = {{40, 30}, {41, 37}, {33, 33}};
    for (const auto& [width, height] : sizes)
    {
        const float hw = static_cast<float>(width) * 0.5f;
        const float hh = static_cast<float>(height) * 0.5f;
        for (int32_t n = 0; n < 300; ++n)
        {
            const Math::OBB2f box = pathtest::RandomBox(random, hw, hh);
            const Cells cells = RasterCells(box, width, height, nullptr);
            for (int32_t y = 0; y < height; ++y)
            {
                for (int32_t x = 0; x < width; ++x)
                {
                    const int32_t inside = pathtest::CellInBox(box, x, y, hw, hh);
                    // A negative answer gives no verdict and leaves the cell unchecked; 0 and 1
                    // must match the raster in both directions.
                    if (inside >= 0)
                    {
                        ASSERT_EQ(cells.count({x, y}) == 1, inside == 1)
                            << width << "x" << height << " box " << n << " cell " << x << "," << y;
                    }
                }
            }
        }
    }
}

TEST(BoxCellsTest, EdgesAndBadBoxes)
{
    // A box reaching above the top row starts at the last row; one past the edge covers nothing.
    Math::OBB2f top;
    top.centre = {0.0f, 10.0f};
    top.extents[0] = 2.0f;
    top.extents[1] = 3.0f;
    std::vector<int32_t> rows;
    // The 20 rows run from y = -10 to 10 and the box from 7 to 13. Row 17 covers 7 to 8 and is the
    // lowest one inside; rows come from the top down, so 19 is first.
    RasterCells(top, 20, 20, &rows);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front(), 19);
    EXPECT_EQ(rows.back(), 17);
    for (const int32_t height : {20, 21})
    {
        Math::OBB2f past;
        // With 20 rows the map ends at y = 10 and this box begins at 17; with 21 rows they are
        // 10.5 and 18.
        past.centre = {0.0f, static_cast<float>(height)};
        past.extents[0] = past.extents[1] = 3.0f;
        EXPECT_TRUE(RasterCells(past, 20, height, nullptr).empty());
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const float bad : {nan, inf})
    {
        Math::OBB2f box;
        box.centre = {bad, 0.0f};
        box.extents[0] = box.extents[1] = 3.0f;
        EXPECT_TRUE(RasterCells(box, 20, 20, nullptr).empty());
        // The centre is finite again, so the extent alone has to empty the result.
        box.centre = {0.0f, 0.0f};
        box.extents[1] = bad;
        EXPECT_TRUE(RasterCells(box, 20, 20, nullptr).empty());
    }
    // A huge box is clamped to the map.
    Math::OBB2f huge;
    huge.extents[0] = huge.extents[1] = 1.0e9f;
    EXPECT_EQ(RasterCells(huge, 9, 7, nullptr).size(), 63u);
}
}  // namespace

#include "game/gamemod/simulation/simbase/pathfinding/pathsuccessors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/gamemod/simulation/simbase/pathfinding/pathcost.h"
#include "game/pathfinding/testcells.h"

namespace
{
SuccessorContext Context(const TestCells& cells)
{
    SuccessorContext context;
    context.cells = &cells;
    context.params.layer = 0;
    context.params.size = 1;
    context.cost = &BasicPathCost::Get();
    return context;
}

// The offsets of the successors of the centre (1, 1) in output order, as "dx,dy".
std::string Offsets(const std::vector<AStarSuccessor>& out, const PathCell& from)
{
    std::string text;
    for (const AStarSuccessor& s : out)
    {
        text += std::to_string(s.cell.x - from.x) + "," + std::to_string(s.cell.y - from.y) + " ";
    }
    return text;
}

TEST(PathSuccessors, MasksOfEdgesAndPruning)
{
    const TestCells cells(3, 3);
    struct Case
    {
        PathCell cell;
        int32_t pdx;  // parent = cell - (pdx, pdy); 9 for none
        int32_t pdy;
        uint8_t mask;
    };
    const Case cases[] = {
        {{1, 1}, 9, 9, 0xFF},   {{0, 0}, 9, 9, 0x07},  {{2, 2}, 9, 9, 0x70},  {{1, 1}, 0, 1, 0xC7},
        {{1, 1}, 1, 1, 0x8F},   {{1, 1}, 1, 0, 0x1F},  {{1, 1}, 1, -1, 0x3E}, {{1, 1}, 0, -1, 0x7C},
        {{1, 1}, -1, -1, 0xF8}, {{1, 1}, -1, 0, 0xF1}, {{1, 1}, -1, 1, 0xE3}, {{1, 1}, 2, 0, 0xFF},
    };
    for (const Case& c : cases)
    {
        const PathCell parent{c.cell.x - c.pdx, c.cell.y - c.pdy};
        EXPECT_EQ(PathSuccessors::DirectionMask(cells, c.cell, c.pdx == 9 ? nullptr : &parent),
                  c.mask)
            << c.cell.x << "," << c.cell.y << " from " << c.pdx << "," << c.pdy;
    }
}

TEST(PathSuccessors, BlockingChecksAndUnitOnlyCells)
{
    struct Case
    {
        std::vector<std::string> rows;
        const char* pruned;
    };
    const Case cases[] = {
        {{"...", "...", "..."}, "0,1 1,1 1,0 1,-1 0,-1 -1,-1 -1,0 -1,1 "},
        // N blocked: N, NE and NW go.
        {{".#.", "...", "..."}, "1,0 1,-1 0,-1 -1,-1 -1,0 "},
        // Only NE blocked: only that diagonal goes.
        {{"..#", "...", "..."}, "0,1 1,0 1,-1 0,-1 -1,-1 -1,0 -1,1 "},
        // A cell with units only is still produced.
        {{".u.", "...", "..."}, "0,1 1,1 1,0 1,-1 0,-1 -1,-1 -1,0 -1,1 "},
        // A sparse-blocked cell acts as a wall.
        {{"...", "x..", "..."}, "0,1 1,1 1,0 1,-1 0,-1 "},
    };
    for (const Case& c : cases)
    {
        const TestCells cells = TestCells::FromRows(c.rows);
        const SuccessorContext context = Context(cells);
        std::vector<AStarSuccessor> out;
        ExpandPreciseCellChecked(context, PathCell{1, 1}, nullptr, out);
        EXPECT_EQ(Offsets(out, PathCell{1, 1}), c.pruned) << c.rows[0] << "/" << c.rows[1];
        out.clear();
        ExpandPreciseCellUnchecked(context, PathCell{1, 1}, nullptr, out);
        EXPECT_EQ(out.size(), 8u);
    }
}

// A search remembers each neighbour test: the answers hold until the memo begins the next
// search, the generators answer as they do without a memo, and the tests of the melee
// generator are kept apart from those of the pruned one.
TEST(PathSuccessors, MemoKeepsASearchsAnswersUntilTheNextBegins)
{
    TestCells cells = TestCells::FromRows({"...", "...", "..."});
    BlockedCellMemo memo;
    memo.Resize(cells.GetWidth(), cells.GetHeight());
    memo.Begin();
    SuccessorContext context = Context(cells);
    context.memo = &memo;
    const PathCell centre{1, 1};
    std::vector<AStarSuccessor> out;
    ExpandPreciseCellChecked(context, centre, nullptr, out);
    EXPECT_EQ(out.size(), 8u);

    cells.SetSparse(1, 2, IPathCells::kBlocked);  // N, after it was tested free
    out.clear();
    ExpandPreciseCellChecked(context, centre, nullptr, out);
    EXPECT_EQ(out.size(), 8u) << "the same search keeps its answer";
    out.clear();
    ExpandPreciseCellCheckedAlt(context, centre, nullptr, out);
    EXPECT_EQ(Offsets(out, centre), "1,0 1,-1 0,-1 -1,-1 -1,0 ") << "another kind of test";

    memo.Begin();
    out.clear();
    ExpandPreciseCellChecked(context, centre, nullptr, out);
    EXPECT_EQ(Offsets(out, centre), "1,0 1,-1 0,-1 -1,-1 -1,0 ") << "a new search tests again";
    SuccessorContext plain = Context(cells);
    std::vector<AStarSuccessor> without;
    ExpandPreciseCellChecked(plain, centre, nullptr, without);
    EXPECT_EQ(Offsets(without, centre), Offsets(out, centre));

    // Cells off the memo's grid are tested every time.
    EXPECT_EQ(memo.Lookup(PathCell{-1, 0}, 0), -1);
    memo.Store(PathCell{3, 0}, 0, true);
    EXPECT_EQ(memo.Lookup(PathCell{3, 0}, 0), -1);
}

TEST(PathSuccessors, GeneratorsDifferInTestsAndCosts)
{
    TestCells cells = TestCells::FromRows({"...", ".3.", "1.."});
    SuccessorContext context = Context(cells);
    context.params.size = 3;
    std::vector<AStarSuccessor> out;
    // Bounded: clearance alone; (0, 0) has 1 < 3, the others 7.
    ExpandPreciseCellClearanceOnly(context, PathCell{1, 1}, nullptr, out);
    EXPECT_EQ(Offsets(out, PathCell{1, 1}), "0,1 1,1 1,0 1,-1 0,-1 -1,0 -1,1 ");
    // Moving +x never turns back.
    out.clear();
    const PathCell parent{0, 1};
    ExpandPreciseCellUnchecked(context, PathCell{1, 1}, &parent, out);
    EXPECT_EQ(Offsets(out, PathCell{1, 1}), "0,1 1,1 1,0 1,-1 0,-1 ");
    // Clearance generator: steps onto cells with less than W = 5 clearance cost (5 - c) x 0.1
    // more; ignore-clearance lets the thin cell through the tests.
    context.params.size = 1;
    context.wideClearance = 5;
    out.clear();
    ExpandPreciseCellWithShortfallCost(context, PathCell{1, 2}, nullptr, out);
    ASSERT_EQ(Offsets(out, PathCell{1, 2}), "1,0 1,-1 0,-1 -1,-1 -1,0 ");
    EXPECT_FLOAT_EQ(out[0].cost, 1.0f);
    EXPECT_FLOAT_EQ(out[2].cost, 1.0f + 0.2f);
    EXPECT_FLOAT_EQ(out[1].cost, PathSuccessors::kDiagonalCost);
    cells.SetClearance(2, 1, 0);
    context.params.size = 2;
    out.clear();
    ExpandPreciseCellChecked(context, PathCell{1, 1}, nullptr, out);
    EXPECT_EQ(Offsets(out, PathCell{1, 1}), "0,1 0,-1 -1,0 -1,1 ");
    context.ignoreClearance = true;
    out.clear();
    ExpandPreciseCellChecked(context, PathCell{1, 1}, nullptr, out);
    EXPECT_EQ(out.size(), 8u);
    // Outside the map: nothing.
    out.clear();
    ExpandPreciseCellUnchecked(context, PathCell{3, 1}, nullptr, out);
    EXPECT_TRUE(out.empty());
}

TEST(PathSuccessors, MeleeCostPaysInsideTheInnerRadius)
{
    const TestCells cells(10, 10);  // cell (5, 5) centres at (0.5, 0.5)
    const MeleeCostFunctor cost(BasicPathCost::Get(), 5.0f, 5.0f, {0.5f, 0.5f}, 4.0f);
    EXPECT_FLOAT_EQ(cost.GetCost(PathCell{5, 5}, 1.0f), 7.0f);
    EXPECT_FLOAT_EQ(cost.GetCost(PathCell{7, 5}, 1.0f), 7.0f);  // exactly on the radius
    EXPECT_FLOAT_EQ(cost.GetCost(PathCell{8, 5}, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ(cost.AdjustEstimate(3.0f), 3.0f);
}
}  // namespace

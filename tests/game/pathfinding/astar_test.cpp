/*
 * Checks the grid search from its heap and node table up to whole paths, against hand-worked
 * orders, small maps and a reference Dijkstra. A policy supplies the goal test, the heuristic and
 * the successors, and the engine calls it while searching; since the goal test sees each node as
 * it is popped, the policies log the expansion order there. The engine keeps its state in a
 * workspace whose table must be resized to the map before a run. One workspace serves many runs,
 * told apart by a stamp, and the counts, path and corners describe the latest run.
 */
#include "game/gamemod/simulation/simbase/pathfinding/astar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "game/gamemod/simulation/simbase/pathfinding/pathcost.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathgoal.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathsuccessors.h"
#include "game/pathfinding/referencedijkstra.h"
#include "game/pathfinding/testcells.h"

namespace
{
// Exact goal cell, plain octile (admissible) or the bounded octile x 1.0001, Pruned successors;
// records the cells in the order they are popped.
class GridPolicy final : public IAStarPolicy
{
public:
    // Keeps a pointer to the cells, so the map must outlive the policy.
    GridPolicy(const TestCells& cells, PathCell goal, bool scaled = true)
        : m_goal(goal), m_scaled(scaled)
    {
        m_context.cells = &cells;
        m_context.params.layer = 0;
        m_context.params.size = 1;
        m_context.cost = &BasicPathCost::Get();
    }
    bool IsGoal(const PathCell& cell) override
    {
        popped.push_back(cell);
        return cell == m_goal;
    }
    // The scaled value can exceed the true remaining cost by one part in ten thousand. Tests that
    // need the exact optimum or many equal f values pass scaled = false.
    float Heuristic(const PathCell& cell, const PathCell& goal) override
    {
        return m_scaled ? BoundedHeuristic(cell, goal) : PathHeuristics::Octile(cell, goal);
    }
    void Successors(const PathCell& cell, const PathCell* parent,
                    std::vector<AStarSuccessor>& out) override
    {
        ExpandPreciseCellChecked(m_context, cell, parent, out);
    }

    std::vector<PathCell> popped;

private:
    SuccessorContext m_context;
    PathCell m_goal;
    bool m_scaled;
};

// A graph on the cells of one row, given as lists of (to, cost), with a fixed h per cell.
class GraphPolicy final : public IAStarPolicy
{
public:
    GraphPolicy(std::map<int32_t, std::vector<std::pair<int32_t, float>>> edges,
                std::vector<float> h, int32_t goal)
        : m_edges(std::move(edges)), m_h(std::move(h)), m_goal(goal)
    {
    }
    bool IsGoal(const PathCell& cell) override
    {
        popped.push_back(cell.x);
        return cell.x == m_goal;
    }
    float Heuristic(const PathCell& cell, const PathCell&) override
    {
        // The cell's x is the node number, so h needs an entry for each node that can be reached.
        return m_h[static_cast<size_t>(cell.x)];
    }
    void Successors(const PathCell& cell, const PathCell*,
                    std::vector<AStarSuccessor>& out) override
    {
        // The map's operator[] adds an empty list for a node without edges, which then has no
        // successors; this is why m_edges cannot be const.
        for (const auto& [to, cost] : m_edges[cell.x])
        {
            out.push_back(AStarSuccessor{PathCell{to, 0}, cost});
        }
    }

    std::vector<int32_t> popped;

private:
    std::map<int32_t, std::vector<std::pair<int32_t, float>>> m_edges;
    std::vector<float> m_h;
    int32_t m_goal;
};

struct Search
{
    explicit Search(const TestCells& cells) : workspace("SIM-PreciseAstar"), engine(workspace)
    {
        workspace.GetTable().Resize(cells.GetHeight(), cells.GetWidth());
    }
    // Declared before the engine, which is constructed from it: members are initialised in the
    // order of declaration.
    AStarWorkspace workspace;
    GridAStar engine;
};

std::vector<PathCell> Corners(GridAStar& engine)
{
    std::vector<PathCell> corners;
    engine.ExtractCorners(corners);
    return corners;
}

TEST(AStarOpenList, TiesFollowTheHeapRules)
{
    // Nodes are told apart by their address in this array; every case was worked out by hand
    // from the push and pop rules.
    AStarNode nodes[6];
    struct Case
    {
        std::vector<float> pushes;
        std::vector<int> order;
    };
    // The orders fit a binary heap in which a pushed node stays below an equal parent, and on a
    // pop the last node moves to the root and sinks past equal children, taking the right one on a
    // tie. Five equal keys: after 0 leaves, 4 goes to the root and sinks to the right, raising 2;
    // then 3 does the same, raising 4; 1 and 3 remain.
    const Case cases[] = {
        {{1, 1, 1}, {0, 1, 2}},
        {{1, 1, 1, 1, 1}, {0, 2, 4, 1, 3}},
        {{3, 1, 2}, {1, 2, 0}},
        {{2, 1, 1, 2, 1, 0}, {5, 1, 2, 4, 3, 0}},
    };
    for (const Case& c : cases)
    {
        AStarOpenList open;
        for (size_t i = 0; i < c.pushes.size(); ++i)
        {
            open.Push(&nodes[i], c.pushes[i]);
        }
        std::vector<int> order;
        while (!open.IsEmpty())
        {
            order.push_back(static_cast<int>(open.Pop().first - nodes));
        }
        EXPECT_EQ(order, c.order) << "pushes " << c.pushes.size();
    }
    AStarOpenList open;
    open.Push(&nodes[0], 3.0f);
    open.Push(&nodes[1], 2.0f);
    open.Push(&nodes[2], 1.0f);
    // Node 0 goes from the largest key to the smallest and must come out first. Node 3 was not
    // pushed, so its decrease is refused.
    EXPECT_TRUE(open.DecreaseKey(&nodes[0], 0.5f));
    EXPECT_FALSE(open.DecreaseKey(&nodes[3], 0.0f));
    EXPECT_EQ(open.Pop().first, &nodes[0]);
}

TEST(GridAStar, EqualCostTiesGiveOneExpansionOrder)
{
    // An open 5 x 3 grid searched from the middle of the left edge to a wall-ended goal: many
    // nodes share f. The sequence is the contract every machine and build must reproduce.
    const TestCells cells = TestCells::FromRows({
        ".....",
        "...#.",
        ".....",
    });
    Search search(cells);
    GridPolicy policy(cells, PathCell{4, 1}, false);
    ASSERT_EQ(search.engine.Run({PathCell{0, 1}}, PathCell{4, 1}, policy, 100),
              GridAStar::kReached);
    std::string sequence;
    for (const PathCell& cell : policy.popped)
    {
        // Writes x then y, one digit each, so "21" is cell (2, 1). All 14 open cells are popped
        // and the goal comes last, so a changed tie almost anywhere shows up in the string.
        sequence += std::to_string(cell.x) + std::to_string(cell.y) + " ";
    }
    EXPECT_EQ(sequence, "01 11 21 12 20 10 22 30 32 00 40 02 42 41 ");
}

TEST(GridAStar, StartAtTheGoal)
{
    const TestCells cells(4, 4);
    Search search(cells);
    GridPolicy policy(cells, PathCell{2, 2});
    EXPECT_EQ(search.engine.Run({PathCell{2, 2}}, PathCell{2, 2}, policy, 10), GridAStar::kReached);
    EXPECT_EQ(search.engine.GetClosedCount(), 1);
    // A path of one node still gives two corners, its start and its end.
    EXPECT_EQ(Corners(search.engine), (std::vector<PathCell>{{2, 2}, {2, 2}}));
}

TEST(GridAStar, StraightAndBentPathsGiveTheirCorners)
{
    const TestCells cells = TestCells::FromRows({
        "......",
        "####..",
        "......",
    });
    Search search(cells);
    GridPolicy straight(cells, PathCell{5, 0});
    ASSERT_EQ(search.engine.Run({PathCell{0, 0}}, PathCell{5, 0}, straight, 100),
              GridAStar::kReached);
    // Cells in the middle of a straight run are left out, so just the two ends remain.
    EXPECT_EQ(Corners(search.engine), (std::vector<PathCell>{{0, 0}, {5, 0}}));
    GridPolicy bent(cells, PathCell{0, 2});
    ASSERT_EQ(search.engine.Run({PathCell{0, 0}}, PathCell{0, 2}, bent, 100), GridAStar::kReached);
    const std::vector<PathCell> corners = Corners(search.engine);
    // The wall is open at x = 4 and 5 alone, so the path must turn at least once; where it turns
    // is left open.
    ASSERT_GE(corners.size(), 3u);
    EXPECT_EQ(corners.front(), (PathCell{0, 0}));
    EXPECT_EQ(corners.back(), (PathCell{0, 2}));
}

TEST(GridAStar, UnreachableGoalsFallBackToTheClosestNode)
{
    struct Case
    {
        const char* name;
        // Listed from the top: the last string is y = 0, so "....#" blocks cell (4, 0).
        std::vector<std::string> rows;
        PathCell goal;
        PathCell best;
    };
    const Case cases[] = {
        // The goal cell itself is blocked: the search ends beside it.
        {"blocked goal", {".....", ".....", "....#"}, {4, 0}, {3, 0}},
        // The goal is walled in: (0, 2), (4, 2) and (2, 0) share the smallest h (2); the first
        // of them closed wins.
        {"enclosed goal", {".###.", ".#.#.", ".###.", "....."}, {2, 2}, {0, 2}},
    };
    for (const Case& c : cases)
    {
        const TestCells cells = TestCells::FromRows(c.rows);
        Search search(cells);
        GridPolicy policy(cells, c.goal);
        EXPECT_EQ(search.engine.Run({PathCell{0, 0}}, c.goal, policy, 1000), GridAStar::kPartial)
            << c.name;
        ASSERT_NE(search.engine.GetBest(), nullptr) << c.name;
        // The path runs from the end node back to the start, so front() is the node the search
        // fell back to.
        EXPECT_EQ(search.engine.GetPath().front()->cell, c.best) << c.name;
        // An exhausted budget would also return kPartial; a count below 1000 shows that the open
        // list ran empty instead.
        EXPECT_LT(search.engine.GetClosedCount(), 1000) << c.name;
    }
}

TEST(GridAStar, BudgetExhaustedEndsWithThePartialPath)
{
    const TestCells cells(30, 30);
    Search search(cells);
    GridPolicy policy(cells, PathCell{29, 29});
    // The goal is 29 diagonal steps away, so seven closed nodes cannot reach it. Each closed node
    // uses one step of the budget.
    EXPECT_EQ(search.engine.Run({PathCell{0, 0}}, PathCell{29, 29}, policy, 7),
              GridAStar::kPartial);
    EXPECT_EQ(search.engine.GetClosedCount(), 7);
    EXPECT_EQ(search.engine.GetPath().back()->cell, (PathCell{0, 0}));
}

TEST(GridAStar, FixedBudgetEnginesStopAt4096Steps)
{
    const TestCells cells = TestCells::FromRows(std::vector<std::string>(80, std::string(80, '.')));
    AStarWorkspace workspace("SIM-PreciseAstar");
    workspace.GetTable().Resize(80, 80);
    GridAStar engine(workspace, true);
    TestCells walled = cells;
    for (int32_t y = 0; y < 80; ++y)
    {
        // Blocking the last column shuts off the goal but leaves 79 x 80 = 6320 open cells, more
        // than 4096, so the step limit is met before the open list can run empty.
        walled.SetClearance(79, y, 0);
    }
    GridPolicy policy(walled, PathCell{79, 40});
    // The engine was built with the fixed budget, so the 100000 passed here has no effect.
    EXPECT_EQ(engine.Run({PathCell{0, 0}}, PathCell{79, 40}, policy, 100000), GridAStar::kPartial);
    EXPECT_EQ(engine.GetClosedCount(), GridAStar::kFixedBudget);
}

TEST(GridAStar, ClosedNodeReachedCheaperIsReopened)
{
    // 0 -> 1 (1), 0 -> 2 (4), 1 -> 2 (1), 2 -> 3 (10); h misleads: 1 looks far, so 2 is
    // closed first at g 4 and re-opened at g 2 when 1 is expanded.
    const TestCells cells(4, 1);
    Search search(cells);
    // Popping 0 gives node 1 f = 1 + 10 = 11 and node 2 f = 4 + 0 = 4, so 2 goes first and puts 3
    // at 14. Node 1 then lowers 2 to g = 2, and its second expansion lowers 3 to 12. Without the
    // re-opening the result would stay at 14.
    GraphPolicy policy({{0, {{1, 1.0f}, {2, 4.0f}}}, {1, {{2, 1.0f}}}, {2, {{3, 10.0f}}}},
                       {0.0f, 10.0f, 0.0f, 0.0f}, 3);
    ASSERT_EQ(search.engine.Run({PathCell{0, 0}}, PathCell{3, 0}, policy, 100),
              GridAStar::kReached);
    EXPECT_EQ(policy.popped, (std::vector<int32_t>{0, 2, 1, 2, 3}));
    EXPECT_EQ(search.engine.GetClosedCount(), 5);
    // There are four cells but five visits: a re-opened node is counted again.
    EXPECT_EQ(search.engine.GetVisitedCount(), 5);
    ASSERT_EQ(search.engine.GetPath().size(), 4u);
    EXPECT_FLOAT_EQ(search.engine.GetPath().front()->g, 12.0f);
    // Entry 1 is node 2, whose parent must have changed from 0 to 1 along with its g.
    EXPECT_EQ(search.engine.GetPath()[1]->parent->cell.x, 1);
}

TEST(GridAStar, NoStartOrNoBudgetGivesNoPath)
{
    const TestCells cells(4, 4);
    Search search(cells);
    GridPolicy policy(cells, PathCell{3, 3});
    EXPECT_EQ(search.engine.Run(std::vector<PathCell>{}, PathCell{3, 3}, policy, 10),
              GridAStar::kNoPath);
    EXPECT_EQ(search.engine.GetClosedCount(), 0);
    // A valid start is not enough: with no budget nothing is closed, so there is no best node and
    // not even a partial path.
    EXPECT_EQ(search.engine.Run({PathCell{0, 0}}, PathCell{3, 3}, policy, 0), GridAStar::kNoPath);
    EXPECT_EQ(search.engine.GetClosedCount(), 0);
    EXPECT_TRUE(search.engine.GetPath().empty());
    EXPECT_TRUE(Corners(search.engine).empty());
    EXPECT_FALSE(search.engine.FindCell({PathCell{0, 0}}, PathCell{3, 3}, policy, 0));
    // A start outside the map is never written to the table: it has no successors, so the
    // open list empties after it.
    EXPECT_EQ(search.engine.Run({PathCell{-5, 40}}, PathCell{3, 3}, policy, 10),
              GridAStar::kPartial);
    EXPECT_EQ(search.engine.GetClosedCount(), 1);
    EXPECT_EQ(search.engine.GetVisitedCount(), 0);
}

TEST(GridAStar, StampWrapLeavesNoStaleEntry)
{
    const TestCells cells = TestCells::FromRows({"..#.....", "........"});
    Search search(cells);
    GridPolicy first(cells, PathCell{7, 1});
    ASSERT_EQ(search.engine.Run({PathCell{0, 0}}, PathCell{7, 1}, first, 100), GridAStar::kReached);
    const int32_t closed = search.engine.GetClosedCount();
    const std::vector<PathCell> corners = Corners(search.engine);
    GridPolicy idle(cells, PathCell{0, 0});
    // Searches 2 .. 65535 touch only their start cell.
    for (int32_t i = 2; i <= 65535; ++i)
    {
        // Even with a budget of 0 a run begins a new search and moves the stamp on by one.
        search.engine.Run({PathCell{0, 0}}, PathCell{0, 0}, idle, 0);
    }
    // The 65536th search has stamp 0 (that of a fresh table), the 65537th the stamp of the
    // first search: both must start from a clean table.
    for (int32_t i = 65536; i <= 65537; ++i)
    {
        GridPolicy again(cells, PathCell{7, 1});
        ASSERT_EQ(search.engine.Run({PathCell{0, 0}}, PathCell{7, 1}, again, 100),
                  GridAStar::kReached);
        EXPECT_EQ(search.engine.GetClosedCount(), closed) << "search " << i;
        EXPECT_EQ(Corners(search.engine), corners) << "search " << i;
    }
    // Confirms the count: 65537 searches have taken the stamp through 65535 and 0 and back to 1.
    EXPECT_EQ(search.workspace.GetTable().GetStamp(), 1);
}

TEST(AStarNodeTable, ResizeAndIncrementalClearing)
{
    AStarNodeTable table;
    struct Case
    {
        int32_t height;
        int32_t width;
        int32_t clearCount;
    };
    // The counts fit cells / 65536 + 2, rounded down: 90000 gives 1 + 2 = 3 and 262144 gives 4 + 2
    // = 6. Clearing that many cells per search sweeps the whole table before a stamp comes round
    // again.
    for (const Case& c : {Case{1, 3, 2}, Case{10, 10, 2}, Case{300, 300, 3}, Case{512, 512, 6}})
    {
        table.Resize(c.height, c.width);
        EXPECT_EQ(table.GetCellCount(), c.height * c.width);
        EXPECT_EQ(table.GetClearCount(), c.clearCount);
        EXPECT_EQ(table.GetStamp(), 0);
        EXPECT_EQ(table.GetNextClear(), 0);
    }
    table.Resize(2, 5);
    AStarNode node;
    table.NewSearch();
    for (int32_t x = 0; x < 5; ++x)
    {
        table.Set(PathCell{x, 1}, &node, true);
    }
    // One search has cleared the first two cells, the clear count of a ten-cell table.
    EXPECT_EQ(table.GetNextClear(), 2);
    // The same cell count keeps the table.
    table.Resize(2, 5);
    EXPECT_EQ(table.GetStamp(), 1);
    EXPECT_TRUE(table.IsCurrent(table.At(PathCell{4, 1})));
    // Brings the stamp from 1 round to 1 again, the value the entries of row 1 were written with.
    // The stamp alone would make them current, so clearing two cells per search must have removed
    // them.
    for (int32_t i = 0; i < 65536; ++i)
    {
        table.NewSearch();
    }
    EXPECT_EQ(table.GetStamp(), 1);
    for (int32_t x = 0; x < 5; ++x)
    {
        for (int32_t y = 0; y < 2; ++y)
        {
            EXPECT_FALSE(table.IsCurrent(table.At(PathCell{x, y}))) << x << " " << y;
        }
    }
    // Each cell is outside on one axis and inside on the other, so both coordinates have to be
    // checked.
    EXPECT_FALSE(table.Contains(PathCell{5, 0}));
    EXPECT_FALSE(table.Contains(PathCell{0, 2}));
    EXPECT_FALSE(table.Contains(PathCell{-1, 0}));
}

TEST(GridAStar, PathCostsMatchAReferenceDijkstra)
{
    int32_t compared = 0;
    for (const int32_t percent : {0, 10, 25, 35})
    {
        for (const uint32_t seed : {1u, 2u, 3u})
        {
            // The output of mt19937 is fixed by the standard, while that of the library's
            // distributions is not; plain remainders keep the maps alike on every platform.
            std::mt19937 random(seed * 100u + static_cast<uint32_t>(percent));
            TestCells cells(40, 40);
            for (int32_t y = 0; y < 40; ++y)
            {
                for (int32_t x = 0; x < 40; ++x)
                {
                    if (static_cast<int32_t>(random() % 100u) < percent)
                    {
                        cells.SetClearance(x, y, 0);
                    }
                }
            }
            Search search(cells);
            for (int32_t pair = 0; pair < 10; ++pair)
            {
                const PathCell start{static_cast<int32_t>(random() % 40u),
                                     static_cast<int32_t>(random() % 40u)};
                const PathCell goal{static_cast<int32_t>(random() % 40u),
                                    static_cast<int32_t>(random() % 40u)};
                // Opens both ends, so a pair cannot fail because an end is blocked. The change
                // stays for later pairs, and must come before the reference cost so that both
                // searches see the same map.
                cells.SetClearance(start.x, start.y, 7);
                cells.SetClearance(goal.x, goal.y, 7);
                const double reference = pathtest::ReferenceCost(cells, start, goal);
                GridPolicy policy(cells, goal, false);
                // The budget is far above the 1600 cells, so kPartial here means that the goal
                // cannot be reached.
                const GridAStar::Result result = search.engine.Run({start}, goal, policy, 100000);
                if (reference < 0.0)
                {
                    EXPECT_EQ(result, GridAStar::kPartial);
                    continue;
                }
                ASSERT_EQ(result, GridAStar::kReached) << percent << " " << seed << " " << pair;
                const double cost = static_cast<double>(search.engine.GetPath().front()->g);
                // The tolerance grows with the cost, since g is a sum of floats: 0.004 at a cost
                // of 40, but no less than 0.0001 for short paths.
                EXPECT_NEAR(cost, reference, 1e-4 * std::max(1.0, reference))
                    << percent << "% seed " << seed << " pair " << pair;
                ++compared;
            }
        }
    }
    // Of the 4 x 3 x 10 = 120 pairs more than 80 must have a route, or the test could pass with
    // hardly any cost compared.
    EXPECT_GT(compared, 80);
}
}  // namespace

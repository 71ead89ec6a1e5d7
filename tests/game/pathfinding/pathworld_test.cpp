// Property tests of the precise queries on 256 x 256 worlds of the real maps with 0, 10, 25 and
// 35 % random obstacles (fixed seeds): every path keeps to cells where the unit fits, its
// corners are where the node chain turns, its points follow the corners, a reachable goal is
// reached, and its cost is the cheapest there is.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/corvane/target/target.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathgoal.h"
#include "game/gamemod/simulation/simbase/pathfinding/simpath.h"
#include "game/pathfinding/pathworld.h"
#include "game/pathfinding/referencedijkstra.h"

namespace
{
constexpr int32_t kSide = 256;
constexpr int32_t kBudget = kSide * kSide;

PathRequest Unit(int32_t size)
{
    PathRequest request;
    request.params.size = size;
    request.params.clearedSize = size;
    request.params.layer = 0;
    request.params.movementClass = 1;
    request.params.blockMask = 2;
    request.footprint.extents[0] = 0.5f * static_cast<float>(size);
    request.footprint.extents[1] = 0.5f * static_cast<float>(size);
    return request;
}

Math::Vector2f Centre(const IPathCells& cells, const PathCell& cell)
{
    return PathHeuristics::CellCentre(cells, cell);
}

// The chain from the start: adjacent steps, no corner cut, every cell fit for the unit.
void CheckChain(const IPathCells& cells, const std::vector<PathCell>& chain, int32_t size,
                const std::string& where)
{
    for (size_t i = 0; i < chain.size(); ++i)
    {
        const PathCell& c = chain[i];
        ASSERT_GE(cells.GetClearance(0, c), size) << where << " cell " << i;
        ASSERT_NE(cells.TestSparseCell(c, size, 1, 2, 1), IPathCells::kBlocked) << where;
        if (i == 0)
        {
            continue;
        }
        const PathCell& p = chain[i - 1];
        const int32_t dx = c.x - p.x;
        const int32_t dy = c.y - p.y;
        ASSERT_TRUE(std::abs(dx) <= 1 && std::abs(dy) <= 1 && (dx != 0 || dy != 0)) << where;
        if (dx != 0 && dy != 0)
        {
            ASSERT_GE(cells.GetClearance(0, {p.x + dx, p.y}), size) << where << " corner cut";
            ASSERT_GE(cells.GetClearance(0, {p.x, p.y + dy}), size) << where << " corner cut";
        }
    }
}

// The corners: the chain's ends and every cell where its direction changes, in order.
std::vector<PathCell> TurnsOf(const std::vector<PathCell>& chain)
{
    std::vector<PathCell> turns{chain.front()};
    for (size_t i = 1; i + 1 < chain.size(); ++i)
    {
        const PathCell in{chain[i].x - chain[i - 1].x, chain[i].y - chain[i - 1].y};
        const PathCell out{chain[i + 1].x - chain[i].x, chain[i + 1].y - chain[i].y};
        if (!(in == out))
        {
            turns.push_back(chain[i]);
        }
    }
    turns.push_back(chain.back());
    return turns;
}

double ChainCost(const std::vector<PathCell>& chain)
{
    double cost = 0.0;
    for (size_t i = 1; i < chain.size(); ++i)
    {
        const bool diagonal = chain[i].x != chain[i - 1].x && chain[i].y != chain[i - 1].y;
        cost += diagonal ? std::sqrt(2.0) : 1.0;
    }
    return cost;
}

struct WorldCase
{
    int32_t percent;
    uint32_t seed;
    int32_t size;
    int32_t blockers;
};

class PathWorldTest : public ::testing::TestWithParam<WorldCase>
{
};

TEST_P(PathWorldTest, PathsKeepToFreeCellsAndReachWhatIsReachable)
{
    const WorldCase& param = GetParam();
    pathtest::PathWorld world(kSide, param.percent, param.seed, param.blockers);
    const IPathCells& cells = world.Cells();
    const PathRequest unit = Unit(param.size);
    int32_t complete = 0;
    int32_t optimal = 0;
    for (int32_t pair = 0; pair < 12; ++pair)
    {
        const std::string where = std::to_string(param.percent) + "% pair " + std::to_string(pair);
        const PathCell start = world.OpenCell(param.size);
        const PathCell goal = world.OpenCell(param.size);
        Target target;
        const Math::Vector2f goalPosition = Centre(cells, goal);
        target.SetPosition({goalPosition.x + 0.25f, 0.0f, goalPosition.y - 0.25f});
        SimPath path;
        PathSearchResult result;
        const Math::Vector2f startPosition = Centre(cells, start);
        const bool found =
            world.search.FindPathToTarget(unit, path, result, start, goal, target, 0.0f, false,
                                          kBudget, 0, startPosition, {0.0f, 1.0f});
        const double reference = pathtest::ReferenceCost(cells, start, goal, 0, param.size);
        ASSERT_TRUE(found) << where;  // a partial path at least: the start is fit
        if (param.blockers == 0)
        {
            ASSERT_EQ(result.pathType, reference >= 0.0 ? 1 : 2) << where;
        }
        EXPECT_EQ(result.bFullSearch, result.numSearched == kBudget) << where;

        GridAStar& engine = world.search.GetEngine(PathPrecise::kTarget);
        std::vector<PathCell> chain;
        for (auto node = engine.GetPath().rbegin(); node != engine.GetPath().rend(); ++node)
        {
            chain.push_back((*node)->cell);
        }
        ASSERT_FALSE(chain.empty()) << where;
        EXPECT_EQ(chain.front(), start) << where;
        CheckChain(cells, chain, param.size, where);
        const std::vector<PathCell>& corners = world.search.GetCells();
        if (chain.size() == 1)
        {
            EXPECT_EQ(corners, (std::vector<PathCell>{start, start})) << where;
        }
        else
        {
            EXPECT_EQ(corners, TurnsOf(chain)) << where;
        }

        // Points: the start position, then the corner centres, then the exact goal.
        ASSERT_GE(path.GetSize(), 1u) << where;
        EXPECT_EQ(path[0].position, startPosition) << where;
        EXPECT_EQ(path[0].flags, 0x3u) << where;
        for (size_t i = 1; i < path.GetSize(); ++i)
        {
            EXPECT_EQ(path[i].flags, 0x1u) << where;
        }
        if (result.pathType == 1)
        {
            ++complete;
            EXPECT_EQ(chain.back(), goal) << where;
            EXPECT_EQ(path[path.GetSize() - 1].position,
                      (Math::Vector2f{target.GetPosition().x, target.GetPosition().z}))
                << where;
            if (param.blockers == 0)
            {
                // Within the heuristic's 1.0001 of the cheapest.
                const double cost = ChainCost(chain);
                EXPECT_NEAR(cost, reference, 1e-4 * std::max(1.0, reference)) << where;
                EXPECT_NEAR(static_cast<double>(engine.GetPath().front()->g), cost,
                            1e-4 * std::max(1.0, cost))
                    << where;
                ++optimal;
            }
        }
        for (size_t i = 1; i + 1 < corners.size(); ++i)
        {
            EXPECT_EQ(path[i].position, Centre(cells, corners[i])) << where;
        }

        // The cell queries from the same start: the cells they give are fit for the unit.
        PathCell cell;
        if (world.search.FindNearestCell(unit, goal, start, cell, start, start, 2048))
        {
            EXPECT_GE(cells.GetClearance(0, cell), param.size) << where;
            EXPECT_EQ(cells.TestSparseCell(cell, param.size, 1, 2, 0), IPathCells::kFree) << where;
        }
        world.reservation.Set(start, 99);
        if (world.search.FindNearestReservedCell(5, unit, start, goal, 2048, nullptr, cell))
        {
            EXPECT_GE(cells.GetClearance(0, cell), param.size) << where;
            EXPECT_TRUE(cells.IsCellFreeOfReservation(cell, param.size, 5)) << where;
        }
        world.reservation.Set(start, 0);
        if (world.search.FindBoundedCell(start, goal, 5, unit, cell, nullptr, 2.0f))
        {
            EXPECT_GE(cells.GetClearance(0, cell), param.size) << where;
        }
    }
    // Open worlds answer every pair with a complete path, the sparse ones for small units most;
    // a size-3 unit among 10 % single-cell obstacles lives on islands (partial paths only).
    if (param.percent == 0)
    {
        EXPECT_EQ(complete, 12);
    }
    else if (param.size == 1)
    {
        EXPECT_GT(complete, param.percent >= 35 ? 0 : 6);
    }
    if (param.percent == 0 && param.blockers == 0)
    {
        EXPECT_EQ(optimal, 12);
    }
}

INSTANTIATE_TEST_SUITE_P(Worlds, PathWorldTest,
                         ::testing::Values(WorldCase{0, 11u, 1, 0}, WorldCase{10, 12u, 1, 0},
                                           WorldCase{25, 13u, 1, 0}, WorldCase{35, 14u, 1, 0},
                                           WorldCase{0, 15u, 3, 0}, WorldCase{10, 16u, 3, 0},
                                           WorldCase{10, 17u, 1, 40}, WorldCase{0, 18u, 3, 40}));
}  // namespace

// The precise A* path queries. "AStar/VsBoost" runs 200 fixed start/goal pairs (budget 8192)
// through PathPrecise on 256 x 256 and 512 x 512 maps with 10 and 25 % one-cell obstacles, and
// in the same run Boost Graph's astar_search over the same cells with the same 8-neighbour rule
// (no corner cutting; Boost's grid_graph knows only the four axis neighbours, so the cells are
// linked into a compressed sparse row graph) and the same octile heuristic. It reports
// microseconds per query of each, our nodes closed per microsecond, the mean path-cost ratio
// (ours / Boost, over the pairs we reach) and our / Boost time (goal: at most 2, costs equal
// within 1e-4). "AStar/Budget" reports microseconds per query for budgets 64 and 4096 and for
// the nearest-cell search (budget 2048).

#include <benchmark/benchmark.h>

#include <algorithm>

#include <boost/graph/astar_search.hpp>
#include <boost/graph/compressed_sparse_row_graph.hpp>
#include <chrono>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "engine/corvane/target/target.h"
#include "game/gamemod/simulation/simbase/pathfinding/ispassable.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathgoal.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathprecise.h"
#include "game/gamemod/simulation/simbase/pathfinding/precisemap.h"
#include "game/gamemod/simulation/simbase/pathfinding/reservationmap.h"
#include "game/gamemod/simulation/simbase/pathfinding/simpath.h"
#include "game/gamemod/simulation/simbase/pathfinding/sparsegrid.h"

namespace
{
constexpr int32_t kPairs = 200;
constexpr int32_t kBudget = 8192;
// The square root of 2, the length of a diagonal step when a straight one costs 1. The cost ratios
// mean something only while our search charges the same for its steps.
constexpr float kDiagonal = 1.4142135f;

double Seconds(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// Cells lie row by row, so on a side of 256 the cell (3, 2) is at 2 * 256 + 3 = 515. Passable
// tests the bounds before it indexes, so a cell off the map counts as blocked and a negative
// coordinate never reaches the vector.
class Field final : public pathmap::IsPassable
{
public:
    Field(int32_t side, int32_t percent, uint32_t seed)
        : m_side(side), m_cells(static_cast<size_t>(side) * static_cast<size_t>(side), true)
    {
        std::mt19937 random(seed);
        // A vector of bool hands out temporary proxy objects, which a plain auto& could not bind
        // to; auto&& takes them and still writes through to the stored bit.
        for (auto&& cell : m_cells)
        {
            // The draw is 0 to 99 and the cell is open when it is at least percent: at 25, the
            // draws 0 to 24 block it. Taking the raw generator output modulo 100 gives the same
            // map with every standard library, which the standard distributions do not promise.
            cell = static_cast<int32_t>(random() % 100u) >= percent;
        }
    }
    bool Passable(int32_t x, int32_t y) const override
    {
        return x >= 0 && y >= 0 && x < m_side && y < m_side &&
               m_cells[static_cast<size_t>(y) * static_cast<size_t>(m_side) +
                       static_cast<size_t>(x)];
    }

private:
    int32_t m_side;
    std::vector<bool> m_cells;
};

// The real maps and the search object over them, with fixed start/goal pairs on open cells.
struct World
{
    // The seed depends on the side alone, 263 for 256 and 519 for 512. Both densities of one side
    // therefore use the same draws, and every cell blocked at 10 % is also blocked at 25 %.
    World(int32_t side, int32_t percent)
        : field(side, percent, 7u + static_cast<uint32_t>(side)), sparse(side, side)
    {
        precise.SetLayerCount(1);
        // The precise map has to be built before the pairs are drawn, because the lambda below
        // asks it, and not the field, whether a cell is open.
        precise.Generate({&field}, side, side);
        reservation.Resize(side, side);
        reservation.Clear();
        // Queries pass no maps, so the search works on the three handed over here by address. They
        // are members of this object, so a World should be used where it was built and not copied
        // or moved.
        search.Init(&sparse, &reservation, &precise);
        std::mt19937 random(99);
        const auto open = [&]()
        {
            // Draws until an open cell turns up, so it would never return on a map with every cell
            // blocked. Rejected draws use up random numbers too, which makes the pairs depend on
            // the map as well as on the seed.
            for (;;)
            {
                const PathCell cell{static_cast<int32_t>(random() % static_cast<uint32_t>(side)),
                                    static_cast<int32_t>(random() % static_cast<uint32_t>(side))};
                if (precise.GetCell(0, cell.x, cell.y) >= 1)
                {
                    return cell;
                }
            }
        };
        // Nothing checks that a goal can be reached from its start or that the two differ. The
        // comparison loop sorts out both cases by their costs.
        for (int32_t i = 0; i < kPairs; ++i)
        {
            pairs.emplace_back(open(), open());
        }
    }
    // One query of ours; the path cost, or -1 when the goal was not reached.
    float Query(const PathCell& start, const PathCell& goal, int32_t budget)
    {
        PathRequest unit;
        unit.params.layer = 0;
        unit.params.blockMask = 2;
        Target target;
        const Math::Vector2f at = PathHeuristics::CellCentre(*search.GetPathCells(), goal);
        // The map's second axis is the world's z, so the y of the cell centre goes into the third
        // component and the height stays 0.
        target.SetPosition({at.x, 0.0f, at.y});
        search.FindPathToTarget(unit, path, result, start, goal, target, 0.0f, false, budget, 0,
                                PathHeuristics::CellCentre(*search.GetPathCells(), start),
                                {0.0f, 1.0f});
        // Added for failed queries too: their time is measured as well, so the rate of closed
        // nodes per microsecond needs their nodes.
        closed += result.numSearched;
        // The front of the path is read only once the result is known to be complete. It is taken
        // to be the goal end, whose g is the cost of the whole path.
        return result.pathType == PathSearchResult::kComplete
                   ? search.GetEngine(PathPrecise::kTarget).GetPath().front()->g
                   : -1.0f;
    }

    Field field;
    PreciseMap precise;
    SparseGrid sparse;
    ReservationMap reservation;
    PathPrecise search;
    SimPath path;
    PathSearchResult result;
    std::vector<std::pair<PathCell, PathCell>> pairs;
    int64_t closed = 0;
};

// The Boost reference graph over the same cells.
struct EdgeCost
{
    float cost = 0.0f;
};
using BoostGraph =
    boost::compressed_sparse_row_graph<boost::directedS, boost::no_property, EdgeCost>;
using Vertex = boost::graph_traits<BoostGraph>::vertex_descriptor;

// Every cell becomes a vertex, blocked ones without edges. This keeps the vertex number equal to y
// * side + x, which Octile relies on to turn a vertex back into a cell. Openness comes from the
// precise map, so both searches see the same obstacles.
BoostGraph MakeBoostGraph(const World& world, int32_t side)
{
    std::vector<std::pair<size_t, size_t>> edges;
    std::vector<EdgeCost> costs;
    const auto open = [&](int32_t x, int32_t y)
    { return x >= 0 && y >= 0 && x < side && y < side && world.precise.GetCell(0, x, y) >= 1; };
    const auto index = [side](int32_t x, int32_t y)
    { return static_cast<size_t>(y) * static_cast<size_t>(side) + static_cast<size_t>(x); };
    // With y outside and x inside, the source index only grows from cell to cell. The
    // edges_are_sorted constructor below needs the edges ordered by source, so swapping the loops
    // would break the graph.
    for (int32_t y = 0; y < side; ++y)
    {
        for (int32_t x = 0; x < side; ++x)
        {
            if (!open(x, y))
            {
                continue;
            }
            for (int32_t dy = -1; dy <= 1; ++dy)
            {
                for (int32_t dx = -1; dx <= 1; ++dx)
                {
                    const bool diagonal = dx != 0 && dy != 0;
                    // A diagonal needs both cells beside it open: the step from (4, 4) to (5, 5)
                    // is dropped if either (5, 4) or (4, 5) is blocked.
                    if ((dx == 0 && dy == 0) || !open(x + dx, y + dy) ||
                        (diagonal && (!open(x + dx, y) || !open(x, y + dy))))
                    {
                        continue;
                    }
                    // Only the outgoing edge is added. The opposite one follows when the loop
                    // reaches the neighbour, as the rule is the same from both ends. Edges and
                    // costs are pushed together because the graph matches them by position.
                    edges.emplace_back(index(x, y), index(x + dx, y + dy));
                    costs.push_back({diagonal ? kDiagonal : 1.0f});
                }
            }
        }
    }
    return BoostGraph(boost::edges_are_sorted, edges.begin(), edges.end(), costs.begin(),
                      static_cast<size_t>(side) * static_cast<size_t>(side));
}

// Thrown by GoalVisitor to leave astar_search, which would otherwise go on until its queue is
// empty.
struct FoundGoal
{
};

// Boost takes visitors by value and may copy them, so the count is kept behind a pointer and all
// copies add to the caller's variable.
class GoalVisitor : public boost::default_astar_visitor
{
public:
    GoalVisitor(Vertex goal, int64_t& examined) : m_goal(goal), m_examined(&examined) {}
    // Called when a vertex is taken from the queue, not when it is first seen. Stopping earlier,
    // at discovery, could leave the goal with a cost that a later path would still lower.
    void examine_vertex(Vertex v, const BoostGraph&)
    {
        ++*m_examined;
        if (v == m_goal)
        {
            throw FoundGoal{};
        }
    }

private:
    Vertex m_goal;
    int64_t* m_examined;
};

class Octile : public boost::astar_heuristic<BoostGraph, float>
{
public:
    Octile(Vertex goal, int32_t side) : m_goal(goal), m_side(side) {}
    float operator()(Vertex v) const
    {
        // Undoes the row-by-row numbering: with a side of 256, vertex 515 gives x = 515 % 256 = 3
        // and y = 515 / 256 = 2.
        const PathCell a{static_cast<int32_t>(v % static_cast<size_t>(m_side)),
                         static_cast<int32_t>(v / static_cast<size_t>(m_side))};
        const PathCell b{static_cast<int32_t>(m_goal % static_cast<size_t>(m_side)),
                         static_cast<int32_t>(m_goal / static_cast<size_t>(m_side))};
        return PathHeuristics::Octile(a, b);
    }

private:
    Vertex m_goal;
    int32_t m_side;
};

void AStarVsBoost(benchmark::State& state)
{
    const auto side = static_cast<int32_t>(state.range(0));
    const auto percent = static_cast<int32_t>(state.range(1));
    World world(side, percent);
    const BoostGraph graph = MakeBoostGraph(world, side);
    const size_t vertices = boost::num_vertices(graph);
    // These four arrays serve every Boost query. The search resets them for all vertices at its
    // start, so nothing leaks from one query into the next, and that reset, 65,536 vertices on the
    // small map, is part of the measured Boost time.
    std::vector<float> distance(vertices);
    std::vector<Vertex> predecessor(vertices);
    std::vector<float> rank(vertices);
    std::vector<boost::default_color_type> colour(vertices);
    const auto index = [side](const PathCell& c)
    { return static_cast<Vertex>(static_cast<size_t>(c.y) * static_cast<size_t>(side) + c.x); };

    double oursSeconds = 0.0;
    double boostSeconds = 0.0;
    double ratioSum = 0.0;
    int64_t compared = 0;
    int64_t queries = 0;
    int64_t partial = 0;
    int64_t boostExamined = 0;
    double worstRatio = 1.0;
    for (auto _ : state)
    {
        std::vector<float> ours;
        ours.reserve(world.pairs.size());
        auto start = std::chrono::steady_clock::now();
        for (const auto& [from, to] : world.pairs)
        {
            ours.push_back(world.Query(from, to, kBudget));
        }
        oursSeconds += Seconds(start);
        start = std::chrono::steady_clock::now();
        std::vector<float> reference;
        reference.reserve(world.pairs.size());
        for (const auto& [from, to] : world.pairs)
        {
            const Vertex goal = index(to);
            // Stays -1 when the search returns normally, which means that the queue ran empty
            // without meeting the goal.
            float cost = -1.0f;
            try
            {
                boost::astar_search(
                    graph, index(from), Octile(goal, side),
                    boost::weight_map(boost::get(&EdgeCost::cost, graph))
                        .distance_map(boost::make_iterator_property_map(
                            distance.begin(), boost::get(boost::vertex_index, graph)))
                        .predecessor_map(boost::make_iterator_property_map(
                            predecessor.begin(), boost::get(boost::vertex_index, graph)))
                        .rank_map(boost::make_iterator_property_map(
                            rank.begin(), boost::get(boost::vertex_index, graph)))
                        .color_map(boost::make_iterator_property_map(
                            colour.begin(), boost::get(boost::vertex_index, graph)))
                        .visitor(GoalVisitor(goal, boostExamined)));
            }
            catch (const FoundGoal&)
            {
                cost = distance[goal];
            }
            reference.push_back(cost);
        }
        boostSeconds += Seconds(start);
        for (size_t i = 0; i < ours.size(); ++i)
        {
            ++queries;
            // Our search gave up on the budget or found no way. The pair is left out of the cost
            // ratio, yet its time remains in both totals.
            if (ours[i] < 0.0f)
            {
                ++partial;
                continue;
            }
            // Skips the pairs Boost did not reach and those whose start is the goal, where the
            // cost of 0 would be a division by zero.
            if (reference[i] > 0.0f)
            {
                const double ratio =
                    static_cast<double>(ours[i]) / static_cast<double>(reference[i]);
                ratioSum += ratio;
                worstRatio = std::max(worstRatio, ratio);
                ++compared;
            }
        }
    }
    // Turns total seconds into microseconds per query. Two iterations of 200 pairs make 400
    // queries and a factor of 2,500, so 0.02 s in total reads as 50 us.
    const double perQuery = 1e6 / static_cast<double>(std::max<int64_t>(queries, 1));
    state.counters["OursUsPerQuery"] = oursSeconds * perQuery;
    state.counters["BoostUsPerQuery"] = boostSeconds * perQuery;
    state.counters["ClosedPerUs"] =
        oursSeconds > 0.0 ? static_cast<double>(world.closed) / (oursSeconds * 1e6) : 0.0;
    state.counters["CostRatio"] = compared > 0 ? ratioSum / static_cast<double>(compared) : 0.0;
    state.counters["WorstCostRatio"] = worstRatio;
    state.counters["OursOverBoost"] = boostSeconds > 0.0 ? oursSeconds / boostSeconds : 0.0;
    // Per run of the 200 pairs.
    state.counters["PartialPaths"] = static_cast<double>(partial) /
                                     static_cast<double>(std::max<int64_t>(state.iterations(), 1));
}
BENCHMARK(AStarVsBoost)
    ->Args({256, 10})
    ->Args({256, 25})
    ->Args({512, 10})
    ->Args({512, 25})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

// range(0): the budget of a target query; 0 runs the nearest-cell search (budget 2048) for a
// size-3 unit from the pairs' starts towards their goals.
void AStarBudget(benchmark::State& state)
{
    const auto budget = static_cast<int32_t>(state.range(0));
    // Built before the loop, so generating the maps is not part of the time per query.
    World world(256, 25);
    PathRequest size3;
    size3.params.size = 3;
    size3.params.clearedSize = 3;
    size3.params.layer = 0;
    size3.params.blockMask = 2;
    int64_t queries = 0;
    int64_t found = 0;
    for (auto _ : state)
    {
        for (const auto& [from, to] : world.pairs)
        {
            if (budget > 0)
            {
                benchmark::DoNotOptimize(world.Query(from, to, budget));
            }
            else
            {
                PathCell cell;
                // The search starts at the goal cell and is given the pair's start as the place to
                // head from; what it returns is summed for the fraction below.
                found += world.search.FindNearestCell(size3, to, from, cell, from, from, 2048);
            }
            ++queries;
        }
    }
    // The rate is queries per second and the inversion makes it seconds per query: 200 queries in
    // 0.01 s are reported as 50 us.
    state.counters["TimePerQuery"] = benchmark::Counter(
        static_cast<double>(queries), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    if (budget == 0)
    {
        state.counters["FoundFraction"] =
            static_cast<double>(found) / static_cast<double>(std::max<int64_t>(queries, 1));
    }
}
BENCHMARK(AStarBudget)->Arg(64)->Arg(4096)->Arg(0)->Unit(benchmark::kMillisecond);
}  // namespace

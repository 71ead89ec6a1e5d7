// The path sector map. "Sectors/Generate" makes the precise map of, and cuts into sectors, 256 x
// 256, 512 x 512 and 1,024 x 1,024 maps of rooms (walls with doors) and random rocks (1 %, fixed
// seeds) and reports the time and the sector count. "Sectors/UpdateVsRegenerate" adds
// and removes one building on a 512 x 512 map (the sector update and the local precise-map update)
// beside a full regeneration of the precise and sector maps in the same run, and reports
// regeneration time / update time. "Sectors/HighRoutes" searches long routes over the sectors of
// the 512 and 1,024 maps and reports the time and the nodes closed per route.
// "Sectors/RoutesVsFlat" walks the same long routes as a unit does, on the 512 and 1,024 maps:
// the sector route, then precise legs into the route (look-ahead 25) until the rest is short
// enough to search whole, beside one flat precise search from start to goal over the same
// pairs in the same run. It reports the time and the nodes closed of each, flat time / sector
// time (goal: at least 5 on 1,024) and the mean path length of the sector walk over the flat
// path (goal: at most 1.1), over the pairs both reach.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "engine/corvane/target/target.h"
#include "game/gamemod/simulation/dynamics/grounddynamicspath.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathgoal.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathhigh.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathprecise.h"
#include "game/gamemod/simulation/simbase/pathfinding/simpath.h"
#include "sectorbenchmaps.h"

namespace
{
using sectorbench::OpenPairs;
using sectorbench::Rooms;

double Seconds(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

void Generate(benchmark::State& state)
{
    const auto side = static_cast<int32_t>(state.range(0));
    auto world = Rooms(side, 5);
    double seconds = 0.0;
    size_t sectors = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        world->Generate();
        seconds = Seconds(start);
        sectors = world->Map().GetActiveCount();
        benchmark::DoNotOptimize(sectors);
    }
    state.counters["sectors"] = static_cast<double>(sectors);
    state.counters["seconds"] = seconds;
}
BENCHMARK(Generate)
    ->Name("Sectors/Generate")
    ->Arg(256)
    ->Arg(512)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond);

void UpdateVsRegenerate(benchmark::State& state)
{
    auto world = Rooms(512, 7);
    world->Generate();
    uint32_t id = 1;
    double update = 0.0;
    double regenerate = 0.0;
    for (auto _ : state)
    {
        const SectorBuilding building = world->Building(id++, 200, 200, 205, 204);
        auto start = std::chrono::steady_clock::now();
        world->Gen().AddBuilding(building);
        world->Gen().RemoveBuilding(building);
        update = Seconds(start) / 2.0;
        world->Gen().Compact();
        start = std::chrono::steady_clock::now();
        world->Generate();
        regenerate = Seconds(start);
    }
    state.counters["update_ms"] = update * 1000.0;
    state.counters["regenerate_ms"] = regenerate * 1000.0;
    state.counters["ratio"] = update > 0.0 ? regenerate / update : 0.0;
}
BENCHMARK(UpdateVsRegenerate)->Name("Sectors/UpdateVsRegenerate")->Unit(benchmark::kMillisecond);

// A sector route request for a unit of size 1 with room for the longest routes.
PathHigh::Request LongRoute(const PathCell& from, const PathCell& to)
{
    PathHigh::Request request;
    request.start = from;
    request.goal = to;
    request.budget = 65536;
    return request;
}

void HighRoutes(benchmark::State& state)
{
    const auto side = static_cast<int32_t>(state.range(0));
    auto world = Rooms(side, 9);
    world->Generate();
    PathHigh high(world->Map(), world->GetPreciseMap());
    const std::vector<std::pair<PathCell, PathCell>> pairs = OpenPairs(*world, 3, 32, 0);
    int64_t closed = 0;
    int64_t routes = 0;
    std::vector<uint16_t> route;
    for (auto _ : state)
    {
        for (const auto& [from, to] : pairs)
        {
            PathHigh::Result result;
            route.clear();
            high.FindPath(LongRoute(from, to), route, result, nullptr);
            closed += result.numSearched;
            ++routes;
        }
    }
    state.counters["nodes_per_route"] =
        routes > 0 ? static_cast<double>(closed) / static_cast<double>(routes) : 0.0;
    state.SetItemsProcessed(routes);
}
BENCHMARK(HighRoutes)
    ->Name("Sectors/HighRoutes")
    ->Arg(512)
    ->Arg(1024)
    ->Unit(benchmark::kMicrosecond);

// One unit's walk from start to goal the way ground movement plans it, or the flat search.
class RouteWalker
{
public:
    explicit RouteWalker(SectorTestWorld& world)
        : m_world(world), m_high(world.Map(), world.GetPreciseMap())
    {
        m_search.Init(nullptr, nullptr, &world.GetPreciseMap());
        m_search.SetSectorMap(&world.Map());
        m_unit.params.layer = 0;
        m_unit.params.blockMask = 2;
        m_route.reserve(1024);
    }

    struct Walk
    {
        bool reached = false;
        float length = 0.0f;
        int64_t closed = 0;
    };

    // The sector route, its legs and the last whole search.
    Walk BySectors(const PathCell& from, const PathCell& to)
    {
        Walk walk;
        PathHigh::Result high;
        m_route.clear();
        if (!m_high.FindPath(LongRoute(from, to), m_route, high, nullptr) || high.pathType != 1)
        {
            return walk;
        }
        walk.closed += high.numSearched;
        const IPathCells& cells = *m_search.GetPathCells();
        const auto reference = [&](uint16_t id) { return SectorReferenceCell(m_world.Map(), id); };
        Math::Vector2f position = PathHeuristics::CellCentre(cells, from);
        Math::Vector2f heading{0.0f, 1.0f};
        size_t index = std::min<size_t>(1, m_route.size() - 1);
        // Each leg moves the index on by at least one sector: at most one leg per sector.
        for (size_t leg = 0; leg <= m_route.size(); ++leg)
        {
            if (index >= m_route.size() ||
                GroundDynamicsPath::SectorPathIsShort(m_route, index, m_world.Map()) ||
                LookAheadSector({&m_route, index}, GroundDynamicsPath::kLookAhead, cells,
                                reference) == m_route.back())
            {
                break;
            }
            PathSearchResult result;
            if (!m_search.FindPathToSector(Cell(position), m_path, result, {&m_route, index},
                                           m_unit, GroundDynamicsPath::kLookAhead, position,
                                           heading, 0))
            {
                walk.closed += result.numSearched;
                break;
            }
            walk.closed += result.numSearched;
            walk.length += Length(m_path, heading);
            position = m_path.Back().position;
            const PathCell end = Cell(position);
            const uint16_t sector = m_world.Map().GetCell(end.x, end.y);
            const auto at = std::find(m_route.begin() + static_cast<std::ptrdiff_t>(index),
                                      m_route.end(), sector);
            index = static_cast<size_t>(at - m_route.begin()) + 1;
        }
        const Walk rest = Whole(Cell(position), to, position, heading);
        walk.reached = rest.reached;
        walk.length += rest.length;
        walk.closed += rest.closed;
        return walk;
    }

    // One precise search from start to goal.
    Walk Flat(const PathCell& from, const PathCell& to)
    {
        Math::Vector2f heading{0.0f, 1.0f};
        return Whole(from, to, PathHeuristics::CellCentre(*m_search.GetPathCells(), from), heading);
    }

private:
    static constexpr int32_t kFlatBudget = 1 << 21;

    Walk Whole(const PathCell& from, const PathCell& to, const Math::Vector2f& position,
               Math::Vector2f& heading)
    {
        Walk walk;
        Target target;
        const Math::Vector2f at = PathHeuristics::CellCentre(*m_search.GetPathCells(), to);
        target.SetPosition({at.x, 0.0f, at.y});
        PathSearchResult result;
        m_search.FindPathToTarget(m_unit, m_path, result, from, to, target, 0.0f, false,
                                  kFlatBudget, 0, position, heading);
        walk.closed = result.numSearched;
        walk.reached = result.pathType == PathSearchResult::kComplete;
        walk.length = walk.reached ? Length(m_path, heading) : 0.0f;
        return walk;
    }
    PathCell Cell(const Math::Vector2f& p) const
    {
        return GroundDynamicsUtils::WorldToCell(p.x, p.y, m_world.GetPreciseMap().GetHalfWidth(),
                                                m_world.GetPreciseMap().GetHalfHeight());
    }
    // The length of the path's polyline; `heading` becomes the direction of its last leg.
    static float Length(const SimPath& path, Math::Vector2f& heading)
    {
        float length = 0.0f;
        for (size_t i = 1; i < path.GetSize(); ++i)
        {
            const float dx = path[i].position.x - path[i - 1].position.x;
            const float dy = path[i].position.y - path[i - 1].position.y;
            const float d = std::sqrt(dx * dx + dy * dy);
            if (d > 0.0f)
            {
                heading = {dx / d, dy / d};
                length += d;
            }
        }
        return length;
    }

    SectorTestWorld& m_world;
    PathHigh m_high;
    PathPrecise m_search;
    PathRequest m_unit;
    SimPath m_path;
    std::vector<uint16_t> m_route;
};

void RoutesVsFlat(benchmark::State& state)
{
    const auto side = static_cast<int32_t>(state.range(0));
    auto world = Rooms(side, 9);
    world->Generate();
    RouteWalker walker(*world);
    const std::vector<std::pair<PathCell, PathCell>> pairs = OpenPairs(*world, 11, 16, side / 2);
    double sectorSeconds = 0.0;
    double flatSeconds = 0.0;
    int64_t sectorClosed = 0;
    int64_t flatClosed = 0;
    double lengthRatio = 0.0;
    int64_t both = 0;
    int64_t walks = 0;
    for (auto _ : state)
    {
        for (const auto& [from, to] : pairs)
        {
            auto start = std::chrono::steady_clock::now();
            const RouteWalker::Walk sectors = walker.BySectors(from, to);
            sectorSeconds += Seconds(start);
            start = std::chrono::steady_clock::now();
            const RouteWalker::Walk flat = walker.Flat(from, to);
            flatSeconds += Seconds(start);
            sectorClosed += sectors.closed;
            flatClosed += flat.closed;
            ++walks;
            if (sectors.reached && flat.reached && flat.length > 0.0f)
            {
                lengthRatio += static_cast<double>(sectors.length / flat.length);
                ++both;
            }
        }
    }
    const double n = walks > 0 ? static_cast<double>(walks) : 1.0;
    state.counters["sector_ms"] = sectorSeconds * 1000.0 / n;
    state.counters["flat_ms"] = flatSeconds * 1000.0 / n;
    state.counters["speedup"] = sectorSeconds > 0.0 ? flatSeconds / sectorSeconds : 0.0;
    state.counters["sector_nodes"] = static_cast<double>(sectorClosed) / n;
    state.counters["flat_nodes"] = static_cast<double>(flatClosed) / n;
    state.counters["length_ratio"] = both > 0 ? lengthRatio / static_cast<double>(both) : 0.0;
    state.counters["both_reached"] =
        static_cast<double>(both) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(walks);
}
BENCHMARK(RoutesVsFlat)
    ->Name("Sectors/RoutesVsFlat")
    ->Arg(512)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond);
}  // namespace

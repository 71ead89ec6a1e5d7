// The path sector map. "Sectors/Generate" makes the precise map of, and cuts into sectors, 256 x
// 256, 512 x 512 and 1,024 x 1,024 maps of rooms (walls with doors) and random rocks (1 %, fixed
// seeds) and reports the time and the sector count. "Sectors/UpdateVsRegenerate" adds
// and removes one building on a 512 x 512 map (the sector update and the local precise-map update)
// beside a full regeneration of the precise and sector maps in the same run, and reports
// regeneration time / update time. "Sectors/HighRoutes" searches long routes over the sectors of
// the 512 and 1,024 maps and reports the time and the nodes closed per route.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "../tests/game/pathfinding/sectortestworld.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathhigh.h"

namespace
{
double Seconds(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// Rooms of 32 x 32 cells with a door of 4 in each wall, and 1 % random rocks.
std::unique_ptr<SectorTestWorld> Rooms(int32_t side, uint32_t seed)
{
    auto world = std::make_unique<SectorTestWorld>(side, side);
    world->Randomise(seed, 0.01, 0.0);
    for (int32_t y = 0; y < side; ++y)
    {
        for (int32_t x = 0; x < side; ++x)
        {
            const bool wallX = x % 32 == 0 && (y % 32 < 14 || y % 32 > 17);
            const bool wallY = y % 32 == 0 && (x % 32 < 14 || x % 32 > 17);
            if (wallX || wallY)
            {
                world->SetTerrain(x, y, SectorTestWorld::kBlocked);
            }
        }
    }
    return world;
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

void HighRoutes(benchmark::State& state)
{
    const auto side = static_cast<int32_t>(state.range(0));
    auto world = Rooms(side, 9);
    world->Generate();
    PathHigh high(world->Map(), world->GetPreciseMap());
    std::mt19937 random(3);
    std::uniform_int_distribution<int32_t> coordinate(2, side - 3);
    std::vector<std::pair<PathCell, PathCell>> pairs;
    while (pairs.size() < 32)
    {
        const PathCell a{coordinate(random), coordinate(random)};
        const PathCell b{coordinate(random), coordinate(random)};
        if (world->GetPreciseMap().GetCell(0, a.x, a.y) > 0 &&
            world->GetPreciseMap().GetCell(0, b.x, b.y) > 0)
        {
            pairs.emplace_back(a, b);
        }
    }
    int64_t closed = 0;
    int64_t routes = 0;
    std::vector<uint16_t> route;
    for (auto _ : state)
    {
        for (const auto& [from, to] : pairs)
        {
            PathHigh::Request request;
            request.start = from;
            request.goal = to;
            request.budget = 65536;
            PathHigh::Result result;
            route.clear();
            high.FindPath(request, route, result, nullptr);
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
}  // namespace

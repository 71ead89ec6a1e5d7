// The computer player's sector route search. "AIPath/VsHighRoutes" runs 200 fixed start and goal
// pairs on the 512 and 1,024 room maps of the sector benchmarks: the AI's search (AISectorPath,
// with a threat map of 120 squads, 60 a side in six armies of ten, and a squad rating, so every
// step weighs the threat of its cell) beside the world's high-level search
// (PathHigh::FindPath) on the same pairs in the same run. It reports the microseconds per query and
// the nodes expanded of each, and AI time / world time (goal: at most 2).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

#include "game/gamemod/ai/aiclassrating.h"
#include "game/gamemod/ai/aisectorpath.h"
#include "game/gamemod/ai/aithreatmap.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathhigh.h"
#include "sectorbenchmaps.h"
#include "support/airatings.h"

namespace
{
constexpr size_t kPairs = 200;
constexpr size_t kSquadsPerSide = 60;
constexpr size_t kArmies = 6;

double Seconds(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// Armies of both sides at fixed random places, in the read grid: kArmies of each side, their
// squads within 32 units of the army's centre.
void FillThreats(AIThreatMap& threats, int32_t side, uint32_t seed)
{
    std::mt19937 random(seed);
    const float half = static_cast<float>(side) * 0.5f - 32.0f;
    std::uniform_real_distribution<float> coordinate(-half, half);
    std::uniform_real_distribution<float> spread(-32.0f, 32.0f);
    for (size_t army = 0; army < 2 * kArmies; ++army)
    {
        const Math::Vector3f centre(coordinate(random), 0.0f, coordinate(random));
        for (size_t i = 0; i < kSquadsPerSide / kArmies; ++i)
        {
            AIThreatMap::Source source;
            source.position = centre + Math::Vector3f(spread(random), 0.0f, spread(random));
            source.reach = 24.0f;
            source.discRadius = 24.0f;
            source.side = army % 2 == 0 ? AIThreatMap::SIDE_Enemy : AIThreatMap::SIDE_Ally;
            source.rating = testsupport::UniformForce(40.0f, 4.0f);
            threats.AddSource(source);
        }
    }
    threats.SwapGrids();
}

Math::Vector2f Centre(int32_t side, const PathCell& cell)
{
    const float half = static_cast<float>(side / 2);
    return {static_cast<float>(cell.x) - half + 0.5f, static_cast<float>(cell.y) - half + 0.5f};
}

void VsHighRoutes(benchmark::State& state)
{
    const auto side = static_cast<int32_t>(state.range(0));
    auto world = sectorbench::Rooms(side, 9);
    world->Generate();
    const auto pairs = sectorbench::OpenPairs(*world, 13, kPairs, side / 4);
    PathHigh high(world->Map(), world->GetPreciseMap());
    AIThreatMap threats(nullptr, static_cast<float>(side), static_cast<float>(side), 2);
    FillThreats(threats, side, 5);
    AISectorPath ai(world->Holder(), nullptr, &threats, 1);
    const AIClassRating squad = testsupport::UniformForce(20.0f, 2.0f);
    AISectorPath::Options options;
    options.squadRating = &squad;
    options.avoidFireCones = true;

    double aiSeconds = 0.0;
    double highSeconds = 0.0;
    int64_t aiNodes = 0;
    int64_t highNodes = 0;
    int64_t aiFound = 0;
    int64_t queries = 0;
    std::vector<Math::Vector2f> waypoints;
    std::vector<uint16_t> route;
    waypoints.reserve(1024);
    route.reserve(1024);
    for (auto _ : state)
    {
        for (const auto& [from, to] : pairs)
        {
            auto start = std::chrono::steady_clock::now();
            aiFound +=
                ai.FindPath(Centre(side, to), Centre(side, from), waypoints, options) ? 1 : 0;
            aiSeconds += Seconds(start);
            aiNodes += ai.GetClosedCount();

            PathHigh::Request request;
            request.start = from;
            request.goal = to;
            PathHigh::Result result;
            route.clear();
            start = std::chrono::steady_clock::now();
            high.FindPath(request, route, result, nullptr);
            highSeconds += Seconds(start);
            highNodes += result.numSearched;
            ++queries;
        }
    }
    const double n = queries > 0 ? static_cast<double>(queries) : 1.0;
    state.counters["ai_us"] = aiSeconds * 1e6 / n;
    state.counters["high_us"] = highSeconds * 1e6 / n;
    state.counters["ai_nodes"] = static_cast<double>(aiNodes) / n;
    state.counters["high_nodes"] = static_cast<double>(highNodes) / n;
    state.counters["ai_found"] = static_cast<double>(aiFound) / n;
    state.counters["time_ratio"] = highSeconds > 0.0 ? aiSeconds / highSeconds : 0.0;
    state.SetItemsProcessed(queries);
}
BENCHMARK(VsHighRoutes)
    ->Name("AIPath/VsHighRoutes")
    ->Arg(512)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond);
}  // namespace

// The computer player's threat map. "AIThreatMap/QuarterVsFull" writes 120 squads into the
// rating grid of a 256-unit world (the 32 x 32 cells of ash_fields) and of a 1,024-unit one
// (128 x 128 cells) two ways in the same run: spread as the host does it, a quarter of the squads
// (id modulo 4) per update and the swap with its reset after every fourth, and in one full pass
// (every squad, then the swap with its reset). Each squad is the source its statistics make: a
// rating of a few members at a fixed random position, its reach a sight radius of 35 plus up to 8
// units of spread. It reports microseconds per quarter update (its share of the swap included) and
// per full rebuild, and their ratio (goal: a quarter at most 0.35 of the full rebuild).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

#include "game/gamemod/ai/aithreatmap.h"

namespace
{
constexpr uint32_t kSquads = 120;
constexpr int kCycles = 50;

double Seconds(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

std::vector<AIThreatMap::Source> MakeSquads(float worldSize)
{
    std::mt19937 random(20261230u);
    std::uniform_real_distribution<float> place(-0.5f * worldSize, 0.5f * worldSize);
    std::uniform_real_distribution<float> spread(0.0f, 8.0f);
    std::vector<AIThreatMap::Source> squads(kSquads);
    for (uint32_t id = 0; id < kSquads; ++id)
    {
        AIThreatMap::Source& squad = squads[id];
        squad.position = {place(random), 0.0f, place(random)};
        squad.reach = 35.0f + spread(random);
        squad.discRadius = squad.reach;
        squad.side = id % 3 == 0 ? AIThreatMap::SIDE_Ally : AIThreatMap::SIDE_Enemy;
        squad.rating.durability[id % AIClassRating::kArmourTypes] = 300.0f;
        squad.rating.rangedDamage.fill(4.0f);
        squad.rating.meleeDamage.fill(1.0f);
        squad.rating.members = 1;
    }
    return squads;
}

void QuarterVsFull(benchmark::State& state)
{
    const float worldSize = static_cast<float>(state.range(0));
    const std::vector<AIThreatMap::Source> squads = MakeSquads(worldSize);
    AIThreatMap spread(nullptr, worldSize, worldSize, 0);
    AIThreatMap full(nullptr, worldSize, worldSize, 0);
    double quarterSeconds = 0.0;
    double fullSeconds = 0.0;
    int64_t quarters = 0;
    int64_t rebuilds = 0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        for (int cycle = 0; cycle < kCycles; ++cycle)
        {
            for (uint32_t phase = 0; phase < AIThreatMap::kPhases; ++phase)
            {
                for (uint32_t id = phase; id < kSquads; id += AIThreatMap::kPhases)
                {
                    spread.AddSource(squads[id]);
                }
                spread.AdvancePhase();
                ++quarters;
            }
        }
        quarterSeconds += Seconds(start);
        start = std::chrono::steady_clock::now();
        for (int cycle = 0; cycle < kCycles; ++cycle)
        {
            for (const AIThreatMap::Source& squad : squads)
            {
                full.AddSource(squad);
            }
            full.SwapGrids();
            ++rebuilds;
        }
        fullSeconds += Seconds(start);
        benchmark::DoNotOptimize(spread.GetEnemyThreat({}));
        benchmark::DoNotOptimize(full.GetEnemyThreat({}));
    }
    const double quarterUs = quarterSeconds * 1e6 / static_cast<double>(quarters);
    const double fullUs = fullSeconds * 1e6 / static_cast<double>(rebuilds);
    state.counters["Cells"] = static_cast<double>(spread.GetColumns() * spread.GetRows());
    state.counters["QuarterUs"] = quarterUs;
    state.counters["FullUs"] = fullUs;
    state.counters["QuarterOverFull"] = fullUs > 0.0 ? quarterUs / fullUs : 0.0;
}
BENCHMARK(QuarterVsFull)->Arg(256)->Arg(1024)->Iterations(20)->Unit(benchmark::kMillisecond);
}  // namespace

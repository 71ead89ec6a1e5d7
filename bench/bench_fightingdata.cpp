// The fighting numbers derived from blueprints: first the pinned bit patterns of the mitigation
// curve factors and the weapon damage rates are checked in this (release) build, as the unit
// test checks them in the test build; a difference fails the run before anything is measured.
// Then the cost of the two computations.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../tests/game/gamemod/propertybags/fightingbits.h"

namespace
{
void BM_DamageRate(benchmark::State& state)
{
    for (auto _ : state)
    {
        for (const fightingbits::DamageRateCase& c : fightingbits::kDamageRates)
        {
            benchmark::DoNotOptimize(fightingbits::DamageRateOf(c));
        }
    }
}
BENCHMARK(BM_DamageRate);

void BM_MitigationCurveFactor(benchmark::State& state)
{
    for (auto _ : state)
    {
        for (const fightingbits::MitigationCase& c : fightingbits::kMitigation)
        {
            benchmark::DoNotOptimize(fightingbits::MitigationOf(c));
        }
    }
}
BENCHMARK(BM_MitigationCurveFactor);
}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> mismatches = fightingbits::Mismatches();
    for (const std::string& line : mismatches)
    {
        std::fprintf(stderr, "fightingdata: %s\n", line.c_str());
    }
    if (!mismatches.empty())
    {
        return 1;
    }
    std::printf("fightingdata: %zu mitigation factors and %zu damage rates keep their bits\n",
                std::size(fightingbits::kMitigation), std::size(fightingbits::kDamageRates));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

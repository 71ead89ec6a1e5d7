// The deterministic float functions against the C library's, on the same inputs, one call at a
// time through a function pointer on both sides.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/numbrel/detmath.h"
#include "engine/numbrel/maskmemory.h"

namespace
{
// Times scalar float functions over fixed input tables, pairing a Numbrel function with its C
// library counterpart under identical ranges. The registrations pass a function pointer and range
// to one of two drivers, which build their inputs before the timed loop and then call through the
// pointer. A last benchmark stands apart and measures masking a large block of memory in place.
constexpr int kInputCount = 1024;

// Both ends are included, because the divisor is one less than the count: for -1 to 1, index 1023
// gives -1 + 2 * 1023 / 1023 = 1. A `hi` below `lo` yields a descending table.
std::vector<float> EvenlySpaced(double lo, double hi)
{
    std::vector<float> values;
    values.reserve(kInputCount);
    for (int i = 0; i < kInputCount; ++i)
    {
        values.push_back(static_cast<float>(lo + (hi - lo) * i / (kInputCount - 1)));
    }
    return values;
}

void Unary(benchmark::State& state, float (*function)(float), double lo, double hi)
{
    const std::vector<float> inputs = EvenlySpaced(lo, hi);
    for (auto _ : state)
    {
        for (float x : inputs)
        {
            benchmark::DoNotOptimize(function(x));
        }
    }
    // One iteration is a whole pass over the table, so the item rate counts single calls.
    state.SetItemsProcessed(state.iterations() * kInputCount);
}

// y runs against x in the opposite direction, so that the pairs cover the plane.
void Binary(benchmark::State& state, float (*function)(float, float), double xLo, double xHi,
            double yLo, double yHi)
{
    const std::vector<float> xs = EvenlySpaced(xLo, xHi);
    const std::vector<float> ys = EvenlySpaced(yHi, yLo);
    for (auto _ : state)
    {
        for (int i = 0; i < kInputCount; ++i)
        {
            // 37 shares no factor with 1024, so a pass uses each y exactly once while scattering
            // them: i = 28 takes index 1036 % 1024 = 12.
            benchmark::DoNotOptimize(function(xs[i], ys[(i * 37) % kInputCount]));
        }
    }
    state.SetItemsProcessed(state.iterations() * kInputCount);
}

// The float parameter selects the float overload of the library function, and the wrapper gives it
// one plain address to pass as a pointer.
float LibmSin(float x)
{
    return std::sin(x);
}
float LibmCos(float x)
{
    return std::cos(x);
}
float LibmTan(float x)
{
    return std::tan(x);
}
float LibmAsin(float x)
{
    return std::asin(x);
}
float LibmAcos(float x)
{
    return std::acos(x);
}
float LibmAtan(float x)
{
    return std::atan(x);
}
float LibmExp(float x)
{
    return std::exp(x);
}
float LibmLog(float x)
{
    return std::log(x);
}
float LibmAtan2(float y, float x)
{
    return std::atan2(y, x);
}
float LibmPow(float x, float y)
{
    return std::pow(x, y);
}

BENCHMARK_CAPTURE(Unary, Numbrel_Sin, Numbrel::Sin, -10.0, 10.0);
BENCHMARK_CAPTURE(Unary, libm_sinf, LibmSin, -10.0, 10.0);
// Steps are about 1e27, so nearly every argument spans an enormous number of periods and must be
// reduced first.
BENCHMARK_CAPTURE(Unary, Numbrel_Sin_Huge, Numbrel::Sin, 1e20, 1e30);
BENCHMARK_CAPTURE(Unary, libm_sinf_Huge, LibmSin, 1e20, 1e30);
BENCHMARK_CAPTURE(Unary, Numbrel_Cos, Numbrel::Cos, -10.0, 10.0);
BENCHMARK_CAPTURE(Unary, libm_cosf, LibmCos, -10.0, 10.0);
BENCHMARK_CAPTURE(Unary, Numbrel_Tan, Numbrel::Tan, -10.0, 10.0);
BENCHMARK_CAPTURE(Unary, libm_tanf, LibmTan, -10.0, 10.0);
BENCHMARK_CAPTURE(Unary, Numbrel_Asin, Numbrel::Asin, -1.0, 1.0);
BENCHMARK_CAPTURE(Unary, libm_asinf, LibmAsin, -1.0, 1.0);
BENCHMARK_CAPTURE(Unary, Numbrel_Acos, Numbrel::Acos, -1.0, 1.0);
BENCHMARK_CAPTURE(Unary, libm_acosf, LibmAcos, -1.0, 1.0);
BENCHMARK_CAPTURE(Unary, Numbrel_Atan, Numbrel::Atan, -20.0, 20.0);
BENCHMARK_CAPTURE(Unary, libm_atanf, LibmAtan, -20.0, 20.0);
BENCHMARK_CAPTURE(Unary, Numbrel_Exp, Numbrel::Exp, -20.0, 20.0);
BENCHMARK_CAPTURE(Unary, libm_expf, LibmExp, -20.0, 20.0);
// The range starts above zero to stay within the logarithm's domain.
BENCHMARK_CAPTURE(Unary, Numbrel_Log, Numbrel::Log, 0.001, 1000.0);
BENCHMARK_CAPTURE(Unary, libm_logf, LibmLog, 0.001, 1000.0);
BENCHMARK_CAPTURE(Binary, Numbrel_Atan2, Numbrel::Atan2, -10.0, 10.0, -10.0, 10.0);
BENCHMARK_CAPTURE(Binary, libm_atan2f, LibmAtan2, -10.0, 10.0, -10.0, 10.0);
// Positive bases keep fractional exponents real, and the largest result, 10 to the 5th, fits a
// float.
BENCHMARK_CAPTURE(Binary, Numbrel_Pow, Numbrel::Pow, 0.1, 10.0, -5.0, 5.0);
BENCHMARK_CAPTURE(Binary, libm_powf, LibmPow, 0.1, 10.0, -5.0, 5.0);

// The fog-of-war rebuild: a 512 x 512 grid of cells masked down to their explored bits.
void ANDMaskMemoryFogGrid(benchmark::State& state)
{
    std::vector<uint32_t> grid(size_t{512} * 512, 0xFFFFFFFFu);
    for (auto _ : state)
    {
        Numbrel::ANDMaskMemory(grid.data(), 0x11111111u, grid.size());
        // Makes the compiler treat the grid's writes as observed, so they cannot be dropped.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(grid.size() * 4));
}
BENCHMARK(ANDMaskMemoryFogGrid);
}  // namespace

// CRC-32 throughput against zlib's crc32 in the same run, per kernel, and the 4-byte fold
// that sync tokens make for every value.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/base/crc.h"
#include "engine/base/crc32kernels.h"

namespace
{
// Times CRC32Update, two CRC32Kernels functions and zlib over prefixes of one shared pseudo-random
// buffer, then CRC::AddUInt32 on single values. Small adapters give the checksum functions one
// signature, so a single benchmark template serves all four. The benchmark against zlib instead
// times both sides within each iteration, compares their checksums and derives its counters from
// the two summed durations.
constexpr int64_t k64MiB = int64_t{64} << 20;

// Filled on the first call and kept for the rest of the run. The fixed seed gives the same bytes
// in every run, and callers fetch the pointer before their timed loop, so the filling is not
// measured.
const std::vector<uint8_t>& Buffer()
{
    static const std::vector<uint8_t> buffer = []
    {
        std::vector<uint8_t> bytes(static_cast<size_t>(k64MiB));
        std::mt19937 random(1);
        for (uint8_t& b : bytes)
        {
            b = static_cast<uint8_t>(random());
        }
        return bytes;
    }();
    return buffer;
}

uint32_t Zlib(const uint8_t* data, size_t length)
{
    return static_cast<uint32_t>(crc32_z(0, data, static_cast<z_size_t>(length)));
}

// The function is a template argument, fixed at compile time for each instantiation. The
// registered length must not exceed k64MiB, the size of the buffer, as nothing here checks it.
template <uint32_t (*kFold)(const uint8_t*, size_t)>
void BM_Fold(benchmark::State& state)
{
    const uint8_t* data = Buffer().data();
    const auto length = static_cast<size_t>(state.range(0));
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(kFold(data, length));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

uint32_t Ours(const uint8_t* data, size_t length)
{
    return CRC32Update(0, data, length);
}
uint32_t Sliced(const uint8_t* data, size_t length)
{
    return CRC32Kernels::UpdateSliced(0, data, length);
}
uint32_t Bytewise(const uint8_t* data, size_t length)
{
    return CRC32Kernels::UpdateBytewise(0, data, length);
}

BENCHMARK(BM_Fold<Ours>)->Name("BM_CRC32Update")->Arg(64)->Arg(4096)->Arg(k64MiB);
BENCHMARK(BM_Fold<Zlib>)->Name("BM_ZlibCrc32")->Arg(64)->Arg(4096)->Arg(k64MiB);
BENCHMARK(BM_Fold<Sliced>)->Name("BM_CRC32Sliced")->Arg(k64MiB);
BENCHMARK(BM_Fold<Bytewise>)->Name("BM_CRC32Bytewise")->Arg(k64MiB);

// Both over the same 64 MiB in every iteration. zlib_time_ratio is zlib's time over ours:
// 1 or more means not slower than zlib. Stops with an error should the results differ.
void BM_CRC32UpdateVersusZlib(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const uint8_t* data = Buffer().data();
    const auto length = static_cast<size_t>(k64MiB);
    Clock::duration ours{};
    Clock::duration zlib{};
    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        const uint32_t a = CRC32Update(0, data, length);
        // Keeps the checksum in use before the next clock reading, so the compiler cannot drop the
        // work.
        benchmark::DoNotOptimize(a);
        const auto t1 = Clock::now();
        const uint32_t b = Zlib(data, length);
        benchmark::DoNotOptimize(b);
        const auto t2 = Clock::now();
        ours += t1 - t0;
        zlib += t2 - t1;
        if (a != b)
        {
            state.SkipWithError("CRC32Update differs from zlib");
            break;
        }
    }
    const double oursSeconds = std::chrono::duration<double>(ours).count();
    const double zlibSeconds = std::chrono::duration<double>(zlib).count();
    const double n = static_cast<double>(state.iterations());
    // Decimal gigabytes: 10 iterations in 0.5 s give 10 * 67108864 / 0.5 / 1e9, about 1.34. A zero
    // total reports 0 instead of dividing by it.
    state.counters["ours_GBps"] = oursSeconds > 0 ? n * k64MiB / oursSeconds / 1e9 : 0;
    state.counters["zlib_GBps"] = zlibSeconds > 0 ? n * k64MiB / zlibSeconds / 1e9 : 0;
    state.counters["zlib_time_ratio"] = oursSeconds > 0 ? zlibSeconds / oursSeconds : 0;
}
BENCHMARK(BM_CRC32UpdateVersusZlib)->Unit(benchmark::kMillisecond);

void BM_CRCAddUInt32(benchmark::State& state)
{
    CRC crc;
    uint32_t value = 0x12345678;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(CRC::AddUInt32(&value, crc));
        // Changes the input between calls, so one result cannot be reused for the whole loop.
        ++value;
    }
}
BENCHMARK(BM_CRCAddUInt32);
}  // namespace

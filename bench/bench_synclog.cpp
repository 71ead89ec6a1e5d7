// The cost of one value entry in a sync token once the pools are warm: making the entry,
// appending it, folding the value and destroying it with its block (tokens of 1000 entries).
// heap_allocs_per_token counts every global operator new while one more token is built and
// destroyed after the timed loop (the goal is none).

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "countingallocator.h"
#include "engine/util/crc/crcblock.h"
#include "engine/util/crc/synccheck.h"
#include "engine/util/logfile.h"

namespace
{
constexpr int kEntriesPerToken = 1000;

struct Vector3Like
{
    float x;
    float y;
    float z;
};
void valueCRCEntryPrint(LogFile& log, const Vector3Like& value)
{
    log.printf(" = (%g, %g, %g)", static_cast<double>(value.x), static_cast<double>(value.y),
               static_cast<double>(value.z));
}

template <class T>
T ValueOf(int i)
{
    if constexpr (std::is_same_v<T, Vector3Like>)
    {
        const float f = static_cast<float>(i);
        return {f, -f, f * 0.5f};
    }
    else
    {
        return static_cast<T>(i);
    }
}

template <class T>
void BuildToken(Dictionary::Key key)
{
    CRCBlock block;
    for (int i = 0; i < kEntriesPerToken; ++i)
    {
        AddCRCValue(block, key, ValueOf<T>(i));
    }
    benchmark::DoNotOptimize(block.GetCRCValue());
}

// Heap allocations while one token is built and destroyed.
template <class Build>
double HeapAllocationsOf(Build build)
{
    const uint64_t before = g_heapAllocations.load();
    build();
    return static_cast<double>(g_heapAllocations.load() - before);
}

template <class T>
void BM_SyncTokenValueEntry(benchmark::State& state)
{
    static const Dictionary::Key s_key = keyedCRCEntry::s_dictionary.GetKey("value");
    BuildToken<T>(s_key);  // warm-up: the pools grow here
    for (auto _ : state)
    {
        BuildToken<T>(s_key);
    }
    state.counters["time_per_entry"] =
        benchmark::Counter(kEntriesPerToken, benchmark::Counter::kIsIterationInvariantRate |
                                                 benchmark::Counter::kInvert);
    state.counters["heap_allocs_per_token"] = HeapAllocationsOf([] { BuildToken<T>(s_key); });
}
BENCHMARK(BM_SyncTokenValueEntry<int>)->Name("BM_SyncTokenIntEntry");
BENCHMARK(BM_SyncTokenValueEntry<float>)->Name("BM_SyncTokenFloatEntry");
BENCHMARK(BM_SyncTokenValueEntry<bool>)->Name("BM_SyncTokenBoolEntry");
BENCHMARK(BM_SyncTokenValueEntry<Vector3Like>)->Name("BM_SyncTokenVector3Entry");

// A section of one value: push, value, pop.
void BM_SyncTokenSection(benchmark::State& state)
{
    static const Dictionary::Key s_section = keyedCRCEntry::s_dictionary.GetKey("Squad");
    static const Dictionary::Key s_value = keyedCRCEntry::s_dictionary.GetKey("health");
    auto build = []
    {
        CRCBlock block;
        for (int i = 0; i < kEntriesPerToken; ++i)
        {
            PushCRCSection(block, s_section);
            AddCRCValue(block, s_value, static_cast<float>(i));
            PopCRCSection(block);
        }
        benchmark::DoNotOptimize(block.GetCRCValue());
    };
    build();
    for (auto _ : state)
    {
        build();
    }
    state.counters["time_per_section"] =
        benchmark::Counter(kEntriesPerToken, benchmark::Counter::kIsIterationInvariantRate |
                                                 benchmark::Counter::kInvert);
    state.counters["heap_allocs_per_token"] = HeapAllocationsOf(build);
}
BENCHMARK(BM_SyncTokenSection);
}  // namespace

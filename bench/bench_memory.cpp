// Pool allocation against the general heap: alloc/free pairs of one size and a working set
// of mixed sizes freed out of order.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

#include "engine/memory/mempool.h"

namespace
{
// Each block is freed before the next is allocated, so at most one is live. BM_OperatorNewDelete
// does the same on the heap with the same sizes.
void BM_PoolAllocFree(benchmark::State& state)
{
    MemPool* pool = MemPoolCreate("bench", kMemPoolGeneral, 0, false, 0);
    const auto size = static_cast<size_t>(state.range(0));
    for (auto _ : state)
    {
        void* block = MemPoolAlloc(pool, size);
        benchmark::DoNotOptimize(block);
        MemPoolFree(pool, block);
    }
    MemPoolDestroy(pool);
}
BENCHMARK(BM_PoolAllocFree)->Arg(16)->Arg(256)->Arg(4096);

void BM_OperatorNewDelete(benchmark::State& state)
{
    const auto size = static_cast<size_t>(state.range(0));
    for (auto _ : state)
    {
        void* block = ::operator new(size);
        // The compiler may remove a new/delete pair whose pointer is unused; this keeps it.
        benchmark::DoNotOptimize(block);
        ::operator delete(block);
    }
}
BENCHMARK(BM_OperatorNewDelete)->Arg(16)->Arg(256)->Arg(4096);

// No block is freed singly: each iteration allocates 1000 blocks, 48,000 bytes requested, and one
// clear releases them. The time per item includes a thousandth of that clear.
void BM_RegionPoolAllocThenClear(benchmark::State& state)
{
    MemPool* pool = MemPoolCreate("bench-region", kMemPoolRegion, 65536, true, 0);
    for (auto _ : state)
    {
        for (int i = 0; i < 1000; ++i)
        {
            benchmark::DoNotOptimize(MemPoolAlloc(pool, 48));
        }
        MemPoolClear(pool);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
    MemPoolDestroy(pool);
}
BENCHMARK(BM_RegionPoolAllocThenClear);

// Keeps `kLive` blocks of sizes 16..1024 alive, replacing one per step in a scattered order.
constexpr size_t kLive = 4096;

// The remainder is 0 to 1008, so sizes run from 16 to 1024: index 0 gives 16, index 1 gives 955.
// Depending only on the index, it gives the pool and the heap the same sequence.
size_t MixedSize(size_t i)
{
    return 16 + (i * 2654435761u) % 1009;
}

void BM_PoolWorkingSet(benchmark::State& state)
{
    MemPool* pool = MemPoolCreate("bench-mixed", kMemPoolGeneral, 0, false, 0);
    std::vector<void*> live(kLive);
    for (size_t i = 0; i < kLive; ++i)
    {
        live[i] = MemPoolAlloc(pool, MixedSize(i));
    }
    size_t step = 0;
    for (auto _ : state)
    {
        // 7919 is odd and kLive a power of two, so 4096 consecutive steps visit every slot once:
        // 0, 3823, 3550 and so on.
        const size_t slot = (step * 7919) % kLive;
        MemPoolFree(pool, live[slot]);
        // The increment comes here, after the slot was computed from the same step.
        live[slot] = MemPoolAlloc(pool, MixedSize(step++));
        benchmark::DoNotOptimize(live[slot]);
    }
    for (void* block : live)
    {
        MemPoolFree(pool, block);
    }
    MemPoolDestroy(pool);
}
BENCHMARK(BM_PoolWorkingSet);

void BM_HeapWorkingSet(benchmark::State& state)
{
    std::vector<void*> live(kLive);
    for (size_t i = 0; i < kLive; ++i)
    {
        live[i] = ::operator new(MixedSize(i));
    }
    size_t step = 0;
    for (auto _ : state)
    {
        const size_t slot = (step * 7919) % kLive;
        ::operator delete(live[slot]);
        live[slot] = ::operator new(MixedSize(step++));
        benchmark::DoNotOptimize(live[slot]);
    }
    // Every step refills the slot it empties, so exactly kLive blocks remain to be freed.
    for (void* block : live)
    {
        ::operator delete(block);
    }
}
BENCHMARK(BM_HeapWorkingSet);
}  // namespace

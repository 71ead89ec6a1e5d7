/*
 * Exercises the pool allocator through its handle functions. The parameterised tests hold general
 * and region pools to one shared contract, using a growing pool without a byte limit that the
 * fixture creates and destroys around each test. The plain tests cover what is special to one
 * type, plus the process-wide list of pools. Misuse is observed as the text of a fatal stop, and
 * damage or leaks as captured trace lines. Tests that need a limit, a fixed size or a second pool
 * create their own and destroy it before they end.
 */
#include "engine/memory/mempool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/memory/memorypoolobj.h"
#include "support/fatalmessage.h"
#include "support/tracecapture.h"

namespace
{
using testsupport::FatalMessageOf;
using testsupport::TraceCapture;
// Returns the handles of the pools that exist now. The buffer gets eight slots more than the
// count, so a few extra pools would still fit, and is then cut to the number of handles
// MemPoolList reports.
std::vector<MemPool*> ListedPools()
{
    std::vector<MemPool*> pools(static_cast<size_t>(MemPoolCount()) + 8);
    pools.resize(static_cast<size_t>(MemPoolList(pools.data(), static_cast<int>(pools.size()))));
    return pools;
}

class PoolOfEachType : public ::testing::TestWithParam<int>
{
protected:
    // The last argument, 0, means no byte limit: a block of 2 MiB is served from this pool below.
    void SetUp() override { m_pool = MemPoolCreate("test-pool", GetParam(), 4096, true, 0); }
    void TearDown() override { MemPoolDestroy(m_pool); }

    MemPool* m_pool = nullptr;
};

INSTANTIATE_TEST_SUITE_P(MemPool, PoolOfEachType,
                         ::testing::Values(int{kMemPoolGeneral}, int{kMemPoolRegion}),
                         [](const ::testing::TestParamInfo<int>& info) {
                             // Names the test variants General and Region in the test output
                             // instead of numbering them.
                             return info.param == kMemPoolGeneral ? std::string("General")
                                                                  : std::string("Region");
                         });

TEST_P(PoolOfEachType, BlocksAreAlignedDistinctUsableAndCounted)
{
    ASSERT_NE(m_pool, nullptr);
    // Sizes around the alignment, a region's size and the largest cached class.
    const std::vector<size_t> sizes = {0, 1, 15, 16, 17, 100, 4000, 4096, 70000, 2u << 20};
    std::vector<unsigned char*> blocks;
    size_t expectedInUse = 0;
    for (size_t size : sizes)
    {
        auto* block = static_cast<unsigned char*>(MemPoolAlloc(m_pool, size));
        ASSERT_NE(block, nullptr) << size;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u) << size;
        // Filling the whole request would overwrite the bookkeeping if a block were smaller than
        // promised, and the validation below would then notice.
        std::memset(block, 0xA5, size);
        blocks.push_back(block);
        // A request for 0 bytes counts as 1, so the first two sizes add 1 each. The full sum is
        // 2175398.
        expectedInUse += std::max<size_t>(size, 1);
    }
    std::vector<unsigned char*> sorted = blocks;
    std::sort(sorted.begin(), sorted.end());
    // After sorting, equal addresses would be neighbours. This also holds the 0-byte block to an
    // address of its own.
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());

    size_t inUse = 0;
    size_t peak = 0;
    MemPoolSize(m_pool, &inUse, &peak);
    EXPECT_EQ(inUse, expectedInUse);
    // Nothing has been freed yet, so the peak equals the current use.
    EXPECT_EQ(peak, expectedInUse);
    EXPECT_EQ(MemPoolStatistics(m_pool).liveAllocations, sizes.size());
    EXPECT_TRUE(MemPoolValidate(m_pool));

    for (unsigned char* block : blocks)
    {
        MemPoolFree(m_pool, block);
    }
    const MemPoolStats stats = MemPoolStatistics(m_pool);
    EXPECT_EQ(stats.inUseBytes, 0u);
    // Freeing lowers the current figures only; the peak and the total number of allocations keep
    // their history.
    EXPECT_EQ(stats.peakBytes, expectedInUse);
    EXPECT_EQ(stats.liveAllocations, 0u);
    EXPECT_EQ(stats.totalAllocations, sizes.size());
}

TEST_P(PoolOfEachType, ClearEmptiesThePoolAndKeepsItsRoomUntilCompacted)
{
    std::vector<void*> first;
    for (int i = 0; i < 200; ++i)
    {
        first.push_back(MemPoolAlloc(m_pool, 40));
    }
    // One block is freed first, so the clear meets a mix of freed and live blocks.
    MemPoolFree(m_pool, first[5]);
    const size_t reserved = MemPoolStatistics(m_pool).reservedBytes;
    ASSERT_GT(reserved, 0u);

    MemPoolClear(m_pool);
    MemPoolStats stats = MemPoolStatistics(m_pool);
    EXPECT_EQ(stats.inUseBytes, 0u);
    EXPECT_EQ(stats.liveAllocations, 0u);
    EXPECT_EQ(stats.reservedBytes, reserved);
    EXPECT_TRUE(MemPoolValidate(m_pool));

    // A cleared block is a freed block.
    EXPECT_NE(FatalMessageOf([&] { MemPoolFree(m_pool, first[0]); }).find("freed twice"),
              std::string::npos);

    // The kept room serves the next allocations without asking the system.
    for (int i = 0; i < 200; ++i)
    {
        // The same number and size of blocks as before the clear, so the room reserved then is
        // enough.
        ASSERT_NE(MemPoolAlloc(m_pool, 40), nullptr);
    }
    EXPECT_EQ(MemPoolStatistics(m_pool).reservedBytes, reserved);

    // The blocks just made are still live. The pool is emptied first so that compacting can give
    // back all its room, down to 0 bytes.
    MemPoolClear(m_pool);
    MemPoolCompactAll();
    EXPECT_EQ(MemPoolStatistics(m_pool).reservedBytes, 0u);
    // A compacted pool is still usable and reserves room again on demand.
    EXPECT_NE(MemPoolAlloc(m_pool, 40), nullptr);
}

TEST_P(PoolOfEachType, ByteLimitRefusesAllocationsBeyondIt)
{
    // The limit counts requested bytes, without headers or padding. 60 + 41 = 101 is refused,
    // while 60 + 40 = 100 fills it exactly and leaves no room for even 1 byte.
    MemPool* limited = MemPoolCreate("limited", GetParam(), 0, true, 100);
    void* a = MemPoolAlloc(limited, 60);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(MemPoolAlloc(limited, 41), nullptr);
    void* b = MemPoolAlloc(limited, 40);
    EXPECT_NE(b, nullptr);
    EXPECT_EQ(MemPoolAlloc(limited, 1), nullptr);
    MemPoolFree(limited, a);
    // Freeing the 60 bytes gives them back to the limit: 40 + 60 is 100 again.
    EXPECT_NE(MemPoolAlloc(limited, 60), nullptr);
    // Added to the bytes in use, this size would wrap round to a small number and seem to fit.
    EXPECT_EQ(MemPoolAlloc(limited, SIZE_MAX), nullptr);
    MemPoolDestroy(limited);

    // Sizes that would overflow the bookkeeping are refused, not wrapped.
    EXPECT_EQ(MemPoolAlloc(m_pool, SIZE_MAX), nullptr);
    EXPECT_EQ(MemPoolAlloc(m_pool, SIZE_MAX - 40), nullptr);
    // Refused requests must leave no trace in the counters.
    EXPECT_EQ(MemPoolStatistics(m_pool).liveAllocations, 0u);
}

TEST_P(PoolOfEachType, BadFreesAreFatalStops)
{
    // A real block, but of a different pool, so looking like a pool block is not enough for the
    // free to accept it.
    MemPool* other = MemPoolCreate("other", kMemPoolGeneral, 0, false, 0);
    auto* block = static_cast<unsigned char*>(MemPoolAlloc(m_pool, 64));
    void* foreignBlock = MemPoolAlloc(other, 64);
    // Aligned to 16 with the pointer 128 bytes in, so the pointer cannot be refused for its
    // alignment, and the bytes on both sides of it belong to the buffer.
    alignas(16) unsigned char buffer[256] = {};

    struct Case
    {
        const char* what;
        void* pointer;
        const char* message;
    };
    const Case cases[] = {
        {"block of another pool", foreignBlock, "is not a block of pool 'test-pool'"},
        {"pointer into a block", block + 16, "is not a block of pool"},
        {"misaligned pointer", block + 1, "is not a block of pool"},
        {"pointer into foreign memory", buffer + 128, "is not a block of pool"},
    };
    for (const Case& c : cases)
    {
        EXPECT_NE(FatalMessageOf([&] { MemPoolFree(m_pool, c.pointer); }).find(c.message),
                  std::string::npos)
            << c.what;
    }
    // None of the refused frees touched the real block; it is still live and can be freed properly
    // next.
    EXPECT_EQ(MemPoolStatistics(m_pool).liveAllocations, 1u);

    MemPoolFree(m_pool, block);
    // A second free gets its own message, different from the one for a pointer that was never a
    // block.
    EXPECT_NE(FatalMessageOf([&] { MemPoolFree(m_pool, block); }).find("freed twice"),
              std::string::npos);
    // Freeing null is accepted and does nothing.
    MemPoolFree(m_pool, nullptr);
    MemPoolDestroy(other);
}

TEST_P(PoolOfEachType, DamagedBlocksAreFoundByValidateAndRefusedByFree)
{
    // 30 is not a multiple of 16, which shows that the tail guard begins right after the requested
    // bytes and not at the next aligned address.
    auto* block = static_cast<unsigned char*>(MemPoolAlloc(m_pool, 30));
    auto* neighbour = static_cast<unsigned char*>(MemPoolAlloc(m_pool, 30));
    ASSERT_TRUE(MemPoolValidate(m_pool));

    struct Case
    {
        unsigned char* byte;
        const char* damage;
    };
    const Case cases[] = {
        {block + 30, "tail canary"},  // one byte past the end
        {block - 1, "front canary"},  // one byte before the start
    };
    for (const Case& c : cases)
    {
        // The byte is saved because flipping all its bits damages the guard whatever its value.
        // Putting it back afterwards lets the next case start from a whole pool and the final
        // frees succeed.
        const unsigned char saved = *c.byte;
        *c.byte ^= 0xFF;
        {
            // The capture covers the validation alone, so the lines counted come from it and not
            // from the refused free below.
            TraceCapture trace;
            EXPECT_FALSE(MemPoolValidate(m_pool)) << c.damage;
            EXPECT_GE(trace.Count("MEMORY -- pool 'test-pool'"), 1u);
            EXPECT_GE(trace.Count(c.damage), 1u) << testing::PrintToString(trace.Lines());
        }
        // A refused free leaves the block allocated, which is why it can still be freed after the
        // loop.
        EXPECT_NE(FatalMessageOf([&] { MemPoolFree(m_pool, block); }).find("is damaged"),
                  std::string::npos)
            << c.damage;
        *c.byte = saved;
        EXPECT_TRUE(MemPoolValidate(m_pool));
    }
    MemPoolFree(m_pool, block);
    MemPoolFree(m_pool, neighbour);
}

TEST_P(PoolOfEachType, ThreadsShareOnePool)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [this, t]
            {
                std::vector<void*> held;
                for (int i = 0; i < kRounds; ++i)
                {
                    // Sizes run from 8 to 307 bytes, and adding t makes the threads ask for
                    // different sizes in the same round.
                    const size_t size = static_cast<size_t>(8 + (i * 7 + t) % 300);
                    auto* block = static_cast<unsigned char*>(MemPoolAlloc(m_pool, size));
                    std::memset(block, t, size);
                    held.push_back(block);
                    if (i % 3 == 2)
                    {
                        // Every third round frees the oldest block held, so allocations and frees
                        // of different threads interleave. Of the 500 blocks of a thread, 166 go
                        // here and 334 in the loop after it.
                        MemPoolFree(m_pool, held.front());
                        held.erase(held.begin());
                    }
                }
                for (void* block : held)
                {
                    MemPoolFree(m_pool, block);
                }
            });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    // Read after the joins, when no thread can change the figures any more. The total is 4 * 500 =
    // 2000.
    const MemPoolStats stats = MemPoolStatistics(m_pool);
    EXPECT_EQ(stats.inUseBytes, 0u);
    EXPECT_EQ(stats.liveAllocations, 0u);
    EXPECT_EQ(stats.totalAllocations, uint64_t{kThreads} * kRounds);
    EXPECT_TRUE(MemPoolValidate(m_pool));
}

TEST(MemPool, GeneralPoolReusesFreedBlocksLastInFirstOut)
{
    MemoryPoolObj pool("reuse", kMemPoolGeneral, 0, false, 0);
    void* a = pool.Alloc(100);
    void* b = pool.Alloc(100);
    pool.Free(a);
    pool.Free(b);
    // The block freed last comes back first. A request for 90 bytes can reuse a block made for
    // 100, so reuse does not need an equal size.
    EXPECT_EQ(pool.Alloc(90), b);
    EXPECT_EQ(pool.Alloc(100), a);
}

TEST(MemPool, RegionPoolThatDoesNotGrowHoldsOneRegion)
{
    // A single region of 1024 bytes that may not grow. At most 1024 / 64 = 16 blocks fit, fewer
    // once bookkeeping takes its share.
    MemPool* pool = MemPoolCreate("one-region", kMemPoolRegion, 1024, false, 0);
    int served = 0;
    while (MemPoolAlloc(pool, 64) != nullptr)
    {
        ++served;
        // Ends the loop if the pool grew after all and never returned null.
        ASSERT_LT(served, 100);
    }
    EXPECT_GT(served, 5);
    EXPECT_EQ(MemPoolAlloc(pool, 4096), nullptr);  // an oversized block would need a region
    // Clearing makes the one region usable again from a full state.
    MemPoolClear(pool);
    EXPECT_NE(MemPoolAlloc(pool, 64), nullptr);
    MemPoolDestroy(pool);
}

TEST(MemPool, RegionPoolServesOversizedBlocksAndKeepsCarvingItsCurrentRegion)
{
    MemPool* pool = MemPoolCreate("oversized", kMemPoolRegion, 1024, true, 0);
    auto* a = static_cast<unsigned char*>(MemPoolAlloc(pool, 64));
    // The block is larger than a whole region and needs room of its own. The small blocks around
    // it must still share one region, so b lies above a and less than 1024 bytes away.
    auto* big = static_cast<unsigned char*>(MemPoolAlloc(pool, 5000));
    auto* b = static_cast<unsigned char*>(MemPoolAlloc(pool, 64));
    ASSERT_NE(big, nullptr);
    std::memset(big, 1, 5000);
    EXPECT_GT(b, a);
    EXPECT_LT(b, a + 1024);
    EXPECT_TRUE(MemPoolValidate(pool));
    MemPoolDestroy(pool);
}

TEST(MemPool, PoolsAreListedInCreationOrderUntilDestroyed)
{
    // Other pools, such as the process-wide ones, may already exist, so counts are compared with
    // this starting value and the new pools are looked for at the end of the list.
    const int before = MemPoolCount();
    MemPool* first = MemPoolCreate("first", kMemPoolGeneral, 0, false, 0);
    auto second = std::make_unique<MemoryPoolObj>("second", kMemPoolRegion, 0, true, 0);
    ASSERT_EQ(MemPoolCount(), before + 2);
    std::vector<MemPool*> pools = ListedPools();
    ASSERT_EQ(pools.size(), static_cast<size_t>(before + 2));
    EXPECT_EQ(pools[pools.size() - 2], first);
    EXPECT_EQ(pools.back(), second->Get());
    EXPECT_STREQ(MemPoolName(pools.back()), "second");

    // The second argument is the capacity of the array: with room for one handle one is written,
    // with room for none nothing is.
    MemPool* partial[1] = {};
    EXPECT_EQ(MemPoolList(partial, 1), 1);
    EXPECT_EQ(MemPoolList(partial, 0), 0);

    // The wrapper owns its pool, so destroying the wrapper also takes the pool off the list.
    second.reset();
    MemPoolDestroy(first);
    EXPECT_EQ(MemPoolCount(), before);
    pools = ListedPools();
    EXPECT_EQ(std::find(pools.begin(), pools.end(), first), pools.end());
}

TEST(MemPool, CreationRefusesBadArguments)
{
    TraceCapture trace;
    EXPECT_EQ(MemPoolCreate(nullptr, kMemPoolGeneral, 0, false, 0), nullptr);
    EXPECT_EQ(MemPoolCreate("bad-type", 7, 0, false, 0), nullptr);
    EXPECT_GE(trace.Count("unknown pool type 7 for pool 'bad-type'"), 1u);
}

TEST(MemPool, DestroyingAPoolWithLiveBlocksTracesThem)
{
    MemPool* pool = MemPoolCreate("leaky", kMemPoolGeneral, 0, false, 0);
    MemPoolAlloc(pool, 10);
    // Both blocks, one tiny and one of 2 MiB, are left live so that the destroy has something to
    // report.
    MemPoolAlloc(pool, 1 << 21);
    TraceCapture trace;
    MemPoolDestroy(pool);
    EXPECT_GE(trace.Count("pool 'leaky' destroyed with 2 blocks in use"), 1u);
}

TEST(MemPool, BadHandlesAreFatalStops)
{
    int notAPool = 0;
    // The address of a plain int, which was never handed out as a pool. Destroying it is reported
    // as unknown, with a message different from the one for null.
    auto* bogus = reinterpret_cast<MemPool*>(&notAPool);
    EXPECT_NE(FatalMessageOf([] { MemPoolAlloc(nullptr, 8); }).find("invalid pool handle"),
              std::string::npos);
    EXPECT_NE(FatalMessageOf([&] { MemPoolDestroy(bogus); }).find("unknown pool handle"),
              std::string::npos);
    // The default pool must outlive its users, so destroying it is a fatal stop that names it.
    EXPECT_NE(FatalMessageOf([] { MemPoolDestroy(MemPoolDefault()); }).find("'Default'"),
              std::string::npos);
    // Destroying null is accepted, unlike allocating from it.
    MemPoolDestroy(nullptr);
}

TEST(MemPool, DefaultAndDictionaryPoolsAreProcessWide)
{
    MemPool* pool = MemPoolDefault();
    ASSERT_NE(pool, nullptr);
    // Repeated calls give the same handle, so blocks can be freed through a handle fetched anew.
    EXPECT_EQ(MemPoolDefault(), pool);
    EXPECT_STREQ(MemPoolName(pool), "Default");
    EXPECT_STREQ(MemPoolName(MemPoolDictionary()), "Dictionary");
    EXPECT_NE(MemPoolDictionary(), pool);
    void* block = MemPoolAlloc(pool, 24);
    EXPECT_NE(block, nullptr);
    MemPoolFree(pool, block);
}
}  // namespace

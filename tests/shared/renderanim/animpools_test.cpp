// The animation layer's memory: instances live in "AnimDynamic" (also when construction
// throws), pool creation and statistics, and the motion-tree node pool's growth, reuse order
// and locking.
#include "shared/renderanim/animpools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "shared/renderanim/discontinuousanim.h"
#include "shared/renderanim/matrixanim.h"

namespace
{
// Counts allocations, not bytes. The animation pools are shared by the whole process, so their
// tests compare counts before and after instead of expecting fixed totals.
size_t LiveIn(MemPool* pool)
{
    return MemPoolStatistics(pool).liveAllocations;
}

// Larger than its base through values, so a size taken from the base class would show, and able to
// throw on request to test a failing constructor.
class WideInstance : public ra::AnimInstance
{
public:
    explicit WideInstance(bool fail)
    {
        if (fail)
        {
            throw std::runtime_error("no instance");
        }
    }
    size_t* GetMemoryUsage(size_t* out) const override
    {
        *out = sizeof(*this);
        return out;
    }

    float values[32] = {};
};

TEST(AnimPools, TheTwoPoolsAreNamedAndMadeOnce)
{
    MemPool* staticPool = ra::GetAnimStaticPool();
    MemPool* dynamicPool = ra::GetAnimDynamicPool();
    ASSERT_NE(staticPool, nullptr);
    ASSERT_NE(dynamicPool, nullptr);
    EXPECT_STREQ(MemPoolName(staticPool), "AnimStatic");
    EXPECT_STREQ(MemPoolName(dynamicPool), "AnimDynamic");
    EXPECT_EQ(ra::GetAnimStaticPool(), staticPool);
    EXPECT_EQ(ra::GetAnimDynamicPool(), dynamicPool);

    // Sizes of every kind; each goes back to its own pool.
    void* resource = ra::AllocateFromAnimStatic(40);
    void* playback = ra::AllocateFromAnimDynamic(1000);
    ASSERT_NE(resource, nullptr);
    ASSERT_NE(playback, nullptr);
    // Counted while both blocks are held, so each free must lower its own pool by exactly one, and
    // freeing null must change nothing.
    const size_t staticLive = LiveIn(staticPool);
    const size_t dynamicLive = LiveIn(dynamicPool);
    ra::FreeToAnimStatic(resource);
    ra::FreeToAnimDynamic(playback);
    ra::FreeToAnimDynamic(nullptr);
    EXPECT_EQ(LiveIn(staticPool), staticLive - 1);
    EXPECT_EQ(LiveIn(dynamicPool), dynamicLive - 1);
}

TEST(AnimPools, InstancesComeFromAndGoBackToAnimDynamic)
{
    MemPool* pool = ra::GetAnimDynamicPool();
    const size_t live = LiveIn(pool);
    const size_t bytes = MemPoolStatistics(pool).inUseBytes;

    // WideInstance declares no operator new, so the one that draws from the pool is inherited from
    // its base.
    ra::AnimInstance* instance = new WideInstance(false);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(LiveIn(pool), live + 1);
    EXPECT_EQ(MemPoolStatistics(pool).inUseBytes, bytes + sizeof(WideInstance));
    size_t reported = 0;
    EXPECT_EQ(instance->GetMemoryUsage(&reported), &reported);
    EXPECT_EQ(reported, sizeof(WideInstance));
    delete instance;  // through the base
    EXPECT_EQ(LiveIn(pool), live);

    // A constructor that throws gives the storage back before the exception travels on.
    EXPECT_THROW((void)new WideInstance(true), std::runtime_error);
    // When a constructor throws, C++ calls the operator delete that matches the operator new used;
    // without a match the block would still be live here.
    EXPECT_EQ(LiveIn(pool), live);

    auto* bare = new ra::AnimInstance();
    EXPECT_EQ(*bare->GetMemoryUsage(&reported), sizeof(ra::AnimInstance));
    delete bare;
    EXPECT_EQ(LiveIn(pool), live);
}

TEST(AnimPools, AnimationsComeFromAndGoBackToAnimStatic)
{
    MemPool* pool = ra::GetAnimStaticPool();
    const size_t live = LiveIn(pool);
    ra::Anim* matrix = new ra::MatrixAnim();
    ra::Anim* timeline = new ra::DiscontinuousAnim("timeline");
    EXPECT_EQ(LiveIn(pool), live + 2);
    delete matrix;  // through the base
    delete timeline;
    EXPECT_EQ(LiveIn(pool), live);
}

// Each test gets a memory pool of its own that starts empty, so live counts can be checked as
// absolute numbers, unlike those of the shared pools.
class NodePoolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_memory = MemPoolCreate("NodePoolTest", kMemPoolGeneral, 0, false, 0);
        ASSERT_NE(m_memory, nullptr);
    }
    void TearDown() override { MemPoolDestroy(m_memory); }

    MemPool* m_memory = nullptr;
};

TEST_F(NodePoolTest, GrowsByWholeBlocksAndReusesTheLastFreedCell)
{
    std::vector<void*> cells;
    {
        // Lives in an inner scope so that its destructor has run before the final count. Cells
        // still held then need no separate free, as whole blocks are returned.
        ra::MotionTreeNodePool pool(m_memory);
        EXPECT_EQ(pool.GetBlockCount(), 1u);  // the first block at once
        EXPECT_EQ(LiveIn(m_memory), 1u);
        EXPECT_EQ(pool.GetFreeCount(), ra::MotionTreeNodePool::kCellsPerBlock);

        for (size_t i = 0; i < ra::MotionTreeNodePool::kCellsPerBlock; ++i)
        {
            cells.push_back(pool.Allocate());
        }
        EXPECT_EQ(pool.GetBlockCount(), 1u);
        cells.push_back(pool.Allocate());  // the 1,025th
        EXPECT_EQ(pool.GetBlockCount(), 2u);
        EXPECT_EQ(std::set<void*>(cells.begin(), cells.end()).size(), cells.size());
        for (void* cell : cells)
        {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(cell) % 16, 0u);
        }
        // The first block's cells lie one cell size apart.
        std::vector<uintptr_t> first;
        for (size_t i = 0; i < ra::MotionTreeNodePool::kCellsPerBlock; ++i)
        {
            first.push_back(reinterpret_cast<uintptr_t>(cells[i]));
        }
        // Sorted because cells need not be handed out in address order. For 1,024 distinct cells,
        // a span of 1,023 cell sizes fits cells packed without gaps.
        std::sort(first.begin(), first.end());
        EXPECT_EQ(first.back() - first.front(), (ra::MotionTreeNodePool::kCellsPerBlock - 1) *
                                                    ra::MotionTreeNodePool::kCellBytes);

        // Free one, allocate: the same cell.
        pool.Free(cells[10]);
        EXPECT_EQ(pool.Allocate(), cells[10]);
        // Free two: the last freed comes first, then the one below it.
        pool.Free(cells[3]);
        pool.Free(cells[7]);
        EXPECT_EQ(pool.Allocate(), cells[7]);
        EXPECT_EQ(pool.Allocate(), cells[3]);
        // A free with cells from the new block's stack below: that one first, then the stack.
        pool.Free(cells[0]);
        EXPECT_EQ(pool.Allocate(), cells[0]);
        // All 1,025 known cells are in use again, so this one must be new; the second block still
        // has 1,023 untouched, so no third block is needed.
        void* fromStack = pool.Allocate();
        EXPECT_EQ(std::count(cells.begin(), cells.end(), fromStack), 0);
        EXPECT_EQ(pool.GetBlockCount(), 2u);
        pool.Free(nullptr);
    }
    // Blocks go back when the pool goes.
    EXPECT_EQ(LiveIn(m_memory), 0u);
}

TEST_F(NodePoolTest, SeveralThreadsShareOnePool)
{
    ra::MotionTreeNodePool pool(m_memory);
    constexpr int kThreads = 4;
    constexpr int kCellsEach = 600;
    std::vector<std::vector<void*>> held(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        // t is captured by value because the loop goes on changing it. Each thread writes to its
        // own vector, and held was sized beforehand, so the test itself needs no lock.
        threads.emplace_back(
            [&pool, &held, t]
            {
                for (int round = 0; round < 3; ++round)
                {
                    for (int i = 0; i < kCellsEach; ++i)
                    {
                        held[t].push_back(pool.Allocate());
                    }
                    // The first two rounds give everything back, to mix frees with allocations;
                    // the last keeps its cells so that they can be compared.
                    if (round < 2)
                    {
                        for (void* cell : held[t])
                        {
                            pool.Free(cell);
                        }
                        held[t].clear();
                    }
                }
            });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    std::set<void*> all;
    for (const std::vector<void*>& cells : held)
    {
        all.insert(cells.begin(), cells.end());
    }
    // A cell given to two threads would merge in the set and leave fewer than 4 * 600 = 2,400.
    EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kCellsEach));
    // Two blocks hold 2,048 cells, too few for 2,400, and three hold 3,072.
    EXPECT_EQ(pool.GetBlockCount(), 3u);  // 2,400 cells in use at most: three blocks
}

TEST(NodePool, OneProcessWideInstance)
{
    ra::MotionTreeNodePool& pool = ra::MotionTreeNodePool::Instance();
    EXPECT_EQ(&ra::MotionTreeNodePool::Instance(), &pool);
    // At least one rather than exactly one, since other users in the process may have made this
    // pool grow.
    EXPECT_GE(pool.GetBlockCount(), 1u);
    void* cell = pool.Allocate();
    ASSERT_NE(cell, nullptr);
    pool.Free(cell);
}
}  // namespace

#include "shared/havok/vantorhkpoolmemory.h"

#include <cstdint>
#include <cstring>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "engine/memory/mempool.h"
#include "shared/havok/havokerror.h"
#include "shared/havok/havokmemory.h"
#include "shared/havok/havoktracecapture.h"

namespace
{
using Havok::VantorHkPoolMemory;

bool AlignedTo(const void* block, uintptr_t alignment)
{
    return reinterpret_cast<uintptr_t>(block) % alignment == 0;
}

// A pool memory with the page pool installed and an error handler, as the running layer has.
class PoolMemoryTest : public ::testing::Test
{
protected:
    PoolMemoryTest()
    {
        Havok::InstallPagePool(&m_pages);
        Havok::SetHavokErrorHandler(&m_handler);
    }
    ~PoolMemoryTest() override
    {
        Havok::SetHavokErrorHandler(nullptr);
        Havok::InstallPagePool(nullptr);
    }

    Havok::HavokPagePool m_pages;
    Havok::VantorHkCustomErrorHandler m_handler;
};

struct SizeCase
{
    size_t size;
    int sizeClass;
    size_t blockSize;  // 0: straight from the system hooks
};

// Requests by size: the class and block of each, and what the statistics count.
TEST_F(PoolMemoryTest, RequestsGoToTheSmallestClassThatHoldsThem)
{
    const SizeCase cases[] = {{0, 1, 8},        {8, 1, 8},        {9, 2, 16},      {17, 3, 32},
                              {48, 4, 48},      {512, 12, 512},   {513, 13, 1024}, {3073, 15, 4096},
                              {4097, 16, 8192}, {8192, 16, 8192}, {8193, 0, 0}};
    for (const SizeCase& row : cases)
    {
        SCOPED_TRACE(row.size);
        VantorHkPoolMemory memory;
        EXPECT_EQ(VantorHkPoolMemory::GetSizeClass(row.size), row.sizeClass);
        void* block = memory.allocate(row.size, 0);
        ASSERT_NE(block, nullptr);
        std::memset(block, 0xAB, row.size);
        const VantorHkPoolMemory::Statistics stats = memory.GetStatistics();
        if (row.blockSize == 0)
        {
            EXPECT_TRUE(AlignedTo(block, 64));
            EXPECT_EQ(stats.largeBytes, row.size);
            EXPECT_EQ(stats.largeAllocations, 1u);
            EXPECT_EQ(stats.pages, 0u);
            EXPECT_EQ(memory.getAllocatedSize(row.size), (row.size + 15) / 16 * 16 + 16);
        }
        else
        {
            EXPECT_EQ(stats.blocksInUse[row.sizeClass], 1u);
            EXPECT_EQ(stats.smallBytes, row.blockSize);
            EXPECT_EQ(stats.pages, 1u);
            EXPECT_EQ(memory.getAllocatedSize(row.size), row.blockSize);
            EXPECT_TRUE(AlignedTo(block, row.blockSize >= 16 ? 16 : 8));
        }
        memory.free(block, row.size, 0);
        EXPECT_EQ(memory.GetStatistics().smallBytes, 0u);
        EXPECT_EQ(memory.GetStatistics().largeBytes, 0u);
        if (row.blockSize != 0)
        {
            // The freed block is the next one handed out.
            EXPECT_EQ(memory.allocate(row.size, 0), block);
            memory.free(block, row.size, 0);
        }
    }
}

// A whole-page class fills its page at once; small classes share the carving page.
TEST_F(PoolMemoryTest, PagesAreCutByClass)
{
    VantorHkPoolMemory memory;
    std::vector<void*> large;
    for (int i = 0; i < 8; ++i)
    {
        large.push_back(memory.allocate(1024, 0));
    }
    EXPECT_EQ(memory.GetStatistics().pages, 1u);  // one page of eight 1,024-byte blocks
    large.push_back(memory.allocate(1024, 0));
    EXPECT_EQ(memory.GetStatistics().pages, 2u);
    void* small = memory.allocate(8, 0);
    void* other = memory.allocate(40, 0);
    EXPECT_EQ(memory.GetStatistics().pages, 3u);  // the first carving page
    EXPECT_TRUE(AlignedTo(other, 16));
    // Between the two: the round of 8-byte blocks, 512 bytes.
    EXPECT_EQ(static_cast<std::byte*>(other) - static_cast<std::byte*>(small), 512);
    for (void* block : large)
    {
        memory.free(block, 1024, 0);
    }
    memory.free(small, 8, 0);
    memory.free(other, 40, 0);
}

// Batches move n blocks of one class at once and count them all.
TEST_F(PoolMemoryTest, BatchesCountEveryBlock)
{
    VantorHkPoolMemory memory;
    void* blocks[5] = {};
    memory.allocateBatch(blocks, 5, 100);
    for (void* block : blocks)
    {
        ASSERT_NE(block, nullptr);
    }
    EXPECT_EQ(memory.GetStatistics().blocksInUse[7], 5u);
    EXPECT_EQ(memory.GetStatistics().smallBytes, 5u * 128u);
    blocks[2] = nullptr;
    memory.freeBatch(blocks, 5, 100);
    EXPECT_EQ(memory.GetStatistics().blocksInUse[7], 1u);  // the null one stays counted
}

// Big blocks: the rounded first block, best-fit reuse, the full table and unknown blocks.
TEST_F(PoolMemoryTest, BigBlocksAreKeptAndReused)
{
    const HavokTraceCapture trace(true);
    VantorHkPoolMemory memory;
    void* first = memory.allocateBigBlock(8192, 3);
    ASSERT_EQ(memory.GetBigBlockCount(), 1u);
    EXPECT_EQ(memory.GetBigBlock(0).size, 16320u);
    EXPECT_FALSE(memory.GetBigBlock(0).available);
    EXPECT_EQ(trace.Count("No block of size 8192 currently available. Allocating new block "
                          "from system memory."),
              1u);
    memory.freeBigBlock(first, 8192, 3);
    EXPECT_TRUE(memory.GetBigBlock(0).available);
    EXPECT_EQ(memory.allocateBigBlock(10000, 3), first);  // fits, so it is reused
    EXPECT_EQ(memory.GetBigBlockCount(), 1u);

    // 127 more distinct blocks fill the table; the 129th has no entry.
    std::vector<void*> held;
    for (int i = 0; i < 127; ++i)
    {
        held.push_back(memory.allocateBigBlock(20000, 3));
    }
    EXPECT_EQ(memory.GetBigBlockCount(), 128u);
    void* unmanaged = memory.allocateBigBlock(20000, 3);
    EXPECT_EQ(memory.GetBigBlockCount(), 128u);
    EXPECT_EQ(trace.Count("out of big block memory slots. Allocating unmanaged system memory."),
              1u);
    memory.freeBigBlock(unmanaged, 20000, 3);
    EXPECT_EQ(trace.Count("HAVOK WARNING -1353339425: 'Deallocating unmanaged big block.'"), 1u);
    EXPECT_EQ(memory.GetStatistics().largeBytes, 16320u + 127u * 32704u);

    // Below 8,192 bytes a big block is a plain block.
    void* small = memory.allocateBigBlock(100, 3);
    EXPECT_EQ(memory.GetBigBlockCount(), 128u);
    memory.freeBigBlock(small, 100, 3);
    memory.releaseBigBlocks();
    EXPECT_EQ(memory.GetBigBlockCount(), 0u);
    EXPECT_EQ(memory.GetStatistics().largeBytes, 0u);
}

// Reserved blocks are freed by the release, provided ones stay the caller's.
TEST_F(PoolMemoryTest, ReservedAndProvidedBigBlocks)
{
    VantorHkPoolMemory memory;
    std::vector<std::byte> own(50000);
    memory.reserveBigBlock(30000, 0);
    memory.provideBigBlock(own.data(), own.size(), 0);
    EXPECT_EQ(memory.GetBigBlockCount(), 2u);
    EXPECT_EQ(memory.allocateBigBlock(40000, 0), own.data());  // the only one that fits
    void* reserved = memory.allocateBigBlock(9000, 0);
    EXPECT_EQ(reserved, memory.GetBigBlock(0).block);
    memory.releaseBigBlocks();
    EXPECT_EQ(memory.GetStatistics().largeBytes, 0u);
    own[0] = std::byte{1};  // still ours
}

// Wholly free pages go back, the carving page and pages with a live block stay.
TEST_F(PoolMemoryTest, GarbageCollectionGivesWhollyFreePagesBack)
{
    VantorHkPoolMemory memory;
    std::vector<void*> blocks;
    for (int i = 0; i < 200; ++i)
    {
        blocks.push_back(memory.allocate(100, 0));  // 128-byte blocks over several pages
    }
    void* keep = memory.allocate(2048, 0);
    const size_t pages = memory.GetStatistics().pages;
    ASSERT_GE(pages, 5u);
    EXPECT_EQ(memory.CollectGarbage(), 0u);
    for (void* block : blocks)
    {
        memory.free(block, 100, 0);
    }
    EXPECT_EQ(memory.CollectGarbage(), pages - 2);  // the carving page and the 2,048 page stay
    EXPECT_EQ(memory.GetStatistics().pages, 2u);
    // The free lists hold no block of a page that went: the blocks come anew and work.
    for (int i = 0; i < 200; ++i)
    {
        void* block = memory.allocate(100, 0);
        std::memset(block, 0, 100);
        blocks[static_cast<size_t>(i)] = block;
    }
    for (void* block : blocks)
    {
        memory.free(block, 100, 0);
    }
    memory.free(keep, 2048, 0);
    EXPECT_EQ(memory.CollectGarbage(), memory.GetStatistics().pages - 1);
}

TEST_F(PoolMemoryTest, StatisticsTextSaysTheyAreOff)
{
    const VantorHkPoolMemory memory;
    std::ostringstream text;
    memory.writeStatistics(text);
    EXPECT_EQ(text.str(),
              "Statistics are disabled, please enable them in "
              "hkbase/config/hkConfigMemoryStats.h\n");
}

// The page pool grows on demand: nothing is taken before the first page.
TEST(HavokPagePool, GrowsOnDemandUpToItsLimit)
{
    MemPool* backing = Havok::HavokMemPool().Get();
    const size_t before = MemPoolStatistics(backing).liveAllocations;
    Havok::HavokPagePool pages;
    Havok::InstallPagePool(&pages);
    EXPECT_EQ(MemPoolStatistics(backing).liveAllocations, before);
    std::vector<void*> taken;
    for (size_t i = 0; i < Havok::HavokPagePool::kMaxPages; ++i)
    {
        taken.push_back(Havok::HavokSystemAllocate(8256, 64));
    }
    EXPECT_EQ(pages.GetPagesInUse(), 3000u);
    // The 3,001st page comes from the memory pool and goes back to it.
    const size_t live = MemPoolStatistics(backing).liveAllocations;
    void* extra = Havok::HavokSystemAllocate(8256, 64);
    EXPECT_TRUE(AlignedTo(extra, 64));
    EXPECT_EQ(pages.GetPagesInUse(), 3000u);
    EXPECT_EQ(MemPoolStatistics(backing).liveAllocations, live + 1);
    Havok::HavokSystemFree(extra);
    EXPECT_EQ(MemPoolStatistics(backing).liveAllocations, live);
    // A freed page is the next one handed out; the lowest free index goes first.
    Havok::HavokSystemFree(taken[7]);
    Havok::HavokSystemFree(taken[3]);
    EXPECT_EQ(Havok::HavokSystemAllocate(8256, 64), taken[3]);
    for (void* page : taken)
    {
        if (page != taken[7])
        {
            Havok::HavokSystemFree(page);
        }
    }
    EXPECT_EQ(pages.GetPagesInUse(), 0u);
    EXPECT_EQ(pages.ReleaseFreePages(), 3000u);
    EXPECT_EQ(MemPoolStatistics(backing).liveAllocations, before);
    Havok::InstallPagePool(nullptr);
}

// Other requests: the alignment asked for (16 at least), and back to the memory pool.
TEST(HavokPagePool, SystemBlocksKeepTheirAlignment)
{
    MemPool* backing = Havok::HavokMemPool().Get();
    const size_t before = MemPoolStatistics(backing).liveAllocations;
    for (size_t alignment : {size_t{1}, size_t{4}, size_t{16}, size_t{64}, size_t{256}})
    {
        for (size_t size : {size_t{0}, size_t{1}, size_t{8256}, size_t{100000}})
        {
            void* block = Havok::HavokSystemAllocate(size, alignment);
            EXPECT_TRUE(AlignedTo(block, std::max<size_t>(alignment, 16))) << alignment;
            std::memset(block, 0x5A, size);
            Havok::HavokSystemFree(block);
        }
    }
    Havok::HavokSystemFree(nullptr);
    EXPECT_EQ(MemPoolStatistics(backing).liveAllocations, before);
}
}  // namespace

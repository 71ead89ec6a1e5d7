/*
 * Starts and stops the physics layer and checks what it leaves behind: its error text, its memory
 * and its trace lines. Bullet's allocation calls are followed through the layer's pool memory and
 * page pool down to the memory pool. The layer is state shared by the whole process, so a test
 * that starts it also stops it before it ends. Leaks show as a difference between live counts
 * taken before and after.
 */
#include "shared/havok/havok.h"

#include <LinearMath/btAlignedAllocator.h>
#include <LinearMath/btAlignedObjectArray.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "engine/memory/mempool.h"
#include "shared/havok/bulletmemory.h"
#include "shared/havok/havokerror.h"
#include "shared/havok/havokmemory.h"
#include "shared/havok/havoktracecapture.h"
#include "shared/havok/threadmemory.h"
#include "shared/havok/vantorhkpoolmemory.h"

namespace
{
// Counts live allocations at the lowest level, below the page pool. Tests compare it with an
// earlier reading, not with zero, so allocations made before the test do not matter.
size_t LiveInHavokMemPool()
{
    return MemPoolStatistics(Havok::HavokMemPool().Get()).liveAllocations;
}

// Start and stop: the alias, the errors of a second start, and no memory taken up front.
TEST(HavokStartup, StartsAndStopsTheLayer)
{
    const size_t before = LiveInHavokMemPool();
    Havok::HavokStartup("Data:");
    ASSERT_TRUE(Havok::IsHavokReady());
    EXPECT_TRUE(Havok::GetErrorText().empty());
    EXPECT_STREQ(Havok::GetHavokAssetAlias(), "Data:");
    ASSERT_NE(Havok::GetHavokPoolMemory(), nullptr);
    ASSERT_NE(Havok::GetInstalledPagePool(), nullptr);
    // No reserve of pages at the start.
    EXPECT_EQ(Havok::GetInstalledPagePool()->GetPagesHeld(), 0u);
    EXPECT_EQ(LiveInHavokMemPool(), before);

    // A second start only sets the error text; the running layer stays up, and one shutdown is
    // enough to stop it.
    Havok::HavokStartup("Data:");
    EXPECT_EQ(Havok::GetErrorText(), "the physics kit runs already");
    EXPECT_TRUE(Havok::IsHavokReady());
    Havok::HavokShutdown();
    EXPECT_FALSE(Havok::IsHavokReady());
    EXPECT_STREQ(Havok::GetHavokAssetAlias(), "");
    EXPECT_EQ(Havok::GetHavokPoolMemory(), nullptr);
    EXPECT_EQ(Havok::GetInstalledPagePool(), nullptr);

    // A null alias and an empty one are refused alike, and the layer stays stopped, so no shutdown
    // is needed here.
    for (const char* alias : {static_cast<const char*>(nullptr), ""})
    {
        Havok::HavokStartup(alias);
        EXPECT_EQ(Havok::GetErrorText(), "no data root");
        EXPECT_FALSE(Havok::IsHavokReady());
    }
    // An overlong alias is not an error: of the 300 characters the first 259 are kept and the
    // layer starts.
    const std::string longAlias(300, 'a');
    Havok::HavokStartup(longAlias.c_str());
    EXPECT_EQ(std::string(Havok::GetHavokAssetAlias()), longAlias.substr(0, 259));
    Havok::HavokShutdown();
    Havok::HavokShutdown();  // a second stop does nothing
    EXPECT_EQ(LiveInHavokMemPool(), before);
}

// Bullet's own containers allocate from the pool memory while the layer runs, and from the
// memory pool while it is stopped.
TEST(HavokStartup, BulletAllocatesFromThePoolMemory)
{
    Havok::HavokStartup("Data:");
    const Havok::VantorHkPoolMemory& memory = *Havok::GetHavokPoolMemory();
    {
        // The inner scope matters: the array's destructor must give its memory back before the
        // counts below are expected to be zero.
        btAlignedObjectArray<float> values;
        values.resize(100);  // 400 bytes: one 512-byte block with the header
        EXPECT_EQ(Havok::GetBulletPoolBlocksInUse(), 1);
        EXPECT_EQ(memory.GetStatistics().blocksInUse[12], 1u);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(&values[0]) % 16, 0u);
        // Growing moves the array to a new allocation and frees the 512-byte block. The check is
        // "at least" because the count may include more than the 5000 * 4 bytes asked for.
        values.resize(5000);  // 20,000 bytes: a large allocation
        EXPECT_GE(memory.GetStatistics().largeBytes, 20000u);
    }
    EXPECT_EQ(Havok::GetBulletPoolBlocksInUse(), 0);
    EXPECT_EQ(memory.GetStatistics().smallBytes, 0u);
    EXPECT_EQ(memory.GetStatistics().largeBytes, 0u);

    // Every alignment Bullet may ask for, small and large.
    for (int alignment : {1, 4, 16, 32, 64, 128})
    {
        for (size_t size : {size_t{1}, size_t{100}, size_t{8000}, size_t{9000}, size_t{70000}})
        {
            void* block = btAlignedAlloc(size, alignment);
            // Alignments 1 and 4 are held to 16 as well, so 16 is the least a caller gets.
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) %
                          static_cast<uintptr_t>(alignment < 16 ? 16 : alignment),
                      0u);
            // Writes every byte asked for, so that a block shorter than its size could damage its
            // neighbours or the allocator's own data.
            std::memset(block, 0x77, size);
            btAlignedFree(block);
        }
    }
    EXPECT_EQ(Havok::GetBulletPoolBlocksInUse(), 0);
    Havok::HavokShutdown();

    const size_t before = LiveInHavokMemPool();
    void* stopped = btAlignedAlloc(64, 16);
    // With the layer stopped the request becomes one allocation of the memory pool itself, so the
    // live count rises by exactly one.
    EXPECT_EQ(LiveInHavokMemPool(), before + 1);
    btAlignedFree(stopped);
    EXPECT_EQ(LiveInHavokMemPool(), before);
}

// A block Bullet still holds at the stop keeps its memory: freeing it later is safe, and the
// next start goes on with the same memory.
TEST(HavokStartup, ABlockHeldOverTheStopIsFreedSafely)
{
    const size_t before = LiveInHavokMemPool();
    Havok::HavokStartup("Data:");
    void* held = btAlignedAlloc(200, 16);
    {
        // The trace option is off here, yet the line about held blocks is expected: it does not
        // depend on the option.
        const HavokTraceCapture trace(false);
        Havok::HavokShutdown();
        EXPECT_EQ(trace.Count("HAVOK -- stopped with 1 blocks in use; their memory stays"), 1u);
    }
    EXPECT_FALSE(Havok::IsHavokReady());
    // Touches the block after the stop, which works only while its page has not been given back.
    std::memset(held, 0, 200);
    btAlignedFree(held);
    EXPECT_EQ(Havok::GetBulletPoolBlocksInUse(), 0);
    // The memory kept for the held block is returned by this second start and stop, not by the
    // free alone being checked; only afterwards must the live count match the first reading.
    Havok::HavokStartup("Data:");
    Havok::HavokShutdown();
    EXPECT_EQ(LiveInHavokMemPool(), before);
}

// Garbage collection gives the pages of freed blocks back, as far as the memory pool.
TEST(HavokStartup, GarbageCollectionReturnsPagesToTheMemoryPool)
{
    Havok::HavokStartup("Data:");
    // Read after the start, so the difference at the end is made up of pages alone.
    const size_t before = LiveInHavokMemPool();
    std::vector<void*> blocks;
    for (int i = 0; i < 500; ++i)
    {
        blocks.push_back(btAlignedAlloc(100, 16));
    }
    const size_t pages = Havok::GetHavokPoolMemory()->GetStatistics().pages;
    EXPECT_GT(pages, 5u);
    // Pages are counted by both the pool memory and the page pool below it, and the two must
    // agree.
    EXPECT_EQ(Havok::GetInstalledPagePool()->GetPagesInUse(), pages);
    for (void* block : blocks)
    {
        btAlignedFree(block);
    }
    Havok::CollectHavokPoolGarbage();
    EXPECT_EQ(Havok::GetHavokPoolMemory()->GetStatistics().pages, 1u);  // the carving page
    EXPECT_EQ(Havok::GetInstalledPagePool()->GetPagesHeld(), 1u);
    // The one page still held is one live allocation in the memory pool; the others went all the
    // way back.
    EXPECT_EQ(LiveInHavokMemPool(), before + 1);
    Havok::HavokShutdown();
    Havok::CollectHavokPoolGarbage();  // nothing while stopped
}

// The thread scope answers whether the layer may be called from its thread.
TEST(HavokStartup, ThreadScopeChecksTheLayer)
{
    // Both flags start at the opposite of the expected answer, so a thread that never writes its
    // flag fails the test.
    bool before = true;
    bool during = false;
    std::thread([&before] { before = Havok::HavokThreadScope().CanCallLayer(); }).join();
    Havok::HavokStartup("Data:");
    // The thread is joined before the shutdown, so its scope has ended while the layer is still
    // running and the flag can be read without a race.
    std::thread(
        [&during]
        {
            const Havok::HavokThreadScope scope;
            during = scope.CanCallLayer() &&
                     scope.GetThreadMemory().GetStackSize() == 512u * 1024u &&
                     Havok::ThreadMemory::GetCurrent() == &scope.GetThreadMemory();
        })
        .join();
    Havok::HavokShutdown();
    EXPECT_FALSE(before);
    EXPECT_TRUE(during);
}

// One call of the handler: the type and id passed in, and the line expected when the trace option
// is on.
struct MessageCase
{
    int type;
    int32_t id;
    const char* written;  // null: nothing
};

// What the handler writes with the option; without it, nothing at all.
TEST(HavokErrors, MessagesReachTheTraceOnlyWithTheOption)
{
    // An id from the handler's startup list. It silences a report and a warning, but the assert
    // row with the same id is still written.
    const int32_t disabled = Havok::VantorHkCustomErrorHandler::kDisabledAtStartup[0];
    const MessageCase cases[] = {
        {Havok::kHavokReport, 5, "HAVOK REPORT 5: 'text'"},
        {Havok::kHavokReport, -1, nullptr},
        {Havok::kHavokReport, disabled, nullptr},
        {Havok::kHavokWarning, static_cast<int32_t>(0xAF55ADDE),
         "HAVOK WARNING -1353339426: 'text'"},
        {Havok::kHavokWarning, disabled, nullptr},
        {Havok::kHavokAssert, disabled, "HAVOK ERROR / ASSERT 715051402: 'text'"},
        {Havok::kHavokError, 7, "HAVOK ERROR / ASSERT 7: 'text'"},
        {9, 7, "UNKNOWN HAVOK ERROR OCCURED: 'text'"},
    };
    for (bool option : {true, false})
    {
        for (const MessageCase& row : cases)
        {
            SCOPED_TRACE(std::to_string(row.type) + " " + std::to_string(row.id));
            const HavokTraceCapture trace(option);
            // The layer is started anew for each row, after the capture is in place, so every row
            // meets a handler with its startup settings.
            Havok::HavokStartup("Data:");
            Havok::VantorHkCustomErrorHandler* handler = Havok::GetHavokErrorHandler();
            ASSERT_NE(handler, nullptr);
            EXPECT_EQ(handler->onMessage(row.type, row.id, "text", "file.cpp", 12), 0);
            Havok::ReportHavokError("report");
            Havok::ReportHavokError("");
            Havok::HavokShutdown();
            const bool written = option && row.written != nullptr;
            // An exact total, so stray lines from start or stop would fail too. With the option
            // on, report 5 gives 1 + 2 = 3 lines and report -1 gives 0 + 2 = 2; with it off the
            // total is 0.
            EXPECT_EQ(trace.GetLines().size(), (written ? 1u : 0u) + (option ? 2u : 0u));
            if (written)
            {
                EXPECT_EQ(trace.Count(row.written), 1u);
                EXPECT_EQ(trace.Count("file.cpp"), 0u);
            }
            EXPECT_EQ(trace.Count("HAVOK ERROR: 'report'"), option ? 1u : 0u);
            // The empty report is not dropped: it produces this fixed line instead.
            EXPECT_EQ(trace.Count("UNKNOWN HAVOK ERROR!"), option ? 1u : 0u);
        }
    }
}

// Uses a handler of its own, without starting the layer. Ids are enabled unless switched off, and
// enableAll brings back 43, which was never enabled singly. Sections nest: ending section 2
// returns to 1, and ending that returns to 0, the value for no section.
TEST(HavokErrors, IdsAndSections)
{
    Havok::VantorHkCustomErrorHandler handler;
    EXPECT_TRUE(handler.isEnabled(42));
    handler.setEnabled(42, false);
    handler.setEnabled(43, false);
    EXPECT_FALSE(handler.isEnabled(42));
    handler.setEnabled(42, true);
    EXPECT_TRUE(handler.isEnabled(42));
    handler.enableAll();
    EXPECT_TRUE(handler.isEnabled(43));
    EXPECT_EQ(handler.GetCurrentSection(), 0);
    handler.sectionBegin(1);
    handler.sectionBegin(2);
    EXPECT_EQ(handler.GetCurrentSection(), 2);
    handler.sectionEnd();
    EXPECT_EQ(handler.GetCurrentSection(), 1);
    handler.sectionEnd();
    handler.sectionEnd();  // one too many does nothing
    EXPECT_EQ(handler.GetCurrentSection(), 0);
}
}  // namespace

/*
 * Exercises the pool that gives effect objects their blocks: reuse order, the bound on growth,
 * double frees, leaks and publication. A handle joins an object's address with the serial of its
 * block and a marker; the serial moves on at each allocation, so a handle to a destroyed object
 * fails even when the same address is live again. Some tests handle raw blocks, others create and
 * delete real objects through a published pool. Blocks must be back before a pool is destroyed, or
 * it reports a leak.
 */
#include "shared/fx/fxmemory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/debug/fatalhandler.h"
#include "engine/debug/tracehandlers.h"
#include "shared/fx/fxtestobject.h"

namespace
{
FXObject* AsObject(void* area)
{
    return static_cast<FXObject*>(area);
}

TEST(FXMemory, SlabBlocksComeLowestAddressFirstAndReturnLastInFirstOut)
{
    FXMemory pool(3);
    char* a = static_cast<char*>(pool.Allocate());
    char* b = static_cast<char*>(pool.Allocate());
    char* c = static_cast<char*>(pool.Allocate());
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    EXPECT_EQ(pool.GetLiveCount(), 3);
    pool.Free(a);
    pool.Free(c);
    EXPECT_EQ(pool.Allocate(), c);
    EXPECT_EQ(pool.Allocate(), a);
    pool.Free(a);
    pool.Free(b);
    pool.Free(c);
    EXPECT_EQ(pool.GetLiveCount(), 0);
}

TEST(FXMemory, HandleOfADestroyedObjectStaysInvalidWhenTheBlockIsReused)
{
    FXPublishedPool pool(2);
    FXTestObject* first = pool.Make();
    const FXHandle stale = pool->MakeHandle(first);
    EXPECT_TRUE(pool->IsValidHandle(stale));
    delete first;
    EXPECT_FALSE(pool->IsValidHandle(stale));

    FXTestObject* second = pool.Make();
    ASSERT_EQ(static_cast<FXObject*>(second), stale.object);  // the same block again
    const FXHandle fresh = pool->MakeHandle(second);
    EXPECT_TRUE(pool->IsValidHandle(fresh));
    EXPECT_FALSE(pool->IsValidHandle(stale));
    EXPECT_NE(fresh.serial, stale.serial);
    delete second;
}

TEST(FXMemory, ZeroHandleIsInvalidAndAForeignMarkerStopsTheProgram)
{
    FXMemory pool(1);
    // Turns the fatal stop into an exception, so the test can catch it and go on.
    dbFatal::ScopedThrowingHandler fatal;
    EXPECT_FALSE(pool.IsValidHandle(kInvalidFXHandle));
    EXPECT_EQ(pool.MakeHandle(nullptr), kInvalidFXHandle);

    FXObject* object = AsObject(pool.Allocate());
    FXHandle corrupt = pool.MakeHandle(object);
    corrupt.marker = 7;
    EXPECT_THROW(pool.IsValidHandle(corrupt), dbFatal::FatalException);
    pool.Free(object);
}

TEST(FXMemory, FreeingABlockTwiceStopsTheProgram)
{
    FXMemory pool(2);
    dbFatal::ScopedThrowingHandler fatal;
    void* block = pool.Allocate();
    pool.Free(block);
    // The second free is refused before the count or the free list changes; a block listed twice
    // would go to two owners.
    EXPECT_THROW(pool.Free(block), dbFatal::FatalException);
    EXPECT_EQ(pool.GetLiveCount(), 0);
    EXPECT_EQ(pool.Allocate(), block);
    void* other = pool.Allocate();
    EXPECT_NE(other, block);  // the block was listed once
    pool.Free(other);
    pool.Free(block);
}

TEST(FXMemory, SerialWrapsFrom65535To0)
{
    FXMemory pool(1);
    void* block = nullptr;
    for (int i = 0; i < 65535; ++i)
    {
        block = pool.Allocate();
        // The last block stays live so that its serial can be read: allocation n carries serial n,
        // so the 65535th holds 65535 and the next one wraps to 0.
        if (i < 65534)
            pool.Free(block);
    }
    EXPECT_EQ(pool.MakeHandle(AsObject(block)).serial, 65535);
    pool.Free(block);
    block = pool.Allocate();
    const FXHandle wrapped = pool.MakeHandle(AsObject(block));
    EXPECT_EQ(wrapped.serial, 0);
    // The marker keeps a live handle with serial 0 apart from the invalid zero handle.
    EXPECT_EQ(wrapped.marker, FXMemory::kLiveMarker);
    EXPECT_TRUE(pool.IsValidHandle(wrapped));
    pool.Free(block);
}

// The pool takes a quarter of its slab in single blocks, then refuses and counts.
TEST(FXMemory, SingleBlocksBeyondTheSlabAreBoundedAndRefusalsCounted)
{
    struct Case
    {
        int32_t slab;
        int32_t limit;
    };
    // The limit is slab + slab / 4 in whole numbers: 8 + 2 = 10 and 4 + 1 = 5, but 3 + 0 = 3.
    for (const Case& c : {Case{8, 10}, Case{4, 5}, Case{3, 3}, Case{0, 0}})
    {
        SCOPED_TRACE(c.slab);
        FXMemory pool(c.slab);
        EXPECT_EQ(pool.GetBlockLimit(), c.limit);
        std::vector<void*> blocks;
        while (void* block = pool.Allocate()) blocks.push_back(block);
        EXPECT_EQ(static_cast<int32_t>(blocks.size()), c.limit);
        EXPECT_EQ(pool.GetCapacity(), c.limit);
        // The null that ended the loop is the first refusal.
        EXPECT_EQ(pool.GetRefusedCount(), 1);
        EXPECT_EQ(pool.Allocate(), nullptr);
        EXPECT_EQ(pool.GetRefusedCount(), 2);
        // A slab of 0 yields no block, and back() of an empty vector is undefined.
        if (!blocks.empty())
        {
            // A freed single block is reused; the capacity does not grow.
            pool.Free(blocks.back());
            EXPECT_EQ(pool.Allocate(), blocks.back());
            EXPECT_EQ(pool.GetRefusedCount(), 2);
        }
        for (void* block : blocks) pool.Free(block);
        EXPECT_EQ(pool.GetLiveCount(), 0);
    }
}

TEST(FXMemory, CreationPastTheBoundGivesNull)
{
    FXPublishedPool pool(4);
    std::vector<FXTestObject*> objects;
    while (FXTestObject* object = pool.Make()) objects.push_back(object);
    EXPECT_EQ(objects.size(), 5u);
    EXPECT_EQ(pool->GetRefusedCount(), 1);
    for (FXTestObject* object : objects) delete object;
    EXPECT_EQ(pool->GetLiveCount(), 0);
}

TEST(FXMemory, DestroyingThePoolReportsLiveObjects)
{
    std::vector<std::string> lines;
    const int id = dbTrace::AddHandler([&lines](const char* line) { lines.emplace_back(line); });
    {
        FXMemory pool(4);
        pool.Allocate();
        pool.Allocate();
        // This block goes back at once, so three of the four allocations are still live when the
        // pool is destroyed at the closing brace.
        pool.Free(pool.Allocate());
        pool.Allocate();
    }
    {
        FXMemory quiet(2);
        quiet.Free(quiet.Allocate());
    }
    // The handler holds a reference to lines, so it is removed before lines goes out of scope.
    dbTrace::RemoveHandler(id);
    EXPECT_THAT(lines, testing::ElementsAre(testing::HasSubstr("FXMemory leaks: 3")));
}

TEST(FXMemory, DestroyedPoolIsNoLongerPublished)
{
    auto* pool = new FXMemory(1);
    FXMemory::Publish(pool);
    EXPECT_EQ(FXMemory::GetPublished(), pool);
    delete pool;
    // The destructor clears the published pointer, so a later lookup gives null and not a freed
    // address.
    EXPECT_EQ(FXMemory::GetPublished(), nullptr);
}
}  // namespace

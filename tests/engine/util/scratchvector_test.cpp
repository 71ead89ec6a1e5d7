// Lent vectors: a lease takes the capacity an earlier one left, leases nest, and a lease made
// while its thread ends (from another thread-local object's destructor, after the free list is
// gone) still works.
#include "engine/util/scratchvector.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

namespace
{
TEST(ScratchVectorTest, LeasesReuseCapacityNestAndOutliveTheirThreadsFreeList)
{
    const int* storage = nullptr;
    {
        ScratchVector<int> first;
        for (int i = 0; i < 100; ++i)
        {
            first.push_back(i);
        }
        storage = first.Get().data();
    }
    {
        ScratchVector<int> again;
        EXPECT_TRUE(again.empty());
        EXPECT_GE(again.Get().capacity(), 100u);
        EXPECT_EQ(again.Get().data(), storage);  // the same vector, lent again
        ScratchVector<int> nested;
        EXPECT_NE(nested.Get().data(), storage);
    }

    // A thread-local object made before the thread's first lease is destroyed after the free
    // list; its destructor's lease must not touch the list that is gone.
    struct LateUser
    {
        ~LateUser()
        {
            ScratchVector<long> late;
            late.push_back(7);
            sum = late[0];
        }
        long sum = 0;
    };
    std::thread worker(
        []
        {
            thread_local LateUser user;
            ScratchVector<long> early;
            early.push_back(1);
            static_cast<void>(user.sum);
        });
    worker.join();  // ASan reports a use after free here on the old code
}

// Lists of short-lived objects: an owner's list that has no storage takes a spare vector's,
// gives it back when the owner ends, and a list that has storage keeps it. (No other test
// lends vectors of short, so the thread's spares are this test's own.)
TEST(ScratchVectorTest, ShortLivedListsTakeAndGiveBackSpareStorage)
{
    std::vector<short> owned;
    for (short i = 0; i < 50; ++i)
    {
        owned.push_back(i);
    }
    const short* storage = owned.data();
    ScratchVector<short>::GiveBackStorage(owned);
    EXPECT_TRUE(owned.empty());
    EXPECT_EQ(owned.capacity(), 0u);

    std::vector<short> fresh;
    ScratchVector<short>::TakeSpareStorage(fresh);
    EXPECT_TRUE(fresh.empty());
    EXPECT_GE(fresh.capacity(), 50u);
    EXPECT_EQ(fresh.data(), storage);

    // A list with storage of its own keeps it; giving back a list with none adds nothing,
    // so the next taker finds no spare.
    std::vector<short> keeps;
    keeps.reserve(3);
    const short* kept = keeps.data();
    ScratchVector<short>::TakeSpareStorage(keeps);
    EXPECT_EQ(keeps.data(), kept);
    std::vector<short> none;
    ScratchVector<short>::GiveBackStorage(none);
    std::vector<short> nothingLeft;
    ScratchVector<short>::TakeSpareStorage(nothingLeft);
    EXPECT_EQ(nothingLeft.capacity(), 0u);

    // A lease finds the storage a list gave back.
    ScratchVector<short>::GiveBackStorage(fresh);
    ScratchVector<short> again;
    EXPECT_EQ(again.Get().data(), storage);
}
// A spare that a short list left does not grow again for the next lease, and what a thread
// keeps is bounded: storage given back beyond kMaxSpares spares is freed. (Leases of Reading
// are this test's own.)
TEST(ScratchVectorTest, LeasesHaveAMinimumRoomAndTheSparesAreBounded)
{
    struct Reading
    {
        int32_t value;
    };
    using Scratch = ScratchVector<Reading>;
    std::vector<Reading> tiny;
    tiny.reserve(1);
    Scratch::GiveBackStorage(tiny);
    {
        const Scratch lease;
        EXPECT_GE(lease.Get().capacity(), Scratch::kMinimumRoom);
    }
    std::vector<Reading> list;
    Scratch::Reserve(list, 2);
    EXPECT_GE(list.capacity(), Scratch::kMinimumRoom);  // the spare the lease left

    std::vector<std::vector<Reading>> lists(Scratch::kMaxSpares + 3);
    for (std::vector<Reading>& owned : lists)
    {
        owned.reserve(4);
    }
    for (std::vector<Reading>& owned : lists)
    {
        Scratch::GiveBackStorage(owned);
        EXPECT_EQ(owned.capacity(), 0u);
    }
    size_t spares = 0;
    for (;;)
    {
        std::vector<Reading> taken;
        Scratch::TakeSpareStorage(taken);
        if (taken.capacity() == 0)
        {
            break;
        }
        ++spares;
        lists[spares % lists.size()] = std::move(taken);  // held, so the next take finds another
    }
    EXPECT_EQ(spares, Scratch::kMaxSpares);
}
}  // namespace

// Lent vectors: a lease takes the capacity an earlier one left, leases nest, and a lease made
// while its thread ends (from another thread-local object's destructor, after the free list is
// gone) still works.
#include "engine/util/scratchvector.h"

#include <gtest/gtest.h>

#include <thread>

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
}  // namespace

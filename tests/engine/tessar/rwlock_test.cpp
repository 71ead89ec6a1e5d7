/*
 * Exercises a reader-writer lock with real threads: readers must be able to hold it together, and
 * a writer must hold it alone. The threads record what they see in counters, and the main thread
 * judges the totals only after joining every thread.
 */
#include "engine/tessar/rwlock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
using Tessar::RWLock;

TEST(RWLock, ReadersHoldTheLockTogether)
{
    constexpr int kReaders = 4;
    RWLock lock;
    std::mutex mutex;
    std::condition_variable changed;
    // Guarded by mutex, since readers share the lock and would race on it. It only grows, so a
    // reader that wakes late still finds 4.
    int inside = 0;
    std::atomic<int> sawAllInside{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < kReaders; ++i)
    {
        readers.emplace_back(
            [&]
            {
                RWLock::ReadGuard guard(lock);
                // Waiting gives up this mutex but keeps the read lock, which lets the next reader
                // come in and be counted.
                std::unique_lock<std::mutex> state(mutex);
                ++inside;
                changed.notify_all();
                // Only reachable when every reader holds the lock at once (the timeout is a
                // safety net against a lock that lets one reader in at a time).
                if (changed.wait_for(state, std::chrono::seconds(30),
                                     [&] { return inside == kReaders; }))
                {
                    ++sawAllInside;
                }
            });
    }
    for (std::thread& reader : readers)
    {
        reader.join();
    }
    EXPECT_EQ(sawAllInside.load(), kReaders);
}

TEST(RWLock, WriterExcludesReadersAndOtherWriters)
{
    RWLock lock;
    std::atomic<int> readersInside{0};
    std::atomic<int> writersInside{0};
    std::atomic<int> violations{0};
    int first = 0;  // writers keep first == second; guarded by lock
    int second = 0;
    std::vector<std::thread> threads;
    // Threads 0, 2 and 4 write while 1, 3 and 5 read, hence the 3 * 2000 increments expected at
    // the end.
    for (int t = 0; t < 6; ++t)
    {
        threads.emplace_back(
            [&, t]
            {
                for (int i = 0; i < 2000; ++i)
                {
                    if (t % 2 == 0)
                    {
                        RWLock::WriteGuard guard(lock);
                        if (++writersInside != 1 || readersInside.load() != 0)
                        {
                            ++violations;
                        }
                        ++first;
                        // Leaves first one ahead of second for a while, so a reader wrongly let in
                        // is likely to notice.
                        std::this_thread::yield();
                        ++second;
                        --writersInside;
                    }
                    else
                    {
                        lock.ReadLock();
                        ++readersInside;
                        if (writersInside.load() != 0 || first != second)
                        {
                            ++violations;
                        }
                        // Must drop before the unlock: a writer entering right after it would
                        // otherwise still count this reader and report a violation.
                        --readersInside;
                        lock.ReadUnlock();
                    }
                }
            });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    EXPECT_EQ(violations.load(), 0);
    EXPECT_EQ(first, 3 * 2000);
    EXPECT_EQ(second, 3 * 2000);
}
}  // namespace

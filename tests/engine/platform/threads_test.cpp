/*
 * Exercises the interlocked list, the recursive mutex, the atomic helpers and thread names, mostly
 * from several threads at once. For the list, pusher threads feed one shared list while the test's
 * own thread drains it. Each node carries its pusher's index and a sequence number, and the checks
 * on order and loss read these once all threads are joined. The nodes belong to the tests and are
 * linked through their own next pointer, so they must outlive the lists' use of them and sit in
 * one list at a time.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/atomic.h"
#include "engine/platform/interlockedlist.h"
#include "engine/platform/recursivemutex.h"
#include "engine/platform/thread.h"

namespace
{
struct Node : Plat::InterlockedList::Item
{
    int thread = 0;
    int sequence = 0;
};

// The cast is unchecked, so it holds only for items that were pushed as a Node. Null stays null,
// which popInArrivalOrder relies on when both lists are empty.
Node* AsNode(Plat::InterlockedList::Item* item)
{
    return static_cast<Node*>(item);
}

// Appends a chain that runs oldest first.
void AppendChain(Plat::InterlockedList::Item* item, std::vector<Node*>& out)
{
    for (; item != nullptr; item = item->next)
    {
        out.push_back(AsNode(item));
    }
}

// Appends a chain that runs most recent first, oldest first.
void AppendReversedChain(Plat::InterlockedList::Item* item, std::vector<Node*>& out)
{
    // Nodes pushed as 0, 1, 2 arrive here as 2, 1, 0 and are appended as 0, 1, 2. The separate
    // vector keeps what out already holds from being reversed too.
    std::vector<Node*> chain;
    AppendChain(item, chain);
    out.insert(out.end(), chain.rbegin(), chain.rend());
}

// Eight threads push kPerThread nodes each while take() runs on this thread until they are
// done; returns what take() collected plus a final ordered flush.
template <typename Take>
std::vector<Node*> PushFromEightThreads(std::vector<std::vector<Node>>& nodes,
                                        Plat::InterlockedList& list, Take take)
{
    std::atomic<int> finished{0};
    // Holds the pushers back until all of them exist, so that their pushes overlap instead of the
    // first thread being done before the last one starts.
    std::atomic<bool> go{false};
    std::vector<std::thread> pushers;
    for (size_t t = 0; t < nodes.size(); ++t)
    {
        pushers.emplace_back(
            [&, t]
            {
                while (!go.load())
                {
                    std::this_thread::yield();
                }
                for (size_t i = 0; i < nodes[t].size(); ++i)
                {
                    // Both fields must be written before the push, because the draining thread may
                    // take the node the moment it is in the list.
                    nodes[t][i].thread = static_cast<int>(t);
                    nodes[t][i].sequence = static_cast<int>(i);
                    list.push(&nodes[t][i]);
                }
                ++finished;
            });
    }
    std::vector<Node*> taken;
    go = true;
    // The loop ends on the count of finished pushers and not on an empty list, since the list can
    // run empty between two pushes. The round number lets take() vary its method.
    for (int round = 0; finished.load() < static_cast<int>(nodes.size()); ++round)
    {
        take(round, taken);
    }
    for (std::thread& pusher : pushers)
    {
        pusher.join();
    }
    // Nodes pushed after the last take() are still in the list. With the pushers joined nothing
    // more can arrive, so this one flush gets the rest.
    AppendChain(list.flushInPushOrder(), taken);
    EXPECT_TRUE(list.empty());
    return taken;
}

constexpr int kPushThreads = 8;
constexpr int kPerThread = 5000;

TEST(InterlockedList, FlushKeepsEachPushersOrder)
{
    std::vector<std::vector<Node>> nodes(kPushThreads, std::vector<Node>(kPerThread));
    Plat::InterlockedList list;
    // Only the test's thread touches this list; it is emptied again within the round that fills
    // it.
    Plat::InterlockedList local;
    const std::vector<Node*> taken = PushFromEightThreads(
        nodes, list,
        [&](int round, std::vector<Node*>& out)
        {
            switch (round % 3)
            {
                case 0:
                    AppendReversedChain(list.flush(), out);
                    break;
                case 1:
                    AppendChain(list.flushInPushOrder(), out);
                    break;
                default:
                    // Re-pushed onto a private list, popping restores arrival order.
                    for (Plat::InterlockedList::Item* item = list.flush(); item != nullptr;)
                    {
                        // Pushing relinks the item into the other list, so its successor has to be
                        // read first.
                        Plat::InterlockedList::Item* next = item->next;
                        local.push(item);
                        item = next;
                    }
                    while (Plat::InterlockedList::Item* item = local.pop())
                    {
                        out.push_back(AsNode(item));
                    }
                    break;
            }
        });

    ASSERT_EQ(taken.size(), static_cast<size_t>(kPushThreads * kPerThread));
    // Holds the sequence number due next from each pusher. Threads may interleave freely, but one
    // pusher's nodes must come out as 0, 1, 2 and so on, so a lost, repeated or swapped node fails
    // at once.
    std::vector<int> next(kPushThreads, 0);
    for (const Node* node : taken)
    {
        ASSERT_EQ(node->sequence, next[node->thread]) << "thread " << node->thread;
        ++next[node->thread];
    }
}

TEST(InterlockedList, PopUnderConcurrentPushesLosesNothing)
{
    std::vector<std::vector<Node>> nodes(kPushThreads, std::vector<Node>(kPerThread));
    Plat::InterlockedList list;
    const std::vector<Node*> taken =
        PushFromEightThreads(nodes, list,
                             [&](int, std::vector<Node*>& out)
                             {
                                 // An empty list is normal here, as this thread may be faster than
                                 // the pushers; the round then takes nothing.
                                 if (Plat::InterlockedList::Item* item = list.pop())
                                 {
                                     // A popped item comes back unlinked, unlike a flushed one,
                                     // which still leads to the rest of its chain.
                                     EXPECT_EQ(item->next, nullptr);
                                     out.push_back(AsNode(item));
                                 }
                             });

    ASSERT_EQ(taken.size(), static_cast<size_t>(kPushThreads * kPerThread));
    // Pops take the newest node while pushes go on, so order is not checked. 40000 nodes taken and
    // 40000 distinct pointers mean that none was lost or came out twice.
    const std::set<const Node*> unique(taken.begin(), taken.end());
    EXPECT_EQ(unique.size(), taken.size());
}

TEST(InterlockedList, FlushThenRepushRestoresArrivalOrder)
{
    // The consumer pattern of the program's hand-over queues: pop from a private list and
    // refill it from the shared one.
    Plat::InterlockedList shared;
    Plat::InterlockedList local;
    Node nodes[4];
    for (int i = 0; i < 4; ++i)
    {
        nodes[i].sequence = i;
        shared.push(&nodes[i]);
    }
    auto popInArrivalOrder = [&]() -> Node*
    {
        // The refill waits until the private list is empty. Newer nodes pushed on top of older
        // ones would be popped before them.
        if (local.empty())
        {
            Plat::InterlockedList::Item* item = shared.flush();
            while (item != nullptr)
            {
                Plat::InterlockedList::Item* next = item->next;
                local.push(item);
                item = next;
            }
        }
        return AsNode(local.pop());
    };
    EXPECT_EQ(popInArrivalOrder()->sequence, 0);
    EXPECT_EQ(popInArrivalOrder()->sequence, 1);
    // Pushed while nodes 2 and 3 still wait in the private list, so it must come out after both.
    Node late;
    late.sequence = 4;
    shared.push(&late);
    EXPECT_EQ(popInArrivalOrder()->sequence, 2);
    EXPECT_EQ(popInArrivalOrder()->sequence, 3);
    EXPECT_EQ(popInArrivalOrder()->sequence, 4);
    EXPECT_EQ(popInArrivalOrder(), nullptr);
}

TEST(RecursiveMutex, ReentersOnTheOwningThreadOnly)
{
    Plat::RecursiveMutex mutex;
    // A try on the owning thread would succeed by re-entry, so each try runs on a new thread. It
    // unlocks after a success and get() waits for the answer, which leaves the mutex as it was
    // found.
    auto tryFromOtherThread = [&mutex]
    {
        return std::async(std::launch::async,
                          [&mutex]
                          {
                              if (!mutex.try_lock())
                              {
                                  return false;
                              }
                              mutex.unlock();
                              return true;
                          })
            .get();
    };

    // Enter, the guard and TryEnter bring the depth to 3. Leave lowers it to 2 and the end of the
    // guard to 1, so other threads stay shut out until the last Leave.
    mutex.Enter();
    {
        std::lock_guard<Plat::RecursiveMutex> again(mutex);
        EXPECT_TRUE(mutex.TryEnter());
        mutex.Leave();
        EXPECT_FALSE(tryFromOtherThread());
    }
    EXPECT_FALSE(tryFromOtherThread());
    mutex.Leave();
    EXPECT_TRUE(tryFromOtherThread());
}

TEST(Atomic, ResultsAndConcurrentIds)
{
    std::atomic<int32_t> word{0};
    // Increment and decrement return the new value, exchange the old one: the last call returns -1
    // and stores 2.
    EXPECT_EQ(Plat::AtomicIncrement(word), 1);
    EXPECT_EQ(Plat::AtomicDecrement(word), 0);
    EXPECT_EQ(Plat::AtomicDecrement(word), -1);
    EXPECT_EQ(Plat::AtomicExchange(word, 2), -1);
    EXPECT_EQ(word.load(), 2);

    // Ids handed out from several threads are unique and dense.
    constexpr int kThreads = 8;
    constexpr int kPerThread = 2000;
    std::atomic<int32_t> counter{0};
    std::vector<std::vector<int32_t>> ids(kThreads);
    std::vector<std::thread> threads;
    threads.reserve(kThreads);
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [&, t]
            {
                for (int i = 0; i < kPerThread; ++i)
                {
                    // Each thread appends only to its own vector, and the outer vector already has
                    // its full size, so the counter is the only shared data written.
                    ids[t].push_back(Plat::AtomicIncrement(counter));
                }
            });
    }
    std::set<int32_t> all;
    for (int t = 0; t < kThreads; ++t)
    {
        threads[t].join();
        all.insert(ids[t].begin(), ids[t].end());
    }
    // 16000 distinct values with a lowest of 1 and a highest of 16000 leave no room for a gap.
    EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kPerThread));
    EXPECT_EQ(*all.begin(), 1);
    EXPECT_EQ(*all.rbegin(), kThreads * kPerThread);
}

TEST(ThreadName, SetAndReadOnTheCallingThread)
{
    // Names a fresh thread each time, so the test runner's own thread keeps its name.
    const auto nameOnNewThread = [](const char* name)
    {
        return std::async(std::launch::async,
                          [name]
                          {
                              Plat::SetThreadName(name);
                              return Plat::GetThreadName();
                          })
            .get();
    };
    EXPECT_EQ(nameOnNewThread("LoadThread"), "LoadThread");
    // Linux allows 16 bytes for a thread name with its terminator, which leaves the first 15
    // characters.
    EXPECT_EQ(nameOnNewThread("A very long thread name"), "A very long thr");
    EXPECT_EQ(nameOnNewThread(nullptr), "");
}
}  // namespace

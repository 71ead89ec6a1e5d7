/*
 * Tests a two-channel task queue by having tasks write to a log when they run and when they are
 * destroyed, so one list shows order, execution and lifetime together. AddTask takes ownership and
 * returns an id, and RunTasks then executes one channel's tasks, destroying each before the next
 * starts. Several tasks call back into the queue during a run to check cancelling, clearing,
 * nested runs and late additions. The last test swaps the log for a mutex-guarded record, because
 * producer threads add tasks while the main thread drains both channels.
 */
#include "game/game/src/gameobj/sync/gamesynctask.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace
{
// A task that logs its run ("name") and its destruction ("~name") and may act while it runs.
class LoggedTask : public TaskInterface::Task
{
public:
    LoggedTask(int channel, std::string name, std::vector<std::string>& log,
               std::function<void()> action = {})
        : m_channel(channel), m_name(std::move(name)), m_log(log), m_action(std::move(action))
    {
    }
    ~LoggedTask() override { m_log.push_back("~" + m_name); }

    int GetChannel() const override { return m_channel; }
    void Execute() override
    {
        // Logged before the action, so a throwing action still leaves the name, and whatever the
        // action causes comes after it.
        m_log.push_back(m_name);
        if (m_action)
        {
            m_action();
        }
    }

private:
    int m_channel;
    std::string m_name;
    // The destructor writes here too, so the log must outlive even a task that is dropped without
    // running.
    std::vector<std::string>& m_log;
    std::function<void()> m_action;
};

class GameSyncTaskTest : public testing::Test
{
protected:
    int32_t Add(int channel, const std::string& name, std::function<void()> action = {})
    {
        return m_queue.AddTask(std::make_unique<LoggedTask>(channel, name, m_log, action));
    }

    // Members are destroyed in reverse order, so the mutex the queue was built with is still there
    // while the queue goes down.
    Plat::RecursiveMutex m_scriptMutex;
    std::vector<std::string> m_log;  // declared before the queue: outlives its tasks
    GameSyncTask m_queue{m_scriptMutex};
};

using Log = std::vector<std::string>;

TEST_F(GameSyncTaskTest, IdsStartAtOneAcrossBothChannels)
{
    auto task = std::make_unique<LoggedTask>(1, "b", m_log);
    // Ownership moves into the queue below; the raw pointer stays usable because nothing runs or
    // cancels the task in this test.
    LoggedTask* raw = task.get();
    EXPECT_EQ(raw->id, -1);
    EXPECT_EQ(Add(0, "a"), 1);
    EXPECT_EQ(m_queue.AddTask(std::move(task)), 2);
    EXPECT_EQ(raw->id, 2);
    EXPECT_EQ(Add(0, "c"), 3);
}

TEST_F(GameSyncTaskTest, EachChannelRunsItsTasksInOrder)
{
    Add(0, "a");
    const int32_t b = Add(1, "b");
    Add(0, "c");
    m_queue.RunTasks(0);
    EXPECT_EQ(m_log, Log({"a", "~a", "c", "~c"}));
    EXPECT_TRUE(m_queue.IsTaskPending(1, b));
    m_queue.RunTasks(1);
    EXPECT_EQ(m_log, Log({"a", "~a", "c", "~c", "b", "~b"}));
    EXPECT_FALSE(m_queue.IsTaskPending(1, b));
    m_queue.RunTasks(2);  // no such channel: nothing happens
    m_queue.RunTasks(-1);
}

TEST_F(GameSyncTaskTest, AFailingTaskIsDroppedAndTheChannelGoesOn)
{
    Add(1, "a", [] { throw std::runtime_error("broken"); });
    Add(1, "b");
    m_queue.RunTasks(1);
    // "~a" before "b" shows that the exception was caught inside the run and the failed task freed
    // before the next one started.
    EXPECT_EQ(m_log, Log({"a", "~a", "b", "~b"}));
    // The channel is not left in its run: later tasks run too.
    Add(1, "c");
    m_queue.RunTasks(1);
    EXPECT_EQ(m_log, Log({"a", "~a", "b", "~b", "c", "~c"}));
}

TEST_F(GameSyncTaskTest, PendingUntilRunOrCancelled)
{
    // Both ids are captured by reference: b gets its value only after the first task is queued,
    // but before the run reads it.
    int32_t a = 0;
    int32_t b = 0;
    std::vector<bool> seen;
    a = Add(0, "a",
            [&]
            {
                seen.push_back(m_queue.IsTaskPending(0, a));  // still in the run
                seen.push_back(m_queue.IsTaskPending(0, b));  // waits in the run
                m_queue.CancelTask(0, b);                     // too late to cancel
            });
    b = Add(0, "b");
    EXPECT_TRUE(m_queue.IsTaskPending(0, a));
    EXPECT_FALSE(m_queue.IsTaskPending(1, a));
    m_queue.RunTasks(0);
    EXPECT_EQ(seen, std::vector<bool>({true, true}));
    EXPECT_EQ(m_log, Log({"a", "~a", "b", "~b"}));
    EXPECT_FALSE(m_queue.IsTaskPending(0, a));
    EXPECT_FALSE(m_queue.IsTaskPending(0, b));

    m_log.clear();
    const int32_t c = Add(0, "c");
    m_queue.CancelTask(1, c);  // wrong channel
    m_queue.CancelTask(0, c + 100);
    EXPECT_TRUE(m_queue.IsTaskPending(0, c));
    m_queue.CancelTask(0, c);
    EXPECT_FALSE(m_queue.IsTaskPending(0, c));
    // Cancelling destroys the task at once, without waiting for the next run.
    EXPECT_EQ(m_log, Log({"~c"}));
    m_queue.RunTasks(0);
    EXPECT_EQ(m_log, Log({"~c"}));
}

TEST_F(GameSyncTaskTest, ClearAllDestroysWithoutRunning)
{
    Add(0, "a");
    Add(1, "b");
    Add(0, "c");
    m_queue.ClearAll();
    // Clearing goes channel by channel, so "c" is destroyed before "b" although it was added
    // later.
    EXPECT_EQ(m_log, Log({"~a", "~c", "~b"}));
    m_queue.RunTasks(0);
    m_queue.RunTasks(1);
    EXPECT_EQ(m_log.size(), 3u);

    Log log;
    {
        Plat::RecursiveMutex script;
        GameSyncTask queue(script);
        queue.AddTask(std::make_unique<LoggedTask>(1, "d", log));
    }
    // The inner scope has ended, so this entry comes from the queue's own destruction, which drops
    // waiting tasks unrun.
    EXPECT_EQ(log, Log({"~d"}));
}

TEST_F(GameSyncTaskTest, TasksQueuedWhileRunningRunInTheSameRun)
{
    Add(0, "a",
        [&]
        {
            Add(0, "b", [&] { Add(0, "c"); });
            Add(1, "other");
        });
    m_queue.RunTasks(0);
    EXPECT_EQ(m_log, Log({"a", "~a", "b", "~b", "c", "~c"}));
    m_queue.RunTasks(1);
    EXPECT_EQ(m_log.back(), "~other");
}

// A task that empties the queue or runs its own channel again must not pull the run in
// progress out from under itself.
TEST_F(GameSyncTaskTest, RunningTaskMayClearOrRunItsQueue)
{
    Add(0, "a", [&] { m_queue.RunTasks(0); });
    Add(0, "b",
        [&]
        {
            m_queue.ClearAll();
            Add(0, "after");
        });
    Add(0, "c");
    Add(1, "d");
    m_queue.RunTasks(0);
    // The nested run in "a" starts nothing, as "~a" still comes before "b". Clearing in "b"
    // destroys "c" and "d" at once, but "b" itself lives until its action returns. "after" was
    // queued after the clearing, so it still runs.
    EXPECT_EQ(m_log, Log({"a", "~a", "b", "~c", "~d", "~b", "after", "~after"}));
}

TEST_F(GameSyncTaskTest, TaskWithoutAValidChannelIsRefused)
{
    EXPECT_EQ(Add(2, "bad"), -1);
    EXPECT_EQ(Add(-1, "bad too"), -1);
    EXPECT_EQ(m_log, Log({"~bad", "~bad too"}));
    EXPECT_EQ(m_queue.AddTask(nullptr), -1);
    // Refused tasks use up no id: after three refusals the first accepted task still gets 1.
    EXPECT_EQ(Add(0, "good"), 1);
}

TEST_F(GameSyncTaskTest, RunHoldsTheScriptMutex)
{
    std::vector<bool> otherThreadGotIt;
    Add(1, "probe",
        [&]
        {
            // The probe needs a second thread because the mutex is recursive: the thread running
            // the task could enter it again and prove nothing.
            std::thread other(
                [&]
                {
                    const bool got = m_scriptMutex.TryEnter();
                    if (got)
                    {
                        m_scriptMutex.Leave();
                    }
                    otherThreadGotIt.push_back(got);
                });
            other.join();
        });
    m_queue.RunTasks(1);
    EXPECT_EQ(otherThreadGotIt, std::vector<bool>({false}));
}

// A task that records its id and channel into a shared list.
class CountedTask : public TaskInterface::Task
{
public:
    struct Record
    {
        std::mutex mutex;
        std::vector<std::pair<int, int32_t>> runs;  // channel, id; guarded by mutex
    };

    CountedTask(int channel, Record& record) : m_channel(channel), m_record(record) {}
    int GetChannel() const override { return m_channel; }
    void Execute() override
    {
        std::lock_guard<std::mutex> lock(m_record.mutex);
        m_record.runs.emplace_back(m_channel, id);
    }

private:
    int m_channel;
    Record& m_record;
};

TEST(GameSyncTaskConcurrencyTest, TasksAddedFromManyThreadsRunOnceInTheirOrder)
{
    constexpr int kThreads = 4;
    constexpr int kPerThread = 400;
    Plat::RecursiveMutex script;
    GameSyncTask queue(script);
    CountedTask::Record record;
    // Sized before the threads start, so the outer vector never reallocates, and each producer
    // appends only to its own inner vector.
    std::vector<std::vector<int32_t>> idsByThread(kThreads);
    std::atomic<int> producersDone{0};

    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t)
    {
        producers.emplace_back(
            [&, t]
            {
                for (int i = 0; i < kPerThread; ++i)
                {
                    // Channels alternate per thread: thread 1 sends its task 0 to channel 1 and
                    // its task 1 to channel 0.
                    idsByThread[t].push_back(
                        queue.AddTask(std::make_unique<CountedTask>((t + i) % 2, record)));
                }
                producersDone.fetch_add(1);
            });
    }
    // Runs both channels while the producers add.
    while (producersDone.load() < kThreads)
    {
        queue.RunTasks(0);
        queue.RunTasks(1);
    }
    for (std::thread& producer : producers)
    {
        producer.join();
    }
    // The loop can end with tasks still queued, for example one added to channel 0 just after its
    // last run, so both channels are drained once more after the joins.
    queue.RunTasks(0);
    queue.RunTasks(1);

    ASSERT_EQ(record.runs.size(), static_cast<size_t>(kThreads * kPerThread));
    std::set<int32_t> ids;
    // Ids run from 1 to 1600, so 1601 entries let an id be the index directly, with entry 0
    // unused.
    std::vector<size_t> runIndex(kThreads * kPerThread + 1);
    for (size_t i = 0; i < record.runs.size(); ++i)
    {
        const int32_t id = record.runs[i].second;
        ASSERT_GE(id, 1);
        ASSERT_LE(id, kThreads * kPerThread);
        ids.insert(id);
        runIndex[static_cast<size_t>(id)] = i;
    }
    EXPECT_EQ(ids.size(), record.runs.size());
    // One thread's tasks on one channel run in the order that thread added them.
    for (int t = 0; t < kThreads; ++t)
    {
        // Tasks i - 2 and i share a channel, since adding 2 keeps the parity. Neighbours i - 1 and
        // i are on different channels, where no order is checked.
        for (int i = 2; i < kPerThread; ++i)
        {
            EXPECT_LT(runIndex[static_cast<size_t>(idsByThread[t][i - 2])],
                      runIndex[static_cast<size_t>(idsByThread[t][i])]);
        }
    }
}
}  // namespace

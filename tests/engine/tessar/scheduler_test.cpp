/*
 * Runs a job scheduler through its life: creation, jobs queued from several threads, waiting,
 * forking, processor masks and shutdown. Only one scheduler can exist at a time, so the fixture
 * checks that there is none before a test and destroys whatever is left after it. Jobs report
 * through locals captured by reference, so a test has to wait for them, or destroy the scheduler,
 * before those locals go out of scope. Threads meet through handles, gates and futures, and the
 * time limit on gates and futures only turns a hang into a failure.
 */
#include "engine/tessar/scheduler.h"

#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/debug/fatalhandler.h"
#include "engine/debug/tracehandlers.h"
#include "engine/platform/thread.h"

namespace
{
using Tessar::JobHandle;
using Tessar::Scheduler;

// Safety net only: nothing here depends on how long anything takes.
constexpr auto kHangGuard = std::chrono::seconds(30);

constexpr int kThreads = 4;
constexpr int kJobsEach = 400;

// A one-way gate that jobs can wait at until the test opens it.
class Gate
{
public:
    void Open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    // Returns false if the gate is still shut after the limit. The predicate is checked before
    // sleeping, so a gate opened earlier lets the caller straight through, and a spurious wake-up
    // does not.
    bool WaitOpen()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, kHangGuard, [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

class SchedulerTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(Scheduler::GetInstance(), nullptr); }
    // Also runs after tests that destroyed the scheduler themselves, which relies on Destroy doing
    // nothing when none exists. Forking is switched back on so that a test that disabled it does
    // not affect the next one.
    void TearDown() override
    {
        Scheduler::Destroy();
        Tessar::SetEnableFork(true);
    }

    Scheduler* Start(int workers)
    {
        Scheduler* scheduler = Scheduler::Create(workers);
        EXPECT_NE(scheduler, nullptr);
        return scheduler;
    }
};

TEST_F(SchedulerTest, JobsFromSeveralThreadsRunExactlyOnce)
{
    Scheduler* scheduler = Start(3);
    std::vector<std::atomic<int>> runs(kThreads * kJobsEach);
    std::vector<std::thread> submitters;
    for (int t = 0; t < kThreads; ++t)
    {
        submitters.emplace_back(
            [&, t]
            {
                std::vector<JobHandle> handles;
                for (int i = 0; i < kJobsEach; ++i)
                {
                    // Each job has its own slot: job 5 of thread 2 counts in runs[2 * 400 + 5],
                    // which is 805. A slot left at 0 is a lost job and a 2 is a job run twice.
                    handles.push_back(
                        scheduler->Schedule([&runs, t, i] { ++runs[t * kJobsEach + i]; }));
                }
                for (const JobHandle& handle : handles)
                {
                    scheduler->Wait(handle);
                    EXPECT_TRUE(handle.IsFinished());
                }
            });
    }
    for (std::thread& submitter : submitters)
    {
        submitter.join();
    }
    for (size_t i = 0; i < runs.size(); ++i)
    {
        ASSERT_EQ(runs[i].load(), 1) << "job " << i;
    }
}

TEST_F(SchedulerTest, WaitingThreadRunsQueuedJobsItself)
{
    Scheduler* scheduler = Start(0);  // nobody else could run them
    std::thread::id ranOn;
    int order = 0;
    int firstAt = -1;
    int secondAt = -1;
    JobHandle first = scheduler->Schedule([&] { firstAt = order++; });
    JobHandle second = scheduler->Schedule(
        [&]
        {
            secondAt = order++;
            ranOn = std::this_thread::get_id();
        });
    // Certain rather than a matter of timing: without workers, nothing runs until some thread
    // waits.
    EXPECT_FALSE(second.IsFinished());
    // Waiting for the second job runs the first one too, because the waiting thread takes jobs
    // from the front of the queue.
    scheduler->Wait(second);
    EXPECT_TRUE(first.IsFinished());
    EXPECT_EQ(firstAt, 0);  // queued jobs run in order
    EXPECT_EQ(secondAt, 1);
    EXPECT_EQ(ranOn, std::this_thread::get_id());

    // Another thread that waits helps the same way.
    std::atomic<bool> ran{false};
    JobHandle third = scheduler->Schedule([&] { ran = true; });
    std::thread([&] { scheduler->Wait(third); }).join();
    EXPECT_TRUE(ran.load());
    scheduler->Wait(JobHandle());  // an empty handle counts as finished
}

TEST_F(SchedulerTest, JobWaitingForAnotherJobRunsItOnItsWorker)
{
    Scheduler* scheduler = Start(1);
    std::promise<int> innerRanOn;
    std::future<int> result = innerRanOn.get_future();
    scheduler->Schedule(
        [scheduler, &innerRanOn]
        {
            // Neither a processor number nor the -1 a foreign thread gets, so a -2 in the result
            // means the inner job did not run.
            int processor = -2;
            JobHandle inner = scheduler->Schedule(
                [scheduler, &processor] { processor = scheduler->GetCurrentProcessor(); });
            // The inner job writes to a local of this one, so this job must not return before the
            // inner one has finished.
            scheduler->Wait(inner);
            innerRanOn.set_value(processor);
        });
    // The main thread does not help here: only the waiting worker can run the inner job.
    ASSERT_EQ(result.wait_for(kHangGuard), std::future_status::ready);
    EXPECT_EQ(result.get(), 1);
}

TEST_F(SchedulerTest, ForkedJobsAreChildrenOfTheForkingJob)
{
    Scheduler* scheduler = Start(1);
    Gate childGate;
    Gate childStarted;
    std::atomic<int> childrenDone{0};
    std::atomic<int> grandchildrenDone{0};
    JobHandle parent = scheduler->Schedule(
        [&]
        {
            // This first child blocks the only worker at the gate. The other five stay queued
            // behind it, so the parent cannot count as finished when the main thread checks it.
            Tessar::Fork(
                [&]
                {
                    childStarted.Open();
                    childGate.WaitOpen();
                    ++childrenDone;
                });
            for (int i = 0; i < 5; ++i)
            {
                Tessar::Fork(
                    [&]
                    {
                        Tessar::Fork([&] { ++grandchildrenDone; });
                        ++childrenDone;
                    });
            }
        });
    // The one worker ran the parent to its end before it took the first child.
    ASSERT_TRUE(childStarted.WaitOpen());
    EXPECT_FALSE(parent.IsFinished());
    childGate.Open();
    // Returns only once the whole tree below the parent is done: the gated child plus five more
    // make 6 children, and those five fork one grandchild each. The grandchildren are forked by
    // children, not by the parent itself, so the wait has to reach two levels down.
    scheduler->Wait(parent);
    EXPECT_EQ(childrenDone.load(), 6);
    EXPECT_EQ(grandchildrenDone.load(), 5);

    // Outside any job a fork is a job of its own.
    std::atomic<bool> ran{false};
    JobHandle single = Tessar::Fork([&] { ran = true; });
    scheduler->Wait(single);
    EXPECT_TRUE(ran.load());
}

TEST_F(SchedulerTest, DisabledForkRunsForkedJobsInline)
{
    Scheduler* scheduler = Start(2);
    Tessar::SetEnableFork(false);
    EXPECT_FALSE(Tessar::IsForkEnabled());
    std::promise<bool> sameThread;
    std::future<bool> result = sameThread.get_future();
    scheduler->Schedule(
        [&]
        {
            const std::thread::id self = std::this_thread::get_id();
            std::thread::id childThread;
            JobHandle child = Tessar::Fork([&] { childThread = std::this_thread::get_id(); });
            // With forking disabled the child has run before Fork returns, so no Wait is needed.
            // Testing IsFinished first means childThread is read only once nobody can still be
            // writing it.
            sameThread.set_value(child.IsFinished() && childThread == self);
        });
    ASSERT_EQ(result.wait_for(kHangGuard), std::future_status::ready);
    EXPECT_TRUE(result.get());
}

// Uses no fixture, since the point is that no scheduler is ever created. Fork then runs the job
// before it returns, which is why a plain bool is enough.
TEST(SchedulerWithout, ForkRunsInlineWhenNoSchedulerExists)
{
    ASSERT_EQ(Scheduler::GetInstance(), nullptr);
    bool ran = false;
    JobHandle handle = Tessar::Fork([&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_TRUE(handle.IsFinished());
    Scheduler::Destroy();  // nothing to do
}

TEST_F(SchedulerTest, ThreadsKnowWhereTheyRun)
{
    Scheduler* scheduler = Start(2);
    // Two workers plus the main thread, which is processor 0.
    EXPECT_EQ(scheduler->GetProcessorCount(), 3);
    EXPECT_TRUE(scheduler->IsMainThread());
    EXPECT_EQ(scheduler->GetCurrentProcessor(), 0);
    EXPECT_EQ(Scheduler::Create(1), nullptr);  // one scheduler at a time

    bool otherIsMain = true;
    int otherProcessor = 0;
    std::thread(
        [&]
        {
            otherIsMain = scheduler->IsMainThread();
            otherProcessor = scheduler->GetCurrentProcessor();
        })
        .join();
    EXPECT_FALSE(otherIsMain);
    EXPECT_EQ(otherProcessor, -1);

    // One job bound to each processor, in turn; processor 0's runs here while we wait.
    for (int processor = 0; processor < scheduler->GetProcessorCount(); ++processor)
    {
        int ranOn = -2;
        bool wasMain = false;
        std::string threadName;
        // The second argument is a bit mask of allowed processors: processor 2 gives 1 << 2, which
        // is 4, and excludes the main thread and worker 1.
        JobHandle job = Tessar::Fork(
            [&]
            {
                ranOn = scheduler->GetCurrentProcessor();
                wasMain = scheduler->IsMainThread();
                threadName = Plat::GetThreadName();
            },
            uint32_t{1} << processor);
        scheduler->Wait(job);
        EXPECT_EQ(ranOn, processor);
        EXPECT_EQ(wasMain, processor == 0);
        if (processor > 0)
        {
            EXPECT_EQ(threadName, "Tessar worker " + std::to_string(processor));
        }
    }
}

TEST_F(SchedulerTest, DestroyRunsEveryPendingJob)
{
    Scheduler* scheduler = Start(2);
    std::atomic<int> runs{0};
    for (int i = 0; i < 200; ++i)
    {
        // Jobs 0, 3, 6 and so on may run anywhere; a remainder of 1 gives mask 2 for worker 1, and
        // a remainder of 2 gives mask 4 for worker 2.
        const uint32_t affinity = i % 3 == 0 ? Tessar::kAnyProcessor : uint32_t{1} << (i % 3);
        scheduler->Schedule(
            [&runs]
            {
                Tessar::Fork([&runs] { ++runs; });  // jobs queued while shutting down run too
                ++runs;
            },
            affinity);
    }
    // Nobody waits for these, so Destroy has to run them itself on the calling thread.
    for (int i = 0; i < 20; ++i)
    {
        scheduler->Schedule([&runs] { ++runs; }, 1);  // bound to the main thread
    }
    Scheduler::Destroy();
    EXPECT_EQ(Scheduler::GetInstance(), nullptr);
    // 200 jobs that each count themselves and one fork make 400, plus the 20 bound to the main
    // thread.
    EXPECT_EQ(runs.load(), 420);
}

TEST_F(SchedulerTest, DestroyOffTheMainThreadIsAFatalStop)
{
    Start(1);
    std::string message;
    std::thread(
        [&]
        {
            // Turns the fatal stop into an exception. It has to be caught inside this lambda,
            // because an exception leaving a thread's function ends the process.
            dbFatal::ScopedThrowingHandler throwing;
            try
            {
                Scheduler::Destroy();
            }
            catch (const dbFatal::FatalException& e)
            {
                message = e.what();
            }
        })
        .join();
    EXPECT_NE(message.find("off the main thread"), std::string::npos);
    // The refused call leaves the scheduler in place, and TearDown then destroys it from the main
    // thread.
    EXPECT_NE(Scheduler::GetInstance(), nullptr);
}

TEST_F(SchedulerTest, WorkersRestoreAFloatingPointStateThatAJobChanged)
{
    Scheduler* scheduler = Start(1);
    std::mutex linesMutex;
    std::vector<std::string> lines;
    // Trace lines can come from the worker while this thread is running, hence the mutex. The
    // handler refers to locals of this test, so it is removed before they go.
    const int handler = dbTrace::AddHandler(
        [&](const char* line)
        {
            std::lock_guard<std::mutex> lock(linesMutex);
            lines.emplace_back(line);
        });
    constexpr unsigned kFlushToZero = 0x8000;
    // Starts with the bit set, so the check below also fails if the job never stores a value.
    unsigned seenByNextJob = kFlushToZero;
    // The control register belongs to a thread, so both jobs are bound to worker 1 with mask 2.
    // The second can then only see the flag if the worker did not restore its state in between.
    JobHandle changer = scheduler->Schedule([] { _mm_setcsr(_mm_getcsr() | kFlushToZero); }, 2);
    JobHandle next = scheduler->Schedule([&] { seenByNextJob = _mm_getcsr(); }, 2);
    scheduler->Wait(changer);
    scheduler->Wait(next);
    dbTrace::RemoveHandler(handler);

    EXPECT_EQ(seenByNextJob & kFlushToZero, 0u);
    std::lock_guard<std::mutex> lock(linesMutex);
    bool traced = false;
    for (const std::string& line : lines)
    {
        traced = traced || line.find("TESSAR -- fp state restored") != std::string::npos;
    }
    EXPECT_TRUE(traced);
}
}  // namespace

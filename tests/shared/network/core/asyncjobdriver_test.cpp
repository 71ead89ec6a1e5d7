#include "shared/network/core/asyncjobdriver.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "shared/network/core/asyncjob.h"
#include "support/tracecapture.h"

namespace
{
using Net::AsyncJob;
using Net::AsyncJobDriver;
using Net::JobState;

// What the test sees of a job, kept outside it so that it outlives the job.
struct Probe
{
    int steps = 0;
    int waits = 0;
    bool destroyed = false;
};

class ScriptedJob : public AsyncJob
{
public:
    ScriptedJob(std::string name, Probe& probe, std::function<JobState()> step)
        : AsyncJob(std::move(name)), m_probe(probe), m_step(std::move(step))
    {
    }
    ~ScriptedJob() override { m_probe.destroyed = true; }

    JobState Process() override
    {
        ++m_probe.steps;
        return m_step();
    }
    void WaitUntilDone() override { ++m_probe.waits; }

private:
    Probe& m_probe;
    std::function<JobState()> m_step;
};

ScriptedJob* MakeJob(std::string name, Probe& probe, std::function<JobState()> step)
{
    auto* job = new ScriptedJob(std::move(name), probe, std::move(step));
    EXPECT_NE(job, nullptr);
    return job;
}

ScriptedJob* MakeJob(std::string name, Probe& probe, JobState answer)
{
    return MakeJob(std::move(name), probe, [answer] { return answer; });
}

std::vector<std::string> Names(const AsyncJobDriver::JobList& list)
{
    std::vector<std::string> names;
    for (const AsyncJobDriver::JobEntry& entry : list)
    {
        names.push_back(entry.job->GetName());
    }
    return names;
}

std::vector<std::string> HeldNames(const AsyncJobDriver& driver)
{
    AsyncJobDriver::JobList list;
    driver.CollectJobs(list, nullptr);
    return Names(list);
}

TEST(AsyncJobDriverTest, EachStateDecidesWhichPassesStepTheJob)
{
    struct Case
    {
        JobState answer;
        bool steppedByReadyPass;
        bool running;
    };
    const Case cases[] = {
        {Net::kJobReady, true, true},
        {Net::kJobWaiting, false, true},
        {Net::kJobFinished, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.answer));
        AsyncJobDriver driver;
        Probe probe;
        driver.AddJob(MakeJob("StepAsync", probe, c.answer));
        EXPECT_TRUE(driver.Step(true));  // a new job is ready
        EXPECT_EQ(probe.steps, 1);

        EXPECT_EQ(driver.Step(true), c.steppedByReadyPass);
        EXPECT_EQ(probe.steps, c.steppedByReadyPass ? 2 : 1);
        EXPECT_EQ(driver.IsJobRunning("StepAsync", nullptr), c.running);
        EXPECT_EQ(probe.destroyed, !c.running);

        const int before = probe.steps;
        EXPECT_EQ(driver.Step(false), c.running);
        EXPECT_EQ(probe.steps, before + (c.running ? 1 : 0));
    }
}

TEST(AsyncJobDriverTest, AJobAddedInsideProcessWaitsForTheNextPass)
{
    AsyncJobDriver driver;
    Probe starter;
    Probe started;
    driver.AddJob(MakeJob("StartAsync", starter,
                          [&]
                          {
                              if (starter.steps == 1)
                              {
                                  driver.AddJob(
                                      MakeJob("PostEventAsync", started, Net::kJobFinished));
                              }
                              return Net::kJobWaiting;
                          }));

    EXPECT_TRUE(driver.Step(false));
    EXPECT_EQ(starter.steps, 1);
    EXPECT_EQ(started.steps, 0);
    AsyncJobDriver::JobList ready;
    driver.CollectReadyJobs(ready);
    EXPECT_EQ(Names(ready), std::vector<std::string>{"PostEventAsync"});

    // The frame's ready loop picks it up; the waiting job is left for the next frame.
    EXPECT_TRUE(driver.Step(true));
    EXPECT_EQ(starter.steps, 1);
    EXPECT_EQ(started.steps, 1);
    EXPECT_TRUE(started.destroyed);
    EXPECT_FALSE(driver.Step(true));
}

TEST(AsyncJobDriverTest, AJobDeletedDuringAPassIsNotSteppedAfterwards)
{
    enum Target
    {
        kNext,
        kPrevious,
        kSelf,
        kNextReplaced,  // the next one, and a new job (likely at its address) added in its place
    };
    struct Case
    {
        Target target;
        std::vector<int> steps;  // of the first, second and third job after one pass
        std::vector<std::string> held;
    };
    const Case cases[] = {
        {kNext, {1, 1, 0}, {"A", "B"}},
        {kPrevious, {1, 1, 1}, {"B", "C"}},
        {kSelf, {1, 1, 1}, {"A", "C"}},
        {kNextReplaced, {1, 1, 0}, {"A", "B", "D"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.target));
        AsyncJobDriver driver;
        Probe probes[3];
        Probe replacement;
        ScriptedJob* jobs[3] = {};
        jobs[0] = MakeJob("A", probes[0], Net::kJobWaiting);
        jobs[1] = MakeJob("B", probes[1],
                          [&]() -> JobState
                          {
                              switch (c.target)
                              {
                                  case kNext:
                                      delete jobs[2];
                                      break;
                                  case kPrevious:
                                      delete jobs[0];
                                      break;
                                  case kSelf:
                                      delete jobs[1];
                                      return Net::kJobWaiting;
                                  case kNextReplaced:
                                      delete jobs[2];
                                      driver.AddJob(MakeJob("D", replacement, Net::kJobWaiting));
                                      break;
                              }
                              return Net::kJobWaiting;
                          });
        jobs[2] = MakeJob("C", probes[2], Net::kJobWaiting);
        for (ScriptedJob* job : jobs)
        {
            driver.AddJob(job);
        }

        EXPECT_TRUE(driver.Step(false));
        EXPECT_EQ((std::vector<int>{probes[0].steps, probes[1].steps, probes[2].steps}), c.steps);
        EXPECT_EQ(replacement.steps, 0);
        EXPECT_EQ(HeldNames(driver), c.held);
    }
}

TEST(AsyncJobDriverTest, AFinishedJobStopsRunningAtOnceAndLeavesAfterThePass)
{
    AsyncJobDriver driver;
    Probe owned;
    Probe kept;
    Probe observer;
    ScriptedJob* ownedJob = MakeJob("JoinAsync", owned, Net::kJobFinished);
    ScriptedJob* keptJob = MakeJob("HostAsync", kept, Net::kJobFinished);
    std::vector<bool> seen;
    driver.AddJob(ownedJob);
    driver.RegisterJob(keptJob);
    driver.AddJob(MakeJob("Observer", observer,
                          [&]
                          {
                              AsyncJobDriver::JobEntry entry;
                              seen = {driver.IsJobRunning("JoinAsync", nullptr),
                                      driver.IsJobRunning("HostAsync", nullptr),
                                      driver.HasJob(ownedJob), driver.FindJob(ownedJob, entry)};
                              return Net::kJobWaiting;
                          }));

    EXPECT_TRUE(driver.Step(false));
    // Still held until the purge, but neither running nor found.
    EXPECT_EQ(seen, (std::vector<bool>{false, false, true, false}));
    EXPECT_TRUE(owned.destroyed);
    EXPECT_FALSE(kept.destroyed);
    EXPECT_EQ(keptJob->GetDriver(), nullptr);
    EXPECT_FALSE(driver.HasJob(keptJob));
    EXPECT_EQ(HeldNames(driver), std::vector<std::string>{"Observer"});

    // A job that is let go can be held again.
    driver.RegisterJob(keptJob);
    EXPECT_EQ(keptJob->GetDriver(), &driver);
    delete keptJob;
    EXPECT_FALSE(driver.HasJob(keptJob));
}

TEST(AsyncJobDriverTest, IsJobRunningMatchesTheExactNameAndSkipsTheExcepted)
{
    AsyncJobDriver driver;
    Probe probes[2];
    ScriptedJob* first = MakeJob("JoinAsync", probes[0], Net::kJobWaiting);
    driver.AddJob(first);
    struct Case
    {
        const char* name;
        bool exceptFirst;
        bool running;
    };
    const Case alone[] = {
        {"JoinAsync", false, true},   {"JoinAsync", true, false}, {"Join", false, false},
        {"JoinAsyncX", false, false}, {nullptr, false, false},
    };
    for (const Case& c : alone)
    {
        SCOPED_TRACE(c.name != nullptr ? c.name : "(null)");
        EXPECT_EQ(driver.IsJobRunning(c.name, c.exceptFirst ? first : nullptr), c.running);
    }
    ScriptedJob* second = MakeJob("JoinAsync", probes[1], Net::kJobWaiting);
    driver.AddJob(second);
    EXPECT_TRUE(driver.IsJobRunning("JoinAsync", first));

    AsyncJobDriver::JobList named;
    driver.CollectJobs(named, "JoinAsync");
    ASSERT_EQ(named.size(), 2u);
    EXPECT_EQ(named[0].job, first);
    EXPECT_EQ(named[1].job, second);
    EXPECT_TRUE(named[0].owned);
}

TEST(AsyncJobDriverTest, ADestroyedDriverDeletesItsOwnedJobsAndLetsTheOthersGo)
{
    Probe owned;
    Probe kept;
    ScriptedJob* keptJob = MakeJob("CacheAsync", kept, Net::kJobWaiting);
    {
        testsupport::TraceCapture trace("AsyncJobDriver::");
        auto driver = std::make_unique<AsyncJobDriver>();
        driver->AddJob(MakeJob("WaitAsync", owned, Net::kJobWaiting));
        driver->RegisterJob(keptJob);
        EXPECT_TRUE(driver->Step(false));
        driver.reset();
        EXPECT_EQ(trace.Lines(),
                  std::vector<std::string>{"AsyncJobDriver::~AsyncJobDriver() - dynamically "
                                           "allocated job WaitAsync is still running"});
    }
    EXPECT_TRUE(owned.destroyed);
    EXPECT_FALSE(kept.destroyed);
    EXPECT_EQ(keptJob->GetDriver(), nullptr);
    delete keptJob;  // names no driver any more
}

TEST(AsyncJobDriverTest, RemovedJobsAreForgottenWithoutBeingDeleted)
{
    Probe probes[20];
    std::vector<ScriptedJob*> jobs;
    std::vector<std::string> expected;
    auto driver = std::make_unique<AsyncJobDriver>();
    // More than the driver holds without the heap.
    for (int i = 0; i < 20; ++i)
    {
        jobs.push_back(MakeJob("Job" + std::to_string(i), probes[i], Net::kJobWaiting));
        driver->AddJob(jobs.back());
        if (i % 3 != 0)
        {
            expected.push_back(jobs.back()->GetName());
        }
    }
    for (int i = 0; i < 20; i += 3)
    {
        driver->RemoveJob(jobs[static_cast<size_t>(i)]);
        EXPECT_EQ(jobs[static_cast<size_t>(i)]->GetDriver(), nullptr);
    }
    Probe stranger;
    ScriptedJob* strangerJob = MakeJob("Stranger", stranger, Net::kJobWaiting);
    driver->RemoveJob(strangerJob);
    driver->RemoveJob(nullptr);

    EXPECT_TRUE(driver->Step(false));
    EXPECT_EQ(HeldNames(*driver), expected);
    for (int i = 0; i < 20; ++i)
    {
        EXPECT_EQ(probes[i].steps, i % 3 != 0 ? 1 : 0);
        EXPECT_FALSE(probes[i].destroyed);
    }

    // Waiting covers the owned jobs only.
    driver->RegisterJob(strangerJob);
    driver->WaitForOwnedJobs();
    EXPECT_EQ(stranger.waits, 0);
    EXPECT_EQ(probes[1].waits, 1);
    EXPECT_EQ(probes[0].waits, 0);

    driver.reset();
    delete strangerJob;
    for (int i = 0; i < 20; i += 3)
    {
        delete jobs[static_cast<size_t>(i)];
    }
}

TEST(AsyncJobDriverTest, AJobHeldByADriverIsNotAddedAgain)
{
    testsupport::TraceCapture trace("AsyncJobDriver::AddJob - error, ");
    AsyncJobDriver driver;
    AsyncJobDriver other;
    Probe probe;
    ScriptedJob* job = MakeJob("JoinAsync", probe, Net::kJobWaiting);
    driver.AddJob(job);
    driver.AddJob(job);
    other.RegisterJob(job);
    EXPECT_EQ(trace.Count("job JoinAsync is already held by a driver"), 2u);
    EXPECT_EQ(job->GetDriver(), &driver);
    EXPECT_FALSE(other.HasJob(job));
    EXPECT_TRUE(driver.Step(false));
    EXPECT_EQ(probe.steps, 1);
}
}  // namespace

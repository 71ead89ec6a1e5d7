/*
 * Checks how a Steam job ends, by its answer or by its time-out, and how a cache job takes over a
 * fetch request. The waiting tests install a virtual clock, so sleeping costs no real time and can
 * be counted. Their job has to be registered with a driver before it is waited for, because one
 * without a driver counts as finished at once. The cache test needs neither clock nor driver and
 * calls the job directly.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/platform/clock.h"
#include "engine/platform/time.h"
#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/steam/steamasyncjob.h"
#include "shared/network/steam/steamcacheasyncjob.h"
#include "support/tracecapture.h"

namespace
{
// A Steam job whose call completes after `answerAfter` steps (0: never).
class CountingJob : public Net::SteamAsyncJob
{
public:
    CountingJob(uint32_t timeout, int answerAfter)
        : SteamAsyncJob("CountingJob", timeout), m_answerAfter(answerAfter)
    {
    }
    Net::JobState Process() override
    {
        // With 0 the test stops before the increment, so the job never finishes by itself.
        // Otherwise the steps are counted from 1, and the one that reaches the limit finishes the
        // job before the base class looks at it.
        if (m_answerAfter != 0 && ++m_steps >= m_answerAfter)
        {
            SetFinished();
        }
        return SteamAsyncJob::Process();
    }
    void OnTimeout() override { ++timeouts; }

    int timeouts = 0;

private:
    int m_answerAfter;
    int m_steps = 0;
};

class SteamAsyncJobTest : public ::testing::Test
{
protected:
    void SetUp() override { Plat::Time::SetClock(&clock); }
    // The clock is a member of the fixture, so the global pointer to it is cleared before it goes
    // away.
    void TearDown() override { Plat::Time::SetClock(nullptr); }

    Plat::VirtualClock clock;
};

TEST_F(SteamAsyncJobTest, AJobNoDriverHoldsIsDone)
{
    // The job has no answer coming and its time-out has not passed, yet it finishes on the first
    // step.
    CountingJob job(1000, 0);
    EXPECT_EQ(job.Process(), Net::kJobFinished);
    EXPECT_EQ(job.timeouts, 0);
}

// Waiting at destruction: the time-out ends the wait even though no frame passes.
TEST_F(SteamAsyncJobTest, WaitingEndsByTheAnswerOrTheTimeout)
{
    struct Case
    {
        uint32_t timeout;
        int answerAfter;
        bool wait;
        int sleeps;
        int timeouts;
    };
    // In the second case steps one and two are each followed by a sleep and the third finishes,
    // giving 2 sleeps.
    const Case cases[] = {
        {100, 0, true, 5, 1},   // never answered: 5 waits of 20 ms
        {1000, 3, true, 2, 0},  // answered at the third step
        {100, 0, false, 0, 0},  // not waited for
    };
    for (const Case& c : cases)
    {
        Net::AsyncJobDriver driver;
        CountingJob job(c.timeout, c.answerAfter);
        job.SetWaitOnDestruction(c.wait);
        driver.RegisterJob(&job);
        testsupport::TraceCapture traces("SteamAsyncJob::");
        // The clock keeps counting across the cases, so only the difference is compared.
        const int sleepsBefore = clock.GetSleepCount();
        job.WaitUntilDone();
        EXPECT_EQ(clock.GetSleepCount() - sleepsBefore, c.sleeps);
        EXPECT_EQ(job.timeouts, c.timeouts);
        EXPECT_EQ(traces.Count("timed out (elapsed=0.100000)"), c.timeouts == 1 ? 1u : 0u);
        // A wait that ends by time-out is traced as completed as well.
        EXPECT_EQ(traces.Count("completed"), c.wait ? 1u : 0u);
        // The job is a local the driver knows by address, and it is destroyed before the driver,
        // so it is taken out first.
        driver.RemoveJob(&job);
    }
}

// A fetch request becomes the job's keys; another request gives no job.
TEST(SteamCacheAsyncJob, TakesTheFetchRequestsKeys)
{
    class NameCache : public Net::Cache
    {
    public:
        NameCache() : Cache("NameCache", 60, 10, 0) {}

    protected:
        Net::CacheEntry* CreateEntry(uint64_t key) override { return new Net::CacheEntry(key); }
        // The cache starts no fetch of its own; the test builds the request by hand.
        Net::CacheAsync* CreateFetchJob(Net::CacheKeyMap) override { return nullptr; }
        const char* GetFetchJobName() const override { return "Fetch"; }
    };
    class FetchJob : public Net::SteamCacheAsyncJob
    {
    public:
        FetchJob(Net::CacheFetchRequest& request, int tag)
            : SteamCacheAsyncJob("SteamFetchAsync", request), value(tag)
        {
        }
        Net::JobState Process() override
        {
            Finish();
            return Net::kJobFinished;
        }
        int value;
    };

    NameCache cache;
    Net::CacheEntry* entry = cache.Find(7);
    ASSERT_NE(entry, nullptr);
    // The arguments after the request are passed on to the job's constructor, so the 5 arrives as
    // `tag`.
    Net::OwnedJob job = Net::SteamCacheAsyncJob::CreateFor<FetchJob>(
        std::make_unique<Net::CacheFetchRequest>(cache, Net::CacheKeyMap{{7, entry}}), 5);
    ASSERT_NE(job, nullptr);
    auto* fetch = static_cast<FetchJob*>(job.get());
    EXPECT_EQ(fetch->GetName(), "SteamFetchAsync");
    EXPECT_EQ(fetch->value, 5);
    EXPECT_EQ(fetch->GetKeys().size(), 1u);
    fetch->Process();
    EXPECT_TRUE(fetch->GetKeys().empty());
    EXPECT_EQ(entry->GetState(), Net::kCacheStateFailed);  // ended without an answer

    // A request of another type and a null one both give a null job.
    EXPECT_EQ(
        Net::SteamCacheAsyncJob::CreateFor<FetchJob>(std::make_unique<Net::ServiceRequest>(), 1),
        nullptr);
    EXPECT_EQ(Net::SteamCacheAsyncJob::CreateFor<FetchJob>(nullptr, 1), nullptr);
}
}  // namespace

#include "shared/network/core/cache.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/memory/mempool.h"
#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/core/networkclock.h"
#include "support/tracecapture.h"

namespace
{
using Net::Cache;
using Net::CacheAsync;
using Net::CacheEntry;
using Net::CacheKeyMap;

constexpr int64_t kStart = 1'700'000'000;

class CalendarClock : public Net::NetworkClock
{
public:
    CalendarClock() { Install(this); }
    ~CalendarClock() override { Install(nullptr); }
    CalendarClock(const CalendarClock&) = delete;
    CalendarClock& operator=(const CalendarClock&) = delete;

    uint32_t GetTimeMilliseconds() override { return static_cast<uint32_t>(seconds * 1000); }
    int64_t GetCalendarSeconds() override { return seconds; }
    int64_t seconds = kStart;
};

size_t InUse()
{
    return MemPoolStatistics(Net::NetworkMemoryPool::GetPool()).inUseBytes;
}

// Takes every byte the pool has left while it lives.
class PoolExhaustion
{
public:
    PoolExhaustion()
        : m_block(Net::NetworkMemoryPool::Allocate(Net::NetworkMemoryPool::kPoolBytes - InUse()))
    {
    }
    ~PoolExhaustion() { Net::NetworkMemoryPool::Free(m_block); }
    PoolExhaustion(const PoolExhaustion&) = delete;
    PoolExhaustion& operator=(const PoolExhaustion&) = delete;
    bool Holds() const { return m_block != nullptr; }

private:
    void* m_block;
};

struct NameEntry : CacheEntry
{
    explicit NameEntry(uint64_t key) : CacheEntry(key) {}
    std::string value;
};

// What the fetch jobs do, set by each test; kept outside the cache so that it outlives it.
struct Script
{
    bool canFetch = true;  // false: CreateFetchJob answers none
    bool hold = false;     // jobs wait instead of answering
    std::set<uint64_t> fail;
    std::set<uint64_t> leave;  // neither answered nor failed: left to FinishRemaining
    std::vector<std::vector<uint64_t>> batches;
    int jobsDestroyed = 0;
};

class NameCache;

class NameFetch : public CacheAsync
{
public:
    NameFetch(Cache& cache, CacheKeyMap keys, Script& script)
        : CacheAsync("NameFetchAsync", cache, std::move(keys)), m_script(script)
    {
    }
    ~NameFetch() override { ++m_script.jobsDestroyed; }

    Net::JobState Process() override
    {
        if (m_script.hold)
        {
            return Net::kJobWaiting;
        }
        CacheKeyMap& keys = GetKeys();
        for (auto it = keys.begin(); it != keys.end();)
        {
            const uint64_t key = it->first;
            CacheEntry* entry = it->second;
            if (m_script.leave.count(key) != 0)
            {
                ++it;
                continue;
            }
            it = keys.erase(it);
            if (m_script.fail.count(key) != 0)
            {
                GetCache().OnFetchFailed(entry);
            }
            else
            {
                static_cast<NameEntry*>(entry)->value = "name" + std::to_string(key);
                GetCache().OnFetchSucceeded(entry);
            }
        }
        FinishRemaining(keys, GetCache());
        return Net::kJobFinished;
    }

private:
    Script& m_script;
};

class NameCache : public Cache
{
public:
    NameCache(Script& script, int64_t lifetime, int64_t retry, int64_t interval)
        : Cache("NameCache", lifetime, retry, interval), m_script(script)
    {
    }

protected:
    CacheEntry* CreateEntry(uint64_t key) override { return new NameEntry(key); }
    CacheAsync* CreateFetchJob(CacheKeyMap keys) override
    {
        if (!m_script.canFetch)
        {
            return nullptr;
        }
        std::vector<uint64_t> batch;
        for (const auto& [key, entry] : keys)
        {
            batch.push_back(key);
        }
        auto* job = new NameFetch(*this, std::move(keys), m_script);
        if (job != nullptr)
        {
            m_script.batches.push_back(std::move(batch));
        }
        return job;
    }
    const char* GetFetchJobName() const override { return "NameFetchAsync"; }

private:
    Script& m_script;
};

std::unique_ptr<NameCache> MakeCache(Script& script, int64_t lifetime = 7200, int64_t retry = 60,
                                     int64_t interval = 0)
{
    auto* cache = new NameCache(script, lifetime, retry, interval);
    EXPECT_NE(cache, nullptr);
    return std::unique_ptr<NameCache>(cache);
}

enum class Outcome
{
    kAnswer,
    kFail,
    kLeave,
};

// Queues the key (Find the first time, ForceRefresh after) and runs one fetch with the outcome.
void Fetch(NameCache& cache, Script& script, uint64_t key, Outcome outcome, bool first)
{
    script.fail.clear();
    script.leave.clear();
    if (outcome == Outcome::kFail)
    {
        script.fail.insert(key);
    }
    if (outcome == Outcome::kLeave)
    {
        script.leave.insert(key);
    }
    ASSERT_NE(first ? cache.Find(key) : cache.ForceRefresh(key), nullptr);
    cache.Process();  // starts the job
    cache.Process();  // steps it: it completes the key and ends
    ASSERT_TRUE(cache.GetPendingKeys().empty());
}

TEST(CacheTest, AnAnswerIsServedUntilItsLifetimeOrRetryDelayHasPassed)
{
    struct Case
    {
        const char* name;
        std::vector<Outcome> fetches;
        int64_t lifetime;
        int64_t elapsed;  // seconds after the last fetch completed
        Net::CacheState state;
        bool queued;
    };
    const Case cases[] = {
        {"valid at its lifetime", {Outcome::kAnswer}, 7200, 7200, Net::kCacheStateValid, false},
        {"valid past its lifetime", {Outcome::kAnswer}, 7200, 7201, Net::kCacheStateValid, true},
        {"failed at the retry delay", {Outcome::kFail}, 7200, 60, Net::kCacheStateFailed, false},
        {"failed past the retry delay", {Outcome::kFail}, 7200, 61, Net::kCacheStateFailed, true},
        {"never answered counts as failed",
         {Outcome::kLeave},
         7200,
         60,
         Net::kCacheStateFailed,
         false},
        {"never answered, retried", {Outcome::kLeave}, 7200, 61, Net::kCacheStateFailed, true},
        // A refresh that ends without an answer keeps the answer for another full lifetime.
        {"unanswered refresh keeps valid",
         {Outcome::kAnswer, Outcome::kLeave},
         7200,
         7200,
         Net::kCacheStateValid,
         false},
        {"failed refresh keeps the value",
         {Outcome::kAnswer, Outcome::kFail},
         7200,
         61,
         Net::kCacheStateFailed,
         true},
        {"the longest lifetime never ends",
         {Outcome::kAnswer},
         INT32_MAX,
         INT32_MAX,
         Net::kCacheStateValid,
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CalendarClock clock;
        Script script;
        auto cache = MakeCache(script, c.lifetime);
        constexpr uint64_t kKey = 42;
        bool first = true;
        for (Outcome outcome : c.fetches)
        {
            clock.seconds += 10000;
            Fetch(*cache, script, kKey, outcome, first);
            first = false;
        }
        const auto* entry = static_cast<const NameEntry*>(cache->GetEntries().at(kKey));
        EXPECT_EQ(entry->GetLastUpdate(), clock.seconds);
        const bool answered = c.fetches.front() == Outcome::kAnswer;
        EXPECT_EQ(entry->value, answered ? "name42" : "");

        clock.seconds += c.elapsed;
        // However often it is asked, the entry is queued once and only when stale.
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(cache->Find(kKey), entry);
        }
        EXPECT_EQ(entry->GetState(), c.state);
        EXPECT_EQ(entry->IsPending(), c.queued);
        EXPECT_EQ(cache->GetPendingKeys().size(), c.queued ? 1u : 0u);
        EXPECT_EQ(cache->GetEntries().size(), 1u);
    }
}

TEST(CacheTest, AFailedKeyIsFetchedAgainOnlyAfterTheRetryDelay)
{
    CalendarClock clock;
    Script script;
    auto cache = MakeCache(script, 7200, 300);
    Fetch(*cache, script, 7, Outcome::kFail, true);
    ASSERT_EQ(script.batches.size(), 1u);
    script.fail.clear();
    for (int second = 0; second < 300; second += 50)
    {
        clock.seconds += 50;
        cache->Find(7);
        cache->Process();
    }
    EXPECT_EQ(script.batches.size(), 1u);
    clock.seconds += 1;
    EXPECT_EQ(cache->Find(7)->GetState(), Net::kCacheStateFailed);
    cache->Process();
    cache->Process();
    ASSERT_EQ(script.batches.size(), 2u);
    EXPECT_EQ(script.batches[1], std::vector<uint64_t>{7});
    EXPECT_EQ(cache->Find(7)->GetState(), Net::kCacheStateValid);
}

TEST(CacheTest, OneFetchJobAtATimeServesEveryPendingKeyOnce)
{
    CalendarClock clock;
    Script script;
    auto cache = MakeCache(script, 7200, 60, 30);

    // Two look-ups of an unknown key before the next step: one entry, one pending key.
    CacheEntry* first = cache->Find(0x8000000000000000ull);
    EXPECT_EQ(cache->Find(0x8000000000000000ull), first);
    cache->Find(0xFFFFFFFFull);
    cache->Find(1);
    EXPECT_EQ(first->GetState(), Net::kCacheStateUnknown);
    EXPECT_EQ(cache->GetEntries().size(), 3u);
    EXPECT_EQ(cache->GetPendingKeys().size(), 3u);

    script.hold = true;
    cache->Process();
    ASSERT_EQ(script.batches.size(), 1u);
    // Unsigned key order, each key once.
    EXPECT_EQ(script.batches[0], (std::vector<uint64_t>{1, 0xFFFFFFFFull, 0x8000000000000000ull}));
    EXPECT_EQ(cache->GetLastFetchTime(), clock.seconds);
    // Keys stay pending while the job runs.
    EXPECT_EQ(cache->GetPendingKeys().size(), 3u);

    // While the job runs no second one starts, though a new key waits and time passes.
    cache->Find(5);
    for (int i = 0; i < 4; ++i)
    {
        clock.seconds += 100;
        cache->Process();
    }
    EXPECT_EQ(script.batches.size(), 1u);
    EXPECT_TRUE(cache->IsJobRunning("NameFetchAsync", nullptr));

    // The job ends leaving one key unanswered; the next job, after the interval, takes the key
    // queued meanwhile and not the ones answered.
    script.hold = false;
    script.leave = {0xFFFFFFFFull};
    const int64_t started = clock.seconds;
    cache->Process();  // the job ends and, the interval having passed, the next one starts
    cache->Process();  // which answers its key
    ASSERT_EQ(script.batches.size(), 2u);
    EXPECT_EQ(script.batches[1], std::vector<uint64_t>{5});
    EXPECT_EQ(cache->Find(0xFFFFFFFFull)->GetState(), Net::kCacheStateFailed);
    EXPECT_EQ(cache->Find(1)->GetState(), Net::kCacheStateValid);

    // The interval: a key queued now waits until 30 s after the last start.
    EXPECT_EQ(script.jobsDestroyed, 2);
    cache->Find(9);
    clock.seconds = started + 29;
    cache->Process();
    EXPECT_EQ(script.batches.size(), 2u);
    clock.seconds = started + 30;
    cache->Process();
    ASSERT_EQ(script.batches.size(), 3u);
    EXPECT_EQ(script.batches[2], std::vector<uint64_t>{9});
}

TEST(CacheTest, AServiceThatCannotFetchLeavesTheKeysPendingAndIsAskedAgain)
{
    CalendarClock clock;
    Script script;
    script.canFetch = false;
    auto cache = MakeCache(script, 7200, 60, 30);
    cache->Find(3);
    cache->Process();
    cache->Process();
    EXPECT_EQ(cache->GetLastFetchTime(), 0);
    EXPECT_EQ(cache->GetPendingKeys().size(), 1u);
    EXPECT_EQ(cache->Find(3)->GetState(), Net::kCacheStateUnknown);

    // Asked again at once: no start was recorded, so the interval does not hold it back.
    script.canFetch = true;
    cache->Process();
    ASSERT_EQ(script.batches.size(), 1u);
    cache->Process();
    EXPECT_EQ(cache->Find(3)->GetState(), Net::kCacheStateValid);
}

TEST(CacheTest, ForceRefreshQueuesAKeyOnceWhateverItsAge)
{
    struct Case
    {
        const char* name;
        bool known;    // answered before the refresh
        bool pending;  // already queued
    };
    const Case cases[] = {
        {"unknown key", false, false},
        {"fresh valid key", true, false},
        {"pending key", false, true},
        {"pending valid key", true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CalendarClock clock;
        Script script;
        auto cache = MakeCache(script);
        cache->Find(100);  // another key, to show it stays as it is
        cache->Process();
        cache->Process();
        if (c.known)
        {
            Fetch(*cache, script, 8, Outcome::kAnswer, true);
        }
        CacheEntry* before = c.pending ? cache->ForceRefresh(8) : nullptr;
        const size_t entries = cache->GetEntries().size();
        const int64_t lastUpdate = before != nullptr ? before->GetLastUpdate() : 0;
        clock.seconds += 5;

        CacheEntry* entry = cache->ForceRefresh(8);
        ASSERT_NE(entry, nullptr);
        if (c.pending)
        {
            EXPECT_EQ(entry, before);
            EXPECT_EQ(entry->GetLastUpdate(), lastUpdate);
            EXPECT_EQ(cache->GetEntries().size(), entries);
        }
        EXPECT_EQ(cache->GetEntries().size(), 2u);
        EXPECT_EQ(cache->GetPendingKeys().size(), 1u);
        EXPECT_EQ(Cache::UInt64MapFind(cache->GetPendingKeys(), 8), entry);
        EXPECT_TRUE(entry->IsPending());
        // The old answer stays readable until the fetch completes it.
        EXPECT_EQ(entry->GetState(), c.known ? Net::kCacheStateValid : Net::kCacheStateUnknown);
        EXPECT_EQ(static_cast<NameEntry*>(entry)->value, c.known ? "name8" : "");
    }
}

TEST(CacheTest, ThePlainLookUpNeitherCreatesNorQueues)
{
    CalendarClock clock;
    Script script;
    auto cache = MakeCache(script);
    EXPECT_EQ(Cache::UInt64MapFind(cache->GetEntries(), 4), nullptr);
    EXPECT_TRUE(cache->GetEntries().empty());
    Fetch(*cache, script, 4, Outcome::kAnswer, true);
    clock.seconds += 7201;
    CacheEntry* entry = Cache::UInt64MapFind(cache->GetEntries(), 4);
    ASSERT_NE(entry, nullptr);
    EXPECT_FALSE(entry->IsPending());
    EXPECT_TRUE(cache->GetPendingKeys().empty());
}

TEST(CacheTest, AFullPoolAnswersNoEntryAndLeavesTheTablesAsTheyWere)
{
    CalendarClock clock;
    Script script;
    auto cache = MakeCache(script);
    Fetch(*cache, script, 1, Outcome::kAnswer, true);
    CacheEntry* known = cache->GetEntries().at(1);
    clock.seconds += 7201;
    {
        testsupport::TraceCapture trace("Cache::");
        PoolExhaustion full;
        ASSERT_TRUE(full.Holds());
        EXPECT_EQ(cache->Find(2), nullptr);
        EXPECT_EQ(cache->ForceRefresh(3), nullptr);
        EXPECT_EQ(trace.Lines(),
                  (std::vector<std::string>{
                      "Cache::Find - error, NameCache has no room for a new entry (key 2)",
                      "Cache::ForceRefresh - error, NameCache has no room for a new entry (key 3)",
                  }));
        EXPECT_EQ(cache->GetEntries().size(), 1u);
        // A known entry is still served and queued; the job for it cannot be made yet.
        EXPECT_EQ(cache->Find(1), known);
        EXPECT_EQ(cache->GetPendingKeys().size(), 1u);
        cache->Process();
        EXPECT_EQ(script.batches.size(), 1u);
    }
    cache->Process();
    cache->Process();
    EXPECT_EQ(script.batches.size(), 2u);
    EXPECT_TRUE(cache->GetPendingKeys().empty());
    EXPECT_NE(cache->Find(2), nullptr);
}

TEST(CacheTest, DestroyingACacheDeletesItsEntriesAndJobsAndLeavesItsDriver)
{
    CalendarClock clock;
    Script script;
    script.hold = true;
    Net::AsyncJobDriver driver;
    const size_t before = InUse();
    {
        testsupport::TraceCapture trace("AsyncJobDriver::");
        auto cache = MakeCache(script);
        driver.RegisterJob(cache.get());
        cache->Find(1);
        cache->Find(2);
        EXPECT_TRUE(driver.Step(false));  // starts the fetch job
        EXPECT_TRUE(driver.Step(false));  // the job waits
        EXPECT_EQ(script.batches.size(), 1u);
        // A cache never finishes as a job.
        Net::AsyncJobDriver::JobEntry entry;
        ASSERT_TRUE(driver.FindJob(cache.get(), entry));
        EXPECT_EQ(entry.state, Net::kJobWaiting);
        cache.reset();
        EXPECT_EQ(trace.Count("job NameFetchAsync is still running"), 1u);
    }
    EXPECT_EQ(script.jobsDestroyed, 1);
    EXPECT_FALSE(driver.Step(false));
    EXPECT_EQ(InUse(), before);
}
}  // namespace

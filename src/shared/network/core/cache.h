#pragma once

// The base of every online query cache: a keyed table of the last known answers that serves
// readers at once, decides when an answer is stale, gathers the keys that need fetching and
// hands them in one batch to one fetch job at a time.
//
// A cache is a job (stepped by the driver it is registered with, it never finishes) and a
// driver (of its own fetch jobs, which it owns). Entries are created on demand and live until
// the cache is destroyed. Times are calendar seconds of the network clock. Main thread only.

#include <cstdint>
#include <map>
#include <string>

#include "shared/network/core/asyncjob.h"
#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/core/networkmemorypool.h"

namespace Net
{
class Cache;

enum CacheState : int32_t
{
    kCacheStateUnknown = 0,  // never answered
    kCacheStateValid = 1,
    kCacheStateFailed = 2,
};

// One cached answer; each concrete cache derives its entry type with the value fields.
class CacheEntry : public NetworkMemoryPool
{
public:
    // State unknown, not pending, last update now.
    explicit CacheEntry(uint64_t key);
    virtual ~CacheEntry() = default;
    CacheEntry(const CacheEntry&) = delete;
    CacheEntry& operator=(const CacheEntry&) = delete;

    uint64_t GetKey() const { return m_key; }
    int64_t GetLastUpdate() const { return m_lastUpdate; }
    CacheState GetState() const { return m_state; }
    // True while the key waits for a fetch.
    bool IsPending() const { return m_pending; }

private:
    friend class Cache;

    uint64_t m_key;
    int64_t m_lastUpdate;
    CacheState m_state = kCacheStateUnknown;
    bool m_pending = false;
};

// Key to entry, in unsigned key order. The cache's entry table owns its entries; every other
// table of this type only refers to them.
using CacheKeyMap = std::map<uint64_t, CacheEntry*>;

// The base of every fetch job: works for one cache over the key table it was created with.
class CacheAsync : public AsyncJob
{
public:
    CacheAsync(std::string name, Cache& cache, CacheKeyMap keys);

    Cache& GetCache() const { return m_cache; }
    // The keys not answered yet. A job erases each key it answers before completing its entry.
    CacheKeyMap& GetKeys() { return m_keys; }

    // Completes every entry left in `keys` with OnFetchFinished, in key order, and empties the
    // table. A fetch job calls it when it ends.
    static void FinishRemaining(CacheKeyMap& keys, Cache& cache);

private:
    Cache& m_cache;
    CacheKeyMap m_keys;
};

class Cache : public AsyncJob, public AsyncJobDriver
{
public:
    using AsyncJob::operator new;
    using AsyncJob::operator delete;

    // `name` is the cache's class name and its job name. Times in seconds: a valid entry is
    // served for validLifetime, a failed one is asked again after retryDelay, and two fetch
    // jobs start at least fetchInterval apart.
    Cache(std::string name, int64_t validLifetime, int64_t retryDelay, int64_t fetchInterval);
    // Deletes every entry, then (through the bases) any fetch job still running, and leaves
    // the driver that stepped the cache.
    ~Cache() override;

    // The entry of the key, created when missing; a missing or stale key is queued for the
    // next fetch. The entry may hold an old value or none yet: readers check its state.
    // Null, with a trace, when the network pool has no room for a new entry.
    CacheEntry* Find(uint64_t key);
    // Queues the key whatever its age and answers its entry; the old value stays readable.
    // A key already pending is left as it is. Null, with a trace, as for Find.
    CacheEntry* ForceRefresh(uint64_t key);

    // Does nothing: a cache has no outside work to wait for.
    void WaitUntilDone() override;
    // The refresh step: steps the fetch jobs, then starts a new one for the pending keys when
    // none is running and fetchInterval has passed. Always answers "waiting".
    JobState Process() override;

    // A fetch answered the entry: completes it, state valid.
    virtual void OnFetchSucceeded(CacheEntry* entry);
    // A fetch failed for the entry: completes it, state failed.
    virtual void OnFetchFailed(CacheEntry* entry);
    // A fetch ended without answering the entry: completes it, and marks it failed only when it
    // never held an answer; a valid entry stays valid for another full lifetime.
    virtual void OnFetchFinished(CacheEntry* entry);

    // The plain look-up: neither creates an entry nor queues a fetch.
    static CacheEntry* UInt64MapFind(const CacheKeyMap& map, uint64_t key);

    const CacheKeyMap& GetEntries() const { return m_entries; }
    const CacheKeyMap& GetPendingKeys() const { return m_pendingKeys; }
    int64_t GetValidLifetime() const { return m_validLifetime; }
    int64_t GetRetryDelay() const { return m_retryDelay; }
    int64_t GetFetchInterval() const { return m_fetchInterval; }
    int64_t GetLastFetchTime() const { return m_lastFetchTime; }

protected:
    // The entry of the key, created when missing without queuing a fetch: for the store
    // operations, which bring their own value. Null, with a trace, as for Find.
    CacheEntry* Insert(uint64_t key);
    // Sets the state of an entry without completing it.
    static void SetState(CacheEntry* entry, CacheState state) { entry->m_state = state; }
    // Sets the time an entry was last answered.
    static void SetLastUpdate(CacheEntry* entry, int64_t when) { entry->m_lastUpdate = when; }
    // Puts the entry's key into the pending keys (unless it is there).
    void Queue(CacheEntry* entry);

    // A new entry of the concrete type (see CacheEntry's constructor), owned by the caller;
    // null when the network pool is exhausted.
    virtual CacheEntry* CreateEntry(uint64_t key) = 0;
    // A new fetch job over `keys`, owned by the caller, or null when the service cannot fetch.
    virtual CacheAsync* CreateFetchJob(CacheKeyMap keys) = 0;
    // The name of this cache's fetch jobs, by which a running one is recognised.
    virtual const char* GetFetchJobName() const = 0;

private:
    // The entry of a new key, or null with a trace naming `method`.
    CacheEntry* AddEntry(uint64_t key, const char* method);
    void Complete(CacheEntry* entry);

    int64_t m_validLifetime;
    int64_t m_retryDelay;
    int64_t m_fetchInterval;
    int64_t m_lastFetchTime = 0;
    CacheKeyMap m_entries;      // owns the entries
    CacheKeyMap m_pendingKeys;  // the keys waiting for a fetch
};
}  // namespace Net

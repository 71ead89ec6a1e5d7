/*
 * Find and ForceRefresh file entries in the pending table, Process hands a copy of that table to
 * one fetch job at a time, and the OnFetch methods take entries out again through Complete. An
 * entry's pending flag and its place in the pending table change together, in Queue and Complete,
 * so a key is not queued twice. Readers get their entry at once, whatever its state; the answer
 * arrives on a later pass.
 */
#include "shared/network/core/cache.h"

#include <utility>

#include "engine/debug/trace.h"
#include "shared/network/core/networkclock.h"

namespace Net
{
CacheEntry::CacheEntry(uint64_t key) : m_key(key), m_lastUpdate(NetworkClock::CalendarNow()) {}

CacheAsync::CacheAsync(std::string name, Cache& cache, CacheKeyMap keys)
    : AsyncJob(std::move(name)), m_cache(cache), m_keys(std::move(keys))
{
}

void CacheAsync::FinishRemaining(CacheKeyMap& keys, Cache& cache)
{
    // Taken out first: OnFetchFinished may reach back into the job.
    const CacheKeyMap remaining = std::move(keys);
    // A moved-from map has unspecified contents, so only this clear guarantees that the job's
    // table is empty.
    keys.clear();
    for (const auto& [key, entry] : remaining)
    {
        cache.OnFetchFinished(entry);
    }
}

Cache::Cache(std::string name, int64_t validLifetime, int64_t retryDelay, int64_t fetchInterval)
    : AsyncJob(std::move(name)),
      m_validLifetime(validLifetime),
      m_retryDelay(retryDelay),
      m_fetchInterval(fetchInterval)
{
}

Cache::~Cache()
{
    // The bases delete running fetch jobs after this body, so a job's destructor must not touch
    // the entries in its key table.
    m_pendingKeys.clear();
    for (auto& [key, entry] : m_entries)
    {
        delete entry;
    }
    m_entries.clear();
}

CacheEntry* Cache::Find(uint64_t key)
{
    CacheEntry* entry = UInt64MapFind(m_entries, key);
    if (entry == nullptr)
    {
        return AddEntry(key, "Find");
    }
    const int64_t age = NetworkClock::CalendarNow() - entry->m_lastUpdate;
    bool stale = false;
    // Unknown entries are not judged by age, since one made by AddEntry is queued already. The
    // comparisons are strict: with a lifetime of 20, an answer aged 20 is still fresh and one aged
    // 21 is queued.
    if (entry->m_state == kCacheStateValid)
    {
        stale = age > m_validLifetime;
    }
    else if (entry->m_state == kCacheStateFailed)
    {
        stale = age > m_retryDelay;
    }
    if (stale)
    {
        Queue(entry);
    }
    return entry;
}

CacheEntry* Cache::ForceRefresh(uint64_t key)
{
    if (CacheEntry* pending = UInt64MapFind(m_pendingKeys, key))
    {
        return pending;
    }
    CacheEntry* entry = UInt64MapFind(m_entries, key);
    if (entry == nullptr)
    {
        return AddEntry(key, "ForceRefresh");
    }
    Queue(entry);
    return entry;
}

CacheEntry* Cache::Insert(uint64_t key)
{
    if (CacheEntry* entry = UInt64MapFind(m_entries, key))
    {
        return entry;
    }
    CacheEntry* entry = CreateEntry(key);
    if (entry == nullptr)
    {
        dbTracef("Cache::Insert - error, %s has no room for a new entry (key %llu)",
                 GetName().c_str(), static_cast<unsigned long long>(key));
        return nullptr;
    }
    m_entries.emplace(key, entry);
    return entry;
}

CacheEntry* Cache::AddEntry(uint64_t key, const char* method)
{
    CacheEntry* entry = CreateEntry(key);
    if (entry == nullptr)
    {
        dbTracef("Cache::%s - error, %s has no room for a new entry (key %llu)", method,
                 GetName().c_str(), static_cast<unsigned long long>(key));
        return nullptr;
    }
    // emplace leaves an existing key alone, which would strand the new entry without an owner;
    // callers must have looked the key up first.
    m_entries.emplace(key, entry);
    Queue(entry);
    return entry;
}

void Cache::Queue(CacheEntry* entry)
{
    if (!entry->m_pending)
    {
        // Filed under the entry's own key, which must match its key in m_entries, or
        // ForceRefresh's pending look-up misses it.
        m_pendingKeys[entry->m_key] = entry;
        entry->m_pending = true;
    }
}

void Cache::Complete(CacheEntry* entry)
{
    m_pendingKeys.erase(entry->m_key);
    entry->m_pending = false;
    entry->m_lastUpdate = NetworkClock::CalendarNow();
}

void Cache::WaitUntilDone() {}

JobState Cache::Process()
{
    // Stepping first lets entries answered in this pass leave the pending table before it is
    // tested.
    Step(false);
    if (IsJobRunning(GetFetchJobName(), nullptr) || m_pendingKeys.empty())
    {
        return kJobWaiting;
    }
    const int64_t now = NetworkClock::CalendarNow();
    if (now - m_lastFetchTime < m_fetchInterval)
    {
        return kJobWaiting;
    }
    // The keys stay pending until the job completes them; keys queued meanwhile, and keys the
    // job leaves unanswered, go into the next job.
    if (CacheAsync* job = CreateFetchJob(m_pendingKeys))
    {
        // Noted only when a job was made; after a null job the next pass asks again without
        // waiting for the interval.
        m_lastFetchTime = now;
        AddJob(job);
    }
    return kJobWaiting;
}

void Cache::OnFetchSucceeded(CacheEntry* entry)
{
    if (entry == nullptr)
    {
        return;
    }
    Complete(entry);
    entry->m_state = kCacheStateValid;
}

void Cache::OnFetchFailed(CacheEntry* entry)
{
    if (entry == nullptr)
    {
        return;
    }
    Complete(entry);
    // Replaces even a valid state, so Find now goes by the retry delay: with times 20 and 60, the
    // next fetch is due after 60 seconds, not 20.
    entry->m_state = kCacheStateFailed;
}

void Cache::OnFetchFinished(CacheEntry* entry)
{
    if (entry == nullptr)
    {
        return;
    }
    Complete(entry);
    // An entry that had failed stays failed, and Complete has restarted its retry delay.
    if (entry->m_state == kCacheStateUnknown)
    {
        entry->m_state = kCacheStateFailed;
    }
}

CacheEntry* Cache::UInt64MapFind(const CacheKeyMap& map, uint64_t key)
{
    const auto found = map.find(key);
    return found != map.end() ? found->second : nullptr;
}
}  // namespace Net

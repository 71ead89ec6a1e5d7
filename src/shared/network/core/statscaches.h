#pragma once

// The statistics caches of the leaderboard object: each user's and each party's ratings and
// per-race statistics, and the parties each user belongs to, as the match's joiners and the
// platform's services hand them over. None is stepped, so none fetches on its own: entries
// change through the store operations, which merge an arriving record into the cached one (a
// partial record of one race goes in front of a full record; anything else replaces it).
// Keys whose full record a reader demands are tracked until a fetch brings it, fails or ends
// without an answer. Main thread.

#include <cstdint>
#include <string>
#include <vector>

#include "shared/network/core/cache.h"
#include "shared/network/internal/interfaces/partystatsrecord.h"
#include "shared/network/internal/interfaces/userstatsrecord.h"

namespace Net
{
class LeaderboardService;
class UserIDCache;
class UserNameCache;

// Record states: a partial record (one updated race), a full one, none.
inline constexpr int32_t kStatsPartial = 0;
inline constexpr int32_t kStatsFull = 1;
inline constexpr int32_t kStatsNone = 2;

// wantFull of an entry never fetched yet.
inline constexpr int32_t kWantFullUnset = 2;

// Keys without duplicates, in insertion order.
class TrackedKeys
{
public:
    bool IsTracked(uint64_t key) const;
    void Track(uint64_t key);
    // Keeps the order of the others; nothing when absent.
    void Untrack(uint64_t key);
    const std::vector<uint64_t>& GetKeys() const { return m_keys; }

private:
    std::vector<uint64_t> m_keys;
};

// The account caches that a stored record's names go into, and the service that fetches.
class StatsCacheLinks
{
public:
    // Either may be null.
    void SetNameCaches(UserNameCache* names, UserIDCache* ids)
    {
        m_names = names;
        m_ids = ids;
    }
    void SetService(LeaderboardService* service) { m_service = service; }

protected:
    // Stores the user's name in both account caches there are.
    void StoreName(uint64_t userID, const std::u16string& name) const;

    UserNameCache* m_names = nullptr;
    UserIDCache* m_ids = nullptr;
    LeaderboardService* m_service = nullptr;
};

// The base of the user and party statistics caches: the tracked keys and their end with a
// fetch.
class StatsCache : public Cache, public StatsCacheLinks
{
public:
    class Entry : public CacheEntry
    {
    public:
        using CacheEntry::CacheEntry;
        ~Entry() override = default;
        // The record's state (0 partial, 1 full, 2 none).
        virtual int32_t GetStatsState() const = 0;
        virtual const std::vector<StatsEntry>& GetRaceRecords() const = 0;

        int32_t wantFull = kWantFullUnset;  // 1 or 0 as set before each fetch
    };

    bool IsTracked(uint64_t key) const { return m_tracked.IsTracked(key); }
    void Track(uint64_t key) { m_tracked.Track(key); }
    void Untrack(uint64_t key) { m_tracked.Untrack(key); }
    const std::vector<uint64_t>& GetTrackedKeys() const { return m_tracked.GetKeys(); }

    using Cache::Find;
    // The entry, wanting the full record (a fetch queued when missing or stale): a record that
    // is not full is refreshed and the key, while pending, tracked.
    Entry* FindFull(uint64_t key);

    // Untrack the key, then as the framework.
    void OnFetchFailed(CacheEntry* entry) override;
    void OnFetchFinished(CacheEntry* entry) override;

protected:
    using Cache::Cache;

private:
    TrackedKeys m_tracked;
};

class UserStatsCache : public StatsCache
{
public:
    class Entry : public StatsCache::Entry
    {
    public:
        explicit Entry(uint64_t key) : StatsCache::Entry(key) { record.Reset(); }
        int32_t GetStatsState() const override { return record.state; }
        const std::vector<StatsEntry>& GetRaceRecords() const override
        {
            return record.raceRecords;
        }

        UserStatsRecord record;
    };

    UserStatsCache();

    using StatsCache::Find;
    // The entry (a fetch queued when missing or stale); with wantFull 1 as FindFull.
    Entry* Find(uint64_t key, int32_t wantFull);
    // The cached record of the key when valid, or null: neither creates an entry nor queues.
    const UserStatsRecord* Lookup(uint64_t key) const;

    // Ignores a record without user id or name; stores the name, then merges the record.
    void StoreStats(const UserStatsRecord& record);
    static void MergeStats(const UserStatsRecord& record, Entry& entry);

    // Complete, state valid; a tracked key leaves the tracked keys when the full record was
    // asked for and is fetched again otherwise; raises GetUserStatsEvent.
    void OnFetchSucceeded(CacheEntry* entry) override;

protected:
    CacheEntry* CreateEntry(uint64_t key) override;
    // Sets each key's wantFull, then asks the leaderboard service.
    CacheAsync* CreateFetchJob(CacheKeyMap keys) override;
    const char* GetFetchJobName() const override { return "GetUserStatsAsync"; }
};

class PartyStatsCache : public StatsCache
{
public:
    class Entry : public StatsCache::Entry
    {
    public:
        explicit Entry(uint64_t key) : StatsCache::Entry(key) { record.Reset(); }
        int32_t GetStatsState() const override { return record.kind; }
        const std::vector<StatsEntry>& GetRaceRecords() const override
        {
            return record.raceRecords;
        }

        PartyStatsRecord record;
    };

    PartyStatsCache();

    const PartyStatsRecord* Lookup(uint64_t key) const;
    void StoreStats(const PartyStatsRecord& record);
    // Stores the members' names, then merges the record.
    void MergeStats(Entry& entry, const PartyStatsRecord& record);

    // As the user statistics cache, on the record's state; raises GetPartyStatsEvent.
    void OnFetchSucceeded(CacheEntry* entry) override;

protected:
    CacheEntry* CreateEntry(uint64_t key) override;
    CacheAsync* CreateFetchJob(CacheKeyMap keys) override;
    const char* GetFetchJobName() const override { return "GetPartyStatsAsync"; }
};

class PartyByUserIDCache : public Cache, public StatsCacheLinks
{
public:
    class Entry : public CacheEntry
    {
    public:
        using CacheEntry::CacheEntry;

        std::vector<uint64_t> partyIDs;
    };

    PartyByUserIDCache();

    // The party cache that the fetched parties go into; may be null.
    void SetPartyStatsCache(PartyStatsCache* parties) { m_parties = parties; }

    // Stores the parties a fetch found for the entry's user, then raises
    // GetPartyStatsByUserIDEvent with the user's name (empty when unknown).
    virtual void OnPartiesFetched(Entry& entry, const std::vector<PartyStatsRecord>& parties);

protected:
    CacheEntry* CreateEntry(uint64_t key) override;
    CacheAsync* CreateFetchJob(CacheKeyMap keys) override;
    const char* GetFetchJobName() const override { return "GetPartyStatsByUserIDAsync"; }

private:
    PartyStatsCache* m_parties = nullptr;
};
}  // namespace Net

#pragma once

// The statistics caches of the leaderboard object: each user's and each automatch team's
// ratings and per-race statistics, as the match's joiners and the platform's services hand
// them over. Neither is stepped, so neither fetches: entries change only through StoreStats,
// which merges an arriving record into the cached one (a partial record of one race goes in
// front of a full record; anything else replaces the record). Main thread.

#include <cstdint>

#include "shared/network/core/cache.h"
#include "shared/network/internal/interfaces/partystatsrecord.h"
#include "shared/network/internal/interfaces/userstatsrecord.h"

namespace Net
{
class UserIDCache;
class UserNameCache;

// Record states: a partial record (one updated race), a full one, none.
inline constexpr int32_t kStatsPartial = 0;
inline constexpr int32_t kStatsFull = 1;
inline constexpr int32_t kStatsNone = 2;

class UserStatsCache : public Cache
{
public:
    class Entry : public CacheEntry
    {
    public:
        using CacheEntry::CacheEntry;

        UserStatsRecord record;
    };

    UserStatsCache();
    // The account caches that a stored record's name goes into; either may be null.
    void SetNameCaches(UserNameCache* names, UserIDCache* ids)
    {
        m_names = names;
        m_ids = ids;
    }

    // The cached record of the user, or null: neither creates an entry nor queues a fetch.
    const UserStatsRecord* Lookup(uint64_t userID) const;
    // Ignores a record without user id or name; stores the name, then merges the record.
    void StoreStats(const UserStatsRecord& record);
    static void MergeStats(const UserStatsRecord& record, Entry& entry);

protected:
    CacheEntry* CreateEntry(uint64_t key) override;
    CacheAsync* CreateFetchJob(CacheKeyMap) override { return nullptr; }
    const char* GetFetchJobName() const override { return "GetUserStatsAsync"; }

private:
    UserNameCache* m_names = nullptr;
    UserIDCache* m_ids = nullptr;
};

class PartyStatsCache : public Cache
{
public:
    class Entry : public CacheEntry
    {
    public:
        using CacheEntry::CacheEntry;

        PartyStatsRecord record;
    };

    PartyStatsCache();
    void SetNameCaches(UserNameCache* names, UserIDCache* ids)
    {
        m_names = names;
        m_ids = ids;
    }

    const PartyStatsRecord* Lookup(uint64_t partyID) const;
    void StoreStats(const PartyStatsRecord& record);
    // Stores the members' names, then merges the record.
    void MergeStats(Entry& entry, const PartyStatsRecord& record);

protected:
    CacheEntry* CreateEntry(uint64_t key) override;
    CacheAsync* CreateFetchJob(CacheKeyMap) override { return nullptr; }
    const char* GetFetchJobName() const override { return "GetPartyStatsAsync"; }

private:
    UserNameCache* m_names = nullptr;
    UserIDCache* m_ids = nullptr;
};
}  // namespace Net

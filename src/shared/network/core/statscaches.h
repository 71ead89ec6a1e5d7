#pragma once

// The statistics caches of the leaderboard object: each user's and each automatch team's
// ratings and per-race statistics, as the match's joiners and the platform's services hand
// them over. Neither is stepped, so neither fetches: entries change only through StoreStats,
// which merges an arriving record into the cached one (a partial record of one race goes in
// front of a full record; anything else replaces the record). Main thread.

#include <cstdint>
#include <string>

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

// What both caches share: the entry holding one record, look-up, and the account caches that
// the names of a stored record go into.
template <class Record>
class StatsCacheBase : public Cache
{
public:
    class Entry : public CacheEntry
    {
    public:
        using CacheEntry::CacheEntry;

        Record record;
    };

    // The account caches that a stored record's names go into; either may be null.
    void SetNameCaches(UserNameCache* names, UserIDCache* ids)
    {
        m_names = names;
        m_ids = ids;
    }

    // The cached record of the key, or null: neither creates an entry nor queues a fetch.
    const Record* Lookup(uint64_t key) const
    {
        const auto* entry = static_cast<const Entry*>(UInt64MapFind(GetEntries(), key));
        return entry != nullptr && entry->GetState() == kCacheStateValid ? &entry->record : nullptr;
    }

protected:
    using Cache::Cache;

    // Stores the user's name in both account caches there are.
    void StoreName(uint64_t userID, const std::u16string& name);

    CacheEntry* CreateEntry(uint64_t key) override { return new Entry(key); }
    CacheAsync* CreateFetchJob(CacheKeyMap) override { return nullptr; }

private:
    UserNameCache* m_names = nullptr;
    UserIDCache* m_ids = nullptr;
};

extern template class StatsCacheBase<UserStatsRecord>;
extern template class StatsCacheBase<PartyStatsRecord>;

class UserStatsCache : public StatsCacheBase<UserStatsRecord>
{
public:
    UserStatsCache();

    // Ignores a record without user id or name; stores the name, then merges the record.
    void StoreStats(const UserStatsRecord& record);
    static void MergeStats(const UserStatsRecord& record, Entry& entry);

protected:
    const char* GetFetchJobName() const override { return "GetUserStatsAsync"; }
};

class PartyStatsCache : public StatsCacheBase<PartyStatsRecord>
{
public:
    PartyStatsCache();

    void StoreStats(const PartyStatsRecord& record);
    // Stores the members' names, then merges the record.
    void MergeStats(Entry& entry, const PartyStatsRecord& record);

protected:
    const char* GetFetchJobName() const override { return "GetPartyStatsAsync"; }
};
}  // namespace Net

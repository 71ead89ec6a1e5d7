#include "shared/network/core/statscaches.h"

#include <algorithm>

#include "engine/debug/trace.h"
#include "shared/network/core/accountcaches.h"

namespace Net
{
namespace
{
// Statistics caches: an hour valid, three minutes before a retry, 5 seconds between fetches.
constexpr int64_t kStatsLifetime = 3600;
constexpr int64_t kStatsRetry = 180;
constexpr int64_t kStatsInterval = 5;

bool IsKnownState(int32_t state)
{
    return state == kStatsPartial || state == kStatsFull;
}
}  // namespace

UserStatsCache::UserStatsCache()
    : Cache("UserStatsCache", kStatsLifetime, kStatsRetry, kStatsInterval)
{
}

const UserStatsRecord* UserStatsCache::Lookup(uint64_t userID) const
{
    const auto* entry = static_cast<const Entry*>(UInt64MapFind(GetEntries(), userID));
    return entry != nullptr && entry->GetState() == kCacheStateValid ? &entry->record : nullptr;
}

void UserStatsCache::StoreStats(const UserStatsRecord& record)
{
    if (record.userID == 0 || record.name.empty())
    {
        return;
    }
    if (m_names != nullptr)
    {
        m_names->Store(record.userID, record.name);
    }
    if (m_ids != nullptr)
    {
        m_ids->Store(record.name, record.userID);
    }
    auto* entry = static_cast<Entry*>(Insert(record.userID));
    if (entry == nullptr)
    {
        return;
    }
    Cache::OnFetchSucceeded(entry);  // valid, updated now
    MergeStats(record, *entry);
}

void UserStatsCache::MergeStats(const UserStatsRecord& record, Entry& entry)
{
    if (!IsKnownState(record.state))
    {
        dbTracef("UserStatsCache::MergeStats - attempt to populate stats with unknown type");
        return;
    }
    if (entry.record.state == kStatsFull && record.state == kStatsPartial)
    {
        if (record.raceRecords.size() != 1)
        {
            return;
        }
        const StatsEntry& update = record.raceRecords.front();
        std::vector<StatsEntry>& races = entry.record.raceRecords;
        std::erase_if(races,
                      [&](const StatsEntry& race)
                      {
                          return race.leadValue == update.leadValue &&
                                 race.raceID == update.raceID && race.extraByte == update.extraByte;
                      });
        races.insert(races.begin(), update);
        return;
    }
    entry.record = record;
}

CacheEntry* UserStatsCache::CreateEntry(uint64_t key)
{
    return new Entry(key);
}

PartyStatsCache::PartyStatsCache()
    : Cache("PartyStatsCache", kStatsLifetime, kStatsRetry, kStatsInterval)
{
}

const PartyStatsRecord* PartyStatsCache::Lookup(uint64_t partyID) const
{
    const auto* entry = static_cast<const Entry*>(UInt64MapFind(GetEntries(), partyID));
    return entry != nullptr && entry->GetState() == kCacheStateValid ? &entry->record : nullptr;
}

void PartyStatsCache::StoreStats(const PartyStatsRecord& record)
{
    auto* entry = static_cast<Entry*>(Insert(record.partyID));
    if (entry == nullptr)
    {
        return;
    }
    MergeStats(*entry, record);
    Cache::OnFetchSucceeded(entry);
}

void PartyStatsCache::MergeStats(Entry& entry, const PartyStatsRecord& record)
{
    for (const PartyStatsRecord::Member& member : record.members)
    {
        if (m_names != nullptr)
        {
            m_names->Store(member.userID, member.name);
        }
        if (m_ids != nullptr)
        {
            m_ids->Store(member.name, member.userID);
        }
    }
    if (!IsKnownState(record.kind))
    {
        dbTracef("PartyStatsCache::MergeStats - attempt to populate stats with unknown type");
        return;
    }
    if (entry.record.kind == kStatsFull && record.kind == kStatsPartial)
    {
        if (record.raceRecords.size() != 1)
        {
            return;
        }
        const StatsEntry& update = record.raceRecords.front();
        std::vector<StatsEntry>& races = entry.record.raceRecords;
        const auto first = std::find_if(
            races.begin(), races.end(),
            [&](const StatsEntry& race)
            { return race.leadValue == update.leadValue && race.raceID == update.raceID; });
        if (first != races.end())
        {
            races.erase(first);
        }
        races.insert(races.begin(), update);
        return;
    }
    entry.record = record;
}

CacheEntry* PartyStatsCache::CreateEntry(uint64_t key)
{
    return new Entry(key);
}
}  // namespace Net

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

// Puts a partial record's race in front of a full record's races, in place of the first of the
// same race or of every one of them.
template <class Same>
void PutRaceInFront(std::vector<StatsEntry>& races, const StatsEntry& update, Same same,
                    bool replaceEvery)
{
    if (replaceEvery)
    {
        std::erase_if(races, same);
    }
    else if (const auto first = std::find_if(races.begin(), races.end(), same);
             first != races.end())
    {
        races.erase(first);
    }
    races.insert(races.begin(), update);
}
}  // namespace

template <class Record>
void StatsCacheBase<Record>::StoreName(uint64_t userID, const std::u16string& name)
{
    if (m_names != nullptr)
    {
        m_names->Store(userID, name);
    }
    if (m_ids != nullptr)
    {
        m_ids->Store(name, userID);
    }
}

template class StatsCacheBase<UserStatsRecord>;
template class StatsCacheBase<PartyStatsRecord>;

UserStatsCache::UserStatsCache()
    : StatsCacheBase("UserStatsCache", kStatsLifetime, kStatsRetry, kStatsInterval)
{
}

void UserStatsCache::StoreStats(const UserStatsRecord& record)
{
    if (record.userID == 0 || record.name.empty())
    {
        return;
    }
    StoreName(record.userID, record.name);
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
        PutRaceInFront(
            entry.record.raceRecords, update,
            [&](const StatsEntry& race)
            {
                return race.leadValue == update.leadValue && race.raceID == update.raceID &&
                       race.extraByte == update.extraByte;
            },
            true);
        return;
    }
    entry.record = record;
}

PartyStatsCache::PartyStatsCache()
    : StatsCacheBase("PartyStatsCache", kStatsLifetime, kStatsRetry, kStatsInterval)
{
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
        StoreName(member.userID, member.name);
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
        PutRaceInFront(
            entry.record.raceRecords, update,
            [&](const StatsEntry& race)
            { return race.leadValue == update.leadValue && race.raceID == update.raceID; },
            false);
        return;
    }
    entry.record = record;
}
}  // namespace Net

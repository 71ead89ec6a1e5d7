/*
 * Caches player statistics, party statistics and the parties found for a user, and fills them
 * through leaderboard service jobs. A lookup that wants a full record tracks the key while its
 * entry is pending; CreateFetchJob turns that mark into wantFull, and OnFetchSucceeded either
 * clears the mark or queues the entry again. StoreStats merges a received record into its entry
 * and passes the names on to the name and id caches. Fetched party lists go through the party
 * cache's StoreStats, and successful fetches end in an event to the listeners.
 */
#include "shared/network/core/statscaches.h"

#include <algorithm>

#include "engine/debug/trace.h"
#include "shared/network/core/accountcaches.h"
#include "shared/network/core/leaderboardevents.h"
#include "shared/network/core/listener.h"
#include "shared/network/core/networkclock.h"
#include "shared/network/core/serviceinterface.h"

namespace Net
{
namespace
{
// Statistics caches: an hour valid, three minutes before a retry, 5 seconds between fetches.
constexpr int64_t kStatsLifetime = 3600;
constexpr int64_t kStatsRetry = 180;
constexpr int64_t kStatsInterval = 5;
// The parties of a user: three minutes, a minute, 3 seconds.
constexpr int64_t kPartiesLifetime = 180;
constexpr int64_t kPartiesRetry = 60;
constexpr int64_t kPartiesInterval = 3;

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
    // With races A, B, A and an update for A, replacing every one gives the update, B; replacing
    // the first gives the update, B, A. Without a match the list grows by one. The update must not
    // be an element of the list, since erasing moves the elements.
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

bool TrackedKeys::IsTracked(uint64_t key) const
{
    return std::find(m_keys.begin(), m_keys.end(), key) != m_keys.end();
}

void TrackedKeys::Track(uint64_t key)
{
    if (!IsTracked(key))
    {
        m_keys.push_back(key);
    }
}

void TrackedKeys::Untrack(uint64_t key)
{
    std::erase(m_keys, key);
}

void StatsCacheLinks::StoreName(uint64_t userID, const std::u16string& name) const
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

// Returns the entry the plain lookup finds, full or not, so the caller must still check its state.
// The pending test comes after the refresh to see the state that leaves; a pending entry is
// tracked even when its record is already full.
StatsCache::Entry* StatsCache::FindFull(uint64_t key)
{
    auto* entry = static_cast<Entry*>(Cache::Find(key));
    if (entry != nullptr)
    {
        if (entry->GetStatsState() != kStatsFull)
        {
            ForceRefresh(key);
        }
        if (entry->IsPending())
        {
            Track(key);
        }
    }
    return entry;
}

// A failed fetch drops the wish for a full record; the next FindFull that meets a pending entry
// tracks the key again.
void StatsCache::OnFetchFailed(CacheEntry* entry)
{
    if (entry != nullptr)
    {
        Untrack(entry->GetKey());
    }
    Cache::OnFetchFailed(entry);
}

void StatsCache::OnFetchFinished(CacheEntry* entry)
{
    if (entry != nullptr)
    {
        Untrack(entry->GetKey());
    }
    Cache::OnFetchFinished(entry);
}

UserStatsCache::UserStatsCache()
    : StatsCache("UserStatsCache", kStatsLifetime, kStatsRetry, kStatsInterval)
{
}

CacheEntry* UserStatsCache::CreateEntry(uint64_t key)
{
    return new Entry(key);
}

UserStatsCache::Entry* UserStatsCache::Find(uint64_t key, int32_t wantFull)
{
    return static_cast<Entry*>(wantFull == 1 ? FindFull(key) : Cache::Find(key));
}

// Reads the entry map directly, so it neither forces a refresh nor tracks the key. The pointer
// leads into the cache's own entry.
const UserStatsRecord* UserStatsCache::Lookup(uint64_t key) const
{
    const auto* entry = static_cast<const Entry*>(UInt64MapFind(GetEntries(), key));
    return entry != nullptr && entry->GetState() == kCacheStateValid ? &entry->record : nullptr;
}

CacheAsync* UserStatsCache::CreateFetchJob(CacheKeyMap keys)
{
    for (const auto& [key, cached] : keys)
    {
        auto* entry = static_cast<Entry*>(cached);
        // Fixes the kind of record for this job. A record that is already full is asked for in
        // full again, since a partial answer would update at most one of its races.
        entry->wantFull = IsTracked(key) || entry->record.state == kStatsFull ? 1 : 0;
    }
    return RequestFetchJob(m_service, &LeaderboardService::Create_GetUserStatsAsync, *this,
                           std::move(keys));
}

void UserStatsCache::OnFetchSucceeded(CacheEntry* cached)
{
    if (cached == nullptr)
    {
        return;
    }
    auto* entry = static_cast<Entry*>(cached);
    Cache::OnFetchSucceeded(entry);
    if (IsTracked(entry->GetKey()))
    {
        // wantFull tells what the finished job was created for, while tracking may have begun
        // since. A key tracked after its job was created with wantFull 0 stays tracked here, and
        // its next job gets wantFull 1.
        if (entry->wantFull == 1)
        {
            Untrack(entry->GetKey());
        }
        else
        {
            Queue(entry);  // the full record is still wanted
        }
    }
    // Listeners get the record even when the entry was just queued again, so they may see a
    // partial one before the full one.
    ListenerRegistry::Dispatch(GetUserStatsEvent(entry->record));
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
    SetState(entry, kCacheStateValid);
    // A partial record does not make a wanted full record fresh.
    if (record.state == kStatsFull || !IsTracked(record.userID))
    {
        SetLastUpdate(entry, NetworkClock::CalendarNow());
    }
    MergeStats(record, *entry);
}

void UserStatsCache::MergeStats(const UserStatsRecord& record, Entry& entry)
{
    if (!IsKnownState(record.state))
    {
        dbTracef("UserStatsCache::MergeStats - attempt to populate stats with unknown type");
        return;
    }
    // A full record keeps its other fields and takes over just the single race of a partial one.
    // With no race or several, it stays as it is.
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
    : StatsCache("PartyStatsCache", kStatsLifetime, kStatsRetry, kStatsInterval)
{
}

CacheEntry* PartyStatsCache::CreateEntry(uint64_t key)
{
    return new Entry(key);
}

const PartyStatsRecord* PartyStatsCache::Lookup(uint64_t key) const
{
    const auto* entry = static_cast<const Entry*>(UInt64MapFind(GetEntries(), key));
    return entry != nullptr && entry->GetState() == kCacheStateValid ? &entry->record : nullptr;
}

CacheAsync* PartyStatsCache::CreateFetchJob(CacheKeyMap keys)
{
    for (const auto& [key, cached] : keys)
    {
        auto* entry = static_cast<Entry*>(cached);
        if (IsTracked(key))
        {
            entry->wantFull = 1;
        }
        else if (entry->wantFull != 1)
        {
            // A wantFull of 1 is left alone here even when the key is no longer tracked; any other
            // value becomes 0.
            entry->wantFull = 0;
        }
    }
    return RequestFetchJob(m_service, &LeaderboardService::Create_GetPartyStatsAsync, *this,
                           std::move(keys));
}

void PartyStatsCache::OnFetchSucceeded(CacheEntry* cached)
{
    if (cached == nullptr)
    {
        return;
    }
    auto* entry = static_cast<Entry*>(cached);
    Cache::OnFetchSucceeded(entry);
    if (IsTracked(entry->GetKey()))
    {
        // Judges by the record now held, not by wantFull: until that is full, the key stays
        // tracked and the entry is queued again.
        if (entry->record.kind == kStatsFull)
        {
            Untrack(entry->GetKey());
        }
        else
        {
            Queue(entry);
        }
    }
    ListenerRegistry::Dispatch(GetPartyStatsEvent(entry->record));
}

void PartyStatsCache::StoreStats(const PartyStatsRecord& record)
{
    auto* entry = static_cast<Entry*>(Insert(record.partyID));
    if (entry == nullptr)
    {
        return;
    }
    // Merged first because the freshness test below reads the resulting kind. A partial record
    // merged into a full one leaves kStatsFull, so the update time is set even while the party is
    // tracked; over a partial one, tracking prevents that.
    MergeStats(*entry, record);
    SetState(entry, kCacheStateValid);
    if (entry->record.kind == kStatsFull || !IsTracked(record.partyID))
    {
        SetLastUpdate(entry, NetworkClock::CalendarNow());
    }
}

void PartyStatsCache::MergeStats(Entry& entry, const PartyStatsRecord& record)
{
    // Names are passed on even when the record itself is then rejected for its kind.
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

PartyByUserIDCache::PartyByUserIDCache()
    : Cache("PartyByUserIDCache", kPartiesLifetime, kPartiesRetry, kPartiesInterval)
{
}

CacheEntry* PartyByUserIDCache::CreateEntry(uint64_t key)
{
    return new Entry(key);
}

CacheAsync* PartyByUserIDCache::CreateFetchJob(CacheKeyMap keys)
{
    return RequestFetchJob(m_service, &LeaderboardService::Create_GetPartyStatsByUserIDAsync, *this,
                           std::move(keys));
}

void PartyByUserIDCache::OnPartiesFetched(Entry& entry,
                                          const std::vector<PartyStatsRecord>& parties)
{
    Cache::OnFetchSucceeded(&entry);
    // Cleared first so that the ids mirror this answer, in its order; an empty answer leaves none.
    entry.partyIDs.clear();
    for (const PartyStatsRecord& party : parties)
    {
        entry.partyIDs.push_back(party.partyID);
        if (m_parties != nullptr)
        {
            m_parties->StoreStats(party);
        }
    }
    // Stays empty unless the name cache holds a valid entry for the user; the event is sent either
    // way.
    std::u16string name;
    if (m_names != nullptr)
    {
        if (const UserNameCache::Entry* known = m_names->Find(entry.GetKey());
            known != nullptr && known->GetState() == kCacheStateValid)
        {
            name = known->name;
        }
    }
    ListenerRegistry::Dispatch(GetPartyStatsByUserIDEvent(entry.GetKey(), name, parties));
}
}  // namespace Net

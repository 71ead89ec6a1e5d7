/*
 * Holds two caches, one for lists of advertised matches and one for users' pings, and announces
 * their changes as events. Fetch jobs are requested from the AdvertisementService; when a fetch
 * succeeds, OnFetchSucceeded turns the entry into an event, which Announce sends through the owner
 * or, without one, to the process's listeners. A list is copied before it is sent and the owner
 * fills in the slot pings of the copy, so the held advertisements stay as they were stored.
 */
#include "shared/network/core/advertisementcaches.h"

#include <algorithm>
#include <utility>

#include "shared/network/core/advertisementevents.h"
#include "shared/network/core/advertisementinternal.h"
#include "shared/network/core/listener.h"
#include "shared/network/core/serviceinterface.h"

namespace Net
{
namespace
{
// The owner's events go where the owner sends its own; without one, to the process's listeners.
void Announce(const AdvertisementInternal* owner, const Event& event)
{
    if (owner != nullptr)
    {
        owner->DispatchEvent(event);
        return;
    }
    ListenerRegistry::Instance().DispatchEvent(event);
}
}  // namespace

AdvertisementCache::AdvertisementCache(AdvertisementService* service, AdvertisementInternal* owner)
    : Cache("AdvertisementCache", 90, 90, 2), m_service(service), m_owner(owner)
{
}

bool AdvertisementCache::AddOrUpdate(Entry& entry, const AdvertisementInfo& info)
{
    // Working on a copy lets the slots be numbered from 0, whatever indexes they came with,
    // without touching the caller's info.
    AdvertisementInfo copy = info;
    for (size_t i = 0; i < copy.slots.size(); ++i)
    {
        copy.slots[i].slotIndex = static_cast<int32_t>(i);
    }
    for (AdvertisementInfo& held : entry.advertisements)
    {
        if (held.matchID == copy.matchID)
        {
            // The replacement takes the old one's place in the list, so a refreshed match does not
            // jump to the end.
            held = std::move(copy);
            return false;
        }
    }
    entry.advertisements.push_back(std::move(copy));
    return true;
}

void AdvertisementCache::RetainOnly(Entry& entry, const std::vector<uint64_t>& matchIDs)
{
    // An empty matchIDs removes every advertisement.
    std::erase_if(
        entry.advertisements, [&matchIDs](const AdvertisementInfo& info)
        { return std::find(matchIDs.begin(), matchIDs.end(), info.matchID) == matchIDs.end(); });
}

uint32_t AdvertisementCache::CountPlaces(const AdvertisementInfo& info)
{
    // The status alone decides, so a place counts whether or not a user sits in it. Of eight slots
    // with two closed and one a computer's, five are counted; closed observer slots are left out
    // too.
    return static_cast<uint32_t>(std::count_if(info.slots.begin(), info.slots.end(),
                                               [](const MatchSlotInfo& slot)
                                               {
                                                   return slot.status != kSlotClosed &&
                                                          slot.status != kSlotComputer &&
                                                          slot.status != kSlotClosedObserver;
                                               }));
}

void AdvertisementCache::BuildList(const Entry& entry, std::vector<AdvertisementInfo>& list) const
{
    list.clear();
    for (const AdvertisementInfo& held : entry.advertisements)
    {
        AdvertisementInfo copy = held;
        if (m_owner != nullptr)
        {
            m_owner->RefreshSlotPings(copy);
        }
        // Set on the copy only; the held advertisement keeps the number it was stored with.
        copy.maxPlayerCount = CountPlaces(copy);
        list.push_back(std::move(copy));
    }
}

bool AdvertisementCache::FindByMatchID(const Entry& entry, uint64_t matchID,
                                       AdvertisementInfo& info)
{
    for (const AdvertisementInfo& held : entry.advertisements)
    {
        if (held.matchID == matchID)
        {
            // Given as held: unlike BuildList, this refreshes no slot pings and does not count the
            // places.
            info = held;
            return true;
        }
    }
    return false;
}

void AdvertisementCache::Clear(uint64_t key)
{
    auto* entry = static_cast<Entry*>(UInt64MapFind(GetEntries(), key));
    if (entry == nullptr)
    {
        return;
    }
    entry->advertisements.clear();
    Announce(m_owner, GetAdvertisementsEvent(GetAdvertisementsEvent::kListCleared, {}));
}

void AdvertisementCache::OnFetchSucceeded(CacheEntry* entry)
{
    if (entry == nullptr)
    {
        return;
    }
    std::vector<AdvertisementInfo> list;
    BuildList(*static_cast<Entry*>(entry), list);
    // The list is built before the base handles the success and announced after it, so listeners
    // run when the base is done with the entry.
    Cache::OnFetchSucceeded(entry);
    Announce(m_owner, GetAdvertisementsEvent(GetAdvertisementsEvent::kListUnset, std::move(list)));
}

CacheEntry* AdvertisementCache::CreateEntry(uint64_t key)
{
    // The key is the list's: 0 the online list, a quick-match type's search under its type.
    return new Entry(key);
}

CacheAsync* AdvertisementCache::CreateFetchJob(CacheKeyMap keys)
{
    return RequestFetchJob(m_service, &AdvertisementService::Create_FindAdvertisementsAsync, *this,
                           std::move(keys));
}

PingCache::PingCache(AdvertisementService* service, AdvertisementInternal* owner)
    : Cache("PingCache", 2147483647, 180, 5), m_service(service), m_owner(owner)
{
}

PingCache::Entry* PingCache::Store(uint64_t userID, int16_t ping)
{
    // Looked up before Insert, which would make the entry and hide that it was new.
    const bool known = UInt64MapFind(GetEntries(), userID) != nullptr;
    auto* entry = static_cast<Entry*>(Insert(userID));
    if (entry == nullptr)
    {
        return nullptr;
    }
    if (!known)
    {
        SetState(entry, kCacheStateValid);
    }
    entry->ping = ping;
    entry->measured = 1;
    // Sent after the ping is stored, so a listener that looks at the entry finds the new value.
    Announce(m_owner, GetPingEvent(userID, ping));
    return entry;
}

void PingCache::OnFetchSucceeded(CacheEntry* entry)
{
    if (entry == nullptr)
    {
        return;
    }
    // Sent before the base completes the entry, the other way round from AdvertisementCache.
    Announce(m_owner, GetPingEvent(entry->GetKey(), static_cast<Entry*>(entry)->ping));
    Cache::OnFetchSucceeded(entry);
}

CacheEntry* PingCache::CreateEntry(uint64_t key)
{
    return new Entry(key);
}

CacheAsync* PingCache::CreateFetchJob(CacheKeyMap keys)
{
    return RequestFetchJob(m_service, &AdvertisementService::Create_GetPingAsync, *this,
                           std::move(keys));
}
}  // namespace Net

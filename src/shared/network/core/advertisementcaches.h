#pragma once

// The advertisement object's caches: the advertised matches (one answer, key 0) and the pings
// of users, which never go stale once measured. Both are stepped by the network manager's cache
// driver.

#include <cstdint>
#include <vector>

#include "shared/network/core/cache.h"
#include "shared/network/internal/interfaces/advertisementinfo.h"

namespace Net
{
class AdvertisementInternal;
class AdvertisementService;

class AdvertisementCache : public Cache
{
public:
    class Entry : public CacheEntry
    {
    public:
        using CacheEntry::CacheEntry;

        std::vector<AdvertisementInfo> advertisements;
    };

    // Either may be null; without the owner, listed copies keep their slot pings.
    AdvertisementCache(AdvertisementService* service, AdvertisementInternal* owner);
    Entry* Find() { return static_cast<Entry*>(Cache::Find(0)); }

    // Copies the info with each slot numbered by its place, replacing the advertisement of the
    // same match or appending it; true when appended.
    static bool AddOrUpdate(Entry& entry, const AdvertisementInfo& info);
    // Removes, keeping order, every advertisement whose match is not listed.
    static void RetainOnly(Entry& entry, const std::vector<uint64_t>& matchIDs);
    // The slots that are places for players: not closed, not a computer's.
    static uint32_t CountPlaces(const AdvertisementInfo& info);
    // The advertisements as listed: copies with their slot pings filled and maxPlayerCount set
    // to the number of slots that are not closed or a computer's.
    void BuildList(const Entry& entry, std::vector<AdvertisementInfo>& list) const;
    // False when no advertisement has the match id.
    static bool FindByMatchID(const Entry& entry, uint64_t matchID, AdvertisementInfo& info);
    // Empties the key's entry, when there is one, and announces the empty list.
    void Clear(uint64_t key);

    // Raises GetAdvertisementsEvent with the built list.
    void OnFetchSucceeded(CacheEntry* entry) override;

protected:
    CacheEntry* CreateEntry(uint64_t key) override;
    CacheAsync* CreateFetchJob(CacheKeyMap keys) override;
    const char* GetFetchJobName() const override { return "GetAdvertisementsAsync"; }

private:
    AdvertisementService* m_service;
    AdvertisementInternal* m_owner;
};

class PingCache : public Cache
{
public:
    class Entry : public CacheEntry
    {
    public:
        using CacheEntry::CacheEntry;

        int16_t ping = 0;      // milliseconds
        uint8_t measured = 0;  // 1 once a ping was stored
    };

    // Either may be null; the owner's event sink takes the ping events.
    explicit PingCache(AdvertisementService* service = nullptr,
                       AdvertisementInternal* owner = nullptr);
    Entry* Find(uint64_t userID) { return static_cast<Entry*>(Cache::Find(userID)); }
    // Sets the user's ping and raises GetPingEvent. A new entry is valid at once and is not
    // queued; an existing one keeps its state and age.
    Entry* Store(uint64_t userID, int16_t ping);

    // Raises GetPingEvent, then completes the entry.
    void OnFetchSucceeded(CacheEntry* entry) override;

protected:
    CacheEntry* CreateEntry(uint64_t key) override;
    CacheAsync* CreateFetchJob(CacheKeyMap keys) override;
    const char* GetFetchJobName() const override { return "GetPingAsync"; }

private:
    AdvertisementService* m_service;
    AdvertisementInternal* m_owner;
};
}  // namespace Net

#pragma once

// The automatch object's cache of the automatch maps (one answer, key 0). Not stepped: it
// starts no fetch and takes its list from whoever completes its entry.

#include <cstdint>
#include <string>
#include <vector>

#include "shared/network/core/cache.h"
#include "shared/network/core/event.h"
#include "shared/network/internal/interfaces/automatchrecords.h"

namespace Net
{
class AutomatchService;

inline constexpr int32_t kAutomatchEventGetMaps = 5;

// Type 5: the automatch maps arrived.
class GetAutomatchMapsEvent : public AutomatchEvent
{
public:
    explicit GetAutomatchMapsEvent(std::vector<AutomatchMapRecord> list)
        : AutomatchEvent(kAutomatchEventGetMaps, 1), maps(std::move(list))
    {
    }

    std::vector<AutomatchMapRecord> maps;
};

class AutomatchMapCache : public Cache
{
public:
    class Entry : public CacheEntry
    {
    public:
        using CacheEntry::CacheEntry;

        std::vector<AutomatchMapRecord> maps;
    };

    explicit AutomatchMapCache(AutomatchService* service = nullptr);
    Entry* Find() { return static_cast<Entry*>(Cache::Find(0)); }
    // Raises GetAutomatchMapsEvent with the maps.
    void OnFetchSucceeded(CacheEntry* entry) override;

protected:
    CacheEntry* CreateEntry(uint64_t key) override;
    CacheAsync* CreateFetchJob(CacheKeyMap keys) override;
    const char* GetFetchJobName() const override { return "GetAutomatchMapAsync"; }

private:
    AutomatchService* m_service;
};
}  // namespace Net

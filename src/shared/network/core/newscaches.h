#pragma once

// The news object's caches, each of one answer (key 0): the news feed, the tips and the online
// statistics. Stepped by the network manager's cache driver.

#include <cstdint>
#include <string>
#include <vector>

#include "shared/network/core/cache.h"
#include "shared/network/core/newsevents.h"

namespace Net
{
class NewsService;

class NewsCache : public Cache
{
public:
    class Entry : public CacheEntry
    {
    public:
        using CacheEntry::CacheEntry;

        std::vector<NewsItem> items;
        std::u16string feedDate;
    };

    explicit NewsCache(NewsService* service = nullptr);
    Entry* Find() { return static_cast<Entry*>(Cache::Find(0)); }
    // Replaces the entry's items and date, marking as new each item that no old item equals,
    // then completes the entry as answered.
    void StoreNews(Entry& entry, std::vector<NewsItem> items, std::u16string date);
    // Raises GetNewsEvent with the items.
    void OnFetchSucceeded(CacheEntry* entry) override;

protected:
    CacheEntry* CreateEntry(uint64_t key) override;
    CacheAsync* CreateFetchJob(CacheKeyMap keys) override;
    const char* GetFetchJobName() const override { return "GetNewsAsync"; }

private:
    NewsService* m_service;
};

class TipsCache : public Cache
{
public:
    class Entry : public CacheEntry
    {
    public:
        using CacheEntry::CacheEntry;

        std::vector<std::u16string> tips;
    };

    explicit TipsCache(NewsService* service = nullptr);
    Entry* Find() { return static_cast<Entry*>(Cache::Find(0)); }
    // Raises GetTipsEvent with the tips.
    void OnFetchSucceeded(CacheEntry* entry) override;

protected:
    CacheEntry* CreateEntry(uint64_t key) override;
    CacheAsync* CreateFetchJob(CacheKeyMap keys) override;
    const char* GetFetchJobName() const override { return "GetTipsAsync"; }

private:
    NewsService* m_service;
};

class OnlineStatsCache : public Cache
{
public:
    class Entry : public CacheEntry
    {
    public:
        using CacheEntry::CacheEntry;

        OnlineStatsRecord stats;
    };

    explicit OnlineStatsCache(NewsService* service = nullptr);
    Entry* Find() { return static_cast<Entry*>(Cache::Find(0)); }
    // Raises GetOnlineStatsEvent with the record.
    void OnFetchSucceeded(CacheEntry* entry) override;

protected:
    CacheEntry* CreateEntry(uint64_t key) override;
    CacheAsync* CreateFetchJob(CacheKeyMap keys) override;
    const char* GetFetchJobName() const override { return "GetOnlineStatsAsync"; }

private:
    NewsService* m_service;
};
}  // namespace Net

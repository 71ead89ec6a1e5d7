/*
 * Keeps three single-entry caches filled through the news service and tells listeners when an
 * answer arrives. Each cache names the service method that makes its fetch job, and a successful
 * answer ends in OnFetchSucceeded, which completes the entry in the base class before it
 * dispatches the event. News passes through StoreNews first, where the new list is compared with
 * the stored one.
 */
#include "shared/network/core/newscaches.h"

#include <utility>

#include "shared/network/core/listener.h"
#include "shared/network/core/serviceinterface.h"

namespace Net
{
NewsCache::NewsCache(NewsService* service) : Cache("NewsCache", 3600, 60, 3), m_service(service) {}

void NewsCache::StoreNews(Entry& entry, std::vector<NewsItem> items, std::u16string date)
{
    // A first feed has nothing to match, so all its items are new. With A and B stored, an answer
    // of B and C leaves B unmarked and marks C. This must run before the move below replaces the
    // list it compares with.
    for (NewsItem& item : items)
    {
        item.isNew = true;
        for (const NewsItem& old : entry.items)
        {
            if (item.SameContent(old))
            {
                item.isNew = false;
                break;
            }
        }
    }
    entry.items = std::move(items);
    entry.feedDate = std::move(date);
    OnFetchSucceeded(&entry);
}

void NewsCache::OnFetchSucceeded(CacheEntry* entry)
{
    if (entry == nullptr)
    {
        return;
    }
    Cache::OnFetchSucceeded(entry);
    // The event holds its own copy of the items, so it does not point into the entry.
    ListenerRegistry::Instance().DispatchEvent(GetNewsEvent(static_cast<Entry*>(entry)->items));
}

CacheEntry* NewsCache::CreateEntry(uint64_t)
{
    return new Entry(0);
}

CacheAsync* NewsCache::CreateFetchJob(CacheKeyMap keys)
{
    return RequestFetchJob(m_service, &NewsService::CreateGetNewsJob, *this, std::move(keys));
}

TipsCache::TipsCache(NewsService* service) : Cache("TipsCache", 7200, 60, 3), m_service(service) {}

void TipsCache::OnFetchSucceeded(CacheEntry* entry)
{
    if (entry == nullptr)
    {
        return;
    }
    Cache::OnFetchSucceeded(entry);
    ListenerRegistry::Instance().DispatchEvent(GetTipsEvent(static_cast<Entry*>(entry)->tips));
}

CacheEntry* TipsCache::CreateEntry(uint64_t)
{
    return new Entry(0);
}

CacheAsync* TipsCache::CreateFetchJob(CacheKeyMap keys)
{
    return RequestFetchJob(m_service, &NewsService::CreateGetTipsJob, *this, std::move(keys));
}

OnlineStatsCache::OnlineStatsCache(NewsService* service)
    : Cache("OnlineStatsCache", 180, 60, 3), m_service(service)
{
}

void OnlineStatsCache::OnFetchSucceeded(CacheEntry* entry)
{
    if (entry == nullptr)
    {
        return;
    }
    Cache::OnFetchSucceeded(entry);
    ListenerRegistry::Instance().DispatchEvent(
        GetOnlineStatsEvent(static_cast<Entry*>(entry)->stats));
}

CacheEntry* OnlineStatsCache::CreateEntry(uint64_t)
{
    return new Entry(0);
}

CacheAsync* OnlineStatsCache::CreateFetchJob(CacheKeyMap keys)
{
    return RequestFetchJob(m_service, &NewsService::CreateGetOnlineStatsJob, *this,
                           std::move(keys));
}
}  // namespace Net

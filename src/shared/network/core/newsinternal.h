#pragma once

// The network manager's news object: it owns the news, tips and online-statistics caches.
// Nothing is fetched without a platform news service.

#include "shared/network/core/networkmemorypool.h"
#include "shared/network/core/newscaches.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"

namespace Net
{
class AsyncJobDriver;

class NewsInternal : public NewsInterface, public NetworkMemoryPool
{
public:
    // The service may be null.
    explicit NewsInternal(NewsService* service = nullptr)
        : m_news(service), m_tips(service), m_onlineStats(service)
    {
    }

    NewsCache& GetNewsCache() { return m_news; }
    TipsCache& GetTipsCache() { return m_tips; }
    OnlineStatsCache& GetOnlineStatsCache() { return m_onlineStats; }
    // Hands the caches to the driver that steps them (not owned); null does nothing.
    void RegisterCaches(AsyncJobDriver* cacheDriver);

private:
    NewsCache m_news;
    TipsCache m_tips;
    OnlineStatsCache m_onlineStats;
};
}  // namespace Net

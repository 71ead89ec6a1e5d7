#pragma once

// The network manager's news object: it answers the news interface from its three caches (the
// news feed, the tips and the online statistics, each of one entry under key 0), which fetch
// through the platform's news service, and keeps the news feed's address, which the
// platform's news job reads. It never talks to the platform itself. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "shared/network/core/networkmemorypool.h"
#include "shared/network/core/newscaches.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"

namespace Net
{
class AccountInterface;
class AsyncJobDriver;

class NewsInternal : public NewsInterface, public NetworkMemoryPool
{
public:
    // The service and the account may be null: no service fetches nothing, no account is
    // never connected.
    explicit NewsInternal(NewsService* service = nullptr, const AccountInterface* account = nullptr)
        : m_news(service), m_tips(service), m_onlineStats(service), m_account(account)
    {
    }

    // NewsInterface
    int32_t NewsReserved() override { return 0; }
    bool GetNews(std::vector<NewsItem>& items, std::u16string& feedDate) override;
    bool GetTips(std::vector<std::u16string>& tips) override;
    bool GetOnlineStats(OnlineStatsRecord& stats) override;
    void SetNewsFeedAddress(const std::u16string& address) override { m_feedAddress = address; }

    const std::u16string& GetNewsFeedAddress() const { return m_feedAddress; }
    NewsCache& GetNewsCache() { return m_news; }
    TipsCache& GetTipsCache() { return m_tips; }
    OnlineStatsCache& GetOnlineStatsCache() { return m_onlineStats; }
    // Hands the tips, news and online-statistics caches, in that order, to the driver that
    // steps them (not owned); null does nothing.
    void RegisterCaches(AsyncJobDriver* cacheDriver);

private:
    bool IsConnected() const;

    NewsCache m_news;
    TipsCache m_tips;
    OnlineStatsCache m_onlineStats;
    const AccountInterface* m_account;  // not owned
    std::u16string m_feedAddress;
};
}  // namespace Net

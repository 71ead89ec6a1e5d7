/*
 * Answers news queries at once from the caches, without waiting for a fetch. The three getters
 * differ in how they treat a lost connection and a missing entry.
 */
#include "shared/network/core/newsinternal.h"

#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/internal/interfaces/accountinterface.h"

namespace Net
{
void NewsInternal::RegisterCaches(AsyncJobDriver* cacheDriver)
{
    if (cacheDriver != nullptr)
    {
        cacheDriver->RegisterJob(&m_tips);
        cacheDriver->RegisterJob(&m_news);
        cacheDriver->RegisterJob(&m_onlineStats);
    }
}

bool NewsInternal::IsConnected() const
{
    return m_account != nullptr && m_account->IsConnected();
}

// Does not look at the connection. With no entry the list comes back empty, feedDate keeps the
// caller's value and the result is still true.
bool NewsInternal::GetNews(std::vector<NewsItem>& items, std::u16string& feedDate)
{
    items.clear();
    if (const NewsCache::Entry* entry = m_news.Find())
    {
        items = entry->items;
        feedDate = entry->feedDate;
    }
    return true;
}

bool NewsInternal::GetTips(std::vector<std::u16string>& tips)
{
    tips.clear();
    // Disconnected, only what is stored already: nothing is queued.
    const auto* entry =
        IsConnected()
            ? m_tips.Find()
            : static_cast<const TipsCache::Entry*>(Cache::UInt64MapFind(m_tips.GetEntries(), 0));
    if (entry == nullptr)
    {
        return false;
    }
    tips = entry->tips;
    return true;
}

// True even when nothing was stored: stats then keeps what the caller put there, so it should be
// initialised before the call.
bool NewsInternal::GetOnlineStats(OnlineStatsRecord& stats)
{
    if (IsConnected())
    {
        if (const OnlineStatsCache::Entry* entry = m_onlineStats.Find())
        {
            stats = entry->stats;
        }
    }
    return true;
}
}  // namespace Net

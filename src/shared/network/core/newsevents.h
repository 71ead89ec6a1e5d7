/*
 * Carries each kind of news answer to the listeners in an event of its own. The number passed to
 * the base class tells the three apart, so the numbers must stay distinct.
 */
#pragma once

// The news events (listener kind 2): the online statistics, the tips or the news arrived.

#include <cstdint>
#include <string>
#include <vector>

#include "shared/network/core/event.h"
#include "shared/network/internal/interfaces/newsrecords.h"

namespace Net
{
inline constexpr int32_t kNewsEventGetOnlineStats = 0;
inline constexpr int32_t kNewsEventGetTips = 1;
inline constexpr int32_t kNewsEventGetNews = 2;

class GetOnlineStatsEvent : public NewsEvent
{
public:
    // Taken by value and then moved: a caller that passes an entry's record pays for one copy and
    // keeps its own.
    explicit GetOnlineStatsEvent(OnlineStatsRecord record)
        : NewsEvent(kNewsEventGetOnlineStats, 1), stats(std::move(record))
    {
    }

    OnlineStatsRecord stats;
};

class GetTipsEvent : public NewsEvent
{
public:
    explicit GetTipsEvent(std::vector<std::u16string> list)
        : NewsEvent(kNewsEventGetTips, 1), tips(std::move(list))
    {
    }

    std::vector<std::u16string> tips;
};

class GetNewsEvent : public NewsEvent
{
public:
    explicit GetNewsEvent(std::vector<NewsItem> list)
        : NewsEvent(kNewsEventGetNews, 1), items(std::move(list))
    {
    }

    std::vector<NewsItem> items;
};
}  // namespace Net

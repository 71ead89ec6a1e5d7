#pragma once

// The news events (listener kind 2): the online statistics, the tips or the news arrived.

#include <cstdint>
#include <string>
#include <vector>

#include "shared/network/core/event.h"

namespace Net
{
// One item of the news feed.
struct NewsItem
{
    enum Kind : int32_t
    {
        kOther = 0,
        kUpdate = 1,
        kScrolling = 2,
        kMarketing = 3,
    };

    // Equal in every field but isNew.
    bool SameContent(const NewsItem& other) const
    {
        return title == other.title && description == other.description && date == other.date &&
               guid == other.guid && link == other.link && icon == other.icon && kind == other.kind;
    }

    std::u16string title;
    std::u16string description;
    std::u16string date;
    std::u16string guid;
    std::u16string link;
    std::string icon;
    int32_t kind = kOther;
    bool isNew = false;
};

// The online statistics; the news service that fills them gives their meaning.
struct OnlineStatsRecord
{
    int32_t values1[4] = {};
    std::u16string text;
    int32_t values2[6] = {};
};

inline constexpr int32_t kNewsEventGetOnlineStats = 0;
inline constexpr int32_t kNewsEventGetTips = 1;
inline constexpr int32_t kNewsEventGetNews = 2;

class GetOnlineStatsEvent : public NewsEvent
{
public:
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

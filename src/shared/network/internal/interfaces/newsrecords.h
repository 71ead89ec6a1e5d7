#pragma once

// The records the news interface answers with: the items of the news feed and the online
// statistics.

#include <cstdint>
#include <string>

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
}  // namespace Net

// Fuzz target: the news feed as the Steam news service reads it from the online service. Any
// body gives at most 64 items whose texts are within 4 KiB and carry no blank at either end,
// each of a known kind and not marked new; reading the same body again gives the same feed and
// the same answer.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzzcheck.h"
#include "shared/network/steam/steamnewsservice.h"

using fuzzsupport::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
template <typename Text>
bool IsTrimmedAndBounded(const Text& text)
{
    if (text.size() > Net::kMaxFeedTextBytes)
    {
        return false;
    }
    const auto blank = [](auto c) { return static_cast<uint32_t>(c) <= 32; };
    return text.empty() || (!blank(text.front()) && !blank(text.back()));
}

bool SameFeed(const Net::NewsFeed& a, const Net::NewsFeed& b)
{
    if (a.items.size() != b.items.size() || a.channelDate != b.channelDate)
    {
        return false;
    }
    for (size_t i = 0; i < a.items.size(); ++i)
    {
        if (!a.items[i].SameContent(b.items[i]))
        {
            return false;
        }
    }
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    Net::NewsFeed feed;
    const bool whole = Net::ParseNewsFeed(body, feed);
    Check(feed.items.size() <= Net::kMaxFeedItems);
    Check(IsTrimmedAndBounded(feed.channelDate));
    for (const Net::NewsItem& item : feed.items)
    {
        Check(IsTrimmedAndBounded(item.title) && IsTrimmedAndBounded(item.description) &&
              IsTrimmedAndBounded(item.date) && IsTrimmedAndBounded(item.guid) &&
              IsTrimmedAndBounded(item.link) && IsTrimmedAndBounded(item.icon));
        Check(item.kind >= Net::NewsItem::kOther && item.kind <= Net::NewsItem::kMarketing);
        Check(!item.isNew);
    }
    Net::NewsFeed again;
    Check(Net::ParseNewsFeed(body, again) == whole);
    Check(SameFeed(feed, again));
    return 0;
}

/*
 * Fetches the news feed over HTTP, parses its XML with expat and stores the items in the news
 * cache. A job made by SteamNewsService advances through Process: it reads the feed address,
 * starts a download, polls it, then hands the body to ParseNewsFeed and the result to Deliver. The
 * parser callbacks share one FeedParse, whose stack of open elements lets a closing child write
 * its text into its parent. Limits on bytes, depth, items and text bound what is kept of a feed,
 * and success and failure both end the job through End.
 */
#include "shared/network/steam/steamnewsservice.h"

#include <expat.h>

#include <utility>

#include "engine/base/utf.h"
#include "engine/debug/trace.h"
#include "shared/network/core/networkmanagerinternal.h"
#include "shared/network/core/newscaches.h"
#include "shared/network/core/newsinternal.h"
#include "shared/network/steam/servicehttphost.h"

namespace Net
{
namespace
{
bool IsBlank(char c)
{
    // Without the cast, a signed char would make UTF-8 bytes from 0x80 up negative and therefore
    // blank. Control characters count as blanks too.
    return static_cast<uint8_t>(c) <= 32;
}

// One open element of the feed and what its children and its own text gave.
struct OpenElement
{
    std::u16string title;
    std::u16string description;
    std::u16string date;
    std::u16string guid;
    std::u16string link;
    std::string category;
    std::string icon;
    std::string name;
    std::string text;
};

struct FeedParse
{
    XML_Parser parser = nullptr;
    std::vector<OpenElement> open;
    NewsFeed* feed = nullptr;
    size_t droppedItems = 0;
    bool refused = false;  // the feed declared an entity
    bool tooDeep = false;  // an element opened past kMaxFeedDepth

    // Whether the parse was stopped: the callbacks expat may still make are let go.
    bool Stopped() const { return refused || tooDeep; }
};

// Appends character data with the white-space rule: a blank byte first removes the blanks the
// text ends with, then a line break adds a line feed and any other blank a space; so a run of
// blanks becomes one space, or one line feed when it ends with a line break. Bytes past the
// limit are dropped.
void AppendText(std::string& text, std::string_view data)
{
    for (const char c : data)
    {
        if (IsBlank(c))
        {
            // Looks at the end of the stored text, not of this piece, so the rule holds when expat
            // splits a run: "a " followed by "\nb" gives a, one line feed, b.
            while (!text.empty() && IsBlank(text.back()))
            {
                text.pop_back();
            }
            if (text.size() < kMaxFeedTextBytes)
            {
                text.push_back(c == '\r' || c == '\n' ? '\n' : ' ');
            }
        }
        else if (text.size() < kMaxFeedTextBytes)
        {
            text.push_back(c);
        }
    }
}

// The text without blanks at either end and without a character the limit cut in two.
std::string Trimmed(const std::string& text)
{
    size_t first = 0;
    size_t last = text.size();
    while (first < last && IsBlank(text[first]))
    {
        ++first;
    }
    while (last > first && IsBlank(text[last - 1]))
    {
        --last;
    }
    std::string trimmed = text.substr(first, last - first);
    // Expat hands over whole characters: only the limit can leave a partial one at the end.
    size_t continuation = 0;
    // Counts the trailing continuation bytes, at most three, to find the lead byte of the last
    // character. E2 82 gives one, and a lead of E2 announces three bytes, more than the two
    // present, so both go; E2 82 AC is complete and stays.
    while (continuation < 3 && continuation < trimmed.size() &&
           (static_cast<uint8_t>(trimmed[trimmed.size() - 1 - continuation]) & 0xC0) == 0x80)
    {
        ++continuation;
    }
    if (continuation < trimmed.size())
    {
        const auto lead = static_cast<uint8_t>(trimmed[trimmed.size() - 1 - continuation]);
        const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (length > continuation + 1)
        {
            trimmed.resize(trimmed.size() - 1 - continuation);
        }
    }
    return trimmed;
}

void XMLCALL OnStart(void* context, const XML_Char* name, const XML_Char** /*attributes*/)
{
    auto& parse = *static_cast<FeedParse*>(context);
    if (parse.Stopped())
    {
        return;
    }
    if (parse.open.size() >= kMaxFeedDepth)
    {
        parse.tooDeep = true;
        XML_StopParser(parse.parser, XML_FALSE);
        return;
    }
    OpenElement element;
    element.name = name;
    parse.open.push_back(std::move(element));
}

void XMLCALL OnText(void* context, const XML_Char* data, int length)
{
    auto& parse = *static_cast<FeedParse*>(context);
    if (!parse.Stopped() && !parse.open.empty() && length > 0)
    {
        AppendText(parse.open.back().text, std::string_view(data, size_t(length)));
    }
}

void XMLCALL OnEnd(void* context, const XML_Char* name)
{
    auto& parse = *static_cast<FeedParse*>(context);
    if (parse.Stopped() || parse.open.empty())
    {
        return;
    }
    // Moved out before the pop, which destroys the entry; afterwards the back of the stack is the
    // parent.
    OpenElement element = std::move(parse.open.back());
    parse.open.pop_back();
    if (element.name != name)
    {
        return;
    }
    const std::string text = Trimmed(element.text);
    // The item's children have closed by now and left their values in it. A field given twice
    // keeps the last value, and an item that never closes is not added.
    if (element.name == "item")
    {
        if (parse.feed->items.size() >= kMaxFeedItems)
        {
            ++parse.droppedItems;
            return;
        }
        NewsItem item;
        item.title = std::move(element.title);
        item.description = std::move(element.description);
        item.date = std::move(element.date);
        item.guid = std::move(element.guid);
        item.link = std::move(element.link);
        item.icon = std::move(element.icon);
        item.kind = GetNewsKind(element.category);
        parse.feed->items.push_back(std::move(item));
        return;
    }
    // The date is handed over only when the channel closes, so a feed cut short can have items and
    // an empty channelDate.
    if (element.name == "channel")
    {
        parse.feed->channelDate = std::move(element.date);
        return;
    }
    if (parse.open.empty())
    {
        return;
    }
    // The parent may be any element: a title inside an image goes to the image and is dropped with
    // it, leaving the channel's own values alone.
    OpenElement& parent = parse.open.back();
    const std::string& field = element.name;
    if (field == "title")
    {
        parent.title = base::Utf8ToUtf16(text);
    }
    else if (field == "description")
    {
        parent.description = base::Utf8ToUtf16(text);
    }
    else if (field == "link")
    {
        parent.link = base::Utf8ToUtf16(text);
    }
    else if (field == "guid")
    {
        parent.guid = base::Utf8ToUtf16(text);
    }
    else if (field == "pubDate" || field == "lastBuildDate")
    {
        // Both dates share one field: the one that closes last wins.
        parent.date = base::Utf8ToUtf16(text);
    }
    else if (field == "AFL2Icon")
    {
        parent.icon = text;
    }
    else if (field == "category")
    {
        parent.category = text;
    }
}

// Any entity declaration ends the parse: no entity of the feed is ever expanded or loaded.
void XMLCALL OnEntityDeclaration(void* context, const XML_Char* /*name*/, int /*parameter*/,
                                 const XML_Char* /*value*/, int /*valueLength*/,
                                 const XML_Char* /*base*/, const XML_Char* /*systemId*/,
                                 const XML_Char* /*publicId*/, const XML_Char* /*notation*/)
{
    auto& parse = *static_cast<FeedParse*>(context);
    parse.refused = true;
    XML_StopParser(parse.parser, XML_FALSE);
}
}  // namespace

// Matches exactly, case included; OnEnd has already trimmed the text. An item without a category
// gets kOther.
int32_t GetNewsKind(std::string_view category)
{
    if (category == "update")
    {
        return NewsItem::kUpdate;
    }
    if (category == "scrolling")
    {
        return NewsItem::kScrolling;
    }
    if (category == "marketing")
    {
        return NewsItem::kMarketing;
    }
    return NewsItem::kOther;
}

// Refills feed from the start and returns true only if the whole body was read and no item was
// dropped. On false the feed still holds the items gathered so far; it is empty when no parser
// could be made.
bool ParseNewsFeed(std::string_view body, NewsFeed& feed)
{
    feed = NewsFeed();
    bool whole = true;
    if (body.size() > kMaxFeedBytes)
    {
        dbTracef("SteamGetNewsAsync - the feed's %zu bytes are read up to %zu", body.size(),
                 kMaxFeedBytes);
        body = body.substr(0, kMaxFeedBytes);
        whole = false;
    }
    FeedParse parse;
    parse.feed = &feed;
    // Naming the encoding here overrides the one the XML declaration states.
    parse.parser = XML_ParserCreate("UTF-8");
    if (parse.parser == nullptr)
    {
        dbTracef("SteamGetNewsAsync - no room for the feed's parser");
        return false;
    }
    XML_SetUserData(parse.parser, &parse);
    XML_SetElementHandler(parse.parser, &OnStart, &OnEnd);
    XML_SetCharacterDataHandler(parse.parser, &OnText);
    XML_SetEntityDeclHandler(parse.parser, &OnEntityDeclaration);
    XML_SetParamEntityParsing(parse.parser, XML_PARAM_ENTITY_PARSING_NEVER);
    // XML_TRUE marks this as the last piece, so a document left open at its end is an error.
    const XML_Status status =
        XML_Parse(parse.parser, body.data(), static_cast<int>(body.size()), XML_TRUE);
    // The flags come before the status: a stop made by a callback also returns an error, and would
    // otherwise be traced as a malformed feed.
    if (parse.refused)
    {
        dbTracef("SteamGetNewsAsync - the feed declares an entity: read up to line %u",
                 static_cast<uint32_t>(XML_GetCurrentLineNumber(parse.parser)));
        whole = false;
    }
    else if (parse.tooDeep)
    {
        dbTracef("SteamGetNewsAsync - the feed nests elements deeper than %zu: read up to line %u",
                 kMaxFeedDepth, static_cast<uint32_t>(XML_GetCurrentLineNumber(parse.parser)));
        whole = false;
    }
    else if (status != XML_STATUS_OK)
    {
        dbTracef("SteamGetNewsAsync - the feed is malformed at line %u: %s",
                 static_cast<uint32_t>(XML_GetCurrentLineNumber(parse.parser)),
                 XML_ErrorString(XML_GetErrorCode(parse.parser)));
        whole = false;
    }
    if (parse.droppedItems > 0)
    {
        dbTracef("SteamGetNewsAsync - %zu items past the first %zu dropped", parse.droppedItems,
                 kMaxFeedItems);
        whole = false;
    }
    // Freed only here, since the traces above still ask the parser for its line and error.
    XML_ParserFree(parse.parser);
    return whole;
}

void SplitFeedAddress(std::u16string_view address, std::u16string& host, std::u16string& path)
{
    // The first slash ends the host, so the address must come without a scheme: "host/a/b" gives
    // "host" and "/a/b", a bare "host" gives "host" and "/".
    const size_t slash = address.find(u'/');
    host = std::u16string(address.substr(0, slash));
    path = slash == std::u16string_view::npos ? std::u16string(u"/")
                                              : std::u16string(address.substr(slash));
}

SteamNewsService::Settings SteamNewsService::FromNetworkManager()
{
    Settings settings;
    NetworkManagerInternal* manager = NetworkManagerInternal::Get();
    settings.httpDriver = manager != nullptr ? manager->GetJobDriver() : nullptr;
    // The address is looked up when a job starts, not when the settings are made, and the manager
    // is asked for again instead of keeping a pointer to it. Without a manager or a news object
    // the address is empty, and the job ends without a download.
    settings.feedAddress = []
    {
        NetworkManagerInternal* owner = NetworkManagerInternal::Get();
        NewsInternal* news = owner != nullptr ? owner->GetNews() : nullptr;
        return news != nullptr ? news->GetNewsFeedAddress() : std::u16string();
    };
    return settings;
}

OwnedJob SteamNewsService::CreateGetNewsJob(OwnedRequest request)
{
    return SteamCacheAsyncJob::CreateFor<SteamGetNewsAsync>(std::move(request), m_settings);
}

SteamGetNewsAsync::SteamGetNewsAsync(CacheFetchRequest& request,
                                     SteamNewsService::Settings settings)
    : SteamCacheAsyncJob("GetNewsAsync", request), m_settings(std::move(settings))
{
    // Only the first key is remembered, and Deliver fills that entry alone.
    if (!GetKeys().empty())
    {
        m_requestKey = GetKeys().begin()->first;
    }
}

// The common way out after success or failure. kStepDone makes a further Process answer finished
// without calling Finish again.
JobState SteamGetNewsAsync::End()
{
    m_download.Clear();
    Finish();
    m_step = kStepDone;
    return kJobFinished;
}

bool SteamGetNewsAsync::StartDownload(const std::u16string& address)
{
    std::u16string host;
    std::u16string path;
    SplitFeedAddress(address, host, path);
    // Nothing is escaped here, so the address has to arrive percent-encoded: a space or an
    // accented letter anywhere in the path refuses the whole download.
    for (const char16_t c : path)
    {
        // The path goes into the URL as it is: visible ASCII only.
        if (c <= u' ' || c >= 0x7F)
        {
            dbTracef("SteamGetNewsAsync - the feed's path is not plain: nothing is fetched");
            return false;
        }
    }
    std::string server;
    switch (ResolveServiceHost(base::Utf16ToUtf8(host), server))
    {
        case ServiceHostResolution::Resolved:
            break;
        case ServiceHostResolution::NotAnnounced:
            dbTracef("SteamGetNewsAsync - the online service announced no HTTP side");
            return false;
        case ServiceHostResolution::Malformed:
            dbTracef("SteamGetNewsAsync - the feed's host is not a host[:port]");
            return false;
    }
    // The response is a member because the download runs on after this call; it is reset first so
    // that no earlier result is taken for the new one.
    ResetResponse(m_response);
    if (!m_download.Start(m_settings.httpDriver, server, base::Utf16ToUtf8(path), "GET", {},
                          m_response))
    {
        dbTracef("SteamGetNewsAsync - the download could not start");
        return false;
    }
    return true;
}

void SteamGetNewsAsync::Deliver(NewsFeed feed)
{
    auto* cache = dynamic_cast<NewsCache*>(&GetCache());
    // The entry is looked up by key at delivery. A null result passes through dynamic_cast as
    // null; the feed is then dropped and the key stays.
    CacheEntry* found = Cache::UInt64MapFind(GetKeys(), m_requestKey);
    auto* entry = dynamic_cast<NewsCache::Entry*>(found);
    if (cache == nullptr || entry == nullptr)
    {
        return;
    }
    // A key still present when End calls Finish is one that got no news.
    GetKeys().erase(m_requestKey);
    cache->StoreNews(*entry, std::move(feed.items), std::move(feed.channelDate));
}

JobState SteamGetNewsAsync::Process()
{
    switch (m_step)
    {
        case kStepStart:
        {
            const std::u16string address =
                m_settings.feedAddress ? m_settings.feedAddress() : std::u16string();
            if (address.empty() || !StartDownload(address))
            {
                return End();
            }
            m_step = kStepDownloading;
            return kJobWaiting;
        }
        case kStepDownloading:
        {
            if (m_download.IsRunning())
            {
                return kJobWaiting;
            }
            m_download.Clear();
            // Flag and text have to be taken out before ResetResponse.
            const bool downloaded = m_response.succeeded;
            const std::string body = std::move(m_response.text);
            ResetResponse(m_response);
            if (!downloaded)
            {
                // Not an empty feed: the cache keeps what it had and asks again later.
                dbTracef("SteamGetNewsAsync - the feed could not be downloaded");
                return End();
            }
            NewsFeed feed;
            // The return value is not used: a feed read in part still delivers the items it gave.
            ParseNewsFeed(body, feed);
            Deliver(std::move(feed));
            return End();
        }
        case kStepDone:
            return kJobFinished;
        default:
            return kJobWaiting;
    }
}
}  // namespace Net

// The Steam news service: the RSS reader (the items' fields and kinds, the white-space rule,
// the dates, the limits, broken and hostile feeds), the feed address's split, and the fetch
// job through the news object's cache against a local cpp-httplib server.

#include "shared/network/steam/steamnewsservice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "engine/base/utf.h"
#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/core/httptestserver.h"
#include "shared/network/core/networkclock.h"
#include "shared/network/core/newsinternal.h"
#include "support/tempfolder.h"

namespace
{
using Net::NewsFeed;
using Net::NewsItem;

std::string Item(const std::string& children)
{
    return "<item>" + children + "</item>";
}

std::string Feed(const std::string& channelChildren)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\"><channel>" +
           channelChildren + "</channel></rss>\n";
}

NewsFeed Parse(const std::string& body, bool expectWhole = true)
{
    NewsFeed feed;
    EXPECT_EQ(Net::ParseNewsFeed(body, feed), expectWhole);
    return feed;
}

TEST(SteamNewsFeedTest, AnItemTakesItsChildrenAndItsKindFromTheCategory)
{
    const NewsFeed feed =
        Parse(Feed("<title>The channel</title><link>http://channel</link>"
                   "<image><title>logo</title><url>http://logo</url></image>" +
                   Item("<title> Patch 1.2 </title><description>Fixes &amp; more</description>"
                        "<pubDate>Sat, 02 Jan 2027 10:00:00 GMT</pubDate><guid>g-1</guid>"
                        "<link>http://news/1</link><category>update</category><AFL2Icon> icon_a "
                        "</AFL2Icon><unknown>x</unknown>") +
                   Item("<title>Caf\xC3\xA9</title><category>Update</category>") +
                   Item("<category>scrolling</category>") + Item("<category>marketing</category>") +
                   Item("<category>Marketing </category>") + Item("")));
    ASSERT_EQ(feed.items.size(), 6u);
    const NewsItem& first = feed.items[0];
    EXPECT_EQ(first.title, u"Patch 1.2");
    EXPECT_EQ(first.description, u"Fixes & more");
    EXPECT_EQ(first.date, u"Sat, 02 Jan 2027 10:00:00 GMT");
    EXPECT_EQ(first.guid, u"g-1");
    EXPECT_EQ(first.link, u"http://news/1");
    EXPECT_EQ(first.icon, "icon_a");
    EXPECT_FALSE(first.isNew);
    EXPECT_EQ(feed.items[1].title, u"Caf\u00e9");
    // Categories compare exactly: capitals make another kind. The trailing blank is trimmed.
    std::vector<int32_t> kinds;
    for (const NewsItem& item : feed.items)
    {
        kinds.push_back(item.kind);
    }
    EXPECT_EQ(kinds,
              (std::vector<int32_t>{NewsItem::kUpdate, NewsItem::kOther, NewsItem::kScrolling,
                                    NewsItem::kMarketing, NewsItem::kOther, NewsItem::kOther}));
    // The channel's own fields and the image's are no item's.
    for (const NewsItem& item : feed.items)
    {
        EXPECT_NE(item.title, u"The channel");
        EXPECT_NE(item.title, u"logo");
    }
    EXPECT_EQ(feed.items[5].date, u"");
}

// A run of blanks becomes one space, or one line feed when it ends with a line break, whether
// expat hands the text over in one piece or in several (CDATA sections and entities split it).
TEST(SteamNewsFeedTest, TextFollowsTheWhiteSpaceRuleAcrossPieces)
{
    const struct
    {
        const char* text;
        const char16_t* title;
    } cases[] = {
        {"  one \t two  ", u"one two"},
        {"one \n two", u"one two"},
        {"one  \r\n", u"one"},
        {"one \r\n<![CDATA[two]]>", u"one\ntwo"},
        {"one<![CDATA[ ]]>\n<![CDATA[two]]>", u"one\ntwo"},
        {"one\n<![CDATA[ ]]>two", u"one two"},
        {"a&amp;<![CDATA[  ]]>&#10;b", u"a&\nb"},
        {"<![CDATA[a]]><![CDATA[b]]>c", u"abc"},
        {"\xE2\x82\xAC 5", u"\u20ac 5"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const NewsFeed feed = Parse(Feed(Item(std::string("<title>") + c.text + "</title>")));
        ASSERT_EQ(feed.items.size(), 1u);
        EXPECT_EQ(feed.items[0].title, c.title);
    }
}

TEST(SteamNewsFeedTest, TheChannelDateIsTheLastOfItsOwnDates)
{
    const struct
    {
        std::string channel;
        const char16_t* date;
    } cases[] = {
        {"<lastBuildDate>built</lastBuildDate>" + Item("<pubDate>item</pubDate>"), u"built"},
        {"<pubDate>published</pubDate><lastBuildDate>built</lastBuildDate>", u"built"},
        {"<lastBuildDate>built</lastBuildDate>" + Item("") + "<pubDate>published</pubDate>",
         u"published"},
        {Item("<pubDate>item</pubDate>"), u""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.channel);
        EXPECT_EQ(Parse(Feed(c.channel)).channelDate, c.date);
    }
}

// Past the limits: items after the 64th are dropped, text past 4 KiB is cut on a character's
// edge, a body past 256 KiB is read as cut there and elements nested past 32 end the reading,
// keeping the items before.
TEST(SteamNewsFeedTest, LimitsKeepWhatCameBefore)
{
    std::string many;
    for (int i = 0; i < 70; ++i)
    {
        many += Item("<title>" + std::to_string(i) + "</title>");
    }
    NewsFeed feed = Parse(Feed("<lastBuildDate>d</lastBuildDate>" + many), false);
    ASSERT_EQ(feed.items.size(), Net::kMaxFeedItems);
    EXPECT_EQ(feed.items.back().title, u"63");
    EXPECT_EQ(feed.channelDate, u"d");

    // 4095 ASCII bytes, then two-byte characters: the one across the limit goes.
    const std::string longText = std::string(Net::kMaxFeedTextBytes - 1, 'a') + "\xC3\xA9\xC3\xA9";
    feed = Parse(Feed(Item("<description>" + longText + "</description>")));
    ASSERT_EQ(feed.items.size(), 1u);
    EXPECT_EQ(feed.items[0].description, std::u16string(Net::kMaxFeedTextBytes - 1, u'a'));

    const std::string padding = "<!--" + std::string(Net::kMaxFeedBytes, ' ') + "-->";
    feed = Parse(Feed(Item("<title>kept</title>") + padding + Item("<title>lost</title>")), false);
    ASSERT_EQ(feed.items.size(), 1u);
    EXPECT_EQ(feed.items[0].title, u"kept");

    // rss and channel are two deep: an item may nest its children up to the limit, and an
    // element opened past it stops the reading there.
    const auto nested = [](size_t depth)
    {
        std::string open;
        std::string close;
        for (size_t i = 0; i < depth; ++i)
        {
            open += "<x>";
            close += "</x>";
        }
        return Item("<title>kept</title>") + Item(open + close + "<title>deep</title>") +
               Item("<title>after</title>");
    };
    feed = Parse(Feed(nested(Net::kMaxFeedDepth - 3)));
    ASSERT_EQ(feed.items.size(), 3u);
    EXPECT_EQ(feed.items[1].title, u"deep");
    feed = Parse(Feed(nested(Net::kMaxFeedDepth - 2)), false);
    ASSERT_EQ(feed.items.size(), 1u);
    EXPECT_EQ(feed.items[0].title, u"kept");
}

TEST(SteamNewsFeedTest, ABrokenFeedKeepsTheItemsBeforeTheFault)
{
    const std::string whole = Feed(Item("<title>one</title>") + Item("<title>two</title>") +
                                   Item("<title>three</title>"));
    const struct
    {
        std::string body;
        size_t items;
    } cases[] = {
        {whole.substr(0, whole.find("three")), 2},
        {whole.substr(0, whole.find("</channel>")), 3},
        {Feed(Item("<title>one</title>") + "<item><title>two</item>"), 1},
        {Feed(Item("<title>one</title>") + Item("<title>&nope;</title>")), 1},
        {"", 0},
        {"not xml at all", 0},
        {std::string("<rss>\0</rss>", 12), 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.body.substr(0, 80));
        const NewsFeed feed = Parse(c.body, false);
        EXPECT_EQ(feed.items.size(), c.items);
    }
}

// No entity is declared, expanded or loaded: a feed that declares one (internal, external or a
// parameter entity) is read no further.
TEST(SteamNewsFeedTest, EntitiesAreRefused)
{
    testsupport::TempFolder folder;
    const std::string secret = folder.Write("secret.txt", "SECRET");
    const std::string items = Item("<title>&e;</title>") + Item("<title>plain</title>");
    const struct
    {
        std::string doctype;
        size_t items;
    } cases[] = {
        {"<!DOCTYPE rss [<!ENTITY e SYSTEM \"file://" + secret + "\">]>", 0},
        {"<!DOCTYPE rss [<!ENTITY e \"expanded\">]>", 0},
        {"<!DOCTYPE rss [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY e \"&a;&a;&a;&a;&a;&a;\">]>", 0},
        {"<!DOCTYPE rss [<!ENTITY % p SYSTEM \"file://" + secret + "\"> %p;]>", 0},
        // An outside DTD is not read: its entities stay unknown, and are skipped.
        {"<!DOCTYPE rss SYSTEM \"file://" + secret + "\">", 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.doctype);
        const NewsFeed feed = Parse(
            "<?xml version=\"1.0\"?>" + c.doctype + "<rss><channel>" + items + "</channel></rss>",
            c.items != 0);
        EXPECT_EQ(feed.items.size(), c.items);
        for (const NewsItem& item : feed.items)
        {
            EXPECT_EQ(item.title.find(u"SECRET"), std::u16string::npos);
        }
    }
}

TEST(SteamNewsFeedTest, TheAddressSplitsAtItsFirstSlash)
{
    const struct
    {
        const char16_t* address;
        const char16_t* host;
        const char16_t* path;
    } cases[] = {
        {u"afl2online/news/rss.xml", u"afl2online", u"/news/rss.xml"},
        {u"127.0.0.1:8080/a/b/c?x=/y", u"127.0.0.1:8080", u"/a/b/c?x=/y"},
        {u"host", u"host", u"/"},
        {u"host/", u"host", u"/"},
        {u"/path", u"", u"/path"},
    };
    for (const auto& c : cases)
    {
        std::u16string host = u"old";
        std::u16string path = u"old";
        Net::SplitFeedAddress(c.address, host, path);
        EXPECT_EQ(host, c.host);
        EXPECT_EQ(path, c.path);
    }
}

// Both clocks the job reads: the calendar of the cache and the milliseconds of the request.
class Clock : public Net::NetworkClock
{
public:
    Clock() { Install(this); }
    ~Clock() override { Install(nullptr); }
    Clock(const Clock&) = delete;
    Clock& operator=(const Clock&) = delete;
    uint32_t GetTimeMilliseconds() override { return static_cast<uint32_t>(seconds * 1000); }
    int64_t GetCalendarSeconds() override { return seconds; }
    int64_t seconds = 1'700'000'000;
};

// The news object over the Steam news service with a feed address the test sets, its cache
// stepped as the cache driver would and the downloads in a driver of their own.
class SteamNewsJobTest : public ::testing::Test
{
protected:
    SteamNewsJobTest()
        : service(
              Net::SteamNewsService::Settings{&http, [this] { return news.GetNewsFeedAddress(); }}),
          news(&service, nullptr)
    {
        // A statistics service of an earlier test switched the requests' callbacks off.
        Net::HttpRequestAsync::SetCallbacksOff(false);
        server.server.Get("/news/rss.xml",
                          [this](const httplib::Request&, httplib::Response& response)
                          {
                              ++requests;
                              response.status = status.load();
                              response.set_content(body, "application/rss+xml");
                          });
        server.Start();
    }

    // Reads the news, then steps until the cache's fetch has ended; the items read after.
    std::vector<NewsItem> Fetch()
    {
        std::vector<NewsItem> items;
        std::u16string date;
        news.GetNews(items, date);
        clock.seconds += 3601;
        news.GetNewsCache().ForceRefresh(0);
        EXPECT_TRUE(httptest::StepUntil(
            [&]
            {
                news.GetNewsCache().Process();
                http.Step(false);
                return news.GetNewsCache().GetPendingKeys().empty() &&
                               !news.GetNewsCache().IsJobRunning("GetNewsAsync", nullptr)
                           ? Net::kJobFinished
                           : Net::kJobWaiting;
            }));
        news.GetNews(items, date);
        return items;
    }
    Net::CacheState State() { return news.GetNewsCache().Find()->GetState(); }

    Clock clock;
    Net::AsyncJobDriver http;
    Net::SteamNewsService service;
    Net::NewsInternal news;
    httptest::TestServer server;
    std::atomic<int> requests{0};
    std::atomic<int> status{200};
    std::string body = Feed(Item("<title>one</title>") + Item("<title>two</title>"));
};

TEST_F(SteamNewsJobTest, AnEmptyOrUnusableAddressNeverFillsTheEntry)
{
    for (const char16_t* address : {u"", u"bad host/news/rss.xml", u"127.0.0.1:1/a b"})
    {
        news.SetNewsFeedAddress(address);
        EXPECT_TRUE(Fetch().empty());
        EXPECT_EQ(State(), Net::kCacheStateFailed);
    }
    // Nothing was fetched: the online service announced no HTTP side either.
    news.SetNewsFeedAddress(u"afl2online/news/rss.xml");
    EXPECT_TRUE(Fetch().empty());
    EXPECT_EQ(requests.load(), 0);
}

// The feed's items reach the cache; a download that fails leaves them as they were, and a
// feed that parses to nothing is an empty news list.
TEST_F(SteamNewsJobTest, TheFeedFillsTheCacheAndAFailedDownloadKeepsIt)
{
    news.SetNewsFeedAddress(base::Utf8ToUtf16(server.HostPort() + "/news/rss.xml"));
    std::vector<NewsItem> items = Fetch();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1].title, u"two");
    EXPECT_TRUE(items[1].isNew);
    EXPECT_EQ(State(), Net::kCacheStateValid);

    status = 404;
    items = Fetch();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(State(), Net::kCacheStateValid);

    status = 200;
    body = "garbage";
    EXPECT_TRUE(Fetch().empty());
    EXPECT_EQ(State(), Net::kCacheStateValid);
    EXPECT_EQ(requests.load(), 3);
}
}  // namespace

// The news object: its reads over the news, tips and online-statistics caches, and what the
// account's connection lets them fetch.

#include "shared/network/core/newsinternal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "shared/network/core/networkclock.h"
#include "shared/network/core/serviceinterface.h"
#include "shared/network/internal/interfaces/accountinterface.h"

namespace
{
// The clock registers itself as the installed one and its destructor puts null back, so a test
// declares it before the objects that read the time. Copies are barred because a copy's destructor
// would uninstall the clock while the first still lives.
class CalendarClock : public Net::NetworkClock
{
public:
    CalendarClock() { Install(this); }
    ~CalendarClock() override { Install(nullptr); }
    CalendarClock(const CalendarClock&) = delete;
    CalendarClock& operator=(const CalendarClock&) = delete;

    // The cast keeps the low 32 bits: 1,700,000,000 seconds is 1,700,000,000,000 ms, which wraps
    // to 3,487,918,080. Unsigned differences still hold across a wrap, so a 70-second step reads
    // as 70,000.
    uint32_t GetTimeMilliseconds() override { return static_cast<uint32_t>(seconds * 1000); }
    int64_t GetCalendarSeconds() override { return seconds; }
    int64_t seconds = 1'700'000'000;
};

class Account : public Net::LocalAccount
{
public:
    Account() : LocalAccount({}) {}
    bool IsConnected() const override { return connected; }
    bool connected = false;
};

// A fetch job that answers its one key with `answer` at its first step.
class AnsweringJob : public Net::CacheAsync
{
public:
    AnsweringJob(const char* name, Net::CacheFetchRequest& request,
                 std::function<void(Net::CacheEntry&)> answer)
        : CacheAsync(name, request.cache, request.keys), m_answer(std::move(answer))
    {
    }
    Net::JobState Process() override
    {
        for (auto& [key, entry] : GetKeys())
        {
            // The value goes into the entry before the cache is told of the success, so whatever
            // handles the answer finds it filled in.
            m_answer(*entry);
            GetCache().OnFetchSucceeded(entry);
        }
        // Cleared once the loop is over, as emptying the map inside it would invalidate the
        // iteration.
        GetKeys().clear();
        return Net::kJobFinished;
    }

private:
    std::function<void(Net::CacheEntry&)> m_answer;
};

// Counts the jobs asked for; each one answers a tip, three statistics values or one item.
class CountingNewsService : public Net::NewsService
{
public:
    Net::OwnedJob CreateGetTipsJob(Net::OwnedRequest request) override
    {
        ++tipsJobs;
        return Make("GetTipsAsync", request,
                    [](Net::CacheEntry& entry)
                    { static_cast<Net::TipsCache::Entry&>(entry).tips = {u"Stay in cover"}; });
    }
    Net::OwnedJob CreateGetNewsJob(Net::OwnedRequest request) override
    {
        ++newsJobs;
        return Make("GetNewsAsync", request,
                    [](Net::CacheEntry& entry)
                    {
                        auto& news = static_cast<Net::NewsCache::Entry&>(entry);
                        news.items.resize(1);
                        news.items[0].title = u"Patch";
                        news.feedDate = u"today";
                    });
    }
    Net::OwnedJob CreateGetOnlineStatsJob(Net::OwnedRequest request) override
    {
        ++statsJobs;
        return Make("GetOnlineStatsAsync", request,
                    [](Net::CacheEntry& entry)
                    { static_cast<Net::OnlineStatsCache::Entry&>(entry).stats.values1[0] = 3; });
    }

    int tipsJobs = 0;
    int newsJobs = 0;
    int statsJobs = 0;

private:
    static Net::OwnedJob Make(const char* name, const Net::OwnedRequest& request,
                              std::function<void(Net::CacheEntry&)> answer)
    {
        // The cast gives null for a null request or one of another type, and then no job is
        // returned. The request stays with the calling Create method, and so outlives the
        // construction of the job that reads its cache and keys.
        auto* fetch = dynamic_cast<Net::CacheFetchRequest*>(request.get());
        return fetch != nullptr ? Net::OwnedJob(new AnsweringJob(name, *fetch, std::move(answer)))
                                : nullptr;
    }
};

// Steps the three caches over a few minutes of the clock, as the cache driver would.
void StepCaches(Net::NewsInternal& news, CalendarClock& clock)
{
    // Four steps of 70 seconds move the clock on by 280 seconds. Time advances before the caches
    // run, so a pass sees a later time than the one before it.
    for (int i = 0; i < 4; ++i)
    {
        clock.seconds += 70;
        news.GetTipsCache().Process();
        news.GetNewsCache().Process();
        news.GetOnlineStatsCache().Process();
    }
}

TEST(NewsInternalTest, TipsAndOnlineStatsFetchOnlyWhileConnected)
{
    for (const bool connected : {false, true})
    {
        SCOPED_TRACE(connected ? "connected" : "disconnected");
        // The previous round's clock is destroyed before this one is built, so its null does not
        // displace the new clock. The news object is declared last and destroyed first, while the
        // service and account it points to still exist.
        CalendarClock clock;
        CountingNewsService service;
        Account account;
        account.connected = connected;
        Net::NewsInternal news(&service, &account);

        std::vector<std::u16string> tips = {u"old"};
        Net::OnlineStatsRecord stats;
        // Marker values tell a written record from one left alone. Connected, the later read
        // replaces them with 3 and an empty text; disconnected, both survive although the call
        // returns true.
        stats.values1[0] = 99;
        stats.text = u"untouched";
        // The result follows the connection, but the old list is emptied in both cases.
        EXPECT_EQ(news.GetTips(tips), connected);
        EXPECT_TRUE(tips.empty());
        EXPECT_TRUE(news.GetOnlineStats(stats));
        StepCaches(news, clock);

        EXPECT_EQ(news.GetTips(tips), connected);
        EXPECT_TRUE(news.GetOnlineStats(stats));
        // One job each after four steps and a second read: the arrived entry is reused and not
        // fetched again.
        EXPECT_EQ(service.tipsJobs, connected ? 1 : 0);
        EXPECT_EQ(service.statsJobs, connected ? 1 : 0);
        EXPECT_EQ(tips, connected ? std::vector<std::u16string>{u"Stay in cover"}
                                  : std::vector<std::u16string>{});
        EXPECT_EQ(stats.values1[0], connected ? 3 : 99);
        EXPECT_EQ(stats.text, connected ? u"" : u"untouched");
        // Disconnected, nothing was even queued.
        EXPECT_EQ(news.GetTipsCache().GetEntries().empty(), !connected);
        EXPECT_EQ(news.GetOnlineStatsCache().GetEntries().empty(), !connected);
    }
}

// The news reads whatever the connection: the first read answers nothing and starts the fetch,
// a read after the arrival the items; the feed's address is only kept here.
TEST(NewsInternalTest, NewsArrivesForALaterRead)
{
    CalendarClock clock;
    CountingNewsService service;
    // No account is given, so this also shows that news reads do not need one.
    Net::NewsInternal news(&service, nullptr);
    EXPECT_EQ(news.NewsReserved(), 0);
    std::vector<Net::NewsItem> items(2);
    std::u16string date = u"stale";
    EXPECT_TRUE(news.GetNews(items, date));
    EXPECT_TRUE(items.empty());
    EXPECT_EQ(date, u"");
    StepCaches(news, clock);
    EXPECT_TRUE(news.GetNews(items, date));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].title, u"Patch");
    EXPECT_EQ(date, u"today");
    EXPECT_EQ(service.newsJobs, 1);

    EXPECT_EQ(news.GetNewsFeedAddress(), u"");
    news.SetNewsFeedAddress(u"afl2online/news/rss.xml");
    EXPECT_EQ(news.GetNewsFeedAddress(), u"afl2online/news/rss.xml");
}
}  // namespace

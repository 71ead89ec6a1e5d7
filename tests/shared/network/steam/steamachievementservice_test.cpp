// The achievement service over Steam, with a fake ISteamUserStats and the real leaderboard
// interface over a leaderboard service that reads and writes the fake's statistics and
// records the requests (whose answers the tests raise): declaring, the per-achievement queue
// with its stores and their answers, progress and its comparison modes, the queries, ids cut at
// 127 characters, and icons.

#include "shared/network/steam/steamachievementservice.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kits/steam/steamcallbacks.h"
#include "kits/steam/steamclient.h"
#include "kits/steam/steamoffline.h"
#include "kits/steam/steamuser.h"
#include "kits/steam/steamuserstats.h"
#include "kits/steam/steamutils.h"
#include "shared/network/core/achievementevents.h"
#include "shared/network/core/achievementinterface.h"
#include "shared/network/core/leaderboardevents.h"
#include "shared/network/core/leaderboardinternal.h"
#include "shared/network/core/listener.h"
#include "shared/network/core/offlineachievements.h"
#include "shared/network/internal/interfaces/networkmanager.h"
#include "shared/network/steam/steamleaderboardservice.h"
#include "shared/network/steam/steamservice.h"
#include "steamfakes.h"
#include "support/tracecapture.h"

namespace
{
// The id has bits set above its low 24, so a test can tell the whole application id from the
// masked game id: 0x12345678 & 0xFFFFFF is 0x345678.
constexpr AppId_t kAppID = 0x12345678;

// Steam's local copy of the user's achievements and statistics.
class FakeUserStats : public SteamKit::OfflineUserStats
{
public:
    using SteamKit::OfflineUserStats::GetStat;
    using SteamKit::OfflineUserStats::SetStat;
    // The using declarations above keep the base's other overloads visible, which these overrides
    // would otherwise hide. An unknown name fails and leaves the output as it was, which is how a
    // declared achievement with an unreadable statistic is staged.
    bool GetStat(const char* name, int32_t* data) override
    {
        const auto found = stats.find(name);
        if (found == stats.end())
        {
            return false;
        }
        *data = found->second;
        return true;
    }
    // An unknown statistic is refused, not created, so a test has to put it into the map before
    // progress can be written.
    bool SetStat(const char* name, int32_t data) override
    {
        const auto found = stats.find(name);
        if (found == stats.end() || refuseWrites)
        {
            return false;
        }
        found->second = data;
        return true;
    }
    bool GetAchievement(const char* name, bool* achieved) override
    {
        const auto found = achievements.find(name);
        if (found == achievements.end())
        {
            return false;
        }
        *achieved = found->second;
        return true;
    }
    bool SetAchievement(const char* name) override
    {
        // The call is recorded before it can be refused, so the list shows attempts as well as
        // successful writes, in the order they came.
        calls.push_back(std::string("set ") + name);
        // The name is looked up with count first, because the indexing below would insert an
        // unknown achievement.
        if (refuseWrites || achievements.count(name) == 0)
        {
            return false;
        }
        achievements[name] = true;
        return true;
    }
    bool ClearAchievement(const char* name) override
    {
        calls.push_back(std::string("clear ") + name);
        if (refuseWrites || achievements.count(name) == 0)
        {
            return false;
        }
        achievements[name] = false;
        return true;
    }
    int GetAchievementIcon(const char* name) override
    {
        // Handle 0 is the answer for an achievement without an entry; the service then has to wait
        // for the icon callback.
        const auto found = icons.find(name);
        return found != icons.end() ? found->second : 0;
    }
    const char* GetAchievementDisplayAttribute(const char* name, const char* key) override
    {
        // The pointer refers to the string inside the map, so it holds only until that entry is
        // changed or the map is cleared. A missing text is an empty string, not null.
        const auto found = texts.find(std::string(name) + "/" + key);
        return found != texts.end() ? found->second.c_str() : "";
    }

    std::map<std::string, bool> achievements;  // the achievements Steam knows
    std::map<std::string, int32_t> stats;
    std::map<std::string, int> icons;
    std::map<std::string, std::string> texts;  // "id/name", "id/desc"
    std::vector<std::string> calls;
    // Makes SetStat, SetAchievement and ClearAchievement fail while the reads go on working.
    bool refuseWrites = false;
};

// Knows a single image, handle 5, of 2 by 3 pixels. Any other handle fails, which gives the icon
// test a fetched icon whose pixels cannot be read.
class FakeUtils final : public SteamKit::OfflineUtils
{
public:
    AppId_t GetAppID() override { return kAppID; }
    bool GetImageSize(int image, uint32_t* width, uint32_t* height) override
    {
        if (image != 5)
        {
            return false;
        }
        *width = 2;
        *height = 3;
        return true;
    }
    bool GetImageRGBA(int image, uint8_t* destination, int size) override
    {
        // The size has to be exact: 2 * 3 pixels of 4 bytes are 24 bytes.
        if (image != 5 || size != 24)
        {
            return false;
        }
        // Each byte holds its own index, so the last one is 23 and a short or shifted copy shows
        // up in a comparison.
        for (int i = 0; i < size; ++i)
        {
            destination[i] = static_cast<uint8_t>(i);
        }
        return true;
    }
};

// The leaderboard service under the real interface: the fake's statistics, requests recorded.
class FakeLeaderboardService final : public Net::LeaderboardService
{
public:
    // Records the request and hands back no job, so nothing answers by itself. A test answers by
    // dispatching the event with the recorded id, and so chooses the moment and the result.
    Net::OwnedJob Create_RequestUserStatsExtAsync(uint64_t steamId, uint64_t requestId) override
    {
        requested.push_back(requestId);
        requestedUsers.push_back(steamId);
        return nullptr;
    }
    // Works like the statistics request: the id is kept for Stored to answer, and the size of the
    // list tells how many stores were asked for.
    Net::OwnedJob Create_StoreUserStatsExtAsync(uint64_t requestId) override
    {
        stores.push_back(requestId);
        return nullptr;
    }
    // The user id is ignored. The read goes through the global SteamUserStats(), which SetUp
    // points at the fake, so service and test look at the same map.
    bool GetUserStatsExt(uint64_t, const std::string& name, int32_t& out) override
    {
        return SteamUserStats()->GetStat(name.c_str(), &out);
    }
    bool SetUserStatsExt(const std::string& name, int32_t value) override
    {
        return SteamUserStats()->SetStat(name.c_str(), value);
    }
    using Net::LeaderboardService::GetUserStatsExt;
    using Net::LeaderboardService::SetUserStatsExt;

    std::vector<uint64_t> requested;
    std::vector<uint64_t> requestedUsers;
    std::vector<uint64_t> stores;
};

// Keeps copies of what the tests compare, since the event objects are temporaries that are gone
// after the dispatch.
class AchievementEvents final : public Net::AchievementListener
{
public:
    struct Heard
    {
        int32_t type;
        bool success;
        std::string id;
    };
    void OnAchievementEvent(const Net::AchievementEvent& event) override
    {
        std::string id;
        // The id is filled for granted and icon events; for other kinds, such as AET_Loaded, it
        // stays empty.
        if (const auto* granted = Net::EventAs<Net::AchievementGrantedEvent>(event))
        {
            id = granted->id;
        }
        if (const auto* icon = Net::EventAs<Net::AchievementIconEvent>(event))
        {
            id = icon->record.id;
            icons.push_back(icon->record);
        }
        // Every event gets an entry here, but just the icon events get one in icons, so the same
        // index in the two lists need not mean the same event.
        heard.push_back({event.kindType, event.succeeded != 0, id});
    }
    size_t Count(int32_t type) const
    {
        size_t count = 0;
        for (const Heard& event : heard)
        {
            count += event.type == type ? 1 : 0;
        }
        return count;
    }

    std::vector<Heard> heard;
    std::vector<Net::AchievementIconRecord> icons;
};

class SteamAchievementTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Callbacks left in the queue by an earlier test are dropped first, so that they cannot
        // reach this test's service.
        SteamKit::ClearQueuedCallbacks();
        SteamKit::SetUserStatsForTesting(&stats);
        SteamKit::SetUtilsForTesting(&utils);
        SteamKit::SetUserForTesting(&user);
        // The lambda reads the flag at each call, so a test changes the service's view of the
        // statistics by setting ready. It captures the fixture, which therefore has to outlive the
        // service.
        service =
            std::make_unique<Net::SteamAchievementService>(&leaderboard, [this] { return ready; });
    }
    void TearDown() override
    {
        // The service goes first, while the fakes are still installed; the global pointers are
        // cleared next, because they refer to members of this fixture.
        service.reset();
        SteamKit::SetUserStatsForTesting(nullptr);
        SteamKit::SetUtilsForTesting(nullptr);
        SteamKit::SetUserForTesting(nullptr);
        SteamKit::ClearQueuedCallbacks();
    }

    // Declares the achievements and lets the statistics arrive.
    void LoadAndReceive(const std::vector<std::string>& withoutProgress)
    {
        // The ids are declared with no statistic, target or mode, so a test that needs progress
        // has to make the Load calls itself.
        service->BeginLoad();
        for (const std::string& id : withoutProgress)
        {
            service->Load(id.c_str());
        }
        service->EndLoad();
        Receive(true);
    }
    void Receive(bool success)
    {
        // A fatal assertion in a helper leaves the helper only, not the test that called it.
        ASSERT_FALSE(leaderboardService.requested.empty());
        // The flag changes before the dispatch, so the service already gets the new answer from
        // its callback while it handles the event.
        ready = success;
        // The newest recorded id is used, which is the pending request as long as the test has not
        // answered it yet.
        Net::ListenerRegistry::Dispatch(Net::ReceivedUserStatsExtEvent(
            success, leaderboardService.requested.back(), user.id.ToUint64()));
    }
    // The answer to the last store.
    void Stored(bool success)
    {
        // Nothing is removed from the list, so a second call without a new store sends the same id
        // again. The failed store test uses this to send a stale answer.
        ASSERT_FALSE(leaderboardService.stores.empty());
        Net::ListenerRegistry::Dispatch(
            Net::StoredUserStatsExtEvent(success, leaderboardService.stores.back()));
    }
    size_t QueueSize(const char* id) const
    {
        // A missing queue counts as 0, so a size of 0 does not tell an emptied queue from one that
        // never existed.
        const Net::SteamAchievementService::OperationQueue* queue = service->FindQueue(id);
        return queue != nullptr ? queue->size() : 0;
    }

    FakeUserStats stats;
    FakeUtils utils;
    steamtest::FakeUser user;
    FakeLeaderboardService leaderboardService;
    // Holds a pointer to the service above, so it has to be declared after it: members are built
    // in this order and destroyed in reverse.
    Net::LeaderboardInternal leaderboard{&leaderboardService};
    AchievementEvents events;
    // What the service is told when it asks whether the statistics are there. It starts false, and
    // Receive sets it to the result of the answer.
    bool ready = false;
    std::unique_ptr<Net::SteamAchievementService> service;
};
}  // namespace

// BeginLoad sends the statistics request at once, for the signed-in user, before any achievement
// is declared. EndLoad closes the table to later Load calls until BeginLoad opens it again.
TEST_F(SteamAchievementTest, DeclaringKeepsTheFirstAndClosesAtEndLoad)
{
    testsupport::TraceCapture trace("SteamAchievementService::Load");
    stats.achievements = {{"A", false}, {"B", false}};
    stats.stats = {{"Stat_A", 0}};
    service->BeginLoad();
    EXPECT_EQ(leaderboardService.requested.size(), 1u);
    EXPECT_EQ(leaderboardService.requestedUsers, std::vector<uint64_t>{user.id.ToUint64()});
    service->Load("A", "Stat_A", 5, 0);
    service->Load("A", nullptr, 9, 1);  // already declared: kept as it was
    // The null id and the empty id leave one line each, hence the two equal lines below. The
    // repeated "A" is dropped without a trace.
    service->Load(nullptr);
    service->Load("");
    service->EndLoad();
    service->Load("B");
    const auto& table = service->GetAchievements();
    // "B" came after EndLoad. No statistics have arrived here, so its absence is due to the closed
    // table and not to validation.
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table.at("A").progressStatistic, "Stat_A");
    EXPECT_EQ(table.at("A").target, 5);
    EXPECT_EQ(table.at("A").mode, 0);
    EXPECT_EQ(trace.Lines(),
              (std::vector<std::string>{
                  "SteamAchievementService::Load -- ignored. invalid achievementID.",
                  "SteamAchievementService::Load -- ignored. invalid achievementID.",
                  "SteamAchievementService::Load -- ignored. EndLoad() is called already. [B]"}));
    // A second BeginLoad while the first request is pending asks nothing more.
    service->BeginLoad();
    EXPECT_EQ(leaderboardService.requested.size(), 1u);
    // Declaring is open again even though no new request was sent.
    EXPECT_FALSE(service->IsEndOfLoad());
}

// The statistics' arrival: the achievements Steam does not know, or whose statistic cannot be
// read, are removed; AET_Loaded reports it; a foreign request id is ignored.
TEST_F(SteamAchievementTest, ArrivalValidatesAndReportsLoaded)
{
    // Each bad entry fails another check: "BadStat" is a known achievement whose statistic is
    // absent, and "Unknown" has no statistic but is not an achievement of Steam's.
    stats.achievements = {{"Known", false}, {"BadStat", false}};
    stats.stats = {{"Stat_Known", 1}};
    service->BeginLoad();
    service->Load("Known", "Stat_Known", 3, 1);
    service->Load("BadStat", "Stat_Missing", 3, 1);
    service->Load("Unknown");
    service->EndLoad();
    EXPECT_EQ(service->GetAchievements().size(), 3u);  // not validated before the arrival
    // The flag is raised by hand so that the wrong request id is the one thing left that can make
    // the service ignore the event.
    ready = true;
    Net::ListenerRegistry::Dispatch(
        Net::ReceivedUserStatsExtEvent(true, leaderboardService.requested.back() + 1, 0));
    EXPECT_TRUE(events.heard.empty());
    Receive(true);
    ASSERT_EQ(events.heard.size(), 1u);
    EXPECT_EQ(events.heard[0].type, Net::AchievementEvent::AET_Loaded);
    EXPECT_TRUE(events.heard[0].success);
    ASSERT_EQ(service->GetAchievements().size(), 1u);
    EXPECT_EQ(service->GetAchievements().count("Known"), 1u);
    // The answer also frees the pending slot, so a later need for statistics can send a new
    // request.
    EXPECT_EQ(service->GetPendingStatsRequest(), Net::SteamAchievementService::kNoRequest);
}

// Grants: one already achieved raises nothing and stores nothing; two in a row wait for the
// first store, and the second is then dropped; a refused SetAchievement raises nothing.
TEST_F(SteamAchievementTest, GrantsWaitForTheirStore)
{
    stats.achievements = {{"Done", true}, {"New", false}};
    LoadAndReceive({"Done", "New"});
    // The arrival raised AET_Loaded; dropping it lets the counts below cover grants alone.
    events.heard.clear();

    service->Grant("Done");
    EXPECT_TRUE(leaderboardService.stores.empty());
    EXPECT_EQ(QueueSize("Done"), 0u);

    // The first grant sets the achievement and asks for a store, then stays at the head of the
    // queue until the answer. The second waits behind it, so there are two entries and one store.
    service->Grant("New");
    service->Grant("New");
    ASSERT_EQ(leaderboardService.stores.size(), 1u);
    EXPECT_EQ(QueueSize("New"), 2u);
    // The answer removes the first grant, raises its event and runs the second. That one finds
    // "New" achieved, so it leaves the queue with no store and no event, and a single answer
    // empties the queue.
    Stored(true);
    EXPECT_EQ(leaderboardService.stores.size(), 1u);  // the second found it achieved
    EXPECT_EQ(QueueSize("New"), 0u);
    ASSERT_EQ(events.heard.size(), 1u);
    EXPECT_EQ(events.heard[0].type, Net::AchievementEvent::AET_Granted);
    EXPECT_EQ(events.heard[0].id, "New");
    EXPECT_TRUE(events.heard[0].success);

    testsupport::TraceCapture trace("SteamAchievementService::");
    // The fake knows this achievement, so it is the missing declaration that turns the grant away.
    stats.achievements["Refused"] = false;
    service->Grant("Refused");  // not declared
    stats.refuseWrites = true;
    // Set back to not achieved, since the grant would otherwise be dropped as already done and
    // never reach the refused write.
    stats.achievements["New"] = false;
    service->Grant("New");
    // Still the one store from before: a refused write leaves nothing to store, and the entry is
    // removed so that it cannot block later calls.
    EXPECT_EQ(leaderboardService.stores.size(), 1u);
    EXPECT_EQ(QueueSize("New"), 0u);
    EXPECT_EQ(events.heard.size(), 1u);
    EXPECT_EQ(trace.Lines(),
              (std::vector<std::string>{
                  "SteamAchievementService::Grant -- ignored. [Refused] is not loaded.",
                  "SteamAchievementService::QueryGrant -- failed. [New]."}));
}

// A failed store keeps the grant first; the next call on the achievement runs it again from
// the start, and since Steam's copy shows it achieved it is dropped without a new store.
TEST_F(SteamAchievementTest, AFailedStoreRetriesFromTheStart)
{
    stats.achievements = {{"A", false}};
    LoadAndReceive({"A"});
    // The fake marks "A" as achieved right here, before the store is answered, and the failed
    // store does not take that back.
    service->Grant("A");
    ASSERT_EQ(leaderboardService.stores.size(), 1u);
    Stored(false);
    ASSERT_EQ(events.Count(Net::AchievementEvent::AET_Granted), 1u);
    EXPECT_FALSE(events.heard.back().success);
    ASSERT_EQ(QueueSize("A"), 1u);
    // With no request id the entry no longer waits for an answer, which is what lets the next call
    // run it again.
    EXPECT_EQ(service->FindQueue("A")->front().requestId, Net::SteamAchievementService::kNoRequest);
    Stored(false);  // the old request id again: nobody waits for it
    EXPECT_EQ(events.Count(Net::AchievementEvent::AET_Granted), 1u);

    service->Clear("Unloaded");  // another achievement does not run it
    EXPECT_EQ(QueueSize("A"), 1u);
    // The new grant joins the kept one. The old one finds "A" achieved and is dropped, and the new
    // one then goes the same way, so the store count and the event count both stay at 1.
    service->Grant("A");  // runs the queue: both grants are dropped
    EXPECT_EQ(QueueSize("A"), 0u);
    EXPECT_EQ(leaderboardService.stores.size(), 1u);
    EXPECT_EQ(events.Count(Net::AchievementEvent::AET_Granted), 1u);
}

// Without the statistics the queue waits and asks for them once; their arrival runs it.
TEST_F(SteamAchievementTest, QueuesWaitForTheStatistics)
{
    // "A" starts locked and "B" achieved, so that the grant and the clear each have something to
    // change and each need a store.
    stats.achievements = {{"A", false}, {"B", true}};
    service->BeginLoad();
    service->Load("A");
    service->Load("B");
    service->EndLoad();
    service->Grant("A");
    service->Clear("B");
    // This is the request from BeginLoad. The two calls find it pending and wait for it instead of
    // sending their own.
    EXPECT_EQ(leaderboardService.requested.size(), 1u);
    EXPECT_TRUE(leaderboardService.stores.empty());
    Receive(false);  // failed: nothing runs, a later call asks again
    EXPECT_TRUE(leaderboardService.stores.empty());
    // The failed answer ended the pending request, so this call sends the second one. The earlier
    // grant of "A" is still queued ahead of it.
    service->Grant("A");
    EXPECT_EQ(leaderboardService.requested.size(), 2u);
    Receive(true);  // each queue runs, in id order
    // "A" has two grants queued but is set once, because the second waits for the first one's
    // store.
    EXPECT_EQ(stats.calls, (std::vector<std::string>{"set A", "clear B"}));
    // The queues are separate: "B" sends its store while the one for "A" is still unanswered.
    EXPECT_EQ(leaderboardService.stores.size(), 2u);
}

// With no statistic to count in, nothing is added up over calls: a single step above zero is the
// whole way to the grant.
TEST_F(SteamAchievementTest, IncProgressWithoutAStatisticGrantsOnAStepAboveZero)
{
    stats.achievements = {{"A", false}};
    LoadAndReceive({"A"});
    // Neither step may leave an entry behind that would hold up the grant tried after the loop.
    for (const int32_t step : {0, -2})
    {
        service->IncProgress("A", step);
        EXPECT_TRUE(leaderboardService.stores.empty()) << step;
    }
    service->IncProgress("A", 1);
    EXPECT_EQ(stats.calls, (std::vector<std::string>{"set A"}));
    EXPECT_EQ(leaderboardService.stores.size(), 1u);
}

// Progress is written, stored, and once it meets the target under the comparison mode a grant
// follows: mode 0 only at the target exactly, mode 1 at or past it; other modes never.
TEST_F(SteamAchievementTest, ComparisonModesDecideTheGrant)
{
    struct Case
    {
        int32_t mode;
        int32_t step;  // from 0, target 3
        bool granted;
    };
    // Step 5 separates the first two modes: 5 is not 3, so mode 0 passes the target without a
    // grant, while mode 1 accepts 5 >= 3. Mode 7 gets no grant even at the target itself.
    const Case cases[] = {{0, 3, true}, {0, 5, false}, {1, 3, true},
                          {1, 5, true}, {1, 2, false}, {7, 3, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " step " << c.step);
        // The old service is destroyed before its successor is built, so two of them never handle
        // the same event. The lists are cleared too, because the counts below start from zero in
        // each case.
        service.reset();
        leaderboardService.requested.clear();
        leaderboardService.stores.clear();
        events.heard.clear();
        ready = false;
        service =
            std::make_unique<Net::SteamAchievementService>(&leaderboard, [this] { return ready; });
        stats.achievements = {{"P", false}};
        stats.stats = {{"Stat_P", 0}};
        service->BeginLoad();
        service->Load("P", "Stat_P", 3, c.mode);
        service->EndLoad();
        Receive(true);
        service->IncProgress("P", c.step);
        // The statistic starts at 0, so it now equals the step. A value past the target is kept as
        // it is: step 5 writes 5, not 3.
        EXPECT_EQ(stats.stats["Stat_P"], c.step);
        ASSERT_EQ(leaderboardService.stores.size(), 1u);
        // The answer to the progress store is what lets the grant go ahead; until then the
        // achievement is still locked.
        Stored(true);
        EXPECT_EQ(stats.achievements["P"], c.granted);
        // The second store belongs to the grant. With mode 1 and step 5 there is one store for the
        // value 5 and one for the achievement.
        EXPECT_EQ(leaderboardService.stores.size(), c.granted ? 2u : 1u);
        if (c.granted)
        {
            // Answers the grant's own store, which raises AET_Granted and empties the queue.
            Stored(true);
            EXPECT_EQ(events.Count(Net::AchievementEvent::AET_Granted), 1u);
        }
        EXPECT_EQ(QueueSize("P"), 0u);
    }
}

TEST_F(SteamAchievementTest, SetProgressAndItsReads)
{
    testsupport::TraceCapture trace("SteamAchievementService::");
    stats.achievements = {{"P", false}, {"A", false}};
    stats.stats = {{"Stat_P", 4}};
    service->BeginLoad();
    service->Load("P", "Stat_P", 10, 1);
    service->Load("A");
    service->EndLoad();
    int32_t value = 0;
    // The declaration is complete, but a value cannot be read before the statistics have arrived.
    EXPECT_FALSE(service->GetProgress("P", value));  // not ready
    Receive(true);
    ASSERT_TRUE(service->GetProgress("P", value));
    EXPECT_EQ(value, 4);
    int32_t minimum = -1;
    int32_t maximum = 0;
    int32_t current = 0;
    ASSERT_TRUE(service->GetProgressRange("P", minimum, maximum, current));
    // The range runs from 0 to the declared target, with the statistic's value as the current one.
    EXPECT_EQ(std::vector<int32_t>({minimum, maximum, current}), std::vector<int32_t>({0, 10, 4}));
    // "A" has no statistic and so no range. HasProgress still succeeds for it and reports 0; it
    // fails for "Z", which was never declared.
    EXPECT_FALSE(service->GetProgressRange("A", minimum, maximum, current));
    int32_t flag = -1;
    ASSERT_TRUE(service->HasProgress("A", flag));
    EXPECT_EQ(flag, 0);
    ASSERT_TRUE(service->HasProgress("P", flag));
    EXPECT_EQ(flag, 1);
    EXPECT_FALSE(service->HasProgress("Z", flag));

    // The value is written at once and its store is left unanswered. 7 is below the target of 10,
    // so no grant follows.
    service->SetProgress("P", 7);
    EXPECT_EQ(stats.stats["Stat_P"], 7);
    service->SetProgress("A", 7);
    stats.refuseWrites = true;
    // This answer has to come before the next SetProgress, which would otherwise wait behind the
    // pending store and not reach the refused write.
    Stored(true);
    service->SetProgress("P", 8);  // refused by Steam: dropped, nothing stored
    // The one store is that of the value 7; neither the call on "A" nor the refused 8 asked for
    // another.
    EXPECT_EQ(leaderboardService.stores.size(), 1u);
    EXPECT_EQ(QueueSize("P"), 0u);
    EXPECT_EQ(trace.Count("SetProgress -- ignored. [A] does not have progress stats."), 1u);
    EXPECT_EQ(trace.Count("QuerySetProgress -- failed to set stat [Stat_P]. value[8]"), 1u);
}

// Ids are cut at 127 characters: two ids equal in them are one achievement.
TEST_F(SteamAchievementTest, IdsAreCutAt127Characters)
{
    // Both ids are 128 characters long and differ in the last one alone, so cutting them makes
    // them equal.
    const std::string first = std::string(127, 'x') + "1";
    const std::string second = std::string(127, 'x') + "2";
    // Steam's side knows the cut id, so an entry kept under its full 128 characters would be
    // removed when the statistics arrive.
    stats.achievements = {{std::string(127, 'x'), false}};
    service->BeginLoad();
    service->Load(first.c_str());
    service->Load(second.c_str());
    service->EndLoad();
    Receive(true);
    ASSERT_EQ(service->GetAchievements().size(), 1u);
    EXPECT_EQ(service->GetAchievements().begin()->first.size(), 127u);
    // Granted through one id and read back through the other, to show that both lead to the same
    // entry.
    service->Grant(second.c_str());
    EXPECT_EQ(stats.calls, std::vector<std::string>{"set " + std::string(127, 'x')});
    bool achieved = false;
    ASSERT_TRUE(service->IsGranted(first.c_str(), achieved));
    EXPECT_TRUE(achieved);
}

TEST_F(SteamAchievementTest, DisplayTextsFitTheCallersBuffer)
{
    stats.achievements = {{"A", false}};
    // The name is UTF-8 in which the bytes C3 AF are one character, so its 9 bytes become 8 UTF-16
    // units.
    stats.texts = {{"A/name", "Ten W\xC3\xAFns"}, {"A/desc", "Win"}};
    LoadAndReceive({"A"});
    char16_t buffer[10] = {};
    ASSERT_TRUE(service->GetDisplayName("A", buffer, 10));
    EXPECT_EQ(std::u16string(buffer), u"Ten W\u00EFns");
    EXPECT_FALSE(service->GetDisplayName("A", buffer, 8));  // 8 characters need 9
    // An exact fit: three characters and the terminator fill the 4 units.
    ASSERT_TRUE(service->GetDescription("A", buffer, 4));
    EXPECT_EQ(std::u16string(buffer), u"Win");
    testsupport::TraceCapture trace;
    EXPECT_FALSE(service->GetDisplayName("Z", buffer, 10));
    // With the texts gone the fake answers with an empty string, which the service treats as a
    // failure even though "A" is declared.
    stats.texts.clear();
    EXPECT_FALSE(service->GetDescription("A", buffer, 10));
    EXPECT_EQ(trace.Count("AchievementID Z is invalid."), 1u);
    EXPECT_EQ(trace.Count("Failed to get achievement display attribute desc for AchievementID A."),
              1u);
}

// An icon Steam has raises its event at once; handle 0 raises nothing until the callback,
// which is taken only for this game's id.
TEST_F(SteamAchievementTest, IconsArriveNowOrWithTheCallback)
{
    stats.achievements = {{"Now", true}, {"Later", false}};
    stats.icons = {{"Now", 5}};
    LoadAndReceive({"Now", "Later"});
    events.heard.clear();
    // The game id is the low 24 bits of the application id, here 0x345678; icon callbacks are
    // compared with it.
    EXPECT_EQ(service->GetIconGameID(), kAppID & 0xFFFFFFu);

    // The fake has handle 5 for this one, so the event is raised inside the call and no callbacks
    // need to run.
    service->RequestIcon("Now");
    ASSERT_EQ(events.icons.size(), 1u);
    EXPECT_TRUE(events.heard[0].success);
    EXPECT_TRUE(events.icons[0].achieved);
    EXPECT_EQ(events.icons[0].width, 2u);
    EXPECT_EQ(events.icons[0].height, 3u);
    ASSERT_EQ(events.icons[0].GetPixels().size(), 24u);
    EXPECT_EQ(events.icons[0].GetPixels()[23], 23);

    // No icon entry means handle 0, so the count stays at 1 until a callback brings the handle.
    service->RequestIcon("Later");
    EXPECT_EQ(events.icons.size(), 1u);
    UserAchievementIconFetched_t fetched;
    std::snprintf(fetched.m_rgchAchievementName, sizeof(fetched.m_rgchAchievementName), "Later");
    fetched.m_nIconHandle = 9;  // no such image: the event reports failure
    // One off from the right game id, with everything else as in the second attempt, so the id
    // alone decides that it is ignored.
    fetched.m_nGameID = (kAppID & 0xFFFFFFu) + 1;
    // Posting just queues the callback; it is delivered by the SteamAPI_RunCallbacks call that
    // follows.
    SteamKit::PostCallback(fetched);
    SteamAPI_RunCallbacks();
    EXPECT_EQ(events.icons.size(), 1u);
    testsupport::TraceCapture trace("OnIconFetched");
    fetched.m_nGameID = kAppID & 0xFFFFFFu;
    SteamKit::PostCallback(fetched);
    SteamAPI_RunCallbacks();
    ASSERT_EQ(events.icons.size(), 2u);
    // The fake has no image 9, so the event comes as a failure that names the achievement but
    // carries no pixels and a width of 0.
    EXPECT_FALSE(events.heard.back().success);
    EXPECT_EQ(events.icons[1].id, "Later");
    EXPECT_EQ(events.icons[1].pixels, nullptr);
    EXPECT_EQ(events.icons[1].width, 0u);
    EXPECT_EQ(trace.Lines(), std::vector<std::string>{
                                 "OnIconFetched: achievementID=Later, achieved=0, iconHandle=9"});
}

// In the Steam service set: the Steam achievement service with the client's online
// statistics (it reads the Steam leaderboard service's flag), else the offline store.
TEST(SteamAchievementServiceSet, OnlineStatisticsDecideTheAchievementService)
{
    steamtest::FakeUser user;
    FakeUserStats stats;
    SteamKit::SetUserForTesting(&user);
    for (const bool online : {false, true})
    {
        // A null pointer stands for a client without online statistics. It has to be set before
        // FillServiceSlots, which makes the choice.
        SteamKit::SetUserStatsForTesting(online ? &stats : nullptr);
        Net::SteamService set;
        set.FillServiceSlots();
        auto* steam = dynamic_cast<Net::SteamAchievementService*>(set.GetAchievementService());
        EXPECT_EQ(steam != nullptr, online);
        // Exactly one of the two kinds is there in each round, so the slot is never left with
        // neither.
        EXPECT_EQ(
            dynamic_cast<Net::OfflineAchievementService*>(set.GetAchievementService()) != nullptr,
            !online);
        auto* leaderboards =
            dynamic_cast<Net::SteamLeaderboardService*>(set.GetLeaderboardService());
        EXPECT_EQ(leaderboards != nullptr, online);
        // The expectations above do not stop the test, so the pointers are checked before they are
        // used.
        if (steam != nullptr && leaderboards != nullptr)
        {
            EXPECT_FALSE(steam->AreStatsReady());
            // The flag is set on the leaderboard service and read through the achievement service,
            // which shows that the two are connected within the set.
            leaderboards->SetLocalStats(true);
            EXPECT_TRUE(steam->AreStatsReady());
        }
    }
    // Both fakes are locals of this test, so the global pointers are cleared before they go out of
    // scope.
    SteamKit::SetUserStatsForTesting(nullptr);
    SteamKit::SetUserForTesting(nullptr);
}

namespace
{
// Steam answering the statistics requests and stores with its callbacks.
class AnsweringUserStats final : public FakeUserStats
{
public:
    bool RequestCurrentStats() override
    {
        // The answer is queued as a callback and not given within the call, so it arrives when the
        // callbacks are next run. Returning true says only that the request was accepted.
        UserStatsReceived_t received;
        received.m_nGameID = gameID;
        received.m_eResult = k_EResultOK;
        received.m_steamIDUser = user;
        SteamKit::PostCallback(received);
        return true;
    }
    bool StoreStats() override
    {
        // Counts the stores that really reach Steam, which the manager test compares with the
        // number of grants.
        ++storeCount;
        UserStatsStored_t stored;
        stored.m_nGameID = gameID;
        stored.m_eResult = k_EResultOK;
        SteamKit::PostCallback(stored);
        return true;
    }

    // Has to be the masked game id, as the callbacks carry it; the fixture fills it in together
    // with the user.
    uint64_t gameID = 0;
    CSteamID user;
    int storeCount = 0;
};

class SteamAchievementManagerTest : public steamtest::SteamFixture
{
protected:
    void SetUp() override
    {
        SteamFixture::SetUp();
        // Takes the same low 24 bits that the service uses for its game id.
        stats.gameID = utils.GetAppID() & 0xFFFFFFu;
        stats.user = user.id;
        SteamKit::SetUserStatsForTesting(&stats);
        // Set before the test creates the network manager, which gets its Steam services from this
        // factory.
        Net::SetPlatformServiceSetFactory(&Net::SteamService::CreateServiceSet);
    }
    void TearDown() override
    {
        // The manager is destroyed first, while the factory, the Steam API and the fakes its
        // services use are still in place.
        Net::NetworkManager::Destroy();
        Net::SetPlatformServiceSetFactory(nullptr);
        SteamAPI_Shutdown();
        SteamKit::SetUserStatsForTesting(nullptr);
        SteamFixture::TearDown();
    }

    AnsweringUserStats stats;
};
}  // namespace

// The game's calls go through the network manager's object to the Steam service, whose
// statistics request and store run as the leaderboard interface's jobs.
TEST_F(SteamAchievementManagerTest, AGrantReachesSteamThroughTheNetworkManager)
{
    // Steam has to be running before the manager is created, because the Steam services are chosen
    // at that point.
    ASSERT_TRUE(SteamAPI_Init());
    Net::NetworkManager::Create("AFL2", u"Ashfall II", 19, u"", nullptr, 0, nullptr);
    Net::NetworkManager* manager = Net::NetworkManager::Get();
    ASSERT_NE(manager, nullptr);
    Net::AchievementInterface& achievements = Net::AchievementInterface::Get();
    ASSERT_EQ(&achievements, manager->GetAchievementInterface());
    AchievementEvents events;
    user.loggedOn = true;
    stats.achievements = {{"A", false}};
    achievements.BeginLoad();
    achievements.LoadAchievement("A");
    achievements.EndLoad();
    // The answer takes several updates, since the job and the callback run from them. The limit of
    // 6 makes a lost answer fail at the assertion below and not hang the test.
    for (int frame = 0; frame < 6 && events.heard.empty(); ++frame)
    {
        manager->Update();
    }
    ASSERT_EQ(events.Count(Net::AchievementEvent::AET_Loaded), 1u);
    EXPECT_TRUE(events.heard[0].success);
    EXPECT_TRUE(achievements.AreStatsReady());

    achievements.Grant("A");
    // One event, AET_Loaded, is already in the list, so the loop waits for a second one.
    for (int frame = 0; frame < 6 && events.heard.size() < 2; ++frame)
    {
        manager->Update();
    }
    ASSERT_EQ(events.Count(Net::AchievementEvent::AET_Granted), 1u);
    EXPECT_TRUE(events.heard.back().success);
    // One grant makes one store on the whole way from the interface to Steam.
    EXPECT_EQ(stats.storeCount, 1);
    bool achieved = false;
    ASSERT_TRUE(achievements.IsAchieved("A", achieved));
    EXPECT_TRUE(achieved);
}

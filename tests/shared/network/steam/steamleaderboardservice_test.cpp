// The Steam leaderboard service: the local user's statistics, the jobs that fetch a user's
// statistics and store the local user's, and the leaderboard download and upload jobs, over a
// stand-in ISteamUserStats whose calls the tests answer by hand.
#include "shared/network/steam/steamleaderboardservice.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kits/steam/steamuserstats.h"
#include "shared/network/core/accountevents.h"
#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/core/leaderboardevents.h"
#include "shared/network/core/networkmanagerinternal.h"
#include "shared/network/steam/steamleaderboardjobs.h"
#include "steamfakes.h"
#include "support/tracecapture.h"

namespace
{
using steamtest::User;

// Records each call it receives and returns what the test has set up. Calls that give a
// SteamAPICall_t go through Begin and stay open until the test completes them with Answer or fails
// them through the shared CallResults. RequestCurrentStats and StoreStats have no such handle, so
// their outcome reaches the jobs only as a callback the test posts.
class FakeUserStats : public SteamKit::OfflineUserStats
{
public:
    struct Upload
    {
        SteamLeaderboard_t board;
        ELeaderboardUploadScoreMethod method;
        int32_t score;
        int detailCount;
        // True when the details pointer was not null. The pointer itself belongs to the caller, so
        // only its presence is kept.
        bool buffer;
    };

    using OfflineUserStats::GetStat;
    using OfflineUserStats::GetUserStat;

    // Keeps a reference, so the CallResults must outlive this object.
    explicit FakeUserStats(SteamKit::CallResults& results) : m_results(results) {}

    // Only counts the request. No UserStatsReceived_t follows by itself, so a job stays waiting
    // until the test posts one.
    bool RequestCurrentStats() override
    {
        ++currentRequests;
        return true;
    }
    // Gives 5 where the per-user overload gives 6, so the value read tells which of the two the
    // service chose.
    bool GetStat(const char* name, int32_t* data) override
    {
        reads.push_back(std::string("local ") + name);
        *data = 5;
        return true;
    }
    // The recorded text starts with the account id, so user 200 reading "wins" leaves "200 wins".
    bool GetUserStat(CSteamID user, const char* name, int32_t* data) override
    {
        reads.push_back(std::to_string(user.GetAccountID()) + " " + name);
        *data = 6;
        return true;
    }
    // A false acceptStore makes the call itself fail, which is a different path from a store that
    // is accepted and later answered with an error.
    bool StoreStats() override
    {
        ++stores;
        return acceptStore;
    }
    SteamAPICall_t RequestUserStats(CSteamID) override
    {
        ++userRequests;
        return Begin<UserStatsReceived_t>();
    }
    SteamAPICall_t FindLeaderboard(const char* name) override
    {
        finds.push_back(name);
        return Begin<LeaderboardFindResult_t>();
    }
    // Sort and display are written as their numbers, so sort 2 and display 1 for "none" are
    // recorded as "none 2 1".
    SteamAPICall_t FindOrCreateLeaderboard(const char* name, ELeaderboardSortMethod sort,
                                           ELeaderboardDisplayType display) override
    {
        creates.push_back(std::string(name) + " " + std::to_string(sort) + " " +
                          std::to_string(display));
        return Begin<LeaderboardFindResult_t>();
    }
    SteamAPICall_t DownloadLeaderboardEntries(SteamLeaderboard_t board, ELeaderboardDataRequest,
                                              int, int) override
    {
        downloads.push_back(board);
        return Begin<LeaderboardScoresDownloaded_t>();
    }
    // The index must be below the size of rows; it is not checked here. Whether a details buffer
    // was passed is noted once per row, so a download of two rows adds two entries to buffers.
    bool GetDownloadedLeaderboardEntry(SteamLeaderboardEntries_t, int index,
                                       LeaderboardEntry_t* entry, int32_t* details,
                                       int detailsMax) override
    {
        buffers.push_back(details != nullptr);
        const LeaderboardEntry_t& row = rows[static_cast<size_t>(index)];
        *entry = row;
        // Writes no more than the smaller of the room offered and the row's own count. With room
        // for 3 and a row of 2, index 1 gets 100 and 101 and the third place is left as the caller
        // had it. Room for 0 means a null details pointer is not touched.
        for (int i = 0; i < std::min(detailsMax, row.m_cDetails); ++i)
        {
            details[i] = 100 * index + i;
        }
        return true;
    }
    SteamAPICall_t UploadLeaderboardScore(SteamLeaderboard_t board,
                                          ELeaderboardUploadScoreMethod method, int32_t score,
                                          const int32_t* details, int detailCount) override
    {
        uploads.push_back({board, method, score, detailCount, details != nullptr});
        return Begin<LeaderboardScoreUploaded_t>();
    }

    // Completes the last call with `result`.
    template <class T>
    void Answer(const T& result)
    {
        // The result crosses as raw bytes with a size, so the compiler does not check that T is
        // the type the last call was begun with; the test has to match them.
        m_results.Complete(m_last, &result, sizeof(T));
    }

    int currentRequests = 0;
    int userRequests = 0;
    int stores = 0;
    bool acceptStore = true;
    std::vector<std::string> reads;
    std::vector<std::string> finds;
    std::vector<std::string> creates;
    std::vector<SteamLeaderboard_t> downloads;
    std::vector<Upload> uploads;
    // What a download reads back, by index. It needs at least as many rows as the m_cEntryCount
    // the test answers with.
    std::vector<LeaderboardEntry_t> rows;
    std::vector<bool> buffers;

private:
    // Opens a call under T's callback number and remembers its handle. A later call replaces that
    // handle, so a test must answer one request before the job makes the next, or Answer can no
    // longer reach the first.
    template <class T>
    SteamAPICall_t Begin()
    {
        m_last = m_results.Begin(T::k_iCallback);
        return m_last;
    }

    SteamKit::CallResults& m_results;
    SteamAPICall_t m_last = k_uAPICallInvalid;
};

// The request events heard.
class Events : public Net::LeaderboardListener
{
public:
    // The part of an event that every kind has; the fields of particular kinds are copied into the
    // members below.
    struct Heard
    {
        int32_t type;
        bool success;
        uint64_t request;
    };
    void OnLeaderboardEvent(const Net::LeaderboardEvent& event) override
    {
        // The request id is what ties an event to the number given when the job was created.
        heard.push_back({event.kindType, event.succeeded != 0, Net::GetQueryId(event)});
        // EventAs gives null for an event of another kind, so at most the matching members change
        // and the rest keep what an earlier event left there.
        if (const auto* rows = Net::EventAs<Net::GetSteamLeaderboardEvent>(event))
        {
            entries = rows->entries;
        }
        if (const auto* received = Net::EventAs<Net::ReceivedUserStatsExtEvent>(event))
        {
            steamId = received->steamID;
        }
        if (const auto* upload = Net::EventAs<Net::UploadSteamLeaderboardEvent>(event))
        {
            // The order is score, changed, new rank, previous rank, so {40, 1, 3, 0} means that
            // score 40 was a change and moved the user from rank 0 to rank 3.
            outcome = {upload->score, upload->scoreChanged, upload->globalRankNew,
                       upload->globalRankPrevious};
        }
    }
    std::vector<Heard> heard;
    // Replaced by each download event. Clearing heard does not clear it, so the rows of an earlier
    // download stay until the next one arrives.
    std::vector<Net::LeaderboardEntry> entries;
    std::vector<int32_t> outcome;
    uint64_t steamId = 0;  // of the last user's statistics heard
};

// Joins the service, a job driver and a listener to the fake statistics. A test starts a job,
// steps the driver so that it calls Steam, answers that call, and steps again to hear the event.
class SteamLeaderboardTest : public steamtest::SteamFixture
{
protected:
    void SetUp() override
    {
        SteamFixture::SetUp();
        // Comes after the base SetUp, so that this fake is the one SteamUserStats() returns during
        // the test.
        SteamKit::SetUserStatsForTesting(&stats);
        // Statistics callbacks carry a 64-bit game id whose low 24 bits hold the app id, so the
        // mask gives the value that the jobs compare with.
        gameId = utils.GetAppID() & 0xFFFFFFu;
        user.loggedOn = true;
    }
    void TearDown() override
    {
        // Jobs still running are destroyed while the fake statistics are installed, since a job
        // may still reach Steam as it ends. The pointer is cleared only after that.
        jobs.reset();
        SteamKit::SetUserStatsForTesting(nullptr);
        SteamFixture::TearDown();
    }

    // The driver takes the job as a bare pointer, so release() hands ownership over.
    void Start(Net::OwnedJob job) { jobs->AddJob(job.release()); }
    // One pass of the job driver, after Steam's callbacks.
    void Step()
    {
        // Callbacks run before the jobs, so an answer given between two steps is already there
        // when the job looks for it in the same pass.
        SteamAPI_RunCallbacks();
        jobs->Step(false);
    }
    // Counts the jobs the driver still holds; 0 shows that a finished job was also removed.
    size_t Running() const
    {
        Net::AsyncJobDriver::JobList list;
        jobs->CollectJobs(list, nullptr);
        return list.size();
    }
    uint64_t Local() const { return user.id.ToUint64(); }

    // Built from utils.results, which the base fixture owns and which therefore exists before this
    // member and outlives it.
    FakeUserStats stats{utils.results};
    Net::SteamLeaderboardService service;
    std::unique_ptr<Net::AsyncJobDriver> jobs = std::make_unique<Net::AsyncJobDriver>();
    Events events;
    uint64_t gameId = 0;
};

// ---- Statistics ----

TEST_F(SteamLeaderboardTest, StatisticsAreReadFromTheLocalCopyOrTheOtherUsers)
{
    // The local user's id leads to the plain GetStat and another id to GetUserStat, which shows in
    // both the value and the recorded name.
    int32_t value = 0;
    EXPECT_TRUE(service.GetUserStatsExt(Local(), "wins", value));
    EXPECT_EQ(value, 5);
    EXPECT_TRUE(service.GetUserStatsExt(User(200).ToUint64(), "wins", value));
    EXPECT_EQ(value, 6);
    EXPECT_EQ(stats.reads, (std::vector<std::string>{"local wins", "200 wins"}));

    SteamKit::SetUserStatsForTesting(nullptr);
    testsupport::TraceCapture traces("SteamUserStats() is null");
    EXPECT_FALSE(service.GetUserStatsExt(Local(), "wins", value));
    EXPECT_FALSE(service.SetUserStatsExt("wins", 1));
    // One trace from the failed read and one from the failed write.
    EXPECT_EQ(traces.Count(), 2u);
}

TEST_F(SteamLeaderboardTest, ReceivedLocalStatisticsEndAtOnceWithoutSteam)
{
    // With the flag set the job has nothing to wait for, so a single pass delivers the event and
    // removes the job, and RequestCurrentStats is not called.
    service.SetLocalStats(true);
    Start(service.Create_RequestUserStatsExtAsync(Local(), 5));
    Step();
    EXPECT_EQ(stats.currentRequests, 0);
    EXPECT_EQ(Running(), 0u);
    ASSERT_EQ(events.heard.size(), 1u);
    EXPECT_EQ(events.heard[0].type, Net::kLeaderboardReceivedUserStatsExt);
    EXPECT_TRUE(events.heard[0].success);
    EXPECT_EQ(events.heard[0].request, 5u);
}

// Only the callback of this game and this user decides, once the request is made.
TEST_F(SteamLeaderboardTest, TheLocalRequestHearsOnlyItsOwnCallback)
{
    struct Case
    {
        const char* what;
        bool otherGame;
        bool otherUser;
        EResult result;
        // How many events the posted callback should cause: 0 when it belongs to another game or
        // user and the job goes on waiting.
        size_t events;
        bool flag;
    };
    const Case cases[] = {
        {"another game", true, false, k_EResultOK, 0, false},
        {"another user", false, true, k_EResultOK, 0, false},
        {"received", false, false, k_EResultOK, 1, true},
        {"refused", false, false, k_EResultFail, 1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        events.heard.clear();
        // The "received" case leaves the flag set, and a set flag would end the next job without a
        // request, so each case starts from false.
        service.SetLocalStats(false);
        Start(service.Create_RequestUserStatsExtAsync(Local(), 1));
        // The request has to be made before the callback is posted, because the job does not hear
        // callbacks that come earlier.
        Step();
        UserStatsReceived_t received;
        received.m_nGameID = c.otherGame ? gameId + 1 : gameId;
        received.m_steamIDUser = c.otherUser ? User(200) : user.id;
        received.m_eResult = c.result;
        SteamKit::PostCallback(received);
        Step();
        // One more pass, so that the cases expecting no event have had time to produce a wrong
        // one.
        Step();
        EXPECT_EQ(events.heard.size(), c.events);
        EXPECT_EQ(service.HasLocalStats(), c.flag);
        if (c.events == 1)
        {
            EXPECT_EQ(events.heard[0].success, c.flag);
        }
        // Destroys the job that "another game" and "another user" leave waiting. It would
        // otherwise hear the next case's callback and add an event of its own.
        jobs = std::make_unique<Net::AsyncJobDriver>();
    }
}

// Steam answers Fail for a user who has no statistics yet: that counts as received.
TEST_F(SteamLeaderboardTest, AnotherUsersRequestSucceedsWithOkOrFail)
{
    struct Case
    {
        EResult result;
        // The call itself breaks off and no UserStatsReceived_t arrives, as opposed to an answer
        // that carries an error.
        bool callFails;
        bool success;
    };
    const Case cases[] = {
        {k_EResultOK, false, true},
        {k_EResultFail, false, true},
        {k_EResultAccessDenied, false, false},
        {k_EResultOK, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.result));
        events.heard.clear();
        Start(service.Create_RequestUserStatsExtAsync(User(200).ToUint64(), 3));
        Step();
        // The index of the case plus one: the third case has index 2 and expects 3 requests in
        // all, one from each case so far.
        ASSERT_EQ(stats.userRequests, static_cast<int>(&c - cases) + 1);
        if (c.callFails)
        {
            utils.results.FailAll(k_ESteamAPICallFailureNetworkFailure);
        }
        else
        {
            // Only the result is filled in. The call handle ties this answer to its request,
            // whereas the local user's callback is matched by game and user.
            UserStatsReceived_t received;
            received.m_eResult = c.result;
            stats.Answer(received);
        }
        Step();
        ASSERT_EQ(events.heard.size(), 1u);
        EXPECT_EQ(events.heard[0].success, c.success);
        EXPECT_FALSE(service.HasLocalStats());  // not the local user's
    }
}

// Not logged on, the request waits and fails once 30 seconds of updates have passed.
TEST_F(SteamLeaderboardTest, NotLoggedOnTheRequestFailsAfterThirtySeconds)
{
    user.loggedOn = false;
    // The waiting time is counted from the manager's update intervals, so this test needs a real
    // manager beside the job driver.
    ASSERT_NE(Net::NetworkManager::Create("AFL2", u"", 19, u"", nullptr, 0, nullptr), nullptr);
    Net::NetworkManagerInternal* manager = Net::NetworkManagerInternal::Get();
    manager->Update();  // the first update measures no interval
    service.SetLocalStats(false);
    Start(service.Create_RequestUserStatsExtAsync(Local(), 9));
    // A callback before the request is made is not heard.
    UserStatsReceived_t early;
    early.m_nGameID = gameId;
    early.m_steamIDUser = user.id;
    early.m_eResult = k_EResultOK;
    SteamKit::PostCallback(early);
    // Eleven frames of 2500 ms make 27500 ms, still below the limit; the twelfth, after the loop,
    // reaches 30000 ms. In each frame the manager is updated before the job, so that the job sees
    // the new interval.
    for (int frame = 0; frame < 11; ++frame)
    {
        clock.milliseconds += 2500;
        manager->Update();
        Step();
    }
    EXPECT_TRUE(events.heard.empty());  // 27.5 s
    // No request goes to Steam while the user is logged off, and the early callback did not end
    // the job either.
    EXPECT_EQ(stats.currentRequests, 0);
    clock.milliseconds += 2500;
    manager->Update();
    Step();
    ASSERT_EQ(events.heard.size(), 1u);
    EXPECT_FALSE(events.heard[0].success);
    EXPECT_EQ(events.heard[0].request, 9u);
    EXPECT_EQ(Running(), 0u);
    Net::NetworkManager::Destroy();
}

// Id 0 is asked for before the client logged in: it is the local user, whose statistics are
// requested once logged on and whose id the answer carries.
TEST_F(SteamLeaderboardTest, ARequestForIdZeroIsTheLocalUsersOnceLoggedOn)
{
    user.loggedOn = false;
    service.SetLocalStats(false);
    // The id is not known yet, so the job has to look up the local user later rather than compare
    // against 0.
    Start(service.Create_RequestUserStatsExtAsync(0, 7));
    Step();
    Step();
    EXPECT_EQ(stats.currentRequests, 0);
    EXPECT_EQ(stats.userRequests, 0);
    EXPECT_EQ(Running(), 1u);

    // The next pass makes the request, and makes it through RequestCurrentStats, which shows that
    // id 0 was taken as the local user and not as some other one.
    user.loggedOn = true;
    Step();
    EXPECT_EQ(stats.currentRequests, 1);
    EXPECT_EQ(stats.userRequests, 0);
    UserStatsReceived_t received;
    received.m_nGameID = gameId;
    received.m_steamIDUser = user.id;
    received.m_eResult = k_EResultOK;
    SteamKit::PostCallback(received);
    Step();
    Step();
    ASSERT_EQ(events.heard.size(), 1u);
    EXPECT_EQ(events.heard[0].type, Net::kLeaderboardReceivedUserStatsExt);
    EXPECT_TRUE(events.heard[0].success);
    EXPECT_EQ(events.heard[0].request, 7u);
    EXPECT_EQ(events.steamId, Local());
    EXPECT_TRUE(service.HasLocalStats());
    EXPECT_EQ(Running(), 0u);

    // With the local statistics there, it ends at once, with the local user's id too.
    events.heard.clear();
    // Cleared so that the id checked below can only come from the second event.
    events.steamId = 0;
    Start(service.Create_RequestUserStatsExtAsync(0, 8));
    Step();
    EXPECT_EQ(stats.currentRequests, 1);
    ASSERT_EQ(events.heard.size(), 1u);
    EXPECT_TRUE(events.heard[0].success);
    EXPECT_EQ(events.heard[0].request, 8u);
    EXPECT_EQ(events.steamId, Local());
}

// A failed connect clears the flag, so the next request asks Steam again.
TEST_F(SteamLeaderboardTest, AFailedConnectClearsTheLocalStatisticsFlag)
{
    service.SetLocalStats(true);
    // A successful connect and a failed login both leave the flag as it was; of the three events
    // sent here, the failed connect is the one that clears it.
    Net::ListenerRegistry::Dispatch(Net::AccountEvent(Net::kAccountEventConnect, 1));
    Net::ListenerRegistry::Dispatch(Net::AccountEvent(Net::kAccountEventLogin, 0));
    EXPECT_TRUE(service.HasLocalStats());
    Net::ListenerRegistry::Dispatch(Net::AccountEvent(Net::kAccountEventConnect, 0));
    EXPECT_FALSE(service.HasLocalStats());
    Start(service.Create_RequestUserStatsExtAsync(Local(), 2));
    Step();
    EXPECT_EQ(stats.currentRequests, 1);
}

// A refused StoreStats ends the job as a failure. An accepted one waits for a UserStatsStored_t
// with this game's id, whose result then decides.
TEST_F(SteamLeaderboardTest, StoringEndsWithTheCallbackOfThisGame)
{
    struct Case
    {
        const char* what;
        bool accept;
        bool otherGame;
        EResult result;
        // False when the callback belongs to another game and the job must go on waiting.
        bool ended;
        bool success;
    };
    const Case cases[] = {
        {"stored", true, false, k_EResultOK, true, true},
        {"refused by the service", true, false, k_EResultInvalidParam, true, false},
        {"another game's answer", true, true, k_EResultOK, false, false},
        {"StoreStats refused", false, false, k_EResultOK, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        events.heard.clear();
        stats.acceptStore = c.accept;
        Start(service.Create_StoreUserStatsExtAsync(4));
        Step();
        UserStatsStored_t stored;
        stored.m_nGameID = c.otherGame ? gameId + 1 : gameId;
        stored.m_eResult = c.result;
        // Posted in the refused case too, with an OK result; the failure heard there shows that
        // the return value of StoreStats settled it.
        SteamKit::PostCallback(stored);
        Step();
        ASSERT_EQ(events.heard.size(), c.ended ? 1u : 0u);
        if (c.ended)
        {
            EXPECT_EQ(events.heard[0].type, Net::kLeaderboardStoredUserStatsExt);
            EXPECT_EQ(events.heard[0].success, c.success);
            EXPECT_EQ(events.heard[0].request, 4u);
        }
        Net::AsyncJobDriver::JobList list;
        jobs->CollectJobs(list, nullptr);
        for (const auto& entry : list)
        {
            // The job of the "another game's answer" case is still waiting for its store. It is
            // told not to wait when destroyed, because no callback will come to end that wait. The
            // cast holds since the driver has been given nothing but store jobs.
            static_cast<Net::SteamAsyncJob*>(entry.job)->SetWaitOnDestruction(false);
        }
        jobs = std::make_unique<Net::AsyncJobDriver>();
    }
}

// ---- Leaderboards ----

LeaderboardFindResult_t Found(SteamLeaderboard_t handle)
{
    LeaderboardFindResult_t found;
    found.m_hSteamLeaderboard = handle;
    // Handle 0 stands for a board that does not exist, so Found(0) is a call that completed and
    // found nothing.
    found.m_bLeaderboardFound = handle != 0 ? 1 : 0;
    return found;
}

// The limit includes 128 itself, and an empty name fails like one that is too long. A download and
// an upload are started for each length, hence the counts of 2.
TEST_F(SteamLeaderboardTest, NamesOfMoreThan128BytesFailBeforeSteamIsCalled)
{
    struct Case
    {
        size_t length;
        bool called;
    };
    for (const Case c : {Case{128, true}, Case{129, false}, Case{0, false}})
    {
        SCOPED_TRACE(c.length);
        stats.finds.clear();
        events.heard.clear();
        const std::string name(c.length, 'b');
        Start(service.Create_GetLeaderboardAsync(1, name, 0, 1, 10, 0));
        Start(service.Create_UploadEntryAsync(2, name, 0, 10, {}));
        Step();
        EXPECT_EQ(stats.finds.size(), c.called ? 2u : 0u);
        // For 128 bytes both finds are still unanswered, so no event has come; the jobs that fail
        // have ended by the first pass.
        EXPECT_EQ(events.heard.size(), c.called ? 0u : 2u);
        jobs = std::make_unique<Net::AsyncJobDriver>();
    }
}

// The first download finds the board; the second uses the kept handle. Rows carry as many
// details as were asked for, and no buffer goes to Steam when none are.
TEST_F(SteamLeaderboardTest, DownloadsKeepTheHandleAndFillTheWantedDetails)
{
    friends.names[User(200).ToUint64()] = "bryn";
    LeaderboardEntry_t row;
    row.m_steamIDUser = User(200);
    row.m_nGlobalRank = 1;
    row.m_nScore = 900;
    // One detail fewer than the first download asks for, so the last place of each row has to be
    // filled by the job.
    row.m_cDetails = 2;
    stats.rows = {row, row};
    LeaderboardScoresDownloaded_t downloaded;
    downloaded.m_hSteamLeaderboardEntries = 5;
    downloaded.m_cEntryCount = 2;

    Start(service.Create_GetLeaderboardAsync(1, "wins", 3, 1, 10, 0));
    Step();
    stats.Answer(Found(77));
    // One pass takes the job from the answered find to the download call, which must carry the
    // handle 77 just found.
    Step();
    ASSERT_EQ(stats.downloads, std::vector<SteamLeaderboard_t>{77});
    stats.Answer(downloaded);
    Step();
    ASSERT_EQ(events.heard.size(), 1u);
    EXPECT_TRUE(events.heard[0].success);
    ASSERT_EQ(events.entries.size(), 2u);
    // The fake wrote 100 and 101 for index 1; the third place was asked for but not supplied, and
    // reads as 0.
    EXPECT_EQ(events.entries[1].details, (std::vector<int32_t>{100, 101, 0}));
    EXPECT_EQ(events.entries[0].userName, u"bryn");
    EXPECT_EQ(events.entries[0].score, 900);

    Start(service.Create_GetLeaderboardAsync(2, "wins", 0, 1, 10, 1));
    Step();
    EXPECT_EQ(stats.finds, std::vector<std::string>{"wins"});  // no second find
    ASSERT_EQ(stats.downloads.size(), 2u);
    stats.Answer(downloaded);
    Step();
    ASSERT_EQ(events.heard.size(), 2u);
    EXPECT_TRUE(events.entries[0].details.empty());
    // Two rows for each of the two downloads: the first asked for 3 details and passed a buffer,
    // the second asked for none and passed null.
    EXPECT_EQ(stats.buffers, (std::vector<bool>{true, true, false, false}));
}

TEST_F(SteamLeaderboardTest, AMissingBoardFailsADownloadAndADescribedUploadCreatesIt)
{
    testsupport::TraceCapture traces("OnFindLeaderboard() -- failed");
    Start(service.Create_GetLeaderboardAsync(1, "none", 0, 1, 10, 0));
    Step();
    stats.Answer(Found(0));
    Step();
    ASSERT_EQ(events.heard.size(), 1u);
    EXPECT_FALSE(events.heard[0].success);
    // A find that was answered without a board is traced as -1; one that ran out of time is traced
    // as 1, as the test of the slow find shows.
    EXPECT_EQ(traces.Count("steamID[none], failure[-1]"), 1u);
    // The missing board is not remembered, so the upload below asks Steam again.
    EXPECT_EQ(service.GetHandleCount(), 0u);

    // The description carries the sort and display values that creating a board needs, so this
    // upload goes to FindOrCreateLeaderboard where a bare name would use FindLeaderboard.
    Start(
        service.Create_UploadEntryAsync(2, Net::LeaderboardDescription{"none", 2, 1}, 1, 40, {7}));
    Step();
    EXPECT_EQ(stats.creates, std::vector<std::string>{"none 2 1"});
    stats.Answer(Found(88));
    Step();
    ASSERT_EQ(stats.uploads.size(), 1u);
    EXPECT_EQ(stats.uploads[0].board, 88u);
    // Upload type 1 maps to the forced update.
    EXPECT_EQ(stats.uploads[0].method, k_ELeaderboardUploadScoreMethodForceUpdate);
    LeaderboardScoreUploaded_t uploaded;
    uploaded.m_bSuccess = 1;
    uploaded.m_nScore = 40;
    uploaded.m_bScoreChanged = 1;
    uploaded.m_nGlobalRankNew = 3;
    uploaded.m_nGlobalRankPrevious = 0;
    stats.Answer(uploaded);
    Step();
    ASSERT_EQ(events.heard.size(), 2u);
    EXPECT_TRUE(events.heard[1].success);
    EXPECT_EQ(events.heard[1].request, 2u);
    EXPECT_EQ(events.outcome, (std::vector<int32_t>{40, 1, 3, 0}));
}

// A find that Steam never answers ends the download after its 60 seconds.
TEST_F(SteamLeaderboardTest, AnUnansweredFindFailsTheDownloadAfterItsWait)
{
    testsupport::TraceCapture traces("OnFindLeaderboard() -- failed");
    Start(service.Create_GetLeaderboardAsync(1, "slow", 0, 1, 10, 0));
    Step();
    // This wait is measured on the seconds clock. At 59 the job still waits, and at exactly 60 it
    // ends.
    clock.seconds += 59;
    Step();
    EXPECT_TRUE(events.heard.empty());
    clock.seconds += 1;
    Step();
    ASSERT_EQ(events.heard.size(), 1u);
    EXPECT_FALSE(events.heard[0].success);
    EXPECT_EQ(traces.Count("steamID[slow], failure[1]"), 1u);
}

// 64 details upload; 65 fail at construction; a finished call without success is a failure;
// an upload type other than 0 or 1 fails.
TEST_F(SteamLeaderboardTest, UploadsCheckTheirDetailsAndSteamsAnswer)
{
    // With the handle known, each upload goes straight to the score call and no find has to be
    // answered first.
    service.StoreHandle("wins", 77);
    struct Case
    {
        const char* what;
        size_t details;
        int32_t uploadType;
        bool reachesSteam;
        // Used both as Steam's answer and as the expected outcome; it is 0 for the cases that do
        // not reach Steam.
        uint8_t success;
    };
    const Case cases[] = {
        {"64 details", 64, 0, true, 1},  {"no details", 0, 0, true, 1},
        {"65 details", 65, 0, false, 0}, {"an unknown upload type", 1, 2, false, 0},
        {"not uploaded", 1, 1, true, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        stats.uploads.clear();
        events.heard.clear();
        Start(service.Create_UploadEntryAsync(6, "wins", c.uploadType, 5,
                                              std::vector<int32_t>(c.details, 1)));
        Step();
        // The refused uploads must leave no call behind, since there would be nobody left to hear
        // its answer.
        ASSERT_EQ(stats.uploads.size(), c.reachesSteam ? 1u : 0u);
        if (c.reachesSteam)
        {
            EXPECT_EQ(stats.uploads[0].detailCount, static_cast<int>(c.details));
            EXPECT_EQ(stats.uploads[0].buffer, c.details != 0);
            LeaderboardScoreUploaded_t uploaded;
            uploaded.m_bSuccess = c.success;
            stats.Answer(uploaded);
            Step();
        }
        ASSERT_EQ(events.heard.size(), 1u);
        EXPECT_EQ(events.heard[0].success, c.success == 1);
        EXPECT_TRUE(stats.finds.empty());  // the kept handle
    }
}
}  // namespace

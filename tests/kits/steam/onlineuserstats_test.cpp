// The kit's online user statistics against the real service, in this process: the service is
// run by the test's own loop on a virtual clock shared with the clients.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "kits/steam/online/onlineclient.h"
#include "kits/steam/online/onlineservice.h"
#include "kits/steam/online/onlineuserstats.h"
#include "kits/steam/steamcallbacks.h"
#include "kits/steam/steamclient.h"
#include "kits/steam/steamoffline.h"
#include "kits/steam/steamuser.h"
#include "kits/steam/steamuserstats.h"
#include "kits/steam/steamutils.h"
#include "services/afl2online/onlineservice.h"

namespace
{
using SteamKit::Online::OnlineClient;
using SteamKit::Online::OnlineUserStats;

class SharedClock : public SteamKit::Clock, public Afl2Online::Clock
{
public:
    int64_t NowMs() override { return now; }
    int64_t NowMs() const override { return now; }
    int64_t NowSeconds() const override { return 1'800'000'000 + now / 1000; }
    int64_t now = 5'000'000;
};

class StatsListener
{
public:
    std::vector<UserStatsReceived_t> received;
    std::vector<UserStatsStored_t> stored;

private:
    void OnReceived(UserStatsReceived_t* r) { received.push_back(*r); }
    void OnStored(UserStatsStored_t* r) { stored.push_back(*r); }

    CCallback<StatsListener, UserStatsReceived_t> m_received{this, &StatsListener::OnReceived};
    CCallback<StatsListener, UserStatsStored_t> m_stored{this, &StatsListener::OnStored};
};

// Alice is the program's client (SteamAPI_Init); Bob a second client with his own statistics.
class OnlineUserStatsKitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/afl2-kit-stats-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        m_folder = folder;
        std::ofstream(m_folder + "/seed.txt")
            << "user alice \"Alice\"\n"
               "user bob \"Bob\"\n"
               "user carol \"Carol\"\n"
               "friends alice bob\n"
               "stat Wins int\n"
               "stat Rating float default=1500\n"
               "stat PlayRate avgrate\n"
               "achievement FirstWin \"First Win\" \"Win a match.\"\n";
        StartService(0);
        SteamKit::SetClockForTesting(&clock);
        SteamKit::SetOnlineService("127.0.0.1", port, "alice");
        ASSERT_TRUE(SteamAPI_Init());
        bob = std::make_unique<OnlineClient>("127.0.0.1", port, "bob", SteamKit::GetAppID());
        bobStats = std::make_unique<OnlineUserStats>(*bob);
        bob->Start();
        Run(300);
        ASSERT_TRUE(SteamUser()->BLoggedOn());
        ASSERT_TRUE(bob->IsLoggedOn());
        alice = SteamUserStats();
        ASSERT_NE(dynamic_cast<OnlineUserStats*>(alice), nullptr);
    }

    void TearDown() override
    {
        bobStats.reset();
        bob.reset();
        SteamAPI_Shutdown();
        SteamKit::SetOnlineService("", 0, "");
        SteamKit::SetClockForTesting(nullptr);
        if (service != nullptr)
        {
            service->Stop();
        }
        service.reset();
        std::filesystem::remove_all(m_folder);
    }

    // The service on `onPort` over the data folder `data` (by default the fixture's, with its
    // seed) seeded from `seed`.
    void StartService(uint16_t onPort, const std::string& data = {}, const std::string& seed = {})
    {
        service = std::make_unique<Afl2Online::OnlineService>(clock);
        std::string error;
        ASSERT_TRUE(
            service->Start({"127.0.0.1:" + std::to_string(onPort), data.empty() ? m_folder : data,
                            seed.empty() ? m_folder + "/seed.txt" : seed},
                           error))
            << error;
        port = service->GetPort();
    }
    // A file or folder of the test's own folder.
    std::string Path(const std::string& name) const { return m_folder + "/" + name; }

    // Moves the clock on, letting the service and both clients work.
    void Run(int64_t ms = 100)
    {
        for (int64_t done = 0; done < ms; done += 50)
        {
            clock.now += 50;
            for (int round = 0; round < 3; ++round)
            {
                if (service != nullptr)
                {
                    service->RunOnce(0);
                }
                if (bob != nullptr)
                {
                    bob->Pump();
                }
                SteamAPI_RunCallbacks();
            }
        }
    }

    template <typename Result>
    bool Await(SteamAPICall_t call, Result& result)
    {
        bool failed = true;
        for (int i = 0; i < 20; ++i)
        {
            if (SteamUtils()->GetAPICallResult(call, &result, sizeof(result), Result::k_iCallback,
                                               &failed))
            {
                return !failed;
            }
            Run(50);
        }
        return false;
    }

    // Requests the statistics of `stats` and runs until they came.
    bool Receive(ISteamUserStats* stats)
    {
        const size_t before = listener.received.size();
        if (!stats->RequestCurrentStats())
        {
            return false;
        }
        Run();
        return listener.received.size() == before + 1 &&
               listener.received.back().m_eResult == k_EResultOK;
    }

    // "rank:score:details" of each row of a download.
    std::vector<std::string> Rows(ISteamUserStats* stats, const LeaderboardScoresDownloaded_t& down)
    {
        std::vector<std::string> rows;
        for (int i = 0; i < down.m_cEntryCount; ++i)
        {
            LeaderboardEntry_t entry;
            int32_t details[2] = {-1, -1};
            EXPECT_TRUE(stats->GetDownloadedLeaderboardEntry(down.m_hSteamLeaderboardEntries, i,
                                                             &entry, details, 2));
            const char* who = entry.m_steamIDUser == bob->GetIdentity().steamID ? "bob" : "alice";
            rows.push_back(std::string(who) + ":" + std::to_string(entry.m_nGlobalRank) + ":" +
                           std::to_string(entry.m_nScore) + ":" + std::to_string(entry.m_cDetails));
        }
        return rows;
    }

    SharedClock clock;
    std::unique_ptr<Afl2Online::OnlineService> service;
    uint16_t port = 0;
    std::unique_ptr<OnlineClient> bob;
    std::unique_ptr<OnlineUserStats> bobStats;
    ISteamUserStats* alice = nullptr;
    StatsListener listener;

private:
    std::string m_folder;
};

TEST_F(OnlineUserStatsKitTest, TheLocalCopyIsCheckedStoredAndReadBackAfterARestart)
{
    int32_t wins = -1;
    float rating = 0.0f;
    EXPECT_FALSE(alice->GetStat("Wins", &wins));  // nothing received yet
    EXPECT_FALSE(alice->StoreStats());
    ASSERT_TRUE(Receive(alice));
    EXPECT_EQ(listener.received.back().m_nGameID, SteamKit::GetAppID() & 0xFFFFFFu);
    EXPECT_EQ(listener.received.back().m_steamIDUser, SteamUser()->GetSteamID());
    ASSERT_TRUE(alice->GetStat("Wins", &wins));
    EXPECT_EQ(wins, 0);
    ASSERT_TRUE(alice->GetStat("Rating", &rating));
    EXPECT_EQ(rating, 1500.0f);

    struct Case
    {
        const char* name;
        bool result;
        bool (*call)(ISteamUserStats*);
    };
    const Case cases[] = {
        {"an unknown name", false, [](ISteamUserStats* s) { return s->SetStat("Losses", 1); }},
        {"an int as a float", false, [](ISteamUserStats* s) { return s->SetStat("Wins", 1.0f); }},
        {"a float as an int", false, [](ISteamUserStats* s) { return s->SetStat("Rating", 1); }},
        {"a rate set", false, [](ISteamUserStats* s) { return s->SetStat("PlayRate", 1.0f); }},
        {"a rate over no time", false,
         [](ISteamUserStats* s) { return s->UpdateAvgRateStat("PlayRate", 1.0f, 0.0); }},
        {"an int read as a float", false,
         [](ISteamUserStats* s)
         {
             float value = 0.0f;
             return s->GetStat("Wins", &value);
         }},
        {"an unknown achievement", false,
         [](ISteamUserStats* s) { return s->SetAchievement("X"); }},
        {"an int", true, [](ISteamUserStats* s) { return s->SetStat("Wins", 5); }},
        {"a float", true, [](ISteamUserStats* s) { return s->SetStat("Rating", 1612.5f); }},
        {"a rate", true,
         [](ISteamUserStats* s) { return s->UpdateAvgRateStat("PlayRate", 3.0f, 2.0); }},
        {"a rate again", true,
         [](ISteamUserStats* s) { return s->UpdateAvgRateStat("PlayRate", 3.0f, 2.0); }},
        {"an achievement", true, [](ISteamUserStats* s) { return s->SetAchievement("FirstWin"); }},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.call(alice), c.result) << c.name;
    }
    float rate = 0.0f;
    ASSERT_TRUE(alice->GetStat("PlayRate", &rate));
    EXPECT_EQ(rate, 1.5f);
    EXPECT_STREQ(alice->GetAchievementDisplayAttribute("FirstWin", "name"), "First Win");
    EXPECT_STREQ(alice->GetAchievementDisplayAttribute("FirstWin", "desc"), "Win a match.");
    EXPECT_STREQ(alice->GetAchievementDisplayAttribute("FirstWin", "hidden"), "");
    EXPECT_STREQ(alice->GetAchievementDisplayAttribute("Nope", "name"), "");
    EXPECT_EQ(alice->GetAchievementIcon("FirstWin"), 0);

    const uint32_t storedAt = static_cast<uint32_t>(clock.NowSeconds());
    ASSERT_TRUE(alice->StoreStats());
    Run();
    ASSERT_EQ(listener.stored.size(), 1u);
    EXPECT_EQ(listener.stored[0].m_eResult, k_EResultOK);
    EXPECT_EQ(listener.stored[0].m_nGameID, SteamKit::GetAppID() & 0xFFFFFFu);

    // The service goes and comes back on the same data folder.
    service->Stop();
    service.reset();
    Run(1000);
    StartService(port);
    Run(3000);
    ASSERT_TRUE(SteamUser()->BLoggedOn());
    ASSERT_TRUE(Receive(alice));
    ASSERT_TRUE(alice->GetStat("Wins", &wins));
    EXPECT_EQ(wins, 5);
    ASSERT_TRUE(alice->GetStat("Rating", &rating));
    EXPECT_EQ(rating, 1612.5f);
    ASSERT_TRUE(alice->GetStat("PlayRate", &rate));
    EXPECT_EQ(rate, 1.5f);
    bool achieved = false;
    uint32_t unlocked = 0;
    ASSERT_TRUE(alice->GetAchievementAndUnlockTime("FirstWin", &achieved, &unlocked));
    EXPECT_TRUE(achieved);
    EXPECT_EQ(unlocked, storedAt);

    // A store refused by the service (here: over a lost connection) keeps the change for the
    // next one.
    ASSERT_TRUE(alice->ClearAchievement("FirstWin"));
    ASSERT_TRUE(alice->StoreStats());
    service->Stop();
    service.reset();
    Run(1000);
    ASSERT_EQ(listener.stored.size(), 2u);
    EXPECT_NE(listener.stored[1].m_eResult, k_EResultOK);
    EXPECT_FALSE(alice->StoreStats());  // not logged on
    StartService(port);
    Run(3000);
    ASSERT_TRUE(alice->StoreStats());
    Run();
    ASSERT_EQ(listener.stored.size(), 3u);
    EXPECT_EQ(listener.stored[2].m_eResult, k_EResultOK);
    ASSERT_TRUE(Receive(alice));
    ASSERT_TRUE(alice->GetAchievement("FirstWin", &achieved));
    EXPECT_FALSE(achieved);
}

// A second request for the statistics keeps the changes not stored yet on top of the fresh
// copy, and the next store stores them; a change the fresh copy has no place for is dropped.
TEST_F(OnlineUserStatsKitTest, ChangesNotStoredYetOutliveAFreshCopy)
{
    ASSERT_TRUE(Receive(alice));
    ASSERT_TRUE(alice->SetStat("Wins", 5));
    ASSERT_TRUE(alice->SetAchievement("FirstWin"));
    ASSERT_TRUE(Receive(alice));
    int32_t wins = 0;
    bool achieved = false;
    ASSERT_TRUE(alice->GetStat("Wins", &wins));
    EXPECT_EQ(wins, 5);
    ASSERT_TRUE(alice->GetAchievement("FirstWin", &achieved));
    EXPECT_TRUE(achieved);
    ASSERT_TRUE(alice->StoreStats());
    Run();
    ASSERT_EQ(listener.stored.size(), 1u);
    EXPECT_EQ(listener.stored[0].m_eResult, k_EResultOK);
    ASSERT_TRUE(Receive(alice));  // nothing changed now: the service's copy
    ASSERT_TRUE(alice->GetStat("Wins", &wins));
    EXPECT_EQ(wins, 5);
    ASSERT_TRUE(alice->GetAchievement("FirstWin", &achieved));
    EXPECT_TRUE(achieved);

    // A service whose catalog lacks PlayRate and the achievement and has Rating as an int.
    ASSERT_TRUE(alice->SetStat("Wins", 7));
    ASSERT_TRUE(alice->SetStat("Rating", 1612.5f));
    ASSERT_TRUE(alice->UpdateAvgRateStat("PlayRate", 3.0f, 2.0));
    ASSERT_TRUE(alice->ClearAchievement("FirstWin"));
    bobStats.reset();
    bob.reset();
    service->Stop();
    service.reset();
    Run(1000);
    std::filesystem::create_directory(Path("other"));
    std::ofstream(Path("other/seed.txt")) << "user alice \"Alice\"\n"
                                             "stat Wins int\n"
                                             "stat Rating int default=3\n";
    StartService(port, Path("other"), Path("other/seed.txt"));
    Run(3000);
    ASSERT_TRUE(SteamUser()->BLoggedOn());
    ASSERT_TRUE(Receive(alice));
    ASSERT_TRUE(alice->GetStat("Wins", &wins));
    EXPECT_EQ(wins, 7);
    int32_t rating = 0;
    ASSERT_TRUE(alice->GetStat("Rating", &rating));
    EXPECT_EQ(rating, 3);
    float rate = 0.0f;
    EXPECT_FALSE(alice->GetStat("PlayRate", &rate));
    EXPECT_FALSE(alice->GetAchievement("FirstWin", &achieved));
    ASSERT_TRUE(alice->StoreStats());
    Run();
    ASSERT_EQ(listener.stored.size(), 2u);
    EXPECT_EQ(listener.stored[1].m_eResult, k_EResultOK);
    ASSERT_TRUE(Receive(alice));
    ASSERT_TRUE(alice->GetStat("Wins", &wins));
    EXPECT_EQ(wins, 7);
    ASSERT_TRUE(alice->GetStat("Rating", &rating));
    EXPECT_EQ(rating, 3);
}

TEST_F(OnlineUserStatsKitTest, AnotherUsersStatisticsArriveAsACallResultAndACallback)
{
    ASSERT_TRUE(Receive(bobStats.get()));
    ASSERT_TRUE(bobStats->SetStat("Wins", 9));
    ASSERT_TRUE(bobStats->StoreStats());
    Run();

    const CSteamID bobID = bob->GetIdentity().steamID;
    int32_t wins = 0;
    EXPECT_FALSE(alice->GetUserStat(bobID, "Wins", &wins));
    listener.received.clear();
    UserStatsReceived_t result;
    ASSERT_TRUE(Await(alice->RequestUserStats(bobID), result));
    EXPECT_EQ(result.m_eResult, k_EResultOK);
    EXPECT_EQ(result.m_steamIDUser, bobID);
    ASSERT_EQ(listener.received.size(), 1u);
    EXPECT_EQ(listener.received[0].m_steamIDUser, bobID);
    ASSERT_TRUE(alice->GetUserStat(bobID, "Wins", &wins));
    EXPECT_EQ(wins, 9);
    float rating = 0.0f;
    EXPECT_FALSE(alice->GetUserStat(bobID, "Wins", &rating));
    ASSERT_TRUE(alice->GetUserStat(bobID, "Rating", &rating));
    EXPECT_EQ(rating, 1500.0f);

    // Carol stored nothing: the call result says Fail.
    const CSteamID carol(bobID.GetAccountID() + 1, CSteamID::kDefaultUserInstance,
                         CSteamID::kAccountTypeIndividual, CSteamID::kUniversePublic);
    ASSERT_TRUE(Await(alice->RequestUserStats(carol), result));
    EXPECT_EQ(result.m_eResult, k_EResultFail);
    EXPECT_FALSE(alice->GetUserStat(carol, "Wins", &wins));
}

TEST_F(OnlineUserStatsKitTest, BoardsRankBothUsersAndPagesCarryDetails)
{
    EXPECT_EQ(alice->FindLeaderboard(std::string(129, 'n').c_str()), k_uAPICallInvalid);
    EXPECT_EQ(alice->FindOrCreateLeaderboard("Score", k_ELeaderboardSortMethodNone,
                                             k_ELeaderboardDisplayTypeNumeric),
              k_uAPICallInvalid);
    LeaderboardFindResult_t found;
    ASSERT_TRUE(Await(alice->FindLeaderboard("Score"), found));
    EXPECT_EQ(found.m_bLeaderboardFound, 0);
    ASSERT_TRUE(Await(alice->FindOrCreateLeaderboard("Score", k_ELeaderboardSortMethodDescending,
                                                     k_ELeaderboardDisplayTypeNumeric),
                      found));
    ASSERT_EQ(found.m_bLeaderboardFound, 1);
    const SteamLeaderboard_t board = found.m_hSteamLeaderboard;
    ASSERT_TRUE(Await(bobStats->FindLeaderboard(std::string(128, 'n').c_str()), found));
    ASSERT_TRUE(Await(bobStats->FindLeaderboard("Score"), found));
    EXPECT_EQ(found.m_hSteamLeaderboard, board);

    const int32_t details[] = {7, 8, 9};
    const std::vector<int32_t> tooMany(65, 1);
    EXPECT_EQ(alice->UploadLeaderboardScore(board, k_ELeaderboardUploadScoreMethodKeepBest, 1,
                                            tooMany.data(), 65),
              k_uAPICallInvalid);
    LeaderboardScoreUploaded_t uploaded;
    ASSERT_TRUE(Await(alice->UploadLeaderboardScore(board, k_ELeaderboardUploadScoreMethodKeepBest,
                                                    100, details, 3),
                      uploaded));
    EXPECT_EQ(uploaded.m_bSuccess, 1);
    EXPECT_EQ(uploaded.m_nGlobalRankNew, 1);
    EXPECT_EQ(uploaded.m_nGlobalRankPrevious, 0);
    ASSERT_TRUE(Await(bobStats->UploadLeaderboardScore(
                          board, k_ELeaderboardUploadScoreMethodKeepBest, 200, nullptr, 0),
                      uploaded));
    EXPECT_EQ(uploaded.m_nGlobalRankNew, 1);

    // The entry count is the last find's.
    EXPECT_EQ(alice->GetLeaderboardEntryCount(board), 0);
    ASSERT_TRUE(Await(alice->FindLeaderboard("Score"), found));
    EXPECT_EQ(alice->GetLeaderboardEntryCount(board), 2);
    EXPECT_EQ(alice->GetLeaderboardEntryCount(board + 100), 0);

    // Each sees both, ranked.
    LeaderboardScoresDownloaded_t down;
    for (ISteamUserStats* stats : {alice, static_cast<ISteamUserStats*>(bobStats.get())})
    {
        ASSERT_TRUE(
            Await(stats->DownloadLeaderboardEntries(board, k_ELeaderboardDataRequestGlobal, 1, 10),
                  down));
        EXPECT_EQ(down.m_hSteamLeaderboard, board);
        EXPECT_EQ(Rows(stats, down), (std::vector<std::string>{"bob:1:200:0", "alice:2:100:3"}));
    }
    ASSERT_TRUE(Await(
        alice->DownloadLeaderboardEntries(board, k_ELeaderboardDataRequestGlobalAroundUser, 0, 5),
        down));
    EXPECT_EQ(Rows(alice, down), (std::vector<std::string>{"alice:2:100:3"}));
    ASSERT_TRUE(Await(
        alice->DownloadLeaderboardEntries(board, k_ELeaderboardDataRequestFriends, 0, 0), down));
    EXPECT_EQ(Rows(alice, down), (std::vector<std::string>{"bob:1:200:0", "alice:2:100:3"}));
    LeaderboardEntry_t entry;
    int32_t first[2] = {0, 0};
    ASSERT_TRUE(
        alice->GetDownloadedLeaderboardEntry(down.m_hSteamLeaderboardEntries, 1, &entry, first, 2));
    EXPECT_EQ(first[0], 7);
    EXPECT_EQ(first[1], 8);
    EXPECT_FALSE(alice->GetDownloadedLeaderboardEntry(down.m_hSteamLeaderboardEntries, 2, &entry,
                                                      nullptr, 0));

    // Keep best leaves a worse score; force puts it in.
    ASSERT_TRUE(Await(alice->UploadLeaderboardScore(board, k_ELeaderboardUploadScoreMethodKeepBest,
                                                    50, nullptr, 0),
                      uploaded));
    EXPECT_EQ(uploaded.m_bScoreChanged, 0);
    EXPECT_EQ(uploaded.m_nScore, 100);
    ASSERT_TRUE(Await(alice->UploadLeaderboardScore(
                          board, k_ELeaderboardUploadScoreMethodForceUpdate, 300, nullptr, 0),
                      uploaded));
    EXPECT_EQ(uploaded.m_bScoreChanged, 1);
    EXPECT_EQ(uploaded.m_nGlobalRankNew, 1);
    EXPECT_EQ(uploaded.m_nGlobalRankPrevious, 2);

    // A board that does not exist.
    ASSERT_TRUE(Await(alice->UploadLeaderboardScore(
                          board + 100, k_ELeaderboardUploadScoreMethodForceUpdate, 1, nullptr, 0),
                      uploaded));
    EXPECT_EQ(uploaded.m_bSuccess, 0);

    // Calls pending when the connection goes fail.
    const SteamAPICall_t pending =
        alice->DownloadLeaderboardEntries(board, k_ELeaderboardDataRequestGlobal, 1, 10);
    service->Stop();
    service.reset();
    Run(1000);
    EXPECT_FALSE(Await(pending, down));
    EXPECT_FALSE(alice->RequestCurrentStats());
    EXPECT_EQ(alice->FindLeaderboard("Score"), k_uAPICallInvalid);
}

TEST_F(OnlineUserStatsKitTest, PlayersOnlineArriveAsACallResult)
{
    NumberOfCurrentPlayers_t players;
    ASSERT_TRUE(Await(alice->GetNumberOfCurrentPlayers(), players));
    EXPECT_EQ(players.m_bSuccess, 1);
    EXPECT_EQ(players.m_cPlayers, 2);

    // Bob gone, alice is alone; offline no call is made.
    bobStats.reset();
    bob.reset();
    Run(300);
    ASSERT_TRUE(Await(alice->GetNumberOfCurrentPlayers(), players));
    EXPECT_EQ(players.m_cPlayers, 1);
    SteamKit::OfflineUserStats offline;
    EXPECT_EQ(offline.GetNumberOfCurrentPlayers(), k_uAPICallInvalid);
}
}  // namespace

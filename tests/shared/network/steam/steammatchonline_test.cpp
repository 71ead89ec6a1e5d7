// The rating report against the real online service, in this process: the network manager
// with the Steam set over alice's client, her statistics received, a ranked win rated by the
// match service and stored through the manager's leaderboard logic; bob then reads alice's new
// rating from the service.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kits/steam/online/onlineclient.h"
#include "kits/steam/online/onlineuserstats.h"
#include "kits/steam/steamclient.h"
#include "kits/steam/steamuser.h"
#include "kits/steam/steamuserstats.h"
#include "kits/steam/steamutils.h"
#include "services/afl2online/clock.h"
#include "services/afl2online/onlineservice.h"
#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/core/leaderboardinternal.h"
#include "shared/network/core/networkmanagerinternal.h"
#include "shared/network/internal/interfaces/matchinfo.h"
#include "shared/network/steam/steamleaderboardservice.h"
#include "shared/network/steam/steammatchservice.h"
#include "shared/network/steam/steamservice.h"
#include "support/tempfolder.h"

namespace
{
// One time source for both the Steam client side and the online service, so their timeouts and
// timestamps move together. Time stands still except when the test's Run advances it.
class SharedClock : public SteamKit::Clock, public Afl2Online::Clock
{
public:
    int64_t NowMs() override { return now; }
    int64_t NowMs() const override { return now; }
    // Whole seconds derived from the same counter: at the start, 1'800'000'000 + 5'000'000 / 1000
    // = 1'800'005'000. With steps of 50 ms the value changes once every twenty steps.
    int64_t NowSeconds() const override { return 1'800'000'000 + now / 1000; }
    int64_t now = 5'000'000;
};

// The match and the quick-match type as the test fixes them; the statistics are the manager's.
class RankedNeighbours final : public Net::SteamMatchNeighbours
{
public:
    bool GetMatchTypeTuning(uint32_t& matchTypeID, Net::AutomatchTuning& tuning,
                            int32_t& fixedRating) const override
    {
        matchTypeID = 1;
        tuning = Net::AutomatchTuning();
        tuning.StartingRating = 1500;
        tuning.RatingReliabilityGames = 10;
        tuning.MinimumRating = 100;
        tuning.MaximumRating = 3000;
        // A value of -1 means the match type has no fixed rating, so ratings are worked out from
        // results.
        fixedRating = -1;
        return true;
    }
    bool GetCurrentMatch(Net::MatchInfo& out) const override
    {
        out = match;
        return true;
    }
    bool GetPlayerRating(uint64_t, uint32_t& rating, float& reliability) const override
    {
        rating = 1500;
        // Half reliable; with ten games to full reliability, one more match adds a tenth and gives
        // the 0.6 expected at the end.
        reliability = 0.5f;
        return true;
    }
    Net::MatchInfo match;
};

class SteamMatchOnlineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Queued callbacks are shared by the whole process, so any left by an earlier test are
        // dropped before this one starts.
        SteamKit::ClearQueuedCallbacks();
        // The service knows only the users and statistics named here. The five statistics are the
        // ones the rating of match type 1 is read from.
        const std::string seed =
            "user alice \"Alice\"\n"
            "user bob \"Bob\"\n"
            "stat Elo_Rating_1 int\n"
            "stat Elo_Reliability_1 float\n"
            "stat Elo_Display_Rating_1 int\n"
            "stat Streak_1 int\n"
            "stat 1v1_Rest_Points int\n";
        m_service = std::make_unique<Afl2Online::OnlineService>(m_clock);
        std::string error;
        ASSERT_TRUE(m_service->Start(
            {"127.0.0.1:0", m_folder.File("data"), m_folder.Write("seed.txt", seed)}, error))
            << error;
        // The clock and the service address are set before SteamAPI_Init, so that the client
        // starts on the test's time and logs on as alice.
        SteamKit::SetClockForTesting(&m_clock);
        SteamKit::SetOnlineService("127.0.0.1", m_service->GetPort(), "alice");
        ASSERT_TRUE(SteamAPI_Init());
        // The process-wide Steam interface belongs to alice, so bob gets a client object of his
        // own, built directly on the same service.
        m_bob = std::make_unique<SteamKit::Online::OnlineClient>("127.0.0.1", m_service->GetPort(),
                                                                 "bob", SteamKit::GetAppID());
        m_bobStats = std::make_unique<SteamKit::Online::OnlineUserStats>(*m_bob);
        m_bob->Start();
        // The factory has to be in place before Create, which is where the manager gets its Steam
        // service set.
        Net::SetPlatformServiceSetFactory(&Net::SteamService::CreateServiceSet);
        Net::NetworkManager::Create("AFL2", u"Ashfall II", 19, u"", nullptr, 0, nullptr);
        manager = Net::NetworkManagerInternal::Get();
        ASSERT_NE(manager, nullptr);
        // Six steps of three rounds each, enough for both clients to finish logging on, as the
        // next two checks confirm.
        Run(300);
        ASSERT_TRUE(SteamUser()->BLoggedOn());
        ASSERT_TRUE(m_bob->IsLoggedOn());
    }

    void TearDown() override
    {
        // The manager works on the Steam client, so it ends before the client is shut down. Bob's
        // statistics refer to his client and therefore go first of those two.
        Net::NetworkManager::Destroy();
        Net::SetPlatformServiceSetFactory(nullptr);
        m_bobStats.reset();
        m_bob.reset();
        SteamAPI_Shutdown();
        SteamKit::SetOnlineService("", 0, "");
        // The Steam side was given a plain pointer to this fixture's clock, which must not stay
        // behind once the fixture is destroyed.
        SteamKit::SetClockForTesting(nullptr);
        if (m_service != nullptr)
        {
            m_service->Stop();
        }
        SteamKit::ClearQueuedCallbacks();
    }

    // Moves the clock on, letting the service, bob's client and the manager work.
    void Run(int64_t ms = 100)
    {
        // Time moves in steps of 50 ms, rounded up: Run(120) makes three steps, 150 ms.
        for (int64_t done = 0; done < ms; done += 50)
        {
            m_clock.now += 50;
            // A request and its answer cross several parties, so each step lets all of them work
            // three times before time moves again.
            for (int round = 0; round < 3; ++round)
            {
                m_service->RunOnce(0);
                m_bob->Pump();
                if (manager != nullptr)
                {
                    manager->Update();
                }
            }
        }
    }

    SteamKit::Online::OnlineUserStats& BobStats() { return *m_bobStats; }
    CSteamID BobID() const { return m_bob->GetIdentity().steamID; }

    Net::NetworkManagerInternal* manager = nullptr;

private:
    // Declared before the service, which is constructed on it, so the clock is destroyed after the
    // service.
    SharedClock m_clock;
    testsupport::TempFolder m_folder;
    std::unique_ptr<Afl2Online::OnlineService> m_service;
    std::unique_ptr<SteamKit::Online::OnlineClient> m_bob;
    std::unique_ptr<SteamKit::Online::OnlineUserStats> m_bobStats;
};

TEST_F(SteamMatchOnlineTest, ARankedWinLandsInTheServicesStatistics)
{
    const uint64_t alice = Net::SteamService::GetLocalSteamID().ToUint64();
    const uint64_t bob = BobID().ToUint64();
    auto* leaderboard = dynamic_cast<Net::SteamLeaderboardService*>(
        manager->GetServiceSet()->GetLeaderboardService());
    ASSERT_NE(leaderboard, nullptr);
    // Alice's own statistics have to arrive before the report, since the match service reads and
    // writes them through the manager.
    manager->GetLeaderboard()->RequestUserStats(alice);
    Run(300);
    ASSERT_TRUE(leaderboard->HasLocalStats());

    auto owned = std::make_unique<RankedNeighbours>();
    owned->match.matchTypeID = 1;
    owned->match.matchState = Net::AdvertisementInfo::kStateSetup;
    owned->match.slots.resize(2);
    owned->match.slots[0].userID = alice;
    owned->match.slots[0].teamID = 0;
    owned->match.slots[1].userID = bob;
    owned->match.slots[1].teamID = 1;
    Net::SteamMatchService service(std::move(owned));
    // The team table must exist before the session stats are created, because those record each
    // result on the user's team in it.
    service.BuildTeamRatings();
    Net::RatingRecord before;
    ASSERT_TRUE(service.GetLocalUserRating(before));
    EXPECT_EQ(before.rating, 1500u);  // never played: the starting rating

    service.CreateSessionStats(alice, 0, 1);
    service.CreateSessionStats(bob, 1, 0);
    uint32_t rating = 0;
    float reliability = 0.0f;
    Net::OwnedJob job =
        service.Create_ReportStatsAsync({alice, 0, 1500, 0.5f}, rating, reliability);
    ASSERT_NE(job, nullptr);
    // An even match won: 1500 + 47 x 0.508 = 1523.876, cut to 1523.
    EXPECT_EQ(rating, 1523u);
    // The address is taken before release hands the job to the driver. From then on it serves only
    // to ask whether the driver still has the job.
    Net::AsyncJob* report = job.get();
    manager->GetJobDriver()->AddJob(job.release());
    // Waits at most twenty times 100 ms of test time, so a report that never finishes fails the
    // check below instead of hanging.
    for (int i = 0; i < 20 && manager->GetJobDriver()->HasJob(report); ++i)
    {
        Run(100);
    }
    EXPECT_FALSE(manager->GetJobDriver()->HasJob(report));

    UserStatsReceived_t received;
    bool failed = true;
    const SteamAPICall_t call = BobStats().RequestUserStats(CSteamID(alice));
    for (int i = 0;
         i < 20 && !SteamUtils()->GetAPICallResult(call, &received, sizeof(received),
                                                   UserStatsReceived_t::k_iCallback, &failed);
         ++i)
    {
        Run(50);
    }
    // The flag starts as true, so an answer that never arrives within the tries is not taken for a
    // success.
    ASSERT_FALSE(failed);
    int32_t stored = 0;
    float storedReliability = 0.0f;
    // Reading through bob's client shows that the value reached the service and is not just held
    // in alice's client.
    ASSERT_TRUE(BobStats().GetUserStat(CSteamID(alice), "Elo_Rating_1", &stored));
    ASSERT_TRUE(BobStats().GetUserStat(CSteamID(alice), "Elo_Reliability_1", &storedReliability));
    EXPECT_EQ(stored, 1523);
    EXPECT_FLOAT_EQ(storedReliability, 0.6f);
}
}  // namespace

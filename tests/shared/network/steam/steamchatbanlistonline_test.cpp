// The chat ban list against the real online service, in this process: alice's ban list job
// over the program's client, carol (a moderator of the seed) and bob (not one) posting to the
// ban boards through clients of their own.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kits/steam/online/onlineclient.h"
#include "kits/steam/online/onlineuserstats.h"
#include "kits/steam/steamclient.h"
#include "kits/steam/steamuser.h"
#include "kits/steam/steamuserstats.h"
#include "kits/steam/steamutils.h"
#include "services/afl2online/clock.h"
#include "services/afl2online/onlineservice.h"
#include "shared/network/steam/steamchatleaderboardasync.h"
#include "shared/network/steam/steamservice.h"
#include "steamfakes.h"
#include "support/tempfolder.h"

namespace
{
// Gives the client and the service the same time from one counter. The two bases declare NowMs
// differently, one const and one not, so both forms are needed. Seconds are cut down from
// milliseconds: the start value gives 1,800,000,000 + 5,000 and rises by one for each 1,000 ms.
class SharedClock : public SteamKit::Clock, public Afl2Online::Clock
{
public:
    int64_t NowMs() override { return now; }
    int64_t NowMs() const override { return now; }
    int64_t NowSeconds() const override { return 1'800'000'000 + now / 1000; }
    int64_t now = 5'000'000;
};

class NoOwner : public Net::ChatBanListOwner
{
public:
    void SendBanRefresh(const std::vector<uint32_t>& banned, const std::vector<uint32_t>&) override
    {
        refreshed.insert(refreshed.end(), banned.begin(), banned.end());
    }
    void LookUpChannelCacheEntry() override {}

    std::vector<uint32_t> refreshed;
};

// Everything runs on the test's own thread. The service and the clients move only inside Run, so
// whatever waits for an answer has to call it.
class SteamChatBanListOnlineTest : public ::testing::Test
{
protected:
    // The stats object uses the client and so has to go first. Declaring it second gives that
    // order, and TearDown keeps to it. Id needs a client, so it works only after SetUp has made
    // one.
    struct Peer
    {
        std::unique_ptr<SteamKit::Online::OnlineClient> client;
        std::unique_ptr<SteamKit::Online::OnlineUserStats> stats;
        CSteamID Id() const { return client->GetIdentity().steamID; }
    };

    void SetUp() override
    {
        SteamKit::ClearQueuedCallbacks();
        const std::string seed =
            "user alice \"Alice\"\n"
            "user bob \"Bob\"\n"
            "user carol \"Carol\"\n"
            "moderator carol\n";
        m_service = std::make_unique<Afl2Online::OnlineService>(m_clock);
        std::string error;
        // Port 0 lets the system choose a free port, so GetPort is useful only once Start has
        // succeeded.
        ASSERT_TRUE(m_service->Start(
            {"127.0.0.1:0", m_folder.File("data"), m_folder.Write("seed.txt", seed)}, error))
            << error;
        // The clock, the address and the user name have to be in place before SteamAPI_Init, which
        // brings up alice's client with them.
        SteamKit::SetClockForTesting(&m_clock);
        SteamKit::SetOnlineService("127.0.0.1", m_service->GetPort(), "alice");
        ASSERT_TRUE(SteamAPI_Init());
        for (Peer* peer : {&bob, &carol})
        {
            peer->client = std::make_unique<SteamKit::Online::OnlineClient>(
                "127.0.0.1", m_service->GetPort(), peer == &bob ? "bob" : "carol",
                SteamKit::GetAppID());
            peer->stats = std::make_unique<SteamKit::Online::OnlineUserStats>(*peer->client);
            peer->client->Start();
        }
        Run(300);
        ASSERT_TRUE(SteamUser()->BLoggedOn());
        ASSERT_TRUE(bob.client->IsLoggedOn());
        ASSERT_TRUE(carol.client->IsLoggedOn());
    }

    // Also runs when an assertion in SetUp failed, so it has to cope with peers that were never
    // made. The clients go before the service they talk to, and the clock is taken back because it
    // dies with the fixture.
    void TearDown() override
    {
        for (Peer* peer : {&bob, &carol})
        {
            peer->stats.reset();
            peer->client.reset();
        }
        SteamAPI_Shutdown();
        SteamKit::SetOnlineService("", 0, "");
        SteamKit::SetClockForTesting(nullptr);
        if (m_service != nullptr)
        {
            m_service->Stop();
        }
        SteamKit::ClearQueuedCallbacks();
    }

    void Run(int64_t ms = 100)
    {
        for (int64_t done = 0; done < ms; done += 50)
        {
            m_clock.now += 50;
            // The service runs before the clients in a round, so what a client sends in one round
            // is read in the next. Repeating it lets a request and its answer pass within one 50
            // ms step.
            for (int round = 0; round < 3; ++round)
            {
                m_service->RunOnce(0);
                bob.client->Pump();
                carol.client->Pump();
                SteamAPI_RunCallbacks();
            }
        }
    }

    // Waits for a call of any client (their results share one table).
    template <typename Result>
    bool Await(SteamAPICall_t call, Result& result)
    {
        bool failed = true;
        // Gives up after 40 tries of 50 ms, 2 s on the shared clock. False therefore means either
        // a failed call or no answer in time.
        for (int i = 0; i < 40; ++i)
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

    // The peer's entry on "Chat_1", made when missing: whether the service took it.
    bool PostBan(Peer& peer, CSteamID banned)
    {
        LeaderboardFindResult_t found;
        if (!Await(peer.stats->FindOrCreateLeaderboard("Chat_1", k_ELeaderboardSortMethodDescending,
                                                       k_ELeaderboardDisplayTypeNumeric),
                   found) ||
            found.m_bLeaderboardFound == 0)
        {
            // Fails the test outright, because the caller expects false for bob and a missing
            // board would otherwise pass for a refused ban.
            ADD_FAILURE() << "no board";
            return false;
        }
        // The cast keeps all 32 bits of the account id, though a large one becomes negative as a
        // signed number.
        const int32_t details[] = {static_cast<int32_t>(banned.GetAccountID()), 0};
        LeaderboardScoreUploaded_t uploaded;
        // The score is 0 each time, so an upload that keeps the better score would drop a later
        // ban. Forcing the update replaces the entry.
        return Await(peer.stats->UploadLeaderboardScore(found.m_hSteamLeaderboard,
                                                        k_ELeaderboardUploadScoreMethodForceUpdate,
                                                        0, details, 2),
                     uploaded) &&
               uploaded.m_bSuccess != 0;
    }

    // Steps the job until it rests.
    bool RunPass(Net::SteamChatLeaderboardAsync& job)
    {
        for (int round = 0; round < 100; ++round)
        {
            // Steps before looking at the state, so a job that is resting already still gets a
            // chance to start its work.
            job.Process();
            if (job.GetState() == Net::SteamChatLeaderboardAsync::kStateIdle)
            {
                return true;
            }
            Run(50);
        }
        return false;
    }

    Peer bob;
    Peer carol;
    steamtest::CalendarClock calendar;

private:
    // Declared before the service, so the clock and the data folder outlive it.
    SharedClock m_clock;
    testsupport::TempFolder m_folder;
    std::unique_ptr<Afl2Online::OnlineService> m_service;
};

TEST_F(SteamChatBanListOnlineTest, AModeratorsBanCountsAndOtherUsersBansDoNot)
{
    const CSteamID alice = Net::SteamService::GetLocalSteamID();
    EXPECT_FALSE(PostBan(bob, carol.Id()));
    EXPECT_TRUE(PostBan(carol, alice));

    NoOwner owner;
    Net::SteamChatLeaderboardAsync job(owner);
    ASSERT_TRUE(RunPass(job));
    EXPECT_EQ(job.GetRestricted(), 1);
    std::vector<Net::ChatBanListEntry> list;
    job.GetBanList(list);
    // The entry names the banned user first and then the moderator who banned them.
    EXPECT_EQ(list,
              (std::vector<Net::ChatBanListEntry>{{alice.ToUint64(), carol.Id().ToUint64(), 0}}));

    // Alice is no moderator: her ban of bob is refused and gone after the next pass.
    job.BanUser(bob.Id().ToUint64(), 0);
    ASSERT_TRUE(RunPass(job));
    // The job counts the ban at once, before the service's refusal shows in a fresh read of the
    // boards.
    EXPECT_TRUE(job.IsBannedAnywhere(bob.Id().GetAccountID(), SteamUtils()->GetServerRealTime()));
    // The refresh is timed by the calendar clock, which Run does not move.
    calendar.seconds += Net::kChatBanRefreshSeconds;
    // RunPass stops at the first resting state it sees, so the job gets one step beforehand to
    // begin the refresh that is now due.
    job.Process();
    ASSERT_TRUE(RunPass(job));
    EXPECT_FALSE(job.IsBannedAnywhere(bob.Id().GetAccountID(), SteamUtils()->GetServerRealTime()));
    job.GetBanList(list);
    EXPECT_EQ(list.size(), 1u);
}
}  // namespace

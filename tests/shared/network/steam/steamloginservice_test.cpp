/*
 * Runs the Steam login service and an account together against a fake Steam user and checks which
 * account events are heard. The tests flip the user's logged-on flag or post a Steam callback,
 * then run a frame: the service update notices the change and the job step carries out the login
 * and profile work that follows. The account borrows its login from the service set, so the two
 * are built and torn down in a fixed order. An event log hears only what is raised while it
 * exists, so the place where a test creates it decides what its counts cover.
 */
#include "shared/network/steam/steamloginservice.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "shared/network/core/accountinternal.h"
#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/steam/steamservice.h"
#include "steamfakes.h"
#include "support/tracecapture.h"

namespace
{
using Net::SteamLoginService;
using steamtest::AccountEventLog;

// The Steam service set with its login, and the account that hears the login.
class SteamLoginTest : public steamtest::SteamFixture
{
protected:
    void SetUp() override
    {
        SteamFixture::SetUp();
        Build();
    }
    void TearDown() override
    {
        // The account holds the raw login pointer obtained from the service, so it has to go
        // before the service does.
        account.reset();
        service.reset();
        SteamFixture::TearDown();
    }

    void Build()
    {
        // Tests call Build again in the middle of a run, so the old account is dropped before the
        // next line replaces the service its login came from.
        account.reset();
        service = std::make_unique<Net::SteamService>();
        service->FillServiceSlots();
        login = service->GetSteamLoginService();
        account = std::make_unique<Net::AccountInternal>(nullptr, login, nullptr, &jobs);
    }
    // One network manager frame: the Steam update, then the jobs it started.
    void Frame()
    {
        service->Update();
        jobs.Step(false);
    }
    void Connect()
    {
        // Only changes what the fake user reports. The login service finds out through its own
        // poll during the update in Frame.
        user.loggedOn = true;
        Frame();
    }

    Net::AsyncJobDriver jobs;
    std::unique_ptr<Net::SteamService> service;
    // Borrowed from the service and fetched anew by each Build; a copy kept across a Build would
    // point into the old service.
    SteamLoginService* login = nullptr;
    std::unique_ptr<Net::AccountInternal> account;
};

TEST_F(SteamLoginTest, OfflineStartThenFirstConnectionGivesTwoLogins)
{
    AccountEventLog log;
    Net::ProfileInfo profile;
    EXPECT_FALSE(account->GetProfileInfo(0, profile));
    EXPECT_EQ(profile.profileIndex, -1);

    Frame();  // Steam is not logged on: the offline login
    Frame();  // and nothing more
    ASSERT_EQ(log.heard.size(), 2u);
    EXPECT_EQ(log.heard[0].type, Net::kAccountEventLogin);
    EXPECT_EQ(log.heard[0].loginResult, Net::kLoginOffline);
    EXPECT_EQ(log.heard[0].succeeded, 1);
    EXPECT_EQ(log.heard[1].type, Net::kAccountEventSelectProfile);
    EXPECT_EQ(log.heard[1].succeeded, 1);
    // The offline login counts as a successful login with a selected profile, yet the account is
    // neither connected nor logged in online.
    EXPECT_FALSE(account->IsConnected());
    EXPECT_FALSE(account->HasOnlineLogin());

    Connect();
    Frame();
    // Two offline events plus three new ones. On a first connection the connect event comes before
    // the login and the selection, unlike the reconnect, which holds it back.
    ASSERT_EQ(log.heard.size(), 5u);
    EXPECT_EQ(log.heard[2].type, Net::kAccountEventConnect);
    EXPECT_EQ(log.heard[2].succeeded, 1);
    EXPECT_EQ(log.heard[3].type, Net::kAccountEventLogin);
    EXPECT_EQ(log.heard[3].loginResult, Net::kLoginOnline);
    EXPECT_EQ(log.heard[4].type, Net::kAccountEventSelectProfile);
    EXPECT_EQ(log.Count(Net::kAccountEventLogin), 2);

    EXPECT_TRUE(account->IsConnected());
    ASSERT_TRUE(account->GetProfileInfo(0, profile));
    EXPECT_EQ(profile.profileIndex, 0);
    EXPECT_EQ(profile.userID, user.id.ToUint64());
    EXPECT_EQ(profile.name, u"alice");
    EXPECT_TRUE(profile.valid);
    EXPECT_FALSE(profile.offline);
    EXPECT_EQ(account->GetLocalUserID(), user.id.ToUint64());
}

// A connection that restores a lost one logs in and selects the profile again, and only then
// tells the listeners, with the connect event alone.
TEST_F(SteamLoginTest, AReconnectTellsTheConnectionAfterTheReselection)
{
    Connect();
    Frame();
    AccountEventLog log;
    SteamServersDisconnected_t gone;
    gone.m_eResult = k_EResultNoConnection;
    SteamKit::PostCallback(gone);
    // The flag has to drop as well as the callback being posted, or the poll in the same frame
    // would find the user logged on and connect again.
    user.loggedOn = false;
    Frame();
    ASSERT_EQ(log.heard.size(), 1u);
    EXPECT_EQ(log.heard[0].type, Net::kAccountEventConnect);
    EXPECT_EQ(log.heard[0].succeeded, 0);
    EXPECT_TRUE(account->IsProfileSelected(0));

    testsupport::TraceCapture traces("auto ");
    user.loggedOn = true;
    // Updates without stepping the jobs, which stops the reconnect halfway: the connection is
    // noticed, but the login job has not run, so the account is still connecting.
    service->Update();
    EXPECT_EQ(log.heard.size(), 1u);  // held until the profile is selected again
    EXPECT_TRUE(account->IsConnecting());
    EXPECT_FALSE(account->IsConnected());
    Frame();
    Frame();
    // Just one event is added. The repeated login and selection show up in the traces but raise no
    // events of their own.
    ASSERT_EQ(log.heard.size(), 2u);
    EXPECT_EQ(log.heard[1].type, Net::kAccountEventConnect);
    EXPECT_EQ(log.heard[1].succeeded, 1);
    EXPECT_EQ(traces.Count("auto logging in alice on controller 0"), 1u);
    EXPECT_EQ(traces.Count("auto selecting profile alice on controller 0"), 1u);
    EXPECT_TRUE(account->IsConnected());
    EXPECT_TRUE(account->IsProfileSelected(0));
    EXPECT_EQ(account->GetLocalUserID(), user.id.ToUint64());
}

TEST_F(SteamLoginTest, StartingOnlineGivesOneLogin)
{
    AccountEventLog log;
    // The user is logged on before the first frame, so the offline login never happens and the
    // connect event is the first one heard.
    Connect();
    Frame();
    EXPECT_EQ(log.Count(Net::kAccountEventLogin), 1);
    EXPECT_EQ(log.heard[0].type, Net::kAccountEventConnect);
    EXPECT_EQ(log.heard[1].loginResult, Net::kLoginOnline);
    EXPECT_TRUE(account->IsProfileSelected(0));
}

// Each disconnection result: its reason and the events it raises, once.
TEST_F(SteamLoginTest, DisconnectionsByResult)
{
    struct Case
    {
        EResult result;
        int32_t reason;
        int usedRemotely;
        int systemUpdates;
        bool clientFailure;
    };
    // The first three results raise a used-remotely event, the next two a signed-out event, and
    // the last two nothing but the failed connect event that every row ends with.
    const Case cases[] = {
        {k_EResultLoggedInElsewhere, 5, 1, 0, false},
        {k_EResultAlreadyLoggedInElsewhere, 5, 1, 0, false},
        {k_EResultNotLoggedOn, 4, 1, 0, false},
        {k_EResultRemoteCallFailed, 2, 0, 1, true},
        {k_EResultServiceUnavailable, 3, 0, 1, false},
        {k_EResultNoConnection, 1, 0, 0, false},
        {k_EResultTimeout, 0, 0, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Net::SteamLoginService::ReasonName(c.reason));
        Build();
        user.loggedOn = false;
        Connect();
        Frame();
        AccountEventLog log;
        // Keeps the client failure flag of each system update, which the event log's counts do not
        // show.
        struct UpdateLog : Net::AccountListener
        {
            void OnAccountEvent(const Net::AccountEvent& event) override
            {
                if (const auto* update = Net::EventAs<Net::SystemUpdateEvent>(event))
                {
                    flags.push_back(update->clientFailure);
                }
            }
            std::vector<bool> flags;
        } updates;

        SteamServersDisconnected_t gone;
        gone.m_eResult = c.result;
        user.loggedOn = false;
        testsupport::TraceCapture traces("SteamLoginService::");
        // Posts the same disconnection twice. Both callbacks are traced, but the second finds the
        // connection already lost, so the events below must still be counted once.
        for (int repeat = 0; repeat < 2; ++repeat)
        {
            SteamKit::PostCallback(gone);
            Frame();
        }
        EXPECT_EQ(login->GetLastReason(), c.reason);
        EXPECT_EQ(log.Count(Net::kAccountEventUsedRemotely), c.usedRemotely);
        EXPECT_EQ(log.Count(Net::kAccountEventSignedOut), c.systemUpdates);
        if (c.systemUpdates == 1)
        {
            EXPECT_EQ(updates.flags, std::vector<bool>{c.clientFailure});
        }
        ASSERT_EQ(log.Count(Net::kAccountEventConnect), 1);
        // The failed connect event comes last, after the event that tells the cause.
        EXPECT_EQ(log.heard.back().type, Net::kAccountEventConnect);
        EXPECT_EQ(log.heard.back().succeeded, 0);
        EXPECT_EQ(traces.Count("Steam disconnection (connected=0, reason="), 1u);
        EXPECT_EQ(traces.Count("OnSteamServersDisconnected callback: result="), 2u);
    }
}

TEST_F(SteamLoginTest, ClientFailuresAndKicks)
{
    struct Case
    {
        const char* name;
        void (*post)();
        int connectEvents;  // failed connect events raised
        int systemUpdates;
    };
    const Case cases[] = {
        {"ipc failure", [] { SteamKit::PostCallback(IPCFailure_t{}); }, 1, 1},
        {"shutdown", [] { SteamKit::PostCallback(SteamShutdown_t{}); }, 1, 1},
        {"kicked for a disconnection",
         []
         {
             LobbyKicked_t kicked;
             kicked.m_bKickedDueToDisconnect = 1;
             SteamKit::PostCallback(kicked);
         },
         1, 0},
        {"kicked", [] { SteamKit::PostCallback(LobbyKicked_t{}); }, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Build();
        Connect();
        Frame();
        AccountEventLog log;
        c.post();
        SteamAPI_RunCallbacks();  // without the logged-on poll, which would connect again
        EXPECT_EQ(log.Count(Net::kAccountEventConnect), c.connectEvents);
        EXPECT_EQ(log.Count(Net::kAccountEventSignedOut), c.systemUpdates);
        // The login stays connected exactly where no failed connect event was raised, which here
        // is the plain kick.
        EXPECT_EQ(login->IsConnected(), c.connectEvents == 0);
        user.loggedOn = false;
    }
}

TEST_F(SteamLoginTest, ConnectJobsAnswerTheConnectedFlag)
{
    for (const bool connected : {false, true})
    {
        Build();
        if (connected)
        {
            Connect();
        }
        AccountEventLog log;
        // Queues a job that the step below runs. No frame is run in the unconnected pass, so no
        // offline login adds events; when already connected, the job raises no connect event at
        // all.
        account->Connect();
        jobs.Step(false);
        ASSERT_EQ(log.Count(Net::kAccountEventConnect), connected ? 0 : 1);
        if (!connected)
        {
            EXPECT_EQ(log.heard[0].succeeded, 0);
        }
        user.loggedOn = false;
    }

    // The offline login's connect job always fails.
    Net::LoginService offline;
    // The fixture's account from the last pass still exists and shares the job driver, but it has
    // no job left, so the single event belongs to this account.
    Net::AccountInternal offlineAccount(nullptr, &offline, nullptr, &jobs);
    AccountEventLog log;
    offlineAccount.Connect();
    jobs.Step(false);
    ASSERT_EQ(log.heard.size(), 1u);
    EXPECT_EQ(log.heard[0].type, Net::kAccountEventConnect);
    EXPECT_EQ(log.heard[0].succeeded, 0);
}

// The online match test installs this same function as the network manager's factory after
// starting the client; without a client it has to answer null.
TEST_F(SteamLoginTest, TheSetIsBuiltOnlyWithARunningClient)
{
    EXPECT_EQ(Net::SteamService::CreateServiceSet(), nullptr);  // no client started
}
}  // namespace

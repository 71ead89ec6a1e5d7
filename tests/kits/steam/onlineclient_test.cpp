#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakeonlineservice.h"
#include "kits/steam/online/onlineservice.h"
#include "kits/steam/protocol/calls.h"
#include "kits/steam/steamcallbacks.h"
#include "kits/steam/steamclient.h"
#include "kits/steam/steamfriends.h"
#include "kits/steam/steammatchmaking.h"
#include "kits/steam/steamremotestorage.h"
#include "kits/steam/steamuser.h"
#include "kits/steam/steamutils.h"

namespace
{
using SteamKit::Protocol::FrameKind;
using SteamKitTest::FakeOnlineService;
using SteamKitTest::VirtualClock;

// Counts the link's callbacks as the program would see them.
class LinkListener
{
public:
    void OnConnected(SteamServersConnected_t*) { ++connected; }
    void OnFailure(SteamServerConnectFailure_t* record) { failures.push_back(*record); }
    void OnDisconnected(SteamServersDisconnected_t* record)
    {
        disconnects.push_back(record->m_eResult);
    }
    void OnKicked(LobbyKicked_t* record) { kicked.push_back(*record); }
    void OnCountry(IPCountry_t*) { ++countries; }

    int connected = 0;
    int countries = 0;
    std::vector<SteamServerConnectFailure_t> failures;
    std::vector<EResult> disconnects;
    std::vector<LobbyKicked_t> kicked;

private:
    CCallback<LinkListener, SteamServersConnected_t> m_connected{this, &LinkListener::OnConnected};
    CCallback<LinkListener, SteamServerConnectFailure_t> m_failure{this, &LinkListener::OnFailure};
    CCallback<LinkListener, SteamServersDisconnected_t> m_disconnected{
        this, &LinkListener::OnDisconnected};
    CCallback<LinkListener, LobbyKicked_t> m_kicked{this, &LinkListener::OnKicked};
    CCallback<LinkListener, IPCountry_t> m_country{this, &LinkListener::OnCountry};
};

class OnlineClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SteamKit::SetClockForTesting(&clock);
        service.AddUser("alice", 7);
        SteamKit::SetOnlineService("127.0.0.1", service.GetPort(), "alice");
    }
    void TearDown() override
    {
        SteamAPI_Shutdown();
        SteamKit::SetOnlineService("", 0, "");
        SteamKit::SetClockForTesting(nullptr);
    }

    // Moves the clock on by `ms` in steps of 250 ms, letting both sides work at each.
    void Run(int64_t ms)
    {
        for (int64_t done = 0; done < ms; done += 250)
        {
            clock.now += 250;
            service.Pump();
            SteamAPI_RunCallbacks();
            service.Pump();
            SteamAPI_RunCallbacks();
        }
    }

    bool LoggedOn() { return SteamUser() != nullptr && SteamUser()->BLoggedOn(); }

    VirtualClock clock;
    FakeOnlineService service;
    LinkListener listener;
};

TEST_F(OnlineClientTest, LogsInAndAnswersWhoTheServiceSaysTheUserIs)
{
    EXPECT_EQ(SteamUser(), nullptr);
    EXPECT_EQ(SteamUtils(), nullptr);

    ASSERT_TRUE(SteamAPI_Init());
    ASSERT_NE(SteamUser(), nullptr);
    EXPECT_FALSE(SteamUser()->BLoggedOn());  // nothing answered yet
    EXPECT_EQ(SteamUtils()->GetConnectedUniverse(), 0);

    // The answer arrives (the client pumped as a synchronous call's wait would), but the
    // callback waits for RunCallbacks.
    service.Pump();
    SteamKit::Online::PumpClient();
    EXPECT_TRUE(SteamUser()->BLoggedOn());
    EXPECT_EQ(listener.connected, 0);
    SteamAPI_RunCallbacks();
    EXPECT_EQ(listener.connected, 1);

    EXPECT_EQ(SteamUser()->GetSteamID(), CSteamID(7, 1, CSteamID::kAccountTypeIndividual, 1));
    EXPECT_EQ(std::string(SteamUtils()->GetIPCountry()), "DE");
    EXPECT_EQ(listener.countries, 1);  // "US" offline, then "DE"
    EXPECT_EQ(SteamUtils()->GetConnectedUniverse(), 1);
    EXPECT_EQ(SteamUtils()->GetAppID(), SteamKit::GetAppID());
    EXPECT_EQ(SteamUtils()->GetServerRealTime(), 1'700'000'000u);
    clock.now += 3500;
    EXPECT_EQ(SteamUtils()->GetServerRealTime(), 1'700'000'003u);
    EXPECT_TRUE(listener.failures.empty());
}

TEST_F(OnlineClientTest, TheHttpSideIsTheServiceAddressAndTheAnnouncedPort)
{
    std::string host = "x";
    uint16_t port = 1;
    EXPECT_FALSE(SteamKit::Online::GetServiceHttpEndpoint(host, port));  // no client
    EXPECT_EQ(host, "");
    EXPECT_EQ(port, 0);
    service.SetHttpPort(41234);
    ASSERT_TRUE(SteamAPI_Init());
    EXPECT_FALSE(SteamKit::Online::GetServiceHttpEndpoint(host, port));  // not logged on yet
    Run(250);
    ASSERT_TRUE(LoggedOn());
    ASSERT_TRUE(SteamKit::Online::GetServiceHttpEndpoint(host, port));
    EXPECT_EQ(host, "127.0.0.1");
    EXPECT_EQ(port, 41234);

    // A service that announces none.
    SteamAPI_Shutdown();
    service.SetHttpPort(0);
    ASSERT_TRUE(SteamAPI_Init());
    Run(250);
    ASSERT_TRUE(LoggedOn());
    EXPECT_FALSE(SteamKit::Online::GetServiceHttpEndpoint(host, port));
}

TEST_F(OnlineClientTest, FiveSecondsOfSilenceGiveOneDisconnectAndTheReturnOneConnect)
{
    ASSERT_TRUE(SteamAPI_Init());
    Run(500);
    ASSERT_TRUE(LoggedOn());
    ASSERT_EQ(listener.connected, 1);

    service.SetSilent(true);
    Run(4500);  // heard last at the start of the silence: not yet 5 s
    EXPECT_TRUE(listener.disconnects.empty());
    Run(1000);
    ASSERT_EQ(listener.disconnects, (std::vector<EResult>{k_EResultNoConnection}));
    EXPECT_FALSE(LoggedOn());
    EXPECT_EQ(SteamUser()->GetSteamID().GetAccountID(), 7u);  // the id is kept
    EXPECT_EQ(SteamUtils()->GetConnectedUniverse(), 0);

    Run(6000);  // still silent: retries, but nothing more is raised
    EXPECT_EQ(listener.disconnects.size(), 1u);
    EXPECT_EQ(listener.connected, 1);
    EXPECT_TRUE(listener.failures.empty());

    service.SetSilent(false);
    Run(4000);
    EXPECT_TRUE(LoggedOn());
    EXPECT_EQ(listener.connected, 2);
    Run(10000);
    EXPECT_EQ(listener.connected, 2);
    EXPECT_EQ(listener.disconnects.size(), 1u);
}

TEST_F(OnlineClientTest, AnUnreachableServiceStartsOfflineAndConnectsWhenItComes)
{
    service.GoAway();
    ASSERT_TRUE(SteamAPI_Init());  // at once, though nothing listens
    EXPECT_FALSE(LoggedOn());
    Run(9000);  // several failed attempts, one failure raised
    ASSERT_EQ(listener.failures.size(), 1u);
    EXPECT_EQ(listener.failures[0].m_eResult, k_EResultNoConnection);
    EXPECT_TRUE(listener.failures[0].m_bStillRetrying);
    EXPECT_EQ(SteamUser()->GetSteamID(), CSteamID());

    service.Listen();
    Run(3000);
    EXPECT_TRUE(LoggedOn());
    EXPECT_EQ(listener.connected, 1);
    EXPECT_EQ(listener.failures.size(), 1u);
    EXPECT_TRUE(listener.disconnects.empty());
}

TEST_F(OnlineClientTest, TheServiceClosingTheConnectionIsADisconnectAndItsReturnAConnect)
{
    ASSERT_TRUE(SteamAPI_Init());
    Run(500);
    ASSERT_TRUE(LoggedOn());
    service.GoAway();
    Run(500);
    EXPECT_EQ(listener.disconnects, (std::vector<EResult>{k_EResultNoConnection}));
    service.Listen();
    Run(3000);
    EXPECT_TRUE(LoggedOn());
    EXPECT_EQ(listener.connected, 2);
    EXPECT_TRUE(listener.failures.empty());  // not a first connection
}

TEST_F(OnlineClientTest, LoggedInElsewhereDisconnectsOnceAndNeverRetries)
{
    ASSERT_TRUE(SteamAPI_Init());
    Run(500);
    ASSERT_TRUE(LoggedOn());
    const int hellos = service.GetHelloCount();

    std::vector<uint8_t> body;
    SteamKit::Protocol::WriteBody(body, SteamKit::Protocol::LoggedInElsewhereNotice{});
    service.SendToAll(FrameKind::Notice, 0, body);
    Run(10000);
    EXPECT_EQ(listener.disconnects, (std::vector<EResult>{k_EResultLoggedInElsewhere}));
    EXPECT_FALSE(LoggedOn());
    EXPECT_EQ(service.GetHelloCount(), hellos);
    EXPECT_EQ(listener.connected, 1);
}

TEST_F(OnlineClientTest, AnUnknownUserIsAConnectFailureWithoutRetry)
{
    SteamKit::SetOnlineService("127.0.0.1", service.GetPort(), "mallory");
    ASSERT_TRUE(SteamAPI_Init());
    Run(10000);
    ASSERT_EQ(listener.failures.size(), 1u);
    EXPECT_EQ(listener.failures[0].m_eResult, k_EResultInvalidPassword);
    EXPECT_FALSE(listener.failures[0].m_bStillRetrying);
    EXPECT_EQ(service.GetHelloCount(), 1);
    EXPECT_FALSE(LoggedOn());
    EXPECT_EQ(listener.connected, 0);
}

TEST_F(OnlineClientTest, BadFramesFromTheServiceChangeNothingAndTheThirdClosesTheLink)
{
    ASSERT_TRUE(SteamAPI_Init());
    Run(500);
    ASSERT_TRUE(LoggedOn());

    // An answer to no call, a notice of no kind, a call kind the client does not serve.
    std::vector<uint8_t> garbage{0xEE, 0xEE, 0xEE};
    service.SendToAll(FrameKind::Answer, 999, garbage);
    service.SendToAll(FrameKind::Notice, 0, garbage);
    Run(250);
    EXPECT_TRUE(LoggedOn());
    EXPECT_TRUE(listener.disconnects.empty());
    size_t errors = 0;
    for (const SteamKit::Protocol::Frame& frame : service.GetReceived())
    {
        errors += frame.kind == FrameKind::Error ? 1 : 0;
    }
    EXPECT_EQ(errors, 2u);

    service.SendToAll(FrameKind::FileRead, 5, {});
    Run(250);
    EXPECT_EQ(listener.disconnects, (std::vector<EResult>{k_EResultNoConnection}));
    Run(3000);
    EXPECT_TRUE(LoggedOn());  // the count starts again with the new connection
}

TEST_F(OnlineClientTest, ABrokenStreamDropsTheLinkAtOnce)
{
    ASSERT_TRUE(SteamAPI_Init());
    Run(500);
    ASSERT_TRUE(LoggedOn());
    // A length under the header: the next frame's start is lost.
    service.SendRawToAll({3, 0, 0, 0, 5, 0, 0, 0, 0, 0});
    Run(250);
    EXPECT_EQ(listener.disconnects, (std::vector<EResult>{k_EResultNoConnection}));
}

// Without a configured service every interface answers as the offline client.
TEST(OfflineClientTest, WithoutAServiceEveryInterfaceAnswersOffline)
{
    SteamKit::SetOnlineService("", 0, "");
    EXPECT_EQ(SteamFriends(), nullptr);
    EXPECT_EQ(SteamMatchmaking(), nullptr);
    EXPECT_EQ(SteamRemoteStorage(), nullptr);
    EXPECT_EQ(SteamUser(), nullptr);
    ASSERT_TRUE(SteamAPI_Init());
    EXPECT_FALSE(SteamKit::IsOnline());
    EXPECT_FALSE(SteamUser()->BLoggedOn());
    EXPECT_EQ(SteamUser()->GetSteamID(), CSteamID());
    EXPECT_EQ(SteamFriends()->GetFriendCount(k_EFriendFlagAll), 0);
    EXPECT_EQ(std::string(SteamFriends()->GetPersonaName()), "");
    EXPECT_EQ(SteamMatchmaking()->CreateLobby(k_ELobbyTypePublic, 4), k_uAPICallInvalid);
    EXPECT_EQ(SteamMatchmaking()->RequestLobbyList(), k_uAPICallInvalid);
    const char data[] = "x";
    EXPECT_FALSE(SteamRemoteStorage()->FileWrite("a.txt", data, 1));
    EXPECT_EQ(SteamRemoteStorage()->GetFileCount(), 0);
    EXPECT_EQ(std::string(SteamUtils()->GetIPCountry()), SteamKit::kOfflineCountry);
    EXPECT_EQ(SteamUtils()->GetConnectedUniverse(), 0);
    SteamAPI_Shutdown();
}
}  // namespace

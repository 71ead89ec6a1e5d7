// The kit's online client against the real service, in this process: the service is run by
// the test's own loop on a virtual clock shared with the clients.

#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "kits/steam/online/onlineclient.h"
#include "kits/steam/online/onlinematchmaking.h"
#include "kits/steam/online/onlinenetworking.h"
#include "kits/steam/online/onlineremotestorage.h"
#include "kits/steam/online/onlineservice.h"
#include "kits/steam/steamcallbacks.h"
#include "kits/steam/steamclient.h"
#include "kits/steam/steamfriends.h"
#include "kits/steam/steammatchmaking.h"
#include "kits/steam/steamnetworking.h"
#include "kits/steam/steamremotestorage.h"
#include "kits/steam/steamuser.h"
#include "kits/steam/steamutils.h"
#include "services/afl2online/onlineservice.h"

namespace
{
using SteamKit::Online::OnlineClient;
using SteamKit::Online::OnlineMatchmaking;
using SteamKit::Online::OnlineRemoteStorage;

class SharedClock : public SteamKit::Clock, public Afl2Online::Clock
{
public:
    int64_t NowMs() override { return now; }
    int64_t NowMs() const override { return now; }
    int64_t NowSeconds() const override { return 1'800'000'000 + now / 1000; }
    int64_t now = 5'000'000;
};

class LinkAndLobbyListener
{
public:
    std::vector<EResult> disconnects;
    int connects = 0;
    std::vector<LobbyDataUpdate_t> updates;
    std::vector<LobbyChatUpdate_t> members;
    std::vector<PersonaStateChange_t> personas;

private:
    void OnDisconnected(SteamServersDisconnected_t* r) { disconnects.push_back(r->m_eResult); }
    void OnConnected(SteamServersConnected_t*) { ++connects; }
    void OnUpdate(LobbyDataUpdate_t* r) { updates.push_back(*r); }
    void OnMember(LobbyChatUpdate_t* r) { members.push_back(*r); }
    void OnPersona(PersonaStateChange_t* r) { personas.push_back(*r); }

    CCallback<LinkAndLobbyListener, SteamServersDisconnected_t> m_disconnected{
        this, &LinkAndLobbyListener::OnDisconnected};
    CCallback<LinkAndLobbyListener, SteamServersConnected_t> m_connected{
        this, &LinkAndLobbyListener::OnConnected};
    CCallback<LinkAndLobbyListener, LobbyDataUpdate_t> m_update{this,
                                                                &LinkAndLobbyListener::OnUpdate};
    CCallback<LinkAndLobbyListener, LobbyChatUpdate_t> m_member{this,
                                                                &LinkAndLobbyListener::OnMember};
    CCallback<LinkAndLobbyListener, PersonaStateChange_t> m_persona{
        this, &LinkAndLobbyListener::OnPersona};
};

// Alice is the program's client (SteamAPI_Init); Bob a second client made here.
class OnlineServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/afl2-kit-online-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        m_folder = folder;
        std::ofstream(m_folder + "/seed.txt") << "quota 4194304\n"
                                                 "region eu\n"
                                                 "user alice \"Alice\" region=eu country=DE\n"
                                                 "user bob \"Bob\" region=eu country=FR\n"
                                                 "friends alice bob\n";
        StartService(0);
        SteamKit::SetClockForTesting(&clock);
        SteamKit::SetOnlineService("127.0.0.1", port, "alice");
        SteamKit::SetOnlineWaitHookForTesting(
            [this]
            {
                if (service != nullptr)
                {
                    service->RunOnce(0);
                }
                clock.now += 5;
            });
    }

    void TearDown() override
    {
        bob.reset();
        SteamAPI_Shutdown();
        SteamKit::SetOnlineService("", 0, "");
        SteamKit::SetOnlineWaitHookForTesting({});
        SteamKit::SetClockForTesting(nullptr);
        if (service != nullptr)
        {
            service->Stop();
        }
        service.reset();
        std::filesystem::remove_all(m_folder);
    }

    void StartService(uint16_t onPort)
    {
        service = std::make_unique<Afl2Online::OnlineService>(clock);
        std::string error;
        ASSERT_TRUE(service->Start(
            {"127.0.0.1:" + std::to_string(onPort), m_folder, m_folder + "/seed.txt"}, error))
            << error;
        port = service->GetPort();
    }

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

    void LogInBoth()
    {
        ASSERT_TRUE(SteamAPI_Init());
        bob = std::make_unique<OnlineClient>("127.0.0.1", port, "bob", SteamKit::GetAppID());
        bob->Start();
        Run(300);
        ASSERT_TRUE(SteamUser()->BLoggedOn());
        ASSERT_TRUE(bob->IsLoggedOn());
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

    SharedClock clock;
    std::unique_ptr<Afl2Online::OnlineService> service;
    uint16_t port = 0;
    std::unique_ptr<OnlineClient> bob;
    LinkAndLobbyListener listener;

private:
    std::string m_folder;
};

TEST_F(OnlineServiceTest, BothUsersLogInAndSeeEachOtherOnlineInThisGame)
{
    LogInBoth();
    EXPECT_EQ(std::string(SteamFriends()->GetPersonaName()), "Alice");
    EXPECT_EQ(std::string(SteamUtils()->GetIPCountry()), "DE");
    // The program's networking is the online one, its endpoint known to the service.
    auto* networking = dynamic_cast<SteamKit::Online::OnlineNetworking*>(SteamNetworking());
    ASSERT_NE(networking, nullptr);
    EXPECT_TRUE(networking->IsRegistered());
    const CSteamID bobID = bob->GetIdentity().steamID;
    ASSERT_EQ(SteamFriends()->GetFriendCount(k_EFriendFlagImmediate), 1);
    EXPECT_EQ(SteamFriends()->GetFriendByIndex(0, k_EFriendFlagImmediate), bobID);
    EXPECT_EQ(SteamFriends()->GetFriendPersonaState(bobID), k_EPersonaStateOnline);
    FriendGameInfo_t game;
    ASSERT_TRUE(SteamFriends()->GetFriendGamePlayed(bobID, &game));
    EXPECT_EQ(game.m_gameID, SteamKit::GetAppID());
    EXPECT_EQ(std::string(SteamFriends()->GetFriendPersonaName(bobID)), "Bob");

    // Bob goes: Alice is told.
    listener.personas.clear();
    bob.reset();
    Run(300);
    EXPECT_EQ(SteamFriends()->GetFriendPersonaState(bobID), k_EPersonaStateOffline);
    EXPECT_FALSE(SteamFriends()->GetFriendGamePlayed(bobID, &game));
    ASSERT_FALSE(listener.personas.empty());
    EXPECT_EQ(listener.personas.back().m_ulSteamID, bobID.ToUint64());
}

TEST_F(OnlineServiceTest, TheServiceHttpSideIsAtTheAddressConnectedToAndAnswers)
{
    LogInBoth();
    std::string host;
    uint16_t httpPort = 0;
    ASSERT_TRUE(SteamKit::Online::GetServiceHttpEndpoint(host, httpPort));
    EXPECT_EQ(host, "127.0.0.1");
    ASSERT_NE(httpPort, 0);
    EXPECT_EQ(httpPort, service->GetHttpPort());
    httplib::Client http(host, httpPort);
    const httplib::Result answer = http.Get("/reports/get_statslevel.php?name=AFL2");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->get_header_value("statslevel"), "0");  // the seed names no level

    // Once the link is gone, so is the endpoint.
    service->Stop();
    service.reset();
    Run(6000);
    EXPECT_FALSE(SteamUser()->BLoggedOn());
    EXPECT_FALSE(SteamKit::Online::GetServiceHttpEndpoint(host, httpPort));
}

TEST_F(OnlineServiceTest, TheLobbyCopyFollowsTheOwnerAndTheMembers)
{
    LogInBoth();
    ISteamMatchmaking* alice = SteamMatchmaking();
    LobbyCreated_t created;
    ASSERT_TRUE(Await(alice->CreateLobby(k_ELobbyTypePublic, 4), created));
    ASSERT_EQ(created.m_eResult, k_EResultOK);
    const CSteamID lobby(created.m_ulSteamIDLobby);

    OnlineMatchmaking bobs(*bob);
    LobbyEnter_t entered;
    ASSERT_TRUE(Await(bobs.JoinLobby(lobby), entered));
    ASSERT_EQ(entered.m_EChatRoomEnterResponse, k_EChatRoomEnterResponseSuccess);
    Run();
    EXPECT_EQ(alice->GetNumLobbyMembers(lobby), 2);
    ASSERT_FALSE(listener.members.empty());
    EXPECT_EQ(listener.members.back().m_ulSteamIDUserChanged,
              bob->GetIdentity().steamID.ToUint64());

    // The owner's write reads back at once, and reaches the member.
    ASSERT_TRUE(alice->SetLobbyData(lobby, "map", "ridge"));
    EXPECT_EQ(std::string(alice->GetLobbyData(lobby, "map")), "ridge");
    listener.updates.clear();
    Run();
    EXPECT_EQ(std::string(bobs.GetLobbyData(lobby, "map")), "ridge");
    EXPECT_FALSE(listener.updates.empty());

    // The member's own data reaches the owner as a LobbyDataUpdate_t naming the member; the
    // member cannot write the lobby's data.
    listener.updates.clear();
    bobs.SetLobbyMemberData(lobby, "team", "2");
    EXPECT_FALSE(bobs.SetLobbyData(lobby, "map", "delta"));
    Run();
    EXPECT_EQ(std::string(alice->GetLobbyMemberData(lobby, bob->GetIdentity().steamID, "team")),
              "2");
    bool named = false;
    for (const LobbyDataUpdate_t& update : listener.updates)
    {
        named = named || update.m_ulSteamIDMember == bob->GetIdentity().steamID.ToUint64();
    }
    EXPECT_TRUE(named);
    EXPECT_EQ(std::string(alice->GetLobbyData(lobby, "map")), "ridge");

    // The owner leaves: ownership moves to the next member in join order.
    alice->LeaveLobby(lobby);
    EXPECT_EQ(alice->GetNumLobbyMembers(lobby), 0);
    Run();
    EXPECT_EQ(bobs.GetLobbyOwner(lobby), bob->GetIdentity().steamID);
    EXPECT_EQ(bobs.GetNumLobbyMembers(lobby), 1);
    EXPECT_TRUE(bobs.SetLobbyData(lobby, "map", "delta"));
}

TEST_F(OnlineServiceTest, RemoteFilesRoundTripUnderOneCaseRuleAndSurviveARestart)
{
    LogInBoth();
    ISteamRemoteStorage* files = SteamRemoteStorage();
    std::vector<uint8_t> file(size_t{1024} * 1024);
    for (size_t i = 0; i < file.size(); ++i)
    {
        file[i] = static_cast<uint8_t>((i * 7919) >> 3);
    }
    ASSERT_TRUE(files->FileWrite("Profile.DAT", file.data(), static_cast<int32_t>(file.size())));
    std::vector<uint8_t> back(file.size());
    ASSERT_EQ(files->FileRead("profile.dat", back.data(), static_cast<int32_t>(back.size())),
              static_cast<int32_t>(file.size()));
    EXPECT_EQ(back, file);
    EXPECT_TRUE(files->FileWrite("empty.txt", "", 0));
    EXPECT_TRUE(files->FileExists("EMPTY.txt"));
    EXPECT_EQ(files->GetFileSize("empty.txt"), 0);
    char out[4];
    EXPECT_EQ(files->FileRead("missing.txt", out, sizeof(out)), 0);
    uint64_t total = 0;
    uint64_t available = 0;
    ASSERT_TRUE(files->GetQuota(&total, &available));
    EXPECT_EQ(total, 4194304u);
    EXPECT_LE(available, total - file.size());

    // Bob's files are his own.
    OnlineRemoteStorage bobs(*bob);
    EXPECT_FALSE(bobs.FileExists("profile.dat"));

    // The service goes and comes back on the same port and data folder: both clients (whose
    // callbacks share the one queue) lose it once and come back once.
    ASSERT_EQ(listener.connects, 2);
    service->Stop();
    service.reset();
    Run(1000);
    EXPECT_EQ(listener.disconnects,
              (std::vector<EResult>{k_EResultNoConnection, k_EResultNoConnection}));
    StartService(port);
    Run(3000);
    ASSERT_TRUE(SteamUser()->BLoggedOn());
    EXPECT_TRUE(bob->IsLoggedOn());
    EXPECT_EQ(listener.connects, 4);
    std::fill(back.begin(), back.end(), 0);
    ASSERT_EQ(files->FileRead("PROFILE.dat", back.data(), static_cast<int32_t>(back.size())),
              static_cast<int32_t>(file.size()));
    EXPECT_EQ(back, file);
    ASSERT_TRUE(files->FileDelete("profile.DAT"));
    EXPECT_FALSE(files->FileExists("Profile.dat"));
}

TEST_F(OnlineServiceTest, ASecondLoginOfTheUserDisconnectsTheFirstForGood)
{
    LogInBoth();
    OnlineClient second("127.0.0.1", port, "alice", SteamKit::GetAppID());
    second.Start();
    for (int i = 0; i < 10; ++i)
    {
        Run(100);
        second.Pump();
    }
    EXPECT_TRUE(second.IsLoggedOn());
    EXPECT_EQ(listener.disconnects, (std::vector<EResult>{k_EResultLoggedInElsewhere}));
    EXPECT_FALSE(SteamUser()->BLoggedOn());
    for (int i = 0; i < 10; ++i)
    {
        Run(1000);
        second.Pump();
    }
    EXPECT_FALSE(SteamUser()->BLoggedOn());  // no retry took the user back
    EXPECT_TRUE(second.IsLoggedOn());
    EXPECT_EQ(listener.disconnects.size(), 1u);
}

TEST_F(OnlineServiceTest, AnUnknownUserNeverLogsIn)
{
    SteamKit::SetOnlineService("127.0.0.1", port, "mallory");
    ASSERT_TRUE(SteamAPI_Init());
    Run(5000);
    EXPECT_FALSE(SteamUser()->BLoggedOn());
    EXPECT_EQ(SteamUser()->GetSteamID(), CSteamID());
    ASSERT_NE(SteamKit::Online::GetClient(), nullptr);
    EXPECT_EQ(SteamKit::Online::GetClient()->GetState(), SteamKit::Online::LinkState::Stopped);
}
}  // namespace

// Chat between processes through the real online service (bin/afl2online): each peer is this
// test program started again in its peer mode, with the network manager and the Steam service
// set over a kit client of its own. Two peers join the public channel "General" (the first
// creates its lobby, the second finds it) and each receives the other's line; two peers in one
// match lobby talk on "#Match"; a moderator's ban keeps its user out of the numbered channels
// while another user's ban does not.
//
// A peer prints what happens as lines ("restricted N", "joined CODE NAME", "received NAME:
// TEXT", "settled", "lobby ID"), which the test reads from its output file.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/utf.h"
#include "kits/steam/steamclient.h"
#include "kits/steam/steammatchmaking.h"
#include "kits/steam/steamuser.h"
#include "kits/steam/steamutils.h"
#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/core/chatevents.h"
#include "shared/network/core/chatinternal.h"
#include "shared/network/core/listener.h"
#include "shared/network/core/networkmanagerinternal.h"
#include "shared/network/core/serviceinterface.h"
#include "shared/network/internal/interfaces/matchinfo.h"
#include "shared/network/internal/interfaces/networkmanager.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"
#include "shared/network/steam/steamchatleaderboardasync.h"
#include "shared/network/steam/steamchatneighbours.h"
#include "shared/network/steam/steamchatservice.h"
#include "shared/network/steam/steamservice.h"
#include "support/onlineservice.h"
#include "support/programinstance.h"
#include "support/tempfolder.h"

namespace
{
constexpr const char* kPeerVariable = "AFL2_CHAT_PEER";
constexpr auto kPeerBound = std::chrono::seconds(60);

// ---- The peer ----

// What a peer hears, printed as it happens.
class PeerListener : public Net::ChatListener
{
public:
    void OnChatEvent(const Net::ChatEvent& event) override
    {
        if (const auto* join = Net::EventAs<Net::JoinChannelEvent>(event))
        {
            joinCode = join->resultCode;
            joined = join->channelID;
        }
        if (const auto* line = Net::EventAs<Net::ChatReceivedEvent>(event))
        {
            const std::string sender = base::Utf16ToUtf8(line->message.senderName);
            std::printf("received %s: %s\n", sender.c_str(),
                        base::Utf16ToUtf8(line->message.text).c_str());
            std::fflush(stdout);
            // The local echo of the peer's own line does not count.
            received += line->message.senderID != SteamUser()->GetSteamID().ToUint64() ? 1 : 0;
        }
    }

    int32_t joinCode = -1;
    uint64_t joined = ~uint64_t{0};
    int received = 0;  // lines of others
};

// When a peer says its line: once a second until it heard the other side (whose lines may have
// gone before it joined), then once more; the peer stays a little after that.
class Talker
{
public:
    bool Due(const PeerListener& heard)
    {
        const auto now = std::chrono::steady_clock::now();
        if (Done() || now - m_last < std::chrono::seconds(1))
        {
            return false;
        }
        m_last = now;
        m_lastAfterHeard = heard.received > 0;
        return true;
    }
    bool Done() const { return m_lastAfterHeard; }

private:
    std::chrono::steady_clock::time_point m_last{};
    bool m_lastAfterHeard = false;
};

std::string Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// What the chat service of a match peer sees of the rest of the network layer: a match in the
// lobby the peer hosts or joined, no party; its chat object and job driver are the peer's.
class MatchPeerNeighbours : public Net::SteamChatNeighbours
{
public:
    Net::ChatInternal* GetChat() const override { return chat; }
    Net::AsyncJobDriver* GetJobDriver() const override { return jobs; }
    Net::AsyncJobDriver* GetPermanentJobDriver() const override { return jobs; }
    bool IsInConnectedMatch() const override { return lobby.IsValid(); }
    bool GetMatchInfo(Net::MatchInfo& out) const override
    {
        if (!lobby.IsValid())
        {
            return false;
        }
        out = Net::MatchInfo();
        out.matchID = lobby.ToUint64();
        out.serviceType = Net::AdvertisementInfo::kServiceLobby;
        out.matchState = Net::AdvertisementInfo::kStateSetup;
        return true;
    }
    void GetMatchPlayers(std::vector<Net::MatchPlayerInfo>& out) const override { out.clear(); }
    bool GetMatchPlayer(uint64_t, Net::MatchPlayerInfo&) const override { return false; }
    bool IsQuickMatchIdle() const override { return true; }
    bool GetFirstPartyID(uint64_t&) const override { return false; }
    bool HasOption(const char*) const override { return false; }

    Net::ChatInternal* chat = nullptr;
    Net::AsyncJobDriver* jobs = nullptr;
    CSteamID lobby;
};

// Waits for a call result while the Steam callbacks run; false when it failed or never came.
template <typename Result>
bool AwaitCall(Net::SteamService& steam, SteamAPICall_t call, Result& result)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (call != k_uAPICallInvalid && std::chrono::steady_clock::now() < deadline)
    {
        bool failed = true;
        if (SteamUtils()->GetAPICallResult(call, &result, sizeof(result), Result::k_iCallback,
                                           &failed))
        {
            return !failed;
        }
        steam.Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// "match-host" creates a match lobby, "match-join ID" enters it; both join "#Match", say one
// line once the other is in the lobby and stay until they heard one.
void RunMatchPeer(const std::string& user, const std::string& action)
{
    Net::SteamService steam;
    Net::AsyncJobDriver jobs;
    MatchPeerNeighbours neighbours;
    neighbours.jobs = &jobs;
    auto service = std::make_unique<Net::SteamChatService>(&neighbours);
    Net::ChatInternal chat(Net::ChatLinks{service.get(), &jobs});
    neighbours.chat = &chat;
    PeerListener heard;

    CSteamID lobby;
    if (action == "match-host")
    {
        LobbyCreated_t created;
        ASSERT_TRUE(
            AwaitCall(steam, SteamMatchmaking()->CreateLobby(k_ELobbyTypePublic, 4), created));
        ASSERT_EQ(created.m_eResult, k_EResultOK);
        lobby = CSteamID(created.m_ulSteamIDLobby);
        std::printf("lobby %llu\n", static_cast<unsigned long long>(lobby.ToUint64()));
        std::fflush(stdout);
    }
    else
    {
        lobby = CSteamID(static_cast<uint64_t>(std::stoull(action.substr(11))));
        LobbyEnter_t entered;
        ASSERT_TRUE(AwaitCall(steam, SteamMatchmaking()->JoinLobby(lobby), entered));
        ASSERT_EQ(entered.m_EChatRoomEnterResponse,
                  static_cast<uint32_t>(k_EChatRoomEnterResponseSuccess));
    }
    steam.AddKnownLobby(lobby, Net::SteamService::kKnownLobbyMatch);
    neighbours.lobby = lobby;
    jobs.AddJob(service->JoinChannelByID(Net::SteamChatService::kMatchChannel, 0).release());

    bool reported = false;
    Talker talker;
    const auto deadline = std::chrono::steady_clock::now() + kPeerBound;
    auto doneAt = std::chrono::steady_clock::time_point::max();
    while (std::chrono::steady_clock::now() < std::min(deadline, doneAt))
    {
        steam.Update();
        jobs.Step(false);
        if (heard.joinCode >= 0 && !reported)
        {
            std::printf("joined %d %s\n", heard.joinCode, heard.joinCode == 0 ? "#Match" : "none");
            std::fflush(stdout);
            reported = true;
        }
        if (heard.joinCode == Net::kJoinResultJoined &&
            SteamMatchmaking()->GetNumLobbyMembers(lobby) >= 2 && talker.Due(heard))
        {
            jobs.AddJob(service
                            ->SendText(Net::SteamChatService::kMatchChannel, 1,
                                       u"gg from " + base::Utf8ToUtf16(user), u"")
                            .release());
        }
        if (talker.Done() && doneAt == std::chrono::steady_clock::time_point::max())
        {
            doneAt = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    steam.LeaveKnownLobby(lobby);
}

// The peer's work: "general" joins the default public channel, says one line once a second
// member is there and stays until it heard a line or the bound; "ban ID" bans the account id
// and stays until the ban list's upload has been answered.
void RunPeer()
{
    const std::string user = Variable("AFL2_CHAT_USER");
    const std::string action = Variable(kPeerVariable);
    SteamKit::SetOnlineService("127.0.0.1",
                               static_cast<uint16_t>(std::stoi(Variable("AFL2_CHAT_PORT"))), user);
    ASSERT_TRUE(SteamAPI_Init());
    Net::SetPlatformServiceSetFactory(&Net::SteamService::CreateServiceSet);
    const auto deadline = std::chrono::steady_clock::now() + kPeerBound;
    while (!SteamUser()->BLoggedOn() && std::chrono::steady_clock::now() < deadline)
    {
        SteamAPI_RunCallbacks();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(SteamUser()->BLoggedOn());
    if (action.rfind("match-", 0) == 0)
    {
        RunMatchPeer(user, action);
        SteamAPI_Shutdown();
        return;
    }
    Net::NetworkManager::Create("AFL2", u"Ashfall II", 19, u"", nullptr, 0, nullptr);
    Net::NetworkManagerInternal* manager = Net::NetworkManagerInternal::Get();
    ASSERT_NE(manager, nullptr);
    auto* service =
        dynamic_cast<Net::SteamChatService*>(manager->GetServiceSet()->GetChatService());
    ASSERT_NE(service, nullptr);
    Net::ChatInterface* chat = manager->GetChatInterface();
    chat->SetDefaultChannelNames({u"General"});

    PeerListener heard;
    int32_t restricted = -2;
    bool joinAsked = false;
    bool reported = false;
    Talker talker;
    bool banAsked = false;
    bool banPassRan = false;
    auto doneAt = std::chrono::steady_clock::time_point::max();
    while (std::chrono::steady_clock::now() < std::min(deadline, doneAt))
    {
        manager->Update();
        std::vector<Net::ChatChannelEntry> channels;
        if (restricted != -1 && restricted != -2)
        {
            // Asking for the list starts the search, which finds nothing while the ban state
            // is unknown; the next could start only 10 seconds later.
            chat->GetChannels(channels);
        }
        if (service->GetRestrictedState() != restricted)
        {
            restricted = service->GetRestrictedState();
            if (restricted != -1)
            {
                // A list read while the state was unknown would stand for its whole lifetime.
                manager->GetChat()->GetChannelCache().ForceRefresh(0);
            }
            std::printf("restricted %d\n", restricted);
            std::fflush(stdout);
        }
        if (action == "general" && restricted != -1 && !joinAsked)
        {
            for (const Net::ChatChannelEntry& channel : channels)
            {
                joinAsked = joinAsked || channel.name.rfind(u"General", 0) == 0;
            }
            // A restricted user is shown no public channel: he asks all the same.
            joinAsked = joinAsked || restricted == 1;
            if (joinAsked)
            {
                chat->JoinDefaultChannel();
            }
        }
        if (heard.joinCode >= 0 && !reported)
        {
            std::u16string name;
            chat->GetChannelName(heard.joined, name);
            std::printf("joined %d %s\n", heard.joinCode, base::Utf16ToUtf8(name).c_str());
            std::fflush(stdout);
            reported = true;
            if (heard.joinCode != Net::kJoinResultJoined)
            {
                doneAt = std::chrono::steady_clock::now();
            }
        }
        std::vector<Net::ProfileInfo> users;
        if (heard.joinCode == Net::kJoinResultJoined &&
            chat->GetChannelUsers(heard.joined, users) && users.size() >= 2 && talker.Due(heard))
        {
            chat->SendChannelText(heard.joined, 1, u"hello from " + base::Utf8ToUtf16(user));
        }
        if (talker.Done() && doneAt == std::chrono::steady_clock::time_point::max())
        {
            doneAt = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        }
        const Net::SteamChatLeaderboardAsync* banList = service->GetBanListJob();
        if (action.rfind("ban ", 0) == 0 && restricted == 0 && banList != nullptr &&
            doneAt == std::chrono::steady_clock::time_point::max())
        {
            const uint64_t banned = std::stoull(action.substr(4));
            if (!banAsked)
            {
                service->BanUser(banned, 0);
                banAsked = true;
            }
            // The request starts a pass at once; once the job is idle again, the upload has
            // been answered (accepted or refused).
            banPassRan =
                banPassRan || banList->GetState() != Net::SteamChatLeaderboardAsync::kStateIdle;
            if (banPassRan && banList->GetState() == Net::SteamChatLeaderboardAsync::kStateIdle &&
                banList->GetRequests().empty())
            {
                std::printf("settled\n");
                std::fflush(stdout);
                doneAt = std::chrono::steady_clock::now();
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Net::NetworkManager::Destroy();
    SteamAPI_Shutdown();
}

TEST(ChatPeer, Run)
{
    if (Variable(kPeerVariable).empty())
    {
        GTEST_SKIP() << "runs only as a peer of the chat program tests";
    }
    RunPeer();
}

// ---- The tests ----

struct Peer
{
    std::string user;
    std::string output;
    pid_t pid = 0;
};

class ChatProgramsTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (Peer& peer : m_peers)
        {
            if (peer.pid != 0)
            {
                kill(peer.pid, SIGKILL);
                waitpid(peer.pid, nullptr, 0);
            }
        }
    }

    // The service over a seed of `users` (account ids from 1 in this order) and `extra`.
    void StartService(const std::vector<std::string>& users, const std::string& extra = "")
    {
        std::string seed;
        for (const std::string& user : users)
        {
            seed.append("user ").append(user).append(" \"").append(user);
            seed.append("\" region=eu country=DE\n");
        }
        m_service = std::make_unique<testsupport::OnlineServiceProcess>(
            AFL2ONLINE_PROGRAM, m_folder.File("online"), m_folder.Write("seed.txt", seed + extra));
        ASSERT_TRUE(m_service->Start()) << m_service->Output();
    }

    // Starts a peer of `user` doing `action`; its index.
    size_t StartPeer(const std::string& user, const std::string& action)
    {
        Peer peer;
        peer.user = user;
        peer.output = m_folder.File(user + "-" + std::to_string(m_peers.size()) + ".log");
        const std::string home = m_folder.File("home-" + user);
        std::filesystem::create_directories(home);
        setenv(kPeerVariable, action.c_str(), 1);
        setenv("AFL2_CHAT_USER", user.c_str(), 1);
        setenv("AFL2_CHAT_PORT", std::to_string(m_service->Port()).c_str(), 1);
        EXPECT_TRUE(testsupport::SpawnProgram("/proc/self/exe", {"--gtest_filter=ChatPeer.Run"},
                                              m_folder.Path(), home, peer.output, peer.pid));
        unsetenv(kPeerVariable);
        unsetenv("AFL2_CHAT_USER");
        unsetenv("AFL2_CHAT_PORT");
        m_peers.push_back(peer);
        return m_peers.size() - 1;
    }

    std::string Output(size_t peer) const { return testsupport::ReadFile(m_peers[peer].output); }

    // Waits until the peer's output holds `text`; false at the bound.
    bool WaitFor(size_t peer, const std::string& text)
    {
        const auto deadline = std::chrono::steady_clock::now() + kPeerBound;
        while (std::chrono::steady_clock::now() < deadline)
        {
            if (Output(peer).find(text) != std::string::npos)
            {
                return true;
            }
            int status = 0;
            if (m_peers[peer].pid != 0 && waitpid(m_peers[peer].pid, &status, WNOHANG) != 0)
            {
                m_peers[peer].pid = 0;
                return Output(peer).find(text) != std::string::npos;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // Waits for the peer to end; its exit code (-1 for a signal or the bound).
    int Wait(size_t peer)
    {
        const auto deadline = std::chrono::steady_clock::now() + kPeerBound;
        while (m_peers[peer].pid != 0 && std::chrono::steady_clock::now() < deadline)
        {
            int status = 0;
            if (waitpid(m_peers[peer].pid, &status, WNOHANG) == m_peers[peer].pid)
            {
                m_peers[peer].pid = 0;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return m_peers[peer].pid == 0 ? 0 : -1;
    }

    testsupport::TempFolder m_folder;
    std::unique_ptr<testsupport::OnlineServiceProcess> m_service;
    std::vector<Peer> m_peers;
};

// Alice creates "General.1"; Bob, started after, finds its lobby and joins it; each receives
// the other's line.
TEST_F(ChatProgramsTest, TwoPeersTalkInGeneral)
{
    StartService({"alice", "bob"});
    const size_t alice = StartPeer("alice", "general");
    ASSERT_TRUE(WaitFor(alice, "joined 0 General.1")) << Output(alice);
    const size_t bob = StartPeer("bob", "general");
    ASSERT_TRUE(WaitFor(bob, "joined 0 General.1")) << Output(bob);
    // The sender's name may not have reached the receiver yet (then its account id stands in).
    EXPECT_TRUE(WaitFor(alice, ": hello from bob")) << Output(alice);
    EXPECT_TRUE(WaitFor(bob, ": hello from alice")) << Output(bob);
    EXPECT_EQ(Wait(alice), 0) << Output(alice);
    EXPECT_EQ(Wait(bob), 0) << Output(bob);
}

// Alice hosts a match lobby and bob enters it: both join "#Match" and each receives the other's
// line through the lobby.
TEST_F(ChatProgramsTest, MatchChannelCarriesLinesInsideTheLobby)
{
    StartService({"alice", "bob"});
    const size_t alice = StartPeer("alice", "match-host");
    ASSERT_TRUE(WaitFor(alice, "joined 0 #Match")) << Output(alice);
    const std::string output = Output(alice);
    const size_t at = output.find("lobby ");
    ASSERT_NE(at, std::string::npos);
    const std::string lobby = output.substr(at + 6, output.find('\n', at) - at - 6);
    const size_t bob = StartPeer("bob", "match-join " + lobby);
    EXPECT_TRUE(WaitFor(bob, "joined 0 #Match")) << Output(bob);
    EXPECT_TRUE(WaitFor(alice, ": gg from bob")) << Output(alice);
    EXPECT_TRUE(WaitFor(bob, ": gg from alice")) << Output(bob);
    EXPECT_EQ(Wait(alice), 0) << Output(alice);
    EXPECT_EQ(Wait(bob), 0) << Output(bob);
}

// The moderator bans bob (account 2), eve bans alice (account 1): eve's entry is refused, so
// alice still joins "General" while bob is restricted and refused.
TEST_F(ChatProgramsTest, OnlyAModeratorsBanKeepsAUserOut)
{
    StartService({"alice", "bob", "mod", "eve"}, "moderator mod\n");
    const size_t mod = StartPeer("mod", "ban 2");
    ASSERT_TRUE(WaitFor(mod, "settled")) << Output(mod);
    const size_t eve = StartPeer("eve", "ban 1");
    ASSERT_TRUE(WaitFor(eve, "settled")) << Output(eve);
    EXPECT_EQ(Wait(eve), 0) << Output(eve);
    const size_t alice = StartPeer("alice", "general");
    EXPECT_TRUE(WaitFor(alice, "restricted 0")) << Output(alice);
    EXPECT_TRUE(WaitFor(alice, "joined 0 General.1")) << Output(alice);
    const size_t bob = StartPeer("bob", "general");
    EXPECT_TRUE(WaitFor(bob, "restricted 1")) << Output(bob);
    EXPECT_TRUE(WaitFor(bob, "joined 5")) << Output(bob);
    EXPECT_EQ(Wait(mod), 0) << Output(mod);
}
}  // namespace

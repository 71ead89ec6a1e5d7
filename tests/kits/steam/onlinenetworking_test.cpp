// Peer-to-peer datagrams between online clients of the real service, run in this process on a
// virtual clock; the datagrams travel over UDP sockets on 127.0.0.1.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "kits/steam/datagram/udpdatagramendpoint.h"
#include "kits/steam/online/onlineclient.h"
#include "kits/steam/online/onlinenetworking.h"
#include "kits/steam/protocol/calls.h"
#include "kits/steam/steamcallbacks.h"
#include "kits/steam/steamclient.h"
#include "services/afl2online/onlineservice.h"

namespace
{
using namespace SteamKit::Protocol;
using SteamKit::DatagramAddress;
using SteamKit::kMaxP2PPacketSize;
using SteamKit::Online::CallOutcome;
using SteamKit::Online::OnlineClient;
using SteamKit::Online::OnlineNetworking;

// Both clock interfaces are served by one object, so the kit and the service read the same `now`.
// Time stands still until Run adds to it. The two NowMs overloads differ only in const, because an
// override must match its base signature exactly.
class SharedClock : public SteamKit::Clock, public Afl2Online::Clock
{
public:
    int64_t NowMs() override { return now; }
    int64_t NowMs() const override { return now; }
    // Derived from the same counter, with whole seconds only: the starting 5,000,000 ms gives
    // 1,800,005,000, and the value next changes after twenty steps of 50 ms.
    int64_t NowSeconds() const override { return 1'800'000'000 + now / 1000; }
    int64_t now = 5'000'000;
};

struct Peer
{
    Peer(uint16_t port, const std::string& name)
        : client("127.0.0.1", port, name, 480), networking(client)
    {
        // The client starts in the constructor body, when `networking` is already built on it.
        client.Start();
    }
    CSteamID Id() const { return client.GetIdentity().steamID; }

    // The order of these two members matters: `networking` is constructed from `client`, so
    // `client` must come first. Destruction runs in reverse, so `networking` goes while its client
    // still exists.
    OnlineClient client;
    OnlineNetworking networking;
};

// Holds one service and three users in a single thread. Nothing moves by itself: the service and
// the peers make progress when Run pumps them, so a test has to call Run between sending something
// and looking for its effect.
class OnlineNetworkingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char folder[] = "/tmp/afl2-kit-p2p-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        m_folder = folder;
        // The stream is a temporary that closes at the end of this statement, so the seed file is
        // complete on disk before Start is given its path.
        std::ofstream(m_folder + "/seed.txt") << "user alice \"Alice\"\n"
                                                 "user bob \"Bob\"\n"
                                                 "user carol \"Carol\"\n";
        // Set before the peers are built, so that kit code runs on virtual time from its first
        // reading.
        SteamKit::SetClockForTesting(&clock);
        service = std::make_unique<Afl2Online::OnlineService>(clock);
        std::string error;
        // Port 0 lets the system pick a free port, and the peers below ask GetPort for the real
        // one. Test processes running side by side therefore do not compete for a fixed port.
        ASSERT_TRUE(service->Start({"127.0.0.1:0", m_folder, m_folder + "/seed.txt"}, error))
            << error;
        SteamKit::ClearQueuedCallbacks();
        alice = std::make_unique<Peer>(service->GetPort(), "alice");
        bob = std::make_unique<Peer>(service->GetPort(), "bob");
        carol = std::make_unique<Peer>(service->GetPort(), "carol");
        // 300 ms is six steps of 50 ms. The tests count on logon and registration being finished
        // here, because they use Id() and the endpoints straight away.
        Run(300);
        for (Peer* peer : {alice.get(), bob.get(), carol.get()})
        {
            ASSERT_TRUE(peer->client.IsLoggedOn());
            ASSERT_TRUE(peer->networking.IsRegistered());
        }
    }

    void TearDown() override
    {
        // Peers are destroyed before the service stops, and the kit's clock is unset only once
        // they are gone. The clock is a member of this fixture, so the kit must not keep pointing
        // at it afterwards.
        alice.reset();
        bob.reset();
        carol.reset();
        service->Stop();
        service.reset();
        SteamKit::ClearQueuedCallbacks();
        SteamKit::SetClockForTesting(nullptr);
        std::filesystem::remove_all(m_folder);
    }

    // Time advances in whole steps, so `ms` is rounded up: Run(120) makes three steps and moves
    // the clock by 150 ms, while Run(0) does nothing.
    void Run(int64_t ms = 100)
    {
        for (int64_t done = 0; done < ms; done += 50)
        {
            clock.now += 50;
            // Several rounds share one instant so that an exchange can finish without time
            // passing. What a peer sends in one round can be picked up by the service at the start
            // of the next, and the answer can reach the peer later in that same round.
            for (int round = 0; round < 3; ++round)
            {
                service->RunOnce(0);
                for (Peer* peer : {alice.get(), bob.get(), carol.get()})
                {
                    // Lets Run go on with fewer than three peers, since a reset pointer is simply
                    // passed over.
                    if (peer != nullptr)
                    {
                        peer->client.Pump();
                        peer->networking.Pump();
                    }
                }
            }
        }
    }

    // Sends a call and runs until it is answered.
    CallOutcome Call(Peer& peer, FrameKind kind, const std::vector<uint8_t>& body)
    {
        CallOutcome result;
        bool done = false;
        peer.client.Call(kind, body,
                         [&](const CallOutcome& outcome)
                         {
                             result = outcome;
                             done = true;
                         });
        // At most twenty runs of 50 ms: a call that gets no answer within one virtual second
        // yields a default CallOutcome.
        for (int i = 0; i < 20 && !done; ++i)
        {
            Run(50);
        }
        return result;
    }

    // Uses EXPECT because the ASSERT macros return without a value and so cannot stand in a
    // function that returns one.
    template <typename Body>
    static std::vector<uint8_t> Encode(const Body& body)
    {
        std::vector<uint8_t> out;
        EXPECT_TRUE(WriteBody(out, body));
        return out;
    }

    // Alice creates a lobby and bob joins it.
    void ShareLobby()
    {
        // The join needs the lobby id from the first answer, so the calls cannot be swapped. Carol
        // stays outside, which the endpoint test depends on. A failed assert ends this function,
        // not the test that called it.
        LobbyAnswer created;
        ASSERT_TRUE(ReadBody(
            Call(*alice, FrameKind::CreateLobby, Encode(CreateLobbyRequest{LobbyType::Public, 4}))
                .body,
            created));
        ASSERT_EQ(created.result, CallResult::OK);
        JoinLobbyAnswer joined;
        ASSERT_TRUE(ReadBody(
            Call(*bob, FrameKind::JoinLobby, Encode(LobbyRequest{created.lobby.id})).body, joined));
        ASSERT_EQ(joined.response, EnterResponse::Success);
    }

    // Puts the question to the service through the client alone, so the plain answer can be
    // checked without a packet being sent through `networking`.
    RequestPeerEndpointAnswer AskEndpoint(Peer& asker, CSteamID user)
    {
        RequestPeerEndpointAnswer answer;
        EXPECT_TRUE(ReadBody(Call(asker, FrameKind::RequestPeerEndpoint,
                                  Encode(RequestPeerEndpointRequest{user.ToUint64()}))
                                 .body,
                             answer));
        return answer;
    }

    // Declared ahead of the service and the peers, so it is destroyed after them.
    SharedClock clock;
    std::unique_ptr<Afl2Online::OnlineService> service;
    std::unique_ptr<Peer> alice;
    std::unique_ptr<Peer> bob;
    std::unique_ptr<Peer> carol;

private:
    std::string m_folder;
};

// Records the remote user named by each callback. A listener has to exist before
// SteamAPI_RunCallbacks is called, or it hears nothing. The record does not show which of the
// three peers raised the callback.
class RequestListener
{
public:
    std::vector<uint64_t> requests;
    std::vector<uint64_t> failures;

private:
    void OnRequest(P2PSessionRequest_t* r) { requests.push_back(r->m_steamIDRemote.ToUint64()); }
    void OnFail(P2PSessionConnectFail_t* r) { failures.push_back(r->m_steamIDRemote.ToUint64()); }
    // Each CCallback registers itself with `this` when constructed. The vectors are declared
    // above, so they exist before the first callback can arrive and outlive the registration.
    CCallback<RequestListener, P2PSessionRequest_t> m_request{this, &RequestListener::OnRequest};
    CCallback<RequestListener, P2PSessionConnectFail_t> m_fail{this, &RequestListener::OnFail};
};

TEST_F(OnlineNetworkingTest, LobbyMatesExchangePacketsPerChannelAfterTheRequestIsAccepted)
{
    ShareLobby();
    RequestListener listener;
    const std::vector<uint8_t> hello = {'h', 'i'};
    const std::vector<uint8_t> full(kMaxP2PPacketSize, 0x5A);
    // Queued until the service gave bob's endpoint, then sent.
    ASSERT_TRUE(alice->networking.SendP2PPacket(bob->Id(), hello.data(), 2, k_EP2PSendReliable,
                                                SteamKit::kMatchP2PChannel));
    ASSERT_TRUE(alice->networking.SendP2PPacket(bob->Id(), full.data(), kMaxP2PPacketSize,
                                                k_EP2PSendUnreliableNoDelay,
                                                SteamKit::kPartyP2PChannel));
    // The size claims one byte more than `full` holds, so it must be refused before the data is
    // read.
    EXPECT_FALSE(alice->networking.SendP2PPacket(bob->Id(), full.data(), kMaxP2PPacketSize + 1,
                                                 k_EP2PSendUnreliable, 0));
    Run(300);
    SteamAPI_RunCallbacks();
    // Two packets on two channels raise one request: a session belongs to a user, not to a
    // channel.
    ASSERT_EQ(listener.requests, std::vector<uint64_t>{alice->Id().ToUint64()});
    uint32_t size = 0;
    EXPECT_FALSE(bob->networking.IsP2PPacketAvailable(&size, SteamKit::kMatchP2PChannel));
    ASSERT_TRUE(bob->networking.AcceptP2PSessionWithUser(alice->Id()));

    std::vector<uint8_t> buffer(kMaxP2PPacketSize);
    CSteamID from;
    // No Run lies between accepting and this check, so the packet had already arrived and was
    // being held back until bob agreed.
    ASSERT_TRUE(bob->networking.IsP2PPacketAvailable(&size, SteamKit::kMatchP2PChannel));
    EXPECT_EQ(size, 2u);
    EXPECT_FALSE(bob->networking.ReadP2PPacket(buffer.data(), 1, &size, &from,
                                               SteamKit::kMatchP2PChannel));  // too small: kept
    ASSERT_TRUE(bob->networking.ReadP2PPacket(buffer.data(), buffer.size(), &size, &from,
                                              SteamKit::kMatchP2PChannel));
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + size), hello);
    EXPECT_EQ(from, alice->Id());
    EXPECT_FALSE(bob->networking.IsP2PPacketAvailable(&size, SteamKit::kMatchP2PChannel));
    ASSERT_TRUE(bob->networking.ReadP2PPacket(buffer.data(), buffer.size(), &size, &from,
                                              SteamKit::kPartyP2PChannel));
    EXPECT_EQ(buffer, full);

    // And back: alice accepted by sending, so bob's answer is read at once.
    ASSERT_TRUE(bob->networking.SendP2PPacket(alice->Id(), hello.data(), 2, k_EP2PSendUnreliable,
                                              SteamKit::kMatchP2PChannel));
    Run(200);
    ASSERT_TRUE(alice->networking.ReadP2PPacket(buffer.data(), buffer.size(), &size, &from,
                                                SteamKit::kMatchP2PChannel));
    EXPECT_EQ(from, bob->Id());
    P2PSessionState_t state;
    ASSERT_TRUE(alice->networking.GetP2PSessionState(bob->Id(), &state));
    EXPECT_EQ(state.m_bConnectionActive, 1);
    EXPECT_EQ(state.m_nRemoteIP, SteamKit::kLoopbackAddress);
    EXPECT_EQ(state.m_nRemotePort, bob->networking.GetEndpoint()->GetBoundAddress().port);
    // Holding packets for an unaccepted session and refusing a short buffer do not count as drops.
    EXPECT_EQ(bob->networking.GetDroppedDatagramCount(), 0u);

    // Closed: the session and what waits from it are gone.
    ASSERT_TRUE(bob->networking.SendP2PPacket(alice->Id(), hello.data(), 2, k_EP2PSendUnreliable,
                                              SteamKit::kMatchP2PChannel));
    // Delivers the packet first, so that closing has something waiting to discard.
    Run(200);
    EXPECT_TRUE(alice->networking.CloseP2PSessionWithUser(bob->Id()));
    EXPECT_FALSE(alice->networking.IsP2PPacketAvailable(&size, SteamKit::kMatchP2PChannel));
    EXPECT_FALSE(alice->networking.GetP2PSessionState(bob->Id(), &state));
    EXPECT_FALSE(alice->networking.CloseP2PSessionWithUser(bob->Id()));
}

TEST_F(OnlineNetworkingTest, EndpointIsGivenOnlyToLobbyMates)
{
    // The same question succeeds after ShareLobby, so the shared lobby is what makes the
    // difference.
    EXPECT_EQ(AskEndpoint(*alice, bob->Id()).result, CallResult::AccessDenied);
    ShareLobby();
    const RequestPeerEndpointAnswer mate = AskEndpoint(*alice, bob->Id());
    EXPECT_EQ(mate.result, CallResult::OK);
    EXPECT_EQ(mate.port, bob->networking.GetEndpoint()->GetBoundAddress().port);
    EXPECT_EQ(AskEndpoint(*carol, bob->Id()).result, CallResult::AccessDenied);
    // Asking for oneself is refused even from inside a lobby.
    EXPECT_EQ(AskEndpoint(*alice, alice->Id()).result, CallResult::AccessDenied);

    // Carol's packets to bob are queued, then dropped when the service refuses.
    RequestListener listener;
    const uint8_t byte = 1;
    // True means only that the packet was queued. The refusal shows up later, as a callback naming
    // bob.
    EXPECT_TRUE(carol->networking.SendP2PPacket(bob->Id(), &byte, 1, k_EP2PSendUnreliable, 0));
    Run(300);
    SteamAPI_RunCallbacks();
    EXPECT_EQ(listener.failures, std::vector<uint64_t>{bob->Id().ToUint64()});
    P2PSessionState_t state;
    // The session entry survives the failure, with an empty queue and port 0 because no endpoint
    // was ever given.
    ASSERT_TRUE(carol->networking.GetP2PSessionState(bob->Id(), &state));
    EXPECT_EQ(state.m_nPacketsQueuedForSend, 0);
    EXPECT_EQ(state.m_nRemotePort, 0);
}

TEST_F(OnlineNetworkingTest, DatagramsNotFromTheSendersGivenEndpointAreDroppedAndCounted)
{
    ShareLobby();
    const DatagramAddress bobAt = bob->networking.GetEndpoint()->GetBoundAddress();
    // Same loopback address as alice but a different port, so the full source address has to be
    // compared.
    auto spoofer = SteamKit::UdpDatagramEndpoint::Open({SteamKit::kLoopbackAddress, 0});
    ASSERT_NE(spoofer, nullptr);
    const std::vector<uint8_t> payload = {7, 7, 7};
    const uint64_t aliceId = alice->Id().ToUint64();
    std::vector<uint8_t> wrongVersion = SteamKit::Online::WriteKitDatagram(aliceId, 0, payload);
    wrongVersion[0] = 2;
    const std::vector<std::vector<uint8_t>> forged = {
        SteamKit::Online::WriteKitDatagram(aliceId, 0, payload),  // claims to be alice
        SteamKit::Online::WriteKitDatagram(carol->Id().ToUint64(), 0, payload),  // no lobby mate
        SteamKit::Online::WriteKitDatagram(0, 0, payload),
        SteamKit::Online::WriteKitDatagram(aliceId, 0, {}),  // no payload
        wrongVersion,
        {1, 2, 3},
        std::vector<uint8_t>(SteamKit::Online::kMaxKitDatagramBytes + 1, 1),
    };
    // No Run happens before alice sends, so the forged datagrams are already on their way when bob
    // first reads his socket.
    for (const auto& bytes : forged)
    {
        spoofer->Send(bobAt, bytes);
    }
    // Alice's real packet arrives alongside.
    ASSERT_TRUE(
        alice->networking.SendP2PPacket(bob->Id(), payload.data(), 3, k_EP2PSendUnreliable, 0));
    Run(300);
    ASSERT_TRUE(bob->networking.AcceptP2PSessionWithUser(alice->Id()));
    std::vector<uint8_t> buffer(16);
    uint32_t size = 0;
    CSteamID from;
    ASSERT_TRUE(bob->networking.ReadP2PPacket(buffer.data(), buffer.size(), &size, &from, 0));
    EXPECT_EQ(from, alice->Id());
    // The forged and real packets share payload and claimed sender, so a second readable packet
    // would mean that a forged one got through.
    EXPECT_FALSE(bob->networking.IsP2PPacketAvailable(&size, 0));
    // Seven forged datagrams give a count of exactly seven: each is counted once and alice's is
    // not.
    EXPECT_EQ(bob->networking.GetDroppedDatagramCount(), forged.size());
}

TEST(KitDatagramBodiesTest, ReadersRefuseBadBodies)
{
    // `body` is taken by value, so each check reads into its own copy, and `auto` lets one lambda
    // serve different body types.
    const auto refuses = [](const std::vector<uint8_t>& bytes, auto body)
    { return !ReadBody(bytes, body); };
    std::vector<uint8_t> good;
    ASSERT_TRUE(WriteBody(good, RequestPeerEndpointAnswer{CallResult::OK, 0x7F000001, 4000}));
    std::vector<uint8_t> extra = good;
    extra.push_back(0);
    // A body must fit exactly: one byte too many is refused just like one byte too few.
    EXPECT_TRUE(refuses(extra, RequestPeerEndpointAnswer{}));
    EXPECT_TRUE(refuses({good.begin(), good.end() - 1}, RequestPeerEndpointAnswer{}));
    struct Case
    {
        const char* what;
        RequestPeerEndpointAnswer answer;
    };
    for (const Case& c :
         {Case{"not loopback", {CallResult::OK, 0x0A000001, 4000}},
          Case{"no port", {CallResult::OK, 0x7F000001, 0}},
          Case{"endpoint with a refusal", {CallResult::AccessDenied, 0x7F000001, 1}}})
    {
        std::vector<uint8_t> out;
        EXPECT_FALSE(WriteBody(out, c.answer)) << c.what;
        EXPECT_TRUE(out.empty()) << c.what;
    }
    std::vector<uint8_t> out;
    // Zero is refused as a user id, and in either field of the token answer.
    EXPECT_FALSE(WriteBody(out, RequestPeerEndpointRequest{0}));
    EXPECT_FALSE(WriteBody(out, RequestDatagramTokenAnswer{0, 4000}));
    EXPECT_FALSE(WriteBody(out, RequestDatagramTokenAnswer{5, 0}));
    EXPECT_TRUE(refuses({1}, RequestDatagramTokenRequest{}));
}
}  // namespace

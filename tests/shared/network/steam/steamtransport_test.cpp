#include "shared/network/steam/steamtransport.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/platform/options.h"
#include "kits/steam/datagram/datagramhub.h"
#include "kits/steam/datagram/lossydatagramendpoint.h"
#include "kits/steam/datagram/udpdatagramendpoint.h"
#include "kits/steam/steamnetworking.h"
#include "shared/network/steam/steamsessionplatform.h"
#include "steamfakes.h"
#include "support/tracecapture.h"

namespace
{
using Net::SteamAddress;
using Net::SteamService;
using Net::SteamTransport;
using Net::Transport;
using steamtest::Lobby;
using steamtest::User;
using Bytes = std::vector<uint8_t>;
using Sockets = SteamService::SocketInterface;

// Peer-to-peer packets by channel as the test queues them; what the transport sends, accepts
// and closes.
class FakeNetworking : public SteamKit::OfflineNetworking
{
public:
    struct Pending
    {
        CSteamID from;
        Bytes bytes;
    };
    struct Sent
    {
        CSteamID to;
        Bytes bytes;
        EP2PSend kind;
        int channel;
    };

    bool SendP2PPacket(CSteamID remote, const void* data, uint32_t size, EP2PSend kind,
                       int channel) override
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        sent.push_back({remote, Bytes(bytes, bytes + size), kind, channel});
        return sendSucceeds;
    }
    bool IsP2PPacketAvailable(uint32_t* size, int channel) override
    {
        const std::deque<Pending>& queue = pending[channel];
        *size = queue.empty() ? 0 : static_cast<uint32_t>(queue.front().bytes.size());
        return !queue.empty();
    }
    bool ReadP2PPacket(void* destination, uint32_t destinationSize, uint32_t* size,
                       CSteamID* remote, int channel) override
    {
        std::deque<Pending>& queue = pending[channel];
        if (queue.empty() || queue.front().bytes.size() > destinationSize)
        {
            return false;
        }
        std::copy(queue.front().bytes.begin(), queue.front().bytes.end(),
                  static_cast<uint8_t*>(destination));
        *size = static_cast<uint32_t>(queue.front().bytes.size());
        *remote = queue.front().from;
        queue.pop_front();
        return true;
    }
    bool AcceptP2PSessionWithUser(CSteamID remote) override
    {
        accepted.push_back(remote);
        return acceptSucceeds;
    }
    bool CloseP2PSessionWithUser(CSteamID remote) override
    {
        closed.push_back(remote);
        return true;
    }
    bool GetP2PSessionState(CSteamID remote, P2PSessionState_t* state) override
    {
        *state = states[remote.ToUint64()];
        return !unreadable.contains(remote.ToUint64());
    }

    std::map<int, std::deque<Pending>> pending;
    std::vector<Sent> sent;
    std::vector<CSteamID> accepted;
    std::vector<CSteamID> closed;
    std::map<uint64_t, P2PSessionState_t> states;
    std::set<uint64_t> unreadable;
    bool sendSucceeds = true;
    bool acceptSucceeds = true;
};

class Listener : public Transport::ConnectionListener
{
public:
    struct Unconnected
    {
        SteamAddress source;
        uint16_t senderId;
        Bytes payload;
    };

    void OnConnectionEvent(const Transport::ConnectionEvent& event) override
    {
        states.push_back(event.state);
    }
    void OnPacket(const Transport::Packet& packet) override { packets.push_back(packet.payload); }
    void OnUnconnectedPacket(const Transport::UnconnectedPacket& packet) override
    {
        unconnected.push_back(
            {dynamic_cast<const SteamAddress&>(packet.source), packet.senderId, packet.payload});
    }
    bool AcceptConnection(const Transport::Packet& packet) override
    {
        packets.push_back(packet.payload);
        return true;
    }
    bool ClosedByRemote() const
    {
        return !states.empty() && states.back() == Transport::kStateClosedByRemote;
    }

    std::vector<int32_t> states;
    std::vector<Bytes> packets;
    std::vector<Unconnected> unconnected;
};

class Handler : public Transport::EventHandler
{
public:
    void OnDataPacket(uint16_t, uint16_t, const Bytes& payload) override
    {
        data.push_back(payload);
    }
    void OnPlatformPacket(const Net::Address& address, const Bytes& buffer) override
    {
        raw.push_back({address.ToString(), buffer});
    }

    std::vector<Bytes> data;
    std::vector<std::pair<std::string, Bytes>> raw;
};

// A hub endpoint whose sends can be held off as a full socket would.
class BlockingEndpoint : public SteamKit::DatagramEndpoint
{
public:
    explicit BlockingEndpoint(std::unique_ptr<SteamKit::DatagramEndpoint> inner)
        : m_inner(std::move(inner))
    {
    }
    SteamKit::DatagramResult Send(const SteamKit::DatagramAddress& to,
                                  std::span<const uint8_t> bytes) override
    {
        return *blocked ? SteamKit::DatagramResult::WouldBlock : m_inner->Send(to, bytes);
    }
    SteamKit::DatagramResult Receive(std::span<uint8_t> buffer, size_t* size,
                                     SteamKit::DatagramAddress* from) override
    {
        return m_inner->Receive(buffer, size, from);
    }
    SteamKit::DatagramAddress GetBoundAddress() const override
    {
        return m_inner->GetBoundAddress();
    }

    std::shared_ptr<bool> blocked = std::make_shared<bool>(false);

private:
    std::unique_ptr<SteamKit::DatagramEndpoint> m_inner;
};

// A wire packet: version, flags, from, to, then the rest as given.
Bytes Wire(uint8_t version, uint8_t flags, uint16_t from, uint16_t to, const Bytes& rest = {})
{
    Bytes bytes = {version,
                   flags,
                   static_cast<uint8_t>(from),
                   static_cast<uint8_t>(from >> 8),
                   static_cast<uint8_t>(to),
                   static_cast<uint8_t>(to >> 8)};
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    return bytes;
}

Bytes Text(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// Turns "trace_steam_packets" on for its life.
class PacketTraces
{
public:
    PacketTraces()
    {
        const char* argv[] = {"test", "-trace_steam_packets"};
        Plat::Options::SetCommandLine(2, argv);
    }
    ~PacketTraces()
    {
        const char* argv[] = {"test"};
        Plat::Options::SetCommandLine(1, argv);
    }
};

// The Steam service over fakes, the fake peer-to-peer networking, and transports over the
// datagram hub's sockets.
class SteamTransportTest : public steamtest::SteamFixture
{
protected:
    void SetUp() override
    {
        SteamFixture::SetUp();
        user.id = kLocal;
        SteamKit::SetNetworkingForTesting(&networking);
        service = std::make_unique<SteamService>();
        service->SetSocketInterface(nullptr);
    }
    void TearDown() override
    {
        transports.clear();
        service.reset();
        SteamKit::SetNetworkingForTesting(nullptr);
        SteamFixture::TearDown();
    }

    std::unique_ptr<Sockets> HubSockets()
    {
        return std::make_unique<Sockets>(hub.CreateEndpoint({SteamKit::kLoopbackAddress, 0}),
                                         hub.CreateEndpoint({SteamKit::kLoopbackBroadcastAddress,
                                                             Sockets::kDefaultBroadcastPort}),
                                         Sockets::kDefaultBroadcastPort);
    }
    SteamTransport& NewTransport()
    {
        transports.push_back(std::make_unique<SteamTransport>(&handler, HubSockets()));
        return *transports.back();
    }
    void SetLobby(CSteamID lobby, int32_t kind, std::vector<CSteamID> members)
    {
        matchmaking.lobbies[lobby.ToUint64()].owner = members.front();
        matchmaking.lobbies[lobby.ToUint64()].members = std::move(members);
        service->AddKnownLobby(lobby, kind);
    }
    static SteamKit::DatagramAddress HubAddress(const SteamAddress& address)
    {
        return {ntohl(address.GetSocketAddress().sin_addr.s_addr),
                ntohs(address.GetSocketAddress().sin_port)};
    }
    static void RunCallbacks() { SteamAPI_RunCallbacks(); }

    const CSteamID kLocal = User(100);
    const CSteamID kBob = User(200);
    const CSteamID kCarol = User(300);
    FakeNetworking networking;
    SteamKit::VirtualDatagramClock hubClock;
    SteamKit::DatagramHub hub{hubClock, 7};
    Handler handler;
    std::unique_ptr<SteamService> service;
    std::vector<std::unique_ptr<SteamTransport>> transports;
};

TEST_F(SteamTransportTest, ParsesSteamPacketsByVersionAndLength)
{
    struct Case
    {
        const char* name;
        Bytes packet;
        bool raw;  // handed to the event handler unchanged
        int mismatches;
        const char* received;  // the packet trace, or null when none
    };
    const Case cases[] = {
        {"another version", Wire(9, 0, 0, 0), false, 1, nullptr},
        {"empty packet", Wire(10, 0, 0, 0), false, 0,
         "SteamTransport::ReceiveSteamPacket: received packet (sender=match://pub/user/200, "
         "size=16)"},
        {"stamp cut short", Wire(10, 0x01, 0, 0, {1, 2, 3}), true, 0, nullptr},
        {"stamp", Wire(10, 0x01, 0, 0, {1, 2, 3, 4}), false, 0,
         "SteamTransport::ReceiveSteamPacket: received PING packet "
         "(sender=match://pub/user/200, size=16)"},
        {"shorter than the header", {10, 0, 0}, true, 0, nullptr},
        {"data", Wire(10, 0x10, 5, 0, Text("hi")), false, 0,
         "SteamTransport::ReceiveSteamPacket: received NODATA packet "
         "(sender=match://pub/user/200, size=18, payload=2, from=5)"},
    };
    PacketTraces packetTraces;
    service->AddKnownP2PSession(kBob);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        testsupport::TraceCapture traces("SteamTransport::ReceiveSteamPacket: ");
        handler.raw.clear();
        SteamTransport& transport = NewTransport();
        networking.pending[77].push_back({kBob, c.packet});
        transport.Process();
        ASSERT_EQ(handler.raw.size(), c.raw ? 1u : 0u);
        if (c.raw)
        {
            EXPECT_EQ(handler.raw[0].first, "match://pub/user/200");
            EXPECT_EQ(handler.raw[0].second, c.packet);
        }
        EXPECT_EQ(transport.GetStatistics().versionMismatches, c.mismatches);
        ASSERT_EQ(traces.Count(), c.received != nullptr ? 1u : 0u);
        if (c.received != nullptr)
        {
            EXPECT_EQ(traces.Lines()[0], c.received);
        }
    }
}

TEST_F(SteamTransportTest, DatagramChannelByteNamesTheSendersChannel)
{
    struct Case
    {
        Bytes datagram;
        bool delivered;
        uint32_t channel;
    };
    const Bytes packet = Wire(10, 0, 1, 0, Text("ok"));
    auto withByte = [&packet](uint8_t first)
    {
        Bytes datagram = {first};
        datagram.insert(datagram.end(), packet.begin(), packet.end());
        return datagram;
    };
    const Case cases[] = {
        {withByte('R'), true, SteamAddress::kChannelNone},
        {withByte('M'), true, SteamAddress::kChannelMatch},
        {withByte('P'), true, SteamAddress::kChannelParty},
        {withByte('X'), false, 0},
        {{'P'}, false, 0},  // a channel byte and no header
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.datagram[0]);
        SteamTransport& transport = NewTransport();
        Listener listener;
        transport.Connection(&listener, *transport.GetBroadcastAddress());
        auto peer = hub.CreateEndpoint({SteamKit::kLoopbackAddress, 0});
        const auto* local = dynamic_cast<const SteamAddress*>(transport.GetLocalLanAddress());
        ASSERT_NE(local, nullptr);
        peer->Send(HubAddress(*local), c.datagram);
        transport.Process();
        ASSERT_EQ(listener.unconnected.size(), c.delivered ? 1u : 0u);
        EXPECT_EQ(transport.GetCounters().unparsedDatagrams, c.delivered ? 0u : 1u);
        if (c.delivered)
        {
            EXPECT_EQ(listener.unconnected[0].payload, Text("ok"));
            EXPECT_EQ(listener.unconnected[0].senderId, 1);
            EXPECT_EQ(listener.unconnected[0].source.GetKind(), SteamAddress::kKindSocket);
            EXPECT_EQ(listener.unconnected[0].source.GetChannel(), c.channel);
            EXPECT_EQ(HubAddress(listener.unconnected[0].source), peer->GetBoundAddress());
        }
        transport.Close(listener.GetConnectionId());
    }
}

TEST_F(SteamTransportTest, SendsSteamPacketsOnlyToUsersOnASessionChannel)
{
    struct Case
    {
        SteamAddress to;
        uint8_t flags;
        bool succeeds;
        bool handedToSteam;
        EP2PSend kind;
        const char* trace;  // the line the send traces, or null when it traces nothing
    };
    const Case cases[] = {
        {SteamAddress(kBob, 77), 0, true, true, k_EP2PSendUnreliable, nullptr},
        {SteamAddress(kBob, 80), SteamTransport::kFlagVoice, true, true,
         k_EP2PSendUnreliableNoDelay, nullptr},
        {SteamAddress(kBob, 0), 0, true, false, k_EP2PSendUnreliable, nullptr},
        {SteamAddress(CSteamID(), 77), 0, true, false, k_EP2PSendUnreliable,
         "SteamTransport::SendSteamPacketP2P: packet sent to invalid steam ID"},
        {SteamAddress(Lobby(3), 77), 0, true, false, k_EP2PSendUnreliable,
         "SteamTransport::SendSteamPacketP2P: packet sent to steam ID of unexpected type "
         "(remote=match://pub/"},
        {SteamAddress(kBob, 77), 0, false, true, k_EP2PSendUnreliable,
         "SteamTransport::SendSteamPacketP2P: failed to send packet (port=M, "
         "remote=match://pub/user/200, size=19)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.to.ToString());
        testsupport::TraceCapture traces("SteamTransport::");
        networking.sent.clear();
        networking.sendSucceeds = c.succeeds;
        SteamTransport& transport = NewTransport();
        Listener listener;
        const uint16_t id = transport.Connection(&listener, c.to);
        transport.SendToInternal(id, Text("abc"), c.flags);
        transport.Update();
        EXPECT_EQ(transport.GetUnsentCount(), 0u);
        ASSERT_EQ(networking.sent.size(), c.handedToSteam ? 1u : 0u);
        if (c.handedToSteam)
        {
            const Bytes expected = Wire(10, c.flags, id, 0, Text("abc"));
            EXPECT_EQ(networking.sent[0].bytes, expected);
            EXPECT_EQ(networking.sent[0].kind, c.kind);
            EXPECT_EQ(networking.sent[0].channel, static_cast<int>(c.to.GetChannel()));
            EXPECT_EQ(service->IsKnownP2PSession(kBob), c.succeeds);
        }
        if (c.trace == nullptr)
        {
            EXPECT_EQ(traces.Count(), 0u);
        }
        else
        {
            ASSERT_GE(traces.Count(), 1u);
            EXPECT_EQ(traces.Lines()[0].rfind(c.trace, 0), 0u) << traces.Lines()[0];
        }
        if (!c.succeeds)
        {
            EXPECT_EQ(traces.Count("SteamTransport::OnSendFailureP2P: connection failure "
                                   "(steam://pub/user/200)"),
                      1u);
            EXPECT_EQ(networking.closed, std::vector<CSteamID>{kBob});
        }
        transport.Close(id);
    }
}

TEST_F(SteamTransportTest, PingStampAndEchoAreFilledInWhenTheyLeave)
{
    SteamTransport& transport = NewTransport();
    Listener listener;
    const uint16_t id = transport.Connection(&listener, SteamAddress(kBob, 77));
    // The peer's stamp 1000 arrives; the connection echoes it on its next packet.
    networking.pending[77].push_back({kBob, Wire(10, 0x11, 0, 0, {0xE8, 0x03, 0, 0})});
    service->AddKnownP2PSession(kBob);
    clock.milliseconds = 5000;
    transport.Process();
    networking.sent.clear();
    clock.milliseconds = 5040;  // queued 40 ms after the stamp arrived...
    transport.SendToInternal(id, Text("x"), 0);
    clock.milliseconds = 5100;  // ...and sent 60 ms later: the echo holds both waits
    transport.Update();
    // The keep-alive the pass queued asks for a ping; the data packet carries the echo.
    ASSERT_EQ(networking.sent.size(), 2u);
    auto field = [](const Bytes& bytes)
    {
        EXPECT_GE(bytes.size(), 10u);
        return uint32_t{bytes[6]} | (uint32_t{bytes[7]} << 8) | (uint32_t{bytes[8]} << 16) |
               (uint32_t{bytes[9]} << 24);
    };
    EXPECT_EQ(networking.sent[0].bytes[1], 0x11);
    EXPECT_EQ(field(networking.sent[0].bytes), 5100u);  // the stamp is the time of the send
    EXPECT_EQ(networking.sent[1].bytes[1], 0x02);
    EXPECT_EQ(field(networking.sent[1].bytes), 1000u + 100);  // the stamp plus 40 + 60 ms
}

TEST_F(SteamTransportTest, StrangersAreDroppedAndTheirSessionClosedLobbyMembersLetIn)
{
    PacketTraces packetTraces;
    testsupport::TraceCapture traces("SteamTransport::ReceiveSteamPacket");
    SetLobby(Lobby(1), SteamService::kKnownLobbyMatch, {kLocal, kCarol});
    const CSteamID stranger = User(900);
    SteamTransport& transport = NewTransport();
    networking.pending[77].push_back({stranger, Wire(10, 0, 0, 0)});
    networking.pending[77].push_back({kCarol, Wire(10, 0, 0, 0)});
    transport.Process();

    EXPECT_EQ(transport.GetCounters().strangers, 1u);
    EXPECT_EQ(networking.closed, std::vector<CSteamID>{stranger});
    EXPECT_FALSE(service->IsKnownP2PSession(stranger));
    EXPECT_TRUE(service->IsKnownP2PSession(kCarol));
    const std::vector<std::string> lines = traces.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0],
              "SteamTransport::ReceiveSteamPackets: dropping packet from unknown sender (port=M, "
              "sender=steam://pub/user/900, size=6)");
    EXPECT_EQ(lines[1],
              "SteamTransport::ReceiveSteamPacket: received packet (sender=match://pub/user/300, "
              "size=16)");
}

TEST_F(SteamTransportTest, OversizePacketsAreDroppedAndCountedWithoutHoldingUpTheNext)
{
    service->AddKnownP2PSession(kBob);
    SteamTransport& transport = NewTransport();
    networking.pending[77].push_back({kBob, Bytes(1500, 10)});
    networking.pending[77].push_back({kBob, Bytes()});
    networking.pending[77].push_back({kBob, Wire(10, 0, 3, 0, Text("after"))});
    transport.Process();
    EXPECT_EQ(transport.GetCounters().oversizeReceived, 2u);
    EXPECT_EQ(handler.data, std::vector<Bytes>{Text("after")});
    EXPECT_TRUE(networking.pending[77].empty());

    // Sending: a payload over 1,184 bytes can never leave; the packet behind it goes.
    auto peer = hub.CreateEndpoint({SteamKit::kLoopbackAddress, 0});
    sockaddr_in peerAddress{};
    peerAddress.sin_family = AF_INET;
    peerAddress.sin_addr.s_addr = htonl(peer->GetBoundAddress().ip);
    peerAddress.sin_port = htons(peer->GetBoundAddress().port);
    Listener listener;
    const uint16_t id = transport.Connection(&listener, SteamAddress(peerAddress));
    transport.SendToInternal(id, Bytes(SteamTransport::kMaxPayloadSize + 1, 1), 0);
    transport.SendToInternal(id, Bytes(SteamTransport::kMaxPayloadSize, 2), 0);
    transport.Update();
    EXPECT_EQ(transport.GetCounters().oversizeSent, 1u);
    EXPECT_EQ(transport.GetUnsentCount(), 0u);
    uint8_t buffer[2048];
    size_t size = 0;
    SteamKit::DatagramAddress from;
    ASSERT_EQ(peer->Receive(buffer, &size, &from), SteamKit::DatagramResult::Ok);
    EXPECT_EQ(size, 1 + 6 + SteamTransport::kMaxPayloadSize);
    EXPECT_EQ(buffer[0], 'R');
    EXPECT_EQ(peer->Receive(buffer, &size, &from), SteamKit::DatagramResult::WouldBlock);
}

TEST_F(SteamTransportTest, ABlockedSocketKeepsItsPacketsInOrderForTheNextUpdate)
{
    auto endpoint =
        std::make_unique<BlockingEndpoint>(hub.CreateEndpoint({SteamKit::kLoopbackAddress, 0}));
    const std::shared_ptr<bool> blocked = endpoint->blocked;
    SteamTransport transport(&handler, std::make_unique<Sockets>(std::move(endpoint), nullptr,
                                                                 Sockets::kDefaultBroadcastPort));
    auto peer = hub.CreateEndpoint({SteamKit::kLoopbackAddress, 0});
    sockaddr_in peerAddress{};
    peerAddress.sin_family = AF_INET;
    peerAddress.sin_addr.s_addr = htonl(peer->GetBoundAddress().ip);
    peerAddress.sin_port = htons(peer->GetBoundAddress().port);
    Listener listener;
    const uint16_t id =
        transport.Connection(&listener, SteamAddress(peerAddress, SteamAddress::kChannelParty));
    *blocked = true;
    transport.SendToInternal(id, {1}, 0);
    transport.Update();
    EXPECT_EQ(transport.GetUnsentCount(), 1u);
    EXPECT_EQ(transport.GetStatistics().blocked, 1u);
    *blocked = false;
    transport.SendToInternal(id, {2}, 0);
    transport.Update();
    EXPECT_EQ(transport.GetUnsentCount(), 0u);
    uint8_t buffer[64];
    size_t size = 0;
    SteamKit::DatagramAddress from;
    for (uint8_t expected : {1, 2})
    {
        ASSERT_EQ(peer->Receive(buffer, &size, &from), SteamKit::DatagramResult::Ok);
        ASSERT_EQ(size, 8u);
        EXPECT_EQ(buffer[0], 'P');  // the address's channel names the channel byte
        EXPECT_EQ(buffer[7], expected);
    }
}

TEST_F(SteamTransportTest, KnownSessionsAreTracedWhenTheirStateChanges)
{
    testsupport::TraceCapture traces("SteamService::DumpP2PSessionStatus: ");
    service->AddKnownP2PSession(kBob);
    service->AddKnownP2PSession(kCarol);
    P2PSessionState_t state;
    state.m_bConnectionActive = 1;
    state.m_eP2PSessionError = k_EP2PSessionErrorTimeout;
    state.m_nRemoteIP = 0x7F000001;
    state.m_nRemotePort = 4000;
    state.m_nPacketsQueuedForSend = 2;
    networking.states[kBob.ToUint64()] = state;
    networking.unreadable.insert(kCarol.ToUint64());
    SteamTransport& transport = NewTransport();
    transport.Update();
    transport.Update();  // nothing changed since
    EXPECT_EQ(traces.Lines(),
              (std::vector<std::string>{
                  "SteamService::DumpP2PSessionStatus: steam://pub/user/200 ip=127.0.0.1:4000 "
                  "active error=4/Timeout packets=2",
                  "SteamService::DumpP2PSessionStatus: steam://pub/user/300 failed"}));
    EXPECT_TRUE(service->IsKnownP2PSession(kBob));
    EXPECT_FALSE(service->IsKnownP2PSession(kCarol));  // forgotten, not closed
    EXPECT_TRUE(networking.closed.empty());
}

TEST_F(SteamTransportTest, SteamShutdownClosesEverySteamConnectionWithReasonFive)
{
    struct Case
    {
        int32_t before;  // -1: none set
        int32_t after;
    };
    const Case cases[] = {{-1, 5}, {3, 5}, {4, 5}, {5, 5}, {2, 2}, {7, 7}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.before);
        SteamTransport& transport = NewTransport();
        Listener match;
        Listener party;
        Listener lan;
        transport.Connection(&match, SteamAddress(kBob, 77));
        transport.Connection(&party, SteamAddress(kCarol, 80));
        transport.Connection(&lan, SteamAddress(std::string("lan://127.0.0.1:4000")));
        if (c.before != -1)
        {
            transport.SetPeerDisconnectionReason(c.before, "earlier");
        }
        SteamKit::PostCallback(SteamShutdown_t{});
        RunCallbacks();
        transport.Process();
        EXPECT_TRUE(match.ClosedByRemote());
        EXPECT_TRUE(party.ClosedByRemote());
        EXPECT_FALSE(lan.ClosedByRemote());
        Transport::DisconnectionReason reason;
        ASSERT_TRUE(transport.GetPeerDisconnectionReason(reason));
        EXPECT_EQ(reason.code, c.after);
        EXPECT_EQ(reason.text,
                  c.before == c.after && c.before != 5 ? "earlier" : "Steam server shutdown");
        transports.clear();
    }
}

TEST_F(SteamTransportTest, LobbyDeparturesCloseTheConnectionsOfTheirChannel)
{
    SetLobby(Lobby(1), SteamService::kKnownLobbyMatch, {kLocal, kBob, kCarol});
    SetLobby(Lobby(2), SteamService::kKnownLobbyParty, {kLocal, kBob, kCarol});
    SetLobby(Lobby(3), SteamService::kKnownLobbyChat, {kLocal, kBob, kCarol});
    enum : unsigned
    {
        kBobMatch = 1,
        kBobParty = 2,
        kCarolMatch = 4,
        kCarolParty = 8,
    };
    struct Case
    {
        CSteamID lobby;
        CSteamID changed;
        uint32_t state;
        unsigned closed;
        int32_t reason;  // -1: unchanged
        const char* text;
    };
    const Case cases[] = {
        {Lobby(2), kCarol, k_EChatMemberStateChangeLeft, kCarolParty, -1, ""},
        {Lobby(1), kBob, k_EChatMemberStateChangeDisconnected, kBobMatch, 4,
         "Remote player removed from match: Disconnected"},
        {Lobby(1), kLocal, k_EChatMemberStateChangeKicked, kBobMatch | kCarolMatch, 3,
         "Local player removed from match: Kicked"},
        {Lobby(2), kLocal, k_EChatMemberStateChangeBanned, kBobParty | kCarolParty, -1, ""},
        {Lobby(2), kCarol, k_EChatMemberStateChangeEntered, 0, -1, ""},
        {Lobby(3), kCarol, k_EChatMemberStateChangeLeft, 0, -1, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.lobby.GetAccountID() << " " << c.state);
        SteamTransport& transport = NewTransport();
        Listener listeners[4];
        transport.Connection(&listeners[0], SteamAddress(kBob, 77));
        transport.Connection(&listeners[1], SteamAddress(kBob, 80));
        transport.Connection(&listeners[2], SteamAddress(kCarol, 77));
        transport.Connection(&listeners[3], SteamAddress(kCarol, 80));
        LobbyChatUpdate_t update;
        update.m_ulSteamIDLobby = c.lobby.ToUint64();
        update.m_ulSteamIDUserChanged = c.changed.ToUint64();
        update.m_rgfChatMemberStateChange = c.state;
        SteamKit::PostCallback(update);
        RunCallbacks();
        transport.Process();
        unsigned closed = 0;
        for (unsigned i = 0; i < 4; ++i)
        {
            closed |= listeners[i].ClosedByRemote() ? 1u << i : 0u;
        }
        EXPECT_EQ(closed, c.closed);
        Transport::DisconnectionReason reason;
        EXPECT_EQ(transport.GetPeerDisconnectionReason(reason), c.reason != -1);
        if (c.reason != -1)
        {
            EXPECT_EQ(reason.code, c.reason);
            EXPECT_EQ(reason.text, c.text);
        }
        transports.clear();
    }
}

TEST_F(SteamTransportTest, KickForADisconnectClosesEverythingAndCloseFlagsOnMatchSetTheReason)
{
    SteamTransport& transport = NewTransport();
    Listener match;
    Listener party;
    transport.Connection(&match, SteamAddress(kBob, 77));
    transport.Connection(&party, SteamAddress(kCarol, 80));

    LobbyKicked_t kicked;
    kicked.m_ulSteamIDLobby = Lobby(1).ToUint64();
    kicked.m_bKickedDueToDisconnect = 0;  // not for a disconnect: nothing happens
    SteamKit::PostCallback(kicked);
    RunCallbacks();
    transport.Process();
    EXPECT_FALSE(match.ClosedByRemote());

    // A peer's CLOSEALL on the match channel records that the remote left.
    service->AddKnownP2PSession(kBob);
    networking.pending[77].push_back({kBob, Wire(10, 0x14, 0, 0)});
    transport.Process();
    EXPECT_TRUE(match.ClosedByRemote());
    Transport::DisconnectionReason reason;
    ASSERT_TRUE(transport.GetPeerDisconnectionReason(reason));
    EXPECT_EQ(reason.code, 4);
    EXPECT_EQ(reason.text, "Remote player left match");

    kicked.m_bKickedDueToDisconnect = 1;
    SteamKit::PostCallback(kicked);
    RunCallbacks();
    transport.Process();
    EXPECT_TRUE(party.ClosedByRemote());
    ASSERT_TRUE(transport.GetPeerDisconnectionReason(reason));
    EXPECT_EQ(reason.code, 3);
    EXPECT_EQ(reason.text, "Local player kicked from lobby");
}

TEST_F(SteamTransportTest, SessionRequestsAreAcceptedFromKnownPeersAndLobbyMembersOnly)
{
    SetLobby(Lobby(1), SteamService::kKnownLobbyParty, {kLocal, kCarol});
    SetLobby(Lobby(3), SteamService::kKnownLobbyChat, {kLocal, User(500)});
    service->AddKnownP2PSession(kBob);
    struct Case
    {
        CSteamID remote;
        bool acceptSucceeds;
        bool accepted;  // AcceptP2PSessionWithUser called
        bool known;
        bool deferred;
    };
    const Case cases[] = {
        {kBob, true, true, true, false},        // known: accepted again
        {kCarol, false, true, false, false},    // a member, but Steam refuses
        {kCarol, true, true, true, false},      // a member
        {User(500), true, false, false, true},  // in a chat lobby only: waits
        {User(900), true, false, false, true},  // a stranger: waits
    };
    SteamTransport& transport = NewTransport();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.remote.GetAccountID());
        networking.accepted.clear();
        networking.acceptSucceeds = c.acceptSucceeds;
        P2PSessionRequest_t request;
        request.m_steamIDRemote = c.remote;
        SteamKit::PostCallback(request);
        RunCallbacks();
        EXPECT_EQ(networking.accepted.size(), c.accepted ? 1u : 0u);
        EXPECT_EQ(service->IsKnownP2PSession(c.remote), c.known);
        EXPECT_EQ(service->IsDeferredP2PSession(c.remote), c.deferred);
    }
    // A deferred stranger who shows up in a match lobby is accepted then.
    networking.accepted.clear();
    SetLobby(Lobby(4), SteamService::kKnownLobbyMatch, {kLocal, User(900)});
    EXPECT_EQ(networking.accepted, std::vector<CSteamID>{User(900)});
    EXPECT_TRUE(service->IsKnownP2PSession(User(900)));

    // A failed connection ends the session; a report without an error does not.
    for (uint8_t error : {0, 4})
    {
        P2PSessionConnectFail_t failure;
        failure.m_steamIDRemote = kBob;
        failure.m_eP2PSessionError = error;
        SteamKit::PostCallback(failure);
        RunCallbacks();
        EXPECT_EQ(service->IsKnownP2PSession(kBob), error == 0);
    }
    (void)transport;
}

TEST_F(SteamTransportTest, BroadcastReachesEveryInstanceAndTheAnswerComesBack)
{
    SteamTransport& a = NewTransport();
    SteamTransport& b = NewTransport();
    Listener seekerListener;
    Listener hostListener;
    const uint16_t seek = a.Connection(&seekerListener, *a.GetBroadcastAddress());
    b.Connection(&hostListener, *b.GetBroadcastAddress());
    a.SendToInternal(seek, {1, 0x51, 0x48}, 0);
    a.Update();
    b.Process();

    ASSERT_EQ(hostListener.unconnected.size(), 1u);
    const Listener::Unconnected heard = hostListener.unconnected[0];
    EXPECT_EQ(heard.payload, (Bytes{1, 0x51, 0x48}));
    EXPECT_EQ(heard.senderId, 0);  // packets to the broadcast address carry no sender id
    EXPECT_TRUE(heard.source.Equals(*a.GetLocalLanAddress()));

    Listener answer;
    const uint16_t reply = b.Connection(&answer, heard.source);
    b.SendToInternal(reply, Text("here"), 0);
    b.Update();
    a.Process();
    // The answer reaches the seeker's own socket, read first; its own broadcast reaches the
    // shared one.
    ASSERT_EQ(seekerListener.unconnected.size(), 2u);
    EXPECT_EQ(seekerListener.unconnected[0].payload, Text("here"));
    EXPECT_TRUE(seekerListener.unconnected[0].source.Equals(*b.GetLocalLanAddress()));
    EXPECT_TRUE(seekerListener.unconnected[1].source.Equals(*a.GetLocalLanAddress()));
}

TEST_F(SteamTransportTest, WithoutTheServiceSocketsItUsesNoneAndStillServesSteam)
{
    // The service has no sockets here, and the transport none of its own.
    SteamTransport transport(&handler, nullptr);
    EXPECT_EQ(transport.GetLocalLanAddress(), nullptr);
    EXPECT_EQ(transport.GetBroadcastAddress(), nullptr);
    Listener listener;
    const uint16_t id = transport.Connection(&listener, SteamAddress(kBob, 77));
    transport.SendToInternal(id, Text("x"), 0);
    transport.Update();
    EXPECT_EQ(networking.sent.size(), 1u);
    EXPECT_EQ(transport.CreateAddress("party://pub/user/200;lan://127.0.0.1:5")->ToString(),
              "party://pub/user/200");
    EXPECT_EQ(transport.CreateAddress("nonsense"), nullptr);
}

TEST_F(SteamTransportTest, CreatedOverTheServiceSocketsOrItsOwn)
{
    service->SetSocketInterface(HubSockets());
    std::unique_ptr<Transport> shared = Net::CreateSteamTransport(&handler, 0);
    ASSERT_NE(shared->GetLocalLanAddress(), nullptr);
    EXPECT_EQ(shared->GetLocalLanAddress(), service->GetSocketInterface()->GetLocalAddress());
    shared.reset();

    service.reset();  // no Steam service: UDP sockets of its own
    std::unique_ptr<Transport> own = Net::CreateSteamTransport(&handler, 0);
    const auto* local = dynamic_cast<const SteamAddress*>(own->GetLocalLanAddress());
    if (local == nullptr)
    {
        GTEST_SKIP() << "this machine refuses a UDP socket on 127.0.0.1";
    }
    EXPECT_EQ(local->ToString().rfind("lan://127.0.0.1:", 0), 0u);
    EXPECT_EQ(own->GetMaxPacketSize(), 1200);
}

TEST_F(SteamTransportTest, SessionPlatformAnswersFromTheKnownLobbies)
{
    SetLobby(Lobby(1), SteamService::kKnownLobbyAutomatch, {kBob, kLocal});
    SetLobby(Lobby(3), SteamService::kKnownLobbyChat, {kBob, kLocal});
    SteamTransport& transport = NewTransport();
    Net::SteamSessionPlatform platform(&transport);

    EXPECT_TRUE(platform.IsValidLobbyId(Lobby(1).ToUint64()));
    EXPECT_FALSE(platform.IsValidLobbyId(0));
    EXPECT_EQ(platform.GetLobbyKind(Lobby(1).ToUint64()),
              Net::SessionPlatform::kLobbyKindAutomatch);
    EXPECT_EQ(platform.GetLobbyKind(Lobby(3).ToUint64()), Net::SessionPlatform::kLobbyKindNone);
    EXPECT_EQ(platform.GetLobbyKind(Lobby(9).ToUint64()), Net::SessionPlatform::kLobbyKindNone);
    uint64_t owner = 0;
    ASSERT_TRUE(platform.GetLobbyOwner(Lobby(1).ToUint64(), owner));
    EXPECT_EQ(owner, kBob.ToUint64());
    EXPECT_FALSE(platform.GetLobbyOwner(Lobby(9).ToUint64(), owner));
    EXPECT_EQ(platform.GetLocalAccountId(), kLocal.ToUint64());

    const auto address = platform.CreatePeerAddress(kBob.ToUint64(), 80);
    EXPECT_EQ(address->ToString(), "party://pub/user/200");
    EXPECT_TRUE(platform.IsValidPeerAddress(*address));
    EXPECT_FALSE(platform.IsValidPeerAddress(SteamAddress(CSteamID(), 77)));
    EXPECT_FALSE(platform.IsValidPeerAddress(SteamAddress(std::string("lan://127.0.0.1:9"))));
    // A session's own peer address takes the channel of the host's: the transport sends Steam
    // packets on the match and party channels only.
    EXPECT_EQ(platform.GetPeerAddressChannel(*address), Net::SessionPlatform::kChannelParty);
    EXPECT_EQ(platform.GetPeerAddressChannel(SteamAddress(kBob, 77)),
              Net::SessionPlatform::kChannelMatch);
    EXPECT_EQ(platform.GetPeerAddressChannel(SteamAddress(std::string("lan://127.0.0.1:9"))),
              Net::SessionPlatform::kChannelNone);

    Listener match;
    Listener party;
    transport.Connection(&match, SteamAddress(kBob, 77));
    transport.Connection(&party, SteamAddress(kBob, 80));
    platform.ClosePeerConnections(Net::SessionPlatform::kChannelParty);
    transport.Process();
    EXPECT_FALSE(match.ClosedByRemote());
    EXPECT_TRUE(party.ClosedByRemote());
}

// ---- The local-network sockets ----

TEST_F(SteamTransportTest, SocketsSkipEmptyAndOversizeDatagramsAndSendOnlyToSocketAddresses)
{
    std::unique_ptr<Sockets> sockets = HubSockets();
    const SteamAddress* local = sockets->GetLocalAddress();
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(local->ToString().rfind("lan://127.0.0.1:", 0), 0u);
    EXPECT_EQ(sockets->GetBroadcastAddress().ToString(), "lan://127.255.255.255:6112");

    auto peer = hub.CreateEndpoint({SteamKit::kLoopbackAddress, 0});
    peer->Send(HubAddress(*local), Bytes(Sockets::kMaxDatagramSize + 1, 1));
    peer->Send(HubAddress(*local), Bytes());
    peer->Send(HubAddress(*local), Bytes(Sockets::kMaxDatagramSize, 2));
    uint8_t buffer[Sockets::kMaxDatagramSize];
    SteamAddress from(std::string{});
    EXPECT_EQ(sockets->ReceivePacket(from, buffer, Sockets::kLocalSocket),
              Sockets::kMaxDatagramSize);
    EXPECT_EQ(buffer[0], 2);
    EXPECT_EQ(HubAddress(from), peer->GetBoundAddress());
    EXPECT_EQ(sockets->GetOversizeCount(), 1u);
    EXPECT_EQ(sockets->ReceivePacket(from, buffer, Sockets::kLocalSocket), 0);
    EXPECT_EQ(sockets->ReceivePacket(from, buffer, Sockets::kBroadcastSocket), 0);

    bool wouldBlock = true;
    const uint8_t data[] = {1, 2, 3};
    EXPECT_FALSE(sockets->SendPacket(3, SteamAddress(kBob, 77), data, wouldBlock));
    EXPECT_FALSE(wouldBlock);
    EXPECT_FALSE(sockets->SendPacket(Sockets::kMaxDatagramSize + 1, from, data, wouldBlock));
    EXPECT_TRUE(sockets->SendPacket(3, from, data, wouldBlock));

    Sockets none(nullptr, nullptr, 6112);
    EXPECT_EQ(none.GetLocalAddress(), nullptr);
    EXPECT_FALSE(none.SendPacket(3, from, data, wouldBlock));
    EXPECT_EQ(none.ReceivePacket(from, buffer, Sockets::kLocalSocket), 0);
}

TEST_F(SteamTransportTest, TwoInstancesOverUdpMeetOnTheSharedBroadcastPort)
{
    // A free broadcast port of this machine, held open so that it stays free of others.
    std::string error;
    auto probe =
        SteamKit::UdpDatagramEndpoint::Open({SteamKit::kLoopbackBroadcastAddress, 0}, &error);
    if (probe == nullptr)
    {
        GTEST_SKIP() << "this machine refuses a bind to 127.255.255.255: " << error;
    }
    const uint16_t port = probe->GetBoundAddress().port;
    SteamTransport a(&handler, Sockets::OpenUdp(port));
    SteamTransport b(&handler, Sockets::OpenUdp(port));
    ASSERT_NE(a.GetLocalLanAddress(), nullptr);
    ASSERT_NE(b.GetLocalLanAddress(), nullptr);
    EXPECT_FALSE(a.GetLocalLanAddress()->Equals(*b.GetLocalLanAddress()));
    EXPECT_EQ(a.GetBroadcastAddress()->ToString(), "lan://127.255.255.255:" + std::to_string(port));

    Listener seeker;
    Listener host;
    a.SendToInternal(a.Connection(&seeker, *a.GetBroadcastAddress()), {1, 0x51, 0x48}, 0);
    b.Connection(&host, *b.GetBroadcastAddress());
    a.Update();
    b.Process();  // loopback delivers at once
    ASSERT_EQ(host.unconnected.size(), 1u);
    EXPECT_TRUE(host.unconnected[0].source.Equals(*a.GetLocalLanAddress()));

    Listener answer;
    b.SendToInternal(b.Connection(&answer, host.unconnected[0].source), Text("here"), 0);
    b.Update();
    a.Process();
    ASSERT_FALSE(seeker.unconnected.empty());
    EXPECT_EQ(seeker.unconnected[0].payload, Text("here"));

    // The kit's loss switch, fully on, loses every send of the sockets opened under it.
    setenv(SteamKit::kDatagramLossVariable, "1", 1);
    SteamTransport lossy(&handler, Sockets::OpenUdp(port));
    unsetenv(SteamKit::kDatagramLossVariable);
    host.unconnected.clear();
    lossy.SendToInternal(lossy.Connection(nullptr, *lossy.GetBroadcastAddress()), {1}, 0);
    lossy.Update();
    b.Process();
    EXPECT_TRUE(host.unconnected.empty());
}

// A host moves its local socket to the port its joiners were told of; the address it gives
// stays where it was and names the new port, and a datagram to that port reaches it.
TEST_F(SteamTransportTest, TheLocalSocketMovesToTheHostsPort)
{
    std::string error;
    auto probe = SteamKit::UdpDatagramEndpoint::Open({SteamKit::kLoopbackAddress, 0}, &error);
    ASSERT_NE(probe, nullptr) << error;
    const uint16_t taken = probe->GetBoundAddress().port;
    auto free = SteamKit::UdpDatagramEndpoint::Open({SteamKit::kLoopbackAddress, 0}, &error);
    ASSERT_NE(free, nullptr) << error;
    const uint16_t wanted = free->GetBoundAddress().port;
    free.reset();

    SteamTransport host(&handler, Sockets::OpenUdp(Sockets::DefaultBroadcastPort()));
    SteamTransport joiner(&handler, Sockets::OpenUdp(Sockets::DefaultBroadcastPort()));
    const Net::Address* address = host.GetLocalLanAddress();
    ASSERT_NE(address, nullptr);
    const std::string before = address->ToString();
    EXPECT_FALSE(host.MoveLocalSocket(taken)) << "a port in use";
    EXPECT_EQ(host.GetLocalLanAddress()->ToString(), before);
    ASSERT_TRUE(host.MoveLocalSocket(wanted));
    EXPECT_EQ(host.GetLocalLanAddress(), address);
    EXPECT_EQ(address->ToString(), "lan://127.0.0.1:" + std::to_string(wanted));
    EXPECT_TRUE(host.MoveLocalSocket(wanted)) << "the port it has";

    Listener arrived;
    host.Connection(&arrived, *joiner.GetLocalLanAddress());
    std::unique_ptr<Net::Address> target = joiner.CreateAddress(address->ToString());
    ASSERT_NE(target, nullptr);
    joiner.SendToInternal(joiner.Connection(nullptr, *target), Text("join"), 0);
    joiner.Update();
    host.Process();
    ASSERT_EQ(arrived.unconnected.size(), 1u);
    EXPECT_EQ(arrived.unconnected[0].payload, Text("join"));
}

TEST(SteamSocketInterface, BroadcastPortComesFromTheEnvironmentWhenItNamesAPort)
{
    struct Case
    {
        const char* value;  // null: unset
        uint16_t port;
    };
    const Case cases[] = {{nullptr, 6112}, {"7000", 7000}, {"65535", 65535}, {"0", 6112},
                          {"65536", 6112}, {"70x", 6112},  {"", 6112}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value != nullptr ? c.value : "unset");
        if (c.value == nullptr)
        {
            unsetenv(Sockets::kBroadcastPortVariable);
        }
        else
        {
            setenv(Sockets::kBroadcastPortVariable, c.value, 1);
        }
        EXPECT_EQ(Sockets::DefaultBroadcastPort(), c.port);
    }
    unsetenv(Sockets::kBroadcastPortVariable);
}
}  // namespace

#pragma once

// A packet transport over the datagram hub, for tests of whatever runs on a Net::Transport:
// each station owns a unicast endpoint on 127.0.0.1 and shares the broadcast endpoint on
// 127.255.255.255:6112, puts the compact transport header on the wire and reads it back.
//
// Addresses have two kinds, so that both session platforms can be played:
//   lan://127.0.0.1:49152   a local-network address (watched for silence by the transport)
//   p2p://49152/77          a peer-to-peer address: an account (here the station's port) on a
//                           channel (0 when left out; 0 matches every channel)
// A station in peer-to-peer mode names the senders of its unicast datagrams by their
// peer-to-peer address; broadcasts always come from local-network addresses.
//
// HubClock lets the network clock follow the hub's virtual clock, and FakeSessionPlatform
// plays a platform with lobbies for the peer-to-peer kind. A test using these links
// kit_steam_datagram and shared_network_transport.

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kits/steam/datagram/datagramhub.h"
#include "shared/network/core/networkclock.h"
#include "shared/network/session/sessionplatform.h"
#include "shared/network/transport/transport.h"

namespace testsupport
{
inline constexpr uint16_t kHubBroadcastPort = 6112;

class HubAddress final : public Net::Address
{
public:
    static HubAddress Lan(const SteamKit::DatagramAddress& socket)
    {
        HubAddress address;
        address.m_lan = true;
        address.m_socket = socket;
        return address;
    }
    static HubAddress Peer(uint64_t account, uint8_t channel)
    {
        HubAddress address;
        address.m_account = account;
        address.m_channel = channel;
        return address;
    }
    // Null when the text (up to the first ';') names no address.
    static std::unique_ptr<HubAddress> Parse(const std::string& full)
    {
        const std::string text = full.substr(0, full.find(';'));
        unsigned a = 0, b = 0, c = 0, d = 0, port = 0;
        unsigned long long account = 0;
        unsigned channel = 0;
        char tail = 0;
        if (std::sscanf(text.c_str(), "lan://%u.%u.%u.%u:%u%c", &a, &b, &c, &d, &port, &tail) ==
                5 &&
            a < 256 && b < 256 && c < 256 && d < 256 && port < 65536)
        {
            return std::make_unique<HubAddress>(
                Lan({(a << 24) | (b << 16) | (c << 8) | d, static_cast<uint16_t>(port)}));
        }
        const int fields = std::sscanf(text.c_str(), "p2p://%llu/%u%c", &account, &channel, &tail);
        if ((fields == 1 || fields == 2) && channel < 256 &&
            text.find_first_not_of("p2p:/0123456789") == std::string::npos)
        {
            return std::make_unique<HubAddress>(Peer(account, static_cast<uint8_t>(channel)));
        }
        return nullptr;
    }

    std::string ToString() const override
    {
        if (m_lan)
        {
            return "lan://" + m_socket.ToString();
        }
        std::string text = "p2p://" + std::to_string(m_account);
        if (m_channel != 0)
        {
            text += "/" + std::to_string(m_channel);
        }
        return text;
    }
    bool Equals(const Address& other) const override
    {
        const auto* hub = dynamic_cast<const HubAddress*>(&other);
        if (!hub || hub->m_lan != m_lan)
        {
            return false;
        }
        if (m_lan)
        {
            return hub->m_socket == m_socket;
        }
        return hub->m_account == m_account &&
               (hub->m_channel == m_channel || hub->m_channel == 0 || m_channel == 0);
    }
    uint32_t GetIdentifier() const override
    {
        return m_lan ? m_socket.ip : static_cast<uint32_t>(m_account);
    }
    bool IsLocalNetwork() const override { return m_lan; }

    const SteamKit::DatagramAddress& GetSocket() const { return m_socket; }
    uint64_t GetAccount() const { return m_account; }
    uint8_t GetChannel() const { return m_channel; }

private:
    HubAddress() = default;
    bool m_lan = false;
    SteamKit::DatagramAddress m_socket;
    uint64_t m_account = 0;
    uint8_t m_channel = 0;
};

class HubTransport final : public Net::Transport
{
public:
    enum class Mode
    {
        kLocalNetwork,
        kPeerToPeer,
    };

    explicit HubTransport(SteamKit::DatagramHub& hub, Mode mode = Mode::kLocalNetwork,
                          uint16_t port = 0)
        : Transport(nullptr),
          m_mode(mode),
          m_unicast(hub.CreateEndpoint({SteamKit::kLoopbackAddress, port})),
          m_broadcastEndpoint(
              hub.CreateEndpoint({SteamKit::kLoopbackBroadcastAddress, kHubBroadcastPort})),
          m_local(HubAddress::Lan(m_unicast->GetBoundAddress())),
          m_broadcast(HubAddress::Lan({SteamKit::kLoopbackBroadcastAddress, kHubBroadcastPort}))
    {
    }

    // Receives everything that arrived, then hands it to the connections.
    void Process() override
    {
        Receive(*m_unicast, m_mode == Mode::kPeerToPeer);
        Receive(*m_broadcastEndpoint, false);
        ProcessIncomingPackets();
        ProcessConnections();
    }
    // The per-second bookkeeping, then everything queued goes on the wire.
    void Update() override
    {
        Transport::Update();
        QueueOutgoing();
        for (const Unsent& unsent : TakeUnsent())
        {
            const auto* to = dynamic_cast<const HubAddress*>(unsent.destination);
            Header header;
            if (!to || !ReadHeader(unsent.buffer.data(), unsent.buffer.size(), header))
            {
                continue;
            }
            if (onSend)
            {
                onSend(*to, unsent.buffer);
            }
            std::vector<uint8_t> wire(kMaxWireHeaderSize);
            wire.resize(EncodeHeader(header, wire.data()));
            wire.insert(wire.end(), unsent.buffer.begin() + kHeaderSize, unsent.buffer.end());
            SteamKit::DatagramAddress socket = to->GetSocket();
            if (!to->IsLocalNetwork())
            {
                if (to->GetAccount() == 0 || to->GetAccount() > 65535)
                {
                    continue;
                }
                socket = {SteamKit::kLoopbackAddress, static_cast<uint16_t>(to->GetAccount())};
            }
            if (m_unicast->Send(socket, wire) == SteamKit::DatagramResult::Ok)
            {
                CountSent(wire.size());
            }
            else
            {
                CountBlocked();
            }
        }
    }

    const Net::Address* GetLocalLanAddress() const override { return &m_local; }
    const Net::Address* GetBroadcastAddress() const override { return &m_broadcast; }
    std::unique_ptr<Net::Address> CreateAddress(const std::string& text) const override
    {
        return HubAddress::Parse(text);
    }
    uint16_t GetMaxPacketSize() const override { return 1200; }

    // The station's port: its account id in peer-to-peer mode.
    uint16_t GetPort() const { return m_unicast->GetBoundAddress().port; }
    std::string LanText() const { return m_local.ToString(); }
    std::string PeerText(uint8_t channel = 0) const
    {
        return HubAddress::Peer(GetPort(), channel).ToString();
    }
    const SteamKit::DatagramAddress& GetSocket() const { return m_local.GetSocket(); }

    // Told of every packet (16-byte header form) as it goes on the wire.
    std::function<void(const HubAddress& to, const Buffer& packet)> onSend;

private:
    void Receive(SteamKit::DatagramEndpoint& endpoint, bool peerToPeer)
    {
        std::vector<uint8_t> buffer(SteamKit::kMaxDatagramSize);
        for (;;)
        {
            size_t size = 0;
            SteamKit::DatagramAddress from;
            const SteamKit::DatagramResult result = endpoint.Receive(buffer, &size, &from);
            if (result == SteamKit::DatagramResult::WouldBlock ||
                result == SteamKit::DatagramResult::Error)
            {
                return;
            }
            if (result != SteamKit::DatagramResult::Ok)
            {
                continue;
            }
            auto source = std::make_unique<HubAddress>(peerToPeer ? HubAddress::Peer(from.port, 0)
                                                                  : HubAddress::Lan(from));
            ReceiveFromWire(std::move(source), buffer.data(), size, Net::NetworkClock::Now());
        }
    }

    Mode m_mode;
    std::unique_ptr<SteamKit::DatagramEndpoint> m_unicast;
    std::unique_ptr<SteamKit::DatagramEndpoint> m_broadcastEndpoint;
    HubAddress m_local;
    HubAddress m_broadcast;
};

// The network clock on the hub's virtual clock: milliseconds and calendar seconds move
// together.
class HubClock final : public Net::NetworkClock
{
public:
    static constexpr uint32_t kBaseMilliseconds = 1'000'000;
    static constexpr int64_t kBaseSeconds = 1'700'000'000;

    explicit HubClock(const SteamKit::VirtualDatagramClock& clock) : m_clock(clock) {}
    uint32_t GetTimeMilliseconds() override
    {
        return static_cast<uint32_t>(kBaseMilliseconds + m_clock.NowMilliseconds());
    }
    int64_t GetCalendarSeconds() override
    {
        return kBaseSeconds + static_cast<int64_t>(m_clock.NowMilliseconds() / 1000);
    }

private:
    const SteamKit::VirtualDatagramClock& m_clock;
};

// A platform with lobbies for stations in peer-to-peer mode: the signed-in account is the
// station's port.
class FakeSessionPlatform final : public Net::SessionPlatform
{
public:
    explicit FakeSessionPlatform(uint64_t localAccount) : localAccount(localAccount) {}

    bool IsValidLobbyId(uint64_t lobbyId) const override { return lobbyId != 0; }
    int32_t GetLobbyKind(uint64_t lobbyId) const override
    {
        auto found = lobbyKinds.find(lobbyId);
        return found == lobbyKinds.end() ? kLobbyKindNone : found->second;
    }
    bool GetLobbyOwner(uint64_t lobbyId, uint64_t& owner) const override
    {
        auto found = lobbyOwners.find(lobbyId);
        if (found == lobbyOwners.end())
        {
            return false;
        }
        owner = found->second;
        return true;
    }
    std::unique_ptr<Net::Address> CreatePeerAddress(uint64_t account,
                                                    uint8_t channel) const override
    {
        return std::make_unique<HubAddress>(HubAddress::Peer(account, channel));
    }
    uint64_t GetLocalAccountId() const override { return localAccount; }
    bool IsValidPeerAddress(const Net::Address& address) const override
    {
        const auto* hub = dynamic_cast<const HubAddress*>(&address);
        return hub && !hub->IsLocalNetwork() && hub->GetAccount() != 0;
    }
    uint8_t GetPeerAddressChannel(const Net::Address& address) const override
    {
        const auto* hub = dynamic_cast<const HubAddress*>(&address);
        return hub ? hub->GetChannel() : kChannelNone;
    }
    void ClosePeerConnections(uint8_t channel) override { closedChannels.push_back(channel); }

    uint64_t localAccount = 0;
    std::map<uint64_t, int32_t> lobbyKinds;
    std::map<uint64_t, uint64_t> lobbyOwners;
    std::vector<uint8_t> closedChannels;
};
}  // namespace testsupport

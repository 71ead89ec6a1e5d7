#pragma once

// The transport between processes: ENet (reliable UDP) on 127.0.0.1. Every message channel
// travels on an ENet channel of its own, reliable and ordered; the link's own channel 0 carries
// the greeting by which each side learns the other's station identity, and the sender of every
// message is the station of the link it came in on. A link that times out, or a peer that
// leaves, raises kPeerLost.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "shared/network/transport/stationlink.h"

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;

namespace Net
{
class ENetTransport : public StationLink
{
public:
    struct Settings
    {
        uint64_t localStation = 0;
        uint16_t port = 0;  // 0: an ephemeral port, see GetPort
        size_t maxPeers = 16;
        uint32_t timeoutMillis = 5000;  // a silent link is lost after this long
    };

    // Null (traced) when the host cannot be made.
    static std::unique_ptr<ENetTransport> Create(const Settings& settings);
    ~ENetTransport() override;
    ENetTransport(const ENetTransport&) = delete;
    ENetTransport& operator=(const ENetTransport&) = delete;

    uint16_t GetPort() const { return m_port; }
    // Starts a link to the station listening on that port of 127.0.0.1.
    bool Connect(uint16_t port);
    // Runs ENet for up to `waitMillis`, collecting what arrives for Poll.
    void Service(uint32_t waitMillis);
    // Links whose peer has greeted.
    size_t GetLinkedCount() const { return m_byStation.size(); }
    // Whether the link to the station is one this machine started with Connect (and not one a
    // peer started to it).
    bool IsOutgoingLink(uint64_t station) const;

    // StationLink
    uint64_t GetLocalStation() const override { return m_settings.localStation; }
    bool Send(uint64_t station, uint32_t channel, const std::vector<uint8_t>& body) override;
    void Poll(std::vector<StationLinkEvent>& out) override;
    // Flushes what was sent, tells every peer and waits (a bounded time) for them to let go.
    void Disconnect() override;
    // ENet's smoothed round trip of the link.
    uint32_t GetRoundTripMs(uint64_t station) const override;

    // The ENet channel that carries a message channel (1 and up for the program's channels).
    static uint8_t GetENetChannel(uint32_t channel);
    static constexpr size_t kENetChannelCount = 9;

private:
    ENetTransport(const Settings& settings, ENetHost* host, uint16_t port);
    void OnReceive(ENetPeer* peer, const uint8_t* data, size_t size);
    void OnLost(ENetPeer* peer);

    Settings m_settings;
    ENetHost* m_host;
    uint16_t m_port;
    std::map<ENetPeer*, uint64_t> m_byPeer;  // 0 until the peer greeted
    std::map<uint64_t, ENetPeer*> m_byStation;
    std::set<ENetPeer*> m_outgoing;  // the peers Connect made
    std::vector<StationLinkEvent> m_events;
};
}  // namespace Net

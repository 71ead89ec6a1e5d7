#pragma once

// One participant of a session as this machine sees it: its id, flags and custom data, its
// routes (one per address it can be reached at, each a connection listener of the transport)
// and its reliable link (peerlink.h), whose owner it is. The session creates peers, sends
// through them and runs Update once per session update.
//
// Everything here runs under the session lock.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shared/network/session/peerlink.h"
#include "shared/network/session/session.h"
#include "shared/network/transport/transport.h"

namespace Net
{
class Session::Peer final : public SessionMemoryPool, public PeerLinkOwner
{
public:
    class Route;
    using RoutePtr = std::unique_ptr<Route>;

    // An unconnected packet a listening route heard, parsed.
    struct Introduction
    {
        uint16_t senderId = 0;
        std::unique_ptr<Address> source;
        SessionMessage::MessagePtr message;
    };

    static constexpr int64_t kRouteCheckStepSeconds = 5;
    static constexpr int64_t kRouteCheckMaxSeconds = 120;

    Peer(Transport& transport, uint16_t id, bool isLocal, bool isHost,
         std::vector<uint8_t> customData, int64_t nowSeconds);
    ~Peer() override;
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    // Identity.
    uint16_t GetId() const { return m_id; }
    void SetId(uint16_t id);
    bool IsLocal() const { return m_isLocal; }
    bool IsHost() const { return m_isHost; }
    void SetHost(bool isHost) { m_isHost = isHost; }
    const std::vector<uint8_t>& GetCustomData() const { return m_customData; }
    void SetCustomData(std::vector<uint8_t> data) { m_customData = std::move(data); }
    SessionPeerInfo GetInfo() const { return {m_id, m_isLocal, m_isHost}; }
    bool IsMarkedForDeath() const { return m_markedForDeath; }
    void MarkForDeath();

    // Routes.
    // A new route to `address` (OPEN); null when the transport has no id for it.
    Route* AddRoute(const Address& address, bool listening);
    Route* FindRoute(const Address& address) const;
    const std::vector<RoutePtr>& GetRoutes() const { return m_routes; }
    // The ';'-joined texts of the routes' addresses.
    std::string GetAddressText() const;
    // True when a route is CONNECTED and the link still gets its packets acknowledged.
    bool HasWorkingRoute() const;

    // Traffic.
    bool Send(const SessionMessage::Message& message, bool reliable, bool sequenced, bool compress,
              bool control, uint64_t messageCounter);
    bool SendNudge();
    // Dead routes, introductions, delivery, retiring and resending.
    void Update();
    void HandleExtendedAck(uint16_t sequence) { m_link.HandleExtendedAck(sequence); }
    std::vector<Introduction> TakeIntroductions();
    // The messages kept back at the last update, then those delivered since.
    std::vector<SessionMessage::MessagePtr> TakeMessages();
    // Hands `message` back to the next TakeMessages.
    void KeepForNextUpdate(SessionMessage::MessagePtr message);
    const PeerLink& GetLink() const { return m_link; }
    PeerLink& GetLink() { return m_link; }
    // The route statistics line.
    void TraceRoutes() const;

    // The route-check back-off: true when due (and then moves on to the next interval).
    bool RouteCheckDue(int64_t nowSeconds);
    void RestartRouteCheck(int64_t nowSeconds);

    // PeerLinkOwner.
    size_t GetPacketCapacity() override;
    bool HasUsableRoute() override;  // a route is OPEN or CONNECTED
    bool SendPacket(const uint8_t* data, size_t size, uint8_t callerFlags) override;

private:
    void DestroyDeadRoutes();
    // Parses the introductions (join requests to a host, route checks) a listening route heard.
    void ProcessNewIncoming(Route& route);

    Transport& m_transport;
    uint16_t m_id = 0;
    bool m_isLocal = false;
    bool m_isHost = false;
    bool m_markedForDeath = false;
    std::vector<uint8_t> m_customData;
    std::vector<RoutePtr> m_routes;
    std::vector<Introduction> m_introductions;
    std::vector<SessionMessage::MessagePtr> m_keptMessages;
    int64_t m_routeCheckLastSeconds = 0;
    int64_t m_routeCheckIntervalSeconds = 0;
    PeerLink m_link;
};

class Session::Peer::Route final : public Transport::ConnectionListener
{
public:
    struct UnconnectedRecord
    {
        uint16_t senderId = 0;
        std::unique_ptr<Address> source;
        Transport::Buffer payload;
    };
    struct ConnectedRecord
    {
        uint16_t ownId = 0;
        uint16_t senderId = 0;
        Transport::Buffer payload;
    };

    Route(Peer& owner, Transport& transport, std::unique_ptr<Address> address, bool listening);
    // Closes the connection id.
    ~Route() override;
    // Registers with the transport; false when no id was given.
    bool Open();

    // Stores the remote id and reports CONNECTED.
    void MarkConnected(uint16_t remoteId);
    // A route to this machine's own address never pings.
    void ClearPingState();

    // The last reported state; CLOSED before any report.
    int32_t GetState() const;
    bool IsUsable() const;
    bool IsConnected() const { return GetState() == Transport::kStateConnected; }
    bool IsListening() const { return m_listening; }
    const Address& GetAddress() const { return *m_address; }
    Peer& GetPeer() const { return m_owner; }

    std::vector<UnconnectedRecord>& GetUnconnected() { return m_unconnected; }
    std::vector<ConnectedRecord>& GetConnected() { return m_connected; }
    void ClearPackets();

    // Transport::ConnectionListener.
    void OnConnectionEvent(const Transport::ConnectionEvent& event) override;
    void OnPacket(const Transport::Packet& packet) override;
    void OnUnconnectedPacket(const Transport::UnconnectedPacket& packet) override;
    bool AcceptConnection(const Transport::Packet& packet) override;

private:
    Peer& m_owner;
    Transport& m_transport;
    std::unique_ptr<Address> m_address;
    bool m_listening = false;
    std::vector<UnconnectedRecord> m_unconnected;
    std::vector<ConnectedRecord> m_connected;
};
}  // namespace Net

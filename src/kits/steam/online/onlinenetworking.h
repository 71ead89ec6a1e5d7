#pragma once

// The online ISteamNetworking: one datagram endpoint per process (a UDP socket on 127.0.0.1).
// Once logged on it asks the service for a one-time token and sends it from the endpoint to
// the service's UDP port, until the service echoes it: the service then knows the endpoint the
// user's datagrams come from. Each datagram carries a small header (kit datagrams in
// docs/formats/session-protocol.md) naming its sender and channel.
//
// Sending to a user asks the service for that user's endpoint on first use; the service
// answers only when both share a lobby. Until the answer, up to kMaxQueuedPackets packets wait
// for the user (more are refused); a refusal drops them and raises P2PSessionConnectFail_t.
// A datagram is taken only when it came from the endpoint the service gave for the id its
// header names; when that endpoint is not known yet it is held (bounded) until the service
// answers. Anything else is dropped and counted. A user's first datagram raises
// P2PSessionRequest_t; its datagrams wait until AcceptP2PSessionWithUser (sending to the user
// accepts it too).

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "kits/steam/datagram/datagramendpoint.h"
#include "kits/steam/steamnetworking.h"

namespace SteamKit::Online
{
class OnlineClient;

// The kit datagram header: u8 version (1), u64 sender Steam id (little-endian), u8 channel.
inline constexpr uint8_t kKitDatagramVersion = 1;
inline constexpr size_t kKitDatagramHeaderBytes = 10;
inline constexpr size_t kMaxKitDatagramBytes = kKitDatagramHeaderBytes + kMaxP2PPacketSize;

struct KitDatagram
{
    uint64_t sender = 0;
    uint8_t channel = 0;
    std::span<const uint8_t> payload;
};
// Reads a kit datagram; nothing for a wrong version, a short datagram, sender 0 or a payload
// that is empty or over kMaxP2PPacketSize.
std::optional<KitDatagram> ReadKitDatagram(std::span<const uint8_t> bytes);
std::vector<uint8_t> WriteKitDatagram(uint64_t sender, uint8_t channel,
                                      std::span<const uint8_t> payload);

class OnlineNetworking final : public ISteamNetworking
{
public:
    static constexpr size_t kMaxQueuedPackets = 32;      // per user, waiting for its endpoint
    static constexpr size_t kMaxHeldDatagrams = 64;      // all users, waiting for the check
    static constexpr size_t kMaxReceivedPackets = 1024;  // waiting to be read, all channels
    static constexpr int64_t kTokenResendMs = 500;

    // `endpoint` null: a UDP endpoint on 127.0.0.1 is opened (none: every send fails).
    OnlineNetworking(OnlineClient& client, std::unique_ptr<DatagramEndpoint> endpoint = nullptr);
    ~OnlineNetworking() override;
    OnlineNetworking(const OnlineNetworking&) = delete;
    OnlineNetworking& operator=(const OnlineNetworking&) = delete;

    // Registers the endpoint with the service and reads what arrived (SteamAPI_RunCallbacks).
    void Pump();

    bool SendP2PPacket(CSteamID remote, const void* data, uint32_t size, EP2PSend sendType,
                       int channel) override;
    bool IsP2PPacketAvailable(uint32_t* size, int channel) override;
    bool ReadP2PPacket(void* destination, uint32_t destinationSize, uint32_t* size,
                       CSteamID* remote, int channel) override;
    bool AcceptP2PSessionWithUser(CSteamID remote) override;
    bool CloseP2PSessionWithUser(CSteamID remote) override;
    bool GetP2PSessionState(CSteamID remote, P2PSessionState_t* state) override;

    // Whether the service has confirmed the endpoint.
    bool IsRegistered() const { return m_registered; }
    // Datagrams dropped: unreadable, from a source the service did not give for their sender,
    // from a user the service refused, or over a bound.
    uint64_t GetDroppedDatagramCount() const { return m_dropped; }
    DatagramEndpoint* GetEndpoint() { return m_endpoint.get(); }

private:
    struct Packet
    {
        uint64_t sender = 0;
        std::vector<uint8_t> bytes;
    };
    struct Session
    {
        bool accepted = false;
        bool requestRaised = false;
        bool lookupPending = false;
        bool refused = false;
        bool heard = false;
        std::optional<DatagramAddress> endpoint;
        std::deque<std::pair<uint8_t, std::vector<uint8_t>>> outgoing;  // channel, payload
        std::deque<std::pair<uint8_t, std::vector<uint8_t>>> unaccepted;
    };
    struct Held
    {
        DatagramAddress from;
        std::vector<uint8_t> bytes;
    };

    void Register();
    void ReadEndpoint();
    void Take(const DatagramAddress& from, std::span<const uint8_t> bytes);
    void Deliver(uint64_t sender, Session& session, uint8_t channel,
                 std::span<const uint8_t> payload);
    void Lookup(uint64_t user);
    void OnLookup(uint64_t user, bool ok, const DatagramAddress& endpoint);
    bool SendNow(const DatagramAddress& to, uint8_t channel, std::span<const uint8_t> payload);

    OnlineClient& m_client;
    std::unique_ptr<DatagramEndpoint> m_endpoint;
    // Registration
    bool m_tokenAsked = false;
    uint64_t m_token = 0;
    DatagramAddress m_service;
    bool m_registered = false;
    int64_t m_lastTokenSentMs = 0;
    // Sessions and packets
    std::map<uint64_t, Session> m_sessions;
    std::deque<Held> m_held;
    std::map<int, std::deque<Packet>> m_received;
    size_t m_receivedCount = 0;
    uint64_t m_dropped = 0;
    // Lets a handler that outlives this object see that it went.
    std::shared_ptr<OnlineNetworking*> m_self;
};
}  // namespace SteamKit::Online

#pragma once

// The packet layer under every peer-to-peer session. It keeps one connection record per remote
// address, hands out 16-bit connection ids to connection listeners (the session's routes and the
// local-network broadcast listener), frames every outgoing packet with the 16-byte transport
// header, measures round-trip time with piggy-backed ping stamps, notices silent local-network
// peers, tells listeners when a connection opens, closes or is lost, and keeps bandwidth figures
// for the trace log.
//
// The transport sends and receives nothing itself: a platform part derived from it fills the
// received list (ReceiveFromWire or AddReceived), drains the unsent list (QueueOutgoing, then
// TakeUnsent) and answers the address questions. Bytes on the wire use the compact header form
// (EncodeHeader / DecodeHeader); the queues hold the 16-byte form:
//
//   0      version, always 10
//   1      flags (kFlag*; bits above 0x10 are the caller's own)
//   2-3    sender's connection id, little-endian; 0 on packets to the broadcast address
//   4-5    receiver's connection id as the sender knows it, 0 while unknown
//   6-7    zero
//   8-11   ping stamp, the sender's clock in ms (flag 0x01)
//   12-15  ping echo (flag 0x02)
//
// No lock of its own: every call comes under the session manager's lock. Time comes from
// Net::NetworkClock.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shared/network/core/address.h"
#include "shared/network/core/networkmemorypool.h"

namespace Net
{
struct TransportConnection;

class Transport : public SessionMemoryPool
{
public:
    using Buffer = std::vector<uint8_t>;

    static constexpr uint8_t kVersion = 10;
    static constexpr size_t kHeaderSize = 16;
    static constexpr size_t kMaxWireHeaderSize = 14;
    static constexpr uint8_t kFlagPingStamp = 0x01;
    static constexpr uint8_t kFlagPingEcho = 0x02;
    static constexpr uint8_t kFlagCloseAll = 0x04;
    static constexpr uint8_t kFlagCloseConnection = 0x08;
    static constexpr uint8_t kFlagControl = 0x10;

    static constexpr uint8_t kDefaultChannel = 82;
    static constexpr int32_t kDefaultParameter = 50;
    static constexpr int32_t kNoReason = -1;

    enum State : int32_t
    {
        kStateOpen = 0,
        kStateConnected = 1,
        kStateClosed = 2,
        kStateLost = 3,
        kStateClosedByRemote = 4,
    };
    // The name the route statistics print for a state ("UNKNOWN" outside the range).
    static const char* StateName(int32_t state);

    struct Header
    {
        uint8_t version = kVersion;
        uint8_t flags = 0;
        uint16_t senderId = 0;
        uint16_t receiverId = 0;
        uint32_t pingStamp = 0;
        uint32_t pingEcho = 0;
    };
    // Writes the 16-byte form to `out`.
    static void WriteHeader(const Header& header, uint8_t* out);
    // Reads the 16-byte form; false when fewer than 16 bytes remain.
    static bool ReadHeader(const uint8_t* data, size_t size, Header& header);
    // Writes the compact wire form (6 bytes, then the stamp and the echo when flagged) into
    // `out` (room for kMaxWireHeaderSize bytes) and answers its length: 6, 10 or 14.
    static size_t EncodeHeader(const Header& header, uint8_t* out);
    // Reads a compact header from the front of a wire packet; answers the bytes it used, or 0
    // when the packet is shorter than its flags say. The version is not checked here.
    static size_t DecodeHeader(const uint8_t* data, size_t size, Header& header);

    struct ConnectionEvent
    {
        int32_t state = kStateOpen;
        // The connection's address; it lives as long as the transport.
        const Address* address = nullptr;
    };

    struct Packet
    {
        uint16_t connectionId = 0;  // the listener's own id
        uint16_t senderId = 0;
        const Buffer& payload;
    };

    struct UnconnectedPacket
    {
        uint16_t senderId = 0;
        const Address& source;
        const Buffer& payload;
    };

    class ConnectionListener : public SessionMemoryPool
    {
    public:
        virtual ~ConnectionListener() = default;
        // A new state was reported.
        virtual void OnConnectionEvent(const ConnectionEvent& event) = 0;
        // A packet arrived on this listener's connection.
        virtual void OnPacket(const Packet& packet) = 0;
        // A packet arrived that no connection claimed.
        virtual void OnUnconnectedPacket(const UnconnectedPacket& packet) = 0;
        // A packet arrived for this listener while it is still opening; true accepts it (the
        // listener then handles it as OnPacket would).
        virtual bool AcceptConnection(const Packet& packet) = 0;

        uint16_t GetRemoteId() const { return m_remoteId; }
        void SetRemoteId(uint16_t id) { m_remoteId = id; }
        uint16_t GetConnectionId() const { return m_connectionId; }
        // The last state reported, if any.
        const std::optional<ConnectionEvent>& GetLastEvent() const { return m_lastEvent; }

    protected:
        ConnectionListener() = default;

    private:
        friend class Transport;
        uint16_t m_remoteId = 0;
        uint16_t m_connectionId = 0;
        std::optional<ConnectionEvent> m_lastEvent;
    };

    class EventHandler
    {
    public:
        virtual ~EventHandler() = default;
        // Every data packet the transport processes, before it reaches a listener.
        virtual void OnDataPacket(uint16_t receiverId, uint16_t senderId,
                                  const Buffer& payload) = 0;
        // Every packet the platform set aside for the handler.
        virtual void OnPlatformPacket(const Address& address, const Buffer& buffer) = 0;
    };

    struct Unsent
    {
        const Address* destination = nullptr;  // lives as long as the transport
        uint32_t queuedMs = 0;
        Buffer buffer;  // the 16-byte header form
    };

    struct DisconnectionReason
    {
        int32_t code = kNoReason;
        std::string text;
    };

    struct Statistics
    {
        int64_t currentSecond = 0;
        uint8_t seconds = 0;
        uint32_t highestSent = 0;
        uint32_t averageSent = 0;
        uint32_t highestReceived = 0;
        uint32_t averageReceived = 0;
        uint32_t sentThisSecond = 0;
        uint32_t receivedThisSecond = 0;
        uint32_t blocked = 0;
        uint16_t largestPacket = 0;
        uint16_t versionMismatches = 0;
        uint32_t largestUnsent = 0;
    };

    explicit Transport(EventHandler* eventHandler);
    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;
    virtual ~Transport();

    // The bandwidth statistics step; a platform's override calls this one first.
    virtual void Update();
    // The receive step; a platform's override receives into the received list, then calls
    // ProcessIncomingPackets and ProcessConnections.
    virtual void Process() {}
    // This machine's local-network address; null when it has none.
    virtual const Address* GetLocalLanAddress() const = 0;
    // The local-network broadcast address; null when there is none.
    virtual const Address* GetBroadcastAddress() const = 0;
    // A new address from its text form (text from the first ';' on is ignored); null when the
    // text names no address.
    virtual std::unique_ptr<Address> CreateAddress(const std::string& text) const = 0;
    virtual bool AddressesEqual(const Address& a, const Address& b) const { return a.Equals(b); }
    // The copy a connection record keeps of an address; by default made from its text form. A
    // platform whose addresses hold more than their text (a channel) copies them whole.
    virtual std::unique_ptr<Address> CopyAddress(const Address& address) const
    {
        return CreateAddress(address.ToString());
    }
    // Called when the player's profile changes.
    virtual void OnProfileChanged() {}
    virtual uint16_t GetMaxPacketSize() const = 0;

    // A new connection id for `address`, mapped to `listener` when one is given (which is told
    // CONNECTED when it knows its remote id, else OPEN). 0 when no id could be made.
    uint16_t Connection(ConnectionListener* listener, const Address& address);
    // Ends the id: a listener that knows its remote side has a close packet sent and is told
    // CLOSED.
    void Close(uint16_t id);
    // Frames `payload` with the transport header and queues it on the id's connection.
    void SendToInternal(uint16_t id, const Buffer& payload, uint8_t callerFlags);
    // Moves received packets into their connections' incoming queues.
    void ProcessIncomingPackets();
    // Pings, silence, keep-alives and delivery of every connection's incoming packets.
    void ProcessConnections();
    // Moves every connection's queued packets, oldest first, into the unsent list.
    void QueueOutgoing();

    // Platform side.
    // The unsent list, emptied.
    std::vector<Unsent> TakeUnsent();
    // Puts packets the platform could not send yet back in front of the unsent list, in their
    // order, for the next attempt.
    void KeepUnsent(std::vector<Unsent> kept);
    // A packet in the 16-byte form received from `source` at `receiptMs`.
    void AddReceived(std::unique_ptr<Address> source, Buffer packet, uint32_t receiptMs);
    // A packet as it came off the wire (compact header); one of another version, or too short
    // for its header, is counted and dropped. False when dropped.
    bool ReceiveFromWire(std::unique_ptr<Address> source, const uint8_t* data, size_t size,
                         uint32_t receiptMs);
    // A packet set aside for the event handler, handed on by the next ProcessIncomingPackets.
    void AddPlatformPacket(std::unique_ptr<Address> address, Buffer buffer);
    // The platform put `bytes` on the wire.
    void CountSent(size_t bytes);
    // The platform refused a send.
    void CountBlocked() { ++m_stats.blocked; }

    bool GetPeerDisconnectionReason(DisconnectionReason& out) const;
    void SetPeerDisconnectionReason(int32_t code, const std::string& text);
    void ClearPeerDisconnectionReason();

    // The published round-trip time of the id's connection in ms; 0 when the id has none.
    uint32_t GetPing(uint16_t id) const;
    // The address of the id's connection; null when the id has none.
    const Address* GetConnectionAddress(uint16_t id) const;
    // The payload room of the id's connection; 0 when the id has none.
    size_t GetPayloadCapacity(uint16_t id) const;
    // The addresses of the connections that a listener still holds open or connected, in
    // connection order; each lives as long as the transport.
    std::vector<const Address*> GetOpenConnectionAddresses() const;
    // The listener mapped to the id; null when none.
    ConnectionListener* GetListener(uint16_t id) const;
    // Gives the id's listener its remote id and reports CONNECTED to it.
    void MarkConnected(uint16_t id, uint16_t remoteId);
    // Stops pinging and watching the id's connection (a connection to this machine itself).
    void ClearConnectionPingState(uint16_t id);
    // True when some listener's last state is OPEN or CONNECTED.
    bool HasLiveListeners() const;

    uint8_t GetChannel() const { return m_channel; }
    void SetChannel(uint8_t channel) { m_channel = channel; }
    int32_t GetParameter() const { return m_parameter; }
    void SetParameter(int32_t value) { m_parameter = value; }
    const Statistics& GetStatistics() const { return m_stats; }
    size_t GetUnsentCount() const { return m_unsent.size(); }

private:
    struct Received
    {
        std::unique_ptr<Address> source;
        Buffer buffer;
        uint32_t receiptMs = 0;
    };
    struct PlatformPacket
    {
        std::unique_ptr<Address> address;
        Buffer buffer;
    };

    uint16_t NextId();
    TransportConnection* FindConnection(const Address& address) const;
    TransportConnection* CreateConnection(const Address& address);
    TransportConnection* LookUp(uint16_t id) const;
    bool IsRemoteAddress(const Address& address) const;
    bool IsBroadcast(const Address& address) const;
    // The listeners whose ids map to `connection`, in id order.
    std::vector<ConnectionListener*> ListenersOf(const TransportConnection* connection) const;
    bool HasLiveListener(const TransportConnection* connection) const;
    void Notify(ConnectionListener& listener, int32_t state, const Address* address);
    // Tells every listener of `connection` the state; one closed or gone meanwhile is skipped.
    void NotifyAll(TransportConnection& connection, int32_t state);
    void QueueControl(TransportConnection& connection, uint8_t flags, uint16_t senderId,
                      uint16_t receiverId);
    void HandleIncoming(TransportConnection& connection, const Buffer& packet, uint32_t receiptMs);
    void AddSample(TransportConnection& connection, uint32_t sample);
    // Milliseconds on a 64-bit count that follows the network clock across its wrap.
    uint64_t NowMs64();
    int64_t NowSeconds() { return static_cast<int64_t>(NowMs64() / 1000); }

    uint8_t m_channel = kDefaultChannel;
    EventHandler* m_eventHandler;
    uint16_t m_lastId = 0;
    std::map<uint16_t, TransportConnection*> m_connectionMap;
    std::map<uint16_t, ConnectionListener*> m_listenerMap;
    std::vector<std::unique_ptr<TransportConnection>> m_connections;
    std::vector<Unsent> m_unsent;
    std::vector<Received> m_received;
    std::vector<PlatformPacket> m_platformPackets;
    DisconnectionReason m_reason;
    Statistics m_stats;
    int32_t m_parameter = kDefaultParameter;
    uint32_t m_clockMs = 0;
    uint64_t m_clockMs64 = 0;
    bool m_clockStarted = false;
};

// One remote address's connection record.
struct TransportConnection
{
    bool pingRequestDue = false;
    bool pingReplyDue = false;
    bool remote = false;
    uint32_t peerStamp = 0;
    uint32_t peerStampArrivalMs = 0;
    uint32_t samples = 0;
    uint32_t averageRtt = 0;
    std::unique_ptr<Address> address;
    std::vector<Transport::Buffer> outgoing;
    std::vector<uint32_t> outgoingMs;
    std::vector<Transport::Buffer> incoming;
    std::vector<uint32_t> incomingMs;
    uint32_t ping = 0;
    size_t payloadCapacity = 0;
    int64_t lastReceiptSeconds = 0;
    int64_t lastPingSeconds = 0;
};
}  // namespace Net

#pragma once

// Reliable, in-order delivery between this machine and one peer, on top of the packets its
// routes carry: per-peer sequence numbers, the acknowledgement carried in every header,
// resends every 500 ms, a store for packets that arrive early, extended acknowledgements,
// fragments for reliable messages larger than one packet and optional compression.
//
// The link owns no routes: its owner sends the packets to every usable route and hands back
// the packets that arrive.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "shared/network/session/sessionmessage.h"

namespace Net
{
class PeerLinkOwner
{
public:
    virtual ~PeerLinkOwner() = default;
    // The payload capacity of one transport packet on the first route.
    virtual size_t GetPacketCapacity() = 0;
    // True when some route is OPEN or CONNECTED.
    virtual bool HasUsableRoute() = 0;
    // Sends one packet (session header included) to every usable route; true when one took it.
    virtual bool SendPacket(const uint8_t* data, size_t size, uint8_t callerFlags) = 0;
};

class PeerLink
{
public:
    static constexpr size_t kMaxStored = 100;
    static constexpr uint32_t kResendMilliseconds = 500;
    static constexpr int64_t kExtendedAckSeconds = 250;
    // With reliable packets outstanding, this long without any acknowledgement means the
    // link no longer works.
    static constexpr uint32_t kNoAckMilliseconds = 60000;

    PeerLink(PeerLinkOwner& owner, uint16_t peerId) : m_owner(owner), m_peerId(peerId) {}

    void SetPeerId(uint16_t peerId) { m_peerId = peerId; }
    void MarkForDeath() { m_markedForDeath = true; }

    // False when marked for death, when the message cannot be written, when an unreliable
    // message does not fit one packet or when no route took any packet.
    bool Send(const SessionMessage::Message& message, bool reliable, bool sequenced, bool compress,
              bool control, uint64_t messageCounter);
    // One received packet, session header included. Packets shorter than the header or
    // without its marker are dropped.
    void ReceivePacket(const uint8_t* data, size_t size);
    // Retires acknowledged packets, resends, acknowledges and sends extended acknowledgements.
    void Update();
    // A sequence number the peer listed in an extended acknowledgement.
    void HandleExtendedAck(uint16_t sequence);

    // The messages received in order since the last call (invalid ones included).
    std::vector<SessionMessage::MessagePtr> TakeMessages();

    // False once reliable packets stayed unacknowledged for kNoAckMilliseconds.
    bool IsWorking() const;

    uint32_t GetReceipts() const { return m_receipts; }
    size_t GetUnackedCount() const { return m_unacked.size(); }
    size_t GetStoredCount() const { return m_stored.size(); }
    uint32_t GetStoredHighWater() const { return m_storedHighWater; }
    uint32_t GetDroppedPartialMessages() const { return m_droppedPartials; }
    uint16_t GetLastInOrder() const { return m_lastInOrder; }
    uint32_t GetCompressionSaving() const { return m_compressionSaving; }
    uint32_t GetCompressedSize() const { return m_compressedSize; }

    // For tests of the wrap: the next reliable number sent follows `sequence`, and the next
    // expected one follows `lastInOrder`.
    void SetSequenceState(uint16_t sequence, uint16_t lastInOrder)
    {
        m_nextReliable = sequence;
        m_lastInOrder = lastInOrder;
    }

private:
    struct Unacked
    {
        uint64_t counter = 0;
        uint16_t fragmentIndex = 0;
        uint8_t flags = 0;
        uint16_t sequence = 0;
        std::vector<uint8_t> payload;
        uint32_t lastSendMs = 0;
        uint32_t tries = 0;
    };
    struct Stored
    {
        uint8_t flags = 0;
        uint16_t sequence = 0;
        std::vector<uint8_t> payload;
    };

    bool SendHeaderAndPayload(uint8_t flags, uint16_t sequence, const uint8_t* data, size_t size,
                              uint8_t callerFlags);
    void HandleInOrder(uint8_t flags, uint16_t sequence, const uint8_t* data, size_t size);
    void DeliverBytes(uint8_t flags, const uint8_t* data, size_t size);
    void DrainStore();
    void Retire(size_t index);

    PeerLinkOwner& m_owner;
    uint16_t m_peerId = 0;
    bool m_markedForDeath = false;

    uint16_t m_nextReliable = 0;
    uint16_t m_nextUnreliable = 0;
    uint16_t m_lastInOrder = 0;
    uint16_t m_highestAck = 0;
    uint16_t m_lastUnreliableReceived = 0;

    std::vector<Stored> m_stored;
    uint32_t m_storedHighWater = 0;
    std::vector<uint8_t> m_reassembly;
    bool m_discardingFragments = false;
    uint32_t m_droppedPartials = 0;

    std::vector<Unacked> m_unacked;
    uint32_t m_lastAckProgressMs = 0;
    bool m_ackDue = false;
    bool m_extendedAckSent = false;
    int64_t m_extendedAckSeconds = 0;

    uint32_t m_receipts = 0;
    uint32_t m_compressionSaving = 0;
    uint32_t m_compressedSize = 0;

    std::vector<SessionMessage::MessagePtr> m_received;
};
}  // namespace Net

/*
 * Turns messages into numbered packets and received packets back into messages, each reliable one
 * delivered once and in order. Send encodes, splits and numbers a message and keeps a copy of
 * every reliable packet; Update retires the copies the peer has acknowledged and sends the rest
 * again. ReceivePacket notes the acknowledgement in each header, passes the next expected packet
 * through HandleInOrder and stores early ones until DrainStore can use them. Decoded messages wait
 * in m_received for TakeMessages. Nothing is resent or retired between calls of Update, so the
 * owner must keep calling it.
 */
#include "shared/network/session/peerlink.h"

#include "engine/debug/trace.h"
#include "shared/network/core/networkclock.h"

namespace Net
{
namespace SM = SessionMessage;

// The header is built at every call, so a resent packet keeps its old sequence number but carries
// the newest acknowledgement.
bool PeerLink::SendHeaderAndPayload(uint8_t flags, uint16_t sequence, const uint8_t* data,
                                    size_t size, uint8_t callerFlags)
{
    SM::Header header;
    header.flags = flags;
    header.sequence = sequence;
    header.ack = m_lastInOrder;
    std::vector<uint8_t> packet;
    packet.reserve(SM::Header::kSize + size);
    header.Write(packet);
    packet.insert(packet.end(), data, data + size);
    const bool took = m_owner.SendPacket(packet.data(), packet.size(), callerFlags);
    // The header carried the acknowledgement.
    m_ackDue = false;
    return took;
}

bool PeerLink::Send(const SM::Message& message, bool reliable, bool sequenced, bool compress,
                    bool control, uint64_t messageCounter)
{
    if (m_markedForDeath)
        return false;
    // A reliable packet is acknowledged by its number, so it cannot go without one.
    if (reliable)
        sequenced = true;
    const size_t capacity = m_owner.GetPacketCapacity();
    // The sizes are unsigned: without this check a capacity below the header size would wrap to a
    // huge fragment size, and an equal one would divide by zero below.
    if (capacity <= SM::Header::kSize)
        return false;
    const size_t fragmentCapacity = capacity - SM::Header::kSize;

    std::vector<uint8_t> bytes;
    bool compressed = false;
    if (!SM::Encode(message, compress, bytes, compressed))
        return false;
    if (compressed)
    {
        const size_t plain = message.GetSize();
        m_compressedSize += static_cast<uint32_t>(bytes.size());
        if (plain > 0)
        {
            // The ratio is negative when compression helped: 100 plain bytes packed into 40 give
            // 40 - 100 = -60, and subtracting that adds 60 to the saving.
            const int64_t ratio =
                static_cast<int64_t>(bytes.size()) * 100 / static_cast<int64_t>(plain) - 100;
            m_compressionSaving = static_cast<uint32_t>(m_compressionSaving - ratio);
        }
        // From the third count on, both totals are halved after each compressed message, so recent
        // messages weigh more than old ones.
        if (messageCounter > 2)
        {
            m_compressionSaving /= 2;
            m_compressedSize /= 2;
        }
    }
    // Only reliable packets pass through reassembly on the receiving side, so an unreliable
    // message must fit one packet.
    if (bytes.size() > fragmentCapacity && !reliable)
        return false;

    // Rounds up: 2500 bytes at 1000 per packet make (2500 + 999) / 1000 = 3 packets. An empty
    // message still takes one packet, since the header has to arrive.
    const size_t count =
        bytes.empty() ? 1 : (bytes.size() + fragmentCapacity - 1) / fragmentCapacity;
    const uint8_t callerFlags = message.GetType() == SM::kGameVoice ? 0x20 : 0;
    const uint32_t now = NetworkClock::Now();
    bool anyTook = false;
    for (size_t i = 0; i < count; ++i)
    {
        uint8_t flags = 0;
        if (count > 1)
            flags |= i + 1 == count ? SM::Header::kFragment | SM::Header::kLastFragment
                                    : SM::Header::kFragment;
        if (reliable)
            flags |= SM::Header::kReliable;
        uint16_t sequence = 0;
        if (sequenced)
        {
            flags |= SM::Header::kSequenced;
            // Reliable and unreliable packets count separately; a lost unreliable packet in a
            // shared count would leave a gap that the in-order side waits on forever.
            uint16_t& counter = reliable ? m_nextReliable : m_nextUnreliable;
            counter = SM::NextSequence(counter);
            sequence = counter;
        }
        if (compressed)
            flags |= SM::Header::kCompressed;
        if (control)
            flags |= SM::Header::kControl;
        const size_t offset = i * fragmentCapacity;
        const size_t length = std::min(fragmentCapacity, bytes.size() - offset);
        const bool took =
            SendHeaderAndPayload(flags, sequence, bytes.data() + offset, length, callerFlags);
        anyTook = anyTook || took;
        if (reliable)
        {
            // The wait for an acknowledgement starts with the first outstanding packet. Without
            // this, a link that was idle for over a minute would fail IsWorking right after its
            // next reliable send.
            if (m_unacked.empty())
                m_lastAckProgressMs = now;
            Unacked record;
            record.counter = messageCounter;
            record.fragmentIndex = static_cast<uint16_t>(i);
            record.flags = flags;
            record.sequence = sequence;
            record.payload.assign(bytes.begin() + static_cast<ptrdiff_t>(offset),
                                  bytes.begin() + static_cast<ptrdiff_t>(offset + length));
            // A time of 0 marks a packet no route took, which Update sends as soon as a route is
            // usable instead of waiting out the resend interval.
            record.lastSendMs = took ? now : 0;
            record.tries = took ? 1 : 0;
            m_unacked.push_back(std::move(record));
        }
    }
    // For a reliable message false does not mean lost: its packets are already in m_unacked and
    // Update goes on trying, so sending it again would deliver it twice.
    return anyTook;
}

// Compression is applied to the whole message before it is split, so a fragmented message is
// decoded only after reassembly, with the flags of its last fragment.
void PeerLink::DeliverBytes(uint8_t flags, const uint8_t* data, size_t size)
{
    m_received.push_back(
        SM::Decode(data, size, (flags & SM::Header::kCompressed) != 0, SM::Source::kPeer));
}

void PeerLink::HandleInOrder(uint8_t flags, uint16_t sequence, const uint8_t* data, size_t size)
{
    // The number advances even when the content is dropped below; otherwise the peer would resend
    // the packet endlessly and block everything behind it.
    m_lastInOrder = sequence;
    m_ackDue = true;
    if ((flags & SM::Header::kFragment) == 0)
    {
        DeliverBytes(flags, data, size);
        return;
    }
    const bool last = (flags & SM::Header::kLastFragment) != 0;
    if (!m_discardingFragments)
    {
        // Checked before the bytes are added, so the buffer never grows past the limit whatever
        // number of fragments the peer sends.
        if (m_reassembly.size() + size > SM::kMaxMessageBytes)
        {
            // No legal message is this long: drop what was gathered and the rest of it.
            dbTracef("NET -- PeerLink: partial message from peer %hu passes %u bytes, dropped",
                     m_peerId, static_cast<unsigned>(SM::kMaxMessageBytes));
            m_reassembly.clear();
            m_reassembly.shrink_to_fit();
            m_discardingFragments = true;
            ++m_droppedPartials;
        }
        else
        {
            m_reassembly.insert(m_reassembly.end(), data, data + size);
        }
    }
    // The last fragment also ends discarding, so the next message starts with an empty buffer.
    if (last)
    {
        if (!m_discardingFragments)
            DeliverBytes(flags, m_reassembly.data(), m_reassembly.size());
        m_reassembly.clear();
        m_discardingFragments = false;
    }
}

void PeerLink::ReceivePacket(const uint8_t* data, size_t size)
{
    SM::Header header;
    if (data == nullptr || !header.Read(data, size))
        return;
    const uint8_t* payload = data + SM::Header::kSize;
    const size_t payloadSize = size - SM::Header::kSize;

    // Every valid header counts here, whatever the packet's kind. The number is only noted; Update
    // retires the packets it covers.
    if (SM::IsNewer(m_highestAck, header.ack))
    {
        m_highestAck = header.ack;
        m_lastAckProgressMs = NetworkClock::Now();
    }
    if (header.flags & SM::Header::kAckOnly)
    {
        m_ackDue = false;
        return;
    }
    if ((header.flags & SM::Header::kReliable) == 0)
    {
        if (header.flags & SM::Header::kSequenced)
        {
            // A late or repeated packet is dropped: after number 9, number 7 is ignored. Packets
            // without a number are delivered as they come.
            if (!SM::IsNewer(m_lastUnreliableReceived, header.sequence))
                return;
            m_lastUnreliableReceived = header.sequence;
        }
        DeliverBytes(header.flags, payload, payloadSize);
        return;
    }
    const uint16_t expected = SM::NextSequence(m_lastInOrder);
    if (header.sequence == expected)
    {
        HandleInOrder(header.flags, header.sequence, payload, payloadSize);
        // The packet may have closed a gap: with 5 the last in order and 7 stored, the arrival of
        // 6 releases 7 as well.
        DrainStore();
    }
    else if (SM::IsNewer(expected, header.sequence))
    {
        for (const Stored& stored : m_stored)
            if (stored.sequence == header.sequence)
                return;
        // A packet dropped because the store is full is not acknowledged, so the peer sends it
        // again later.
        if (m_stored.size() >= kMaxStored)
            return;
        m_stored.push_back(
            {header.flags, header.sequence, std::vector<uint8_t>(payload, payload + payloadSize)});
        m_storedHighWater = std::max(m_storedHighWater, static_cast<uint32_t>(m_stored.size()));
    }
    else
    {
        // An old number again: the peer missed our acknowledgement, so send it once more, or
        // a peer with nothing else to send never learns that its packets arrived.
        m_ackDue = true;
    }
}

// Hands over stored packets for as long as the next expected number is among them, and throws out
// those whose number has already passed.
void PeerLink::DrainStore()
{
    size_t i = 0;
    while (i < m_stored.size())
    {
        const uint16_t expected = SM::NextSequence(m_lastInOrder);
        if (m_stored[i].sequence == expected)
        {
            // Moved out before the erase, which would destroy the payload that is still to be
            // handled.
            Stored record = std::move(m_stored[i]);
            m_stored.erase(m_stored.begin() + static_cast<ptrdiff_t>(i));
            HandleInOrder(record.flags, record.sequence, record.payload.data(),
                          record.payload.size());
            // The store is in order of arrival, so the next number may lie before this one: with 6
            // last in order and 8, 7 stored, 7 is found second and 8 only after starting over.
            i = 0;
        }
        else if (!SM::IsNewer(expected, m_stored[i].sequence))
        {
            m_stored.erase(m_stored.begin() + static_cast<ptrdiff_t>(i));
        }
        else
        {
            ++i;
        }
    }
}

// The entries behind the index move down one place, so a caller that loops must not advance after
// this. Receipts count packets, not messages.
void PeerLink::Retire(size_t index)
{
    m_unacked.erase(m_unacked.begin() + static_cast<ptrdiff_t>(index));
    ++m_receipts;
    m_lastAckProgressMs = NetworkClock::Now();
}

// Stops the resending of a packet the peer holds beyond a gap. m_highestAck stays as it is,
// because the packets in the gap are still missing.
void PeerLink::HandleExtendedAck(uint16_t sequence)
{
    for (size_t i = 0; i < m_unacked.size(); ++i)
    {
        if (m_unacked[i].sequence == sequence)
        {
            dbTracef(
                "Session::Peer::HandleExtendedAck: received extended ack for peer %hu "
                "(packet %hu)",
                m_peerId, sequence);
            Retire(i);
            return;
        }
    }
}

void PeerLink::Update()
{
    DrainStore();
    for (size_t i = 0; i < m_unacked.size();)
    {
        // An acknowledgement covers everything up to its number: 12 retires 10, 11 and 12 and
        // leaves 13. This runs before the resends so that packets already received are not sent
        // again.
        if (!SM::IsNewer(m_highestAck, m_unacked[i].sequence))
        {
            Retire(i);
            continue;
        }
        if (m_unacked[i].tries > 100 && m_unacked[i].tries % 100 == 0)
            dbTracef(
                "Session::Peer::UpdateUnackedTransmitted, bad connectivity afoot, packet "
                "unacked after %d tries",
                static_cast<int>(m_unacked[i].tries));
        ++i;
    }

    const uint32_t now = NetworkClock::Now();
    for (Unacked& record : m_unacked)
    {
        if (!m_owner.HasUsableRoute())
            break;
        // The unsigned difference stays right when the millisecond clock wraps. A packet sent at
        // 1000 is skipped at 1500 and goes out again from 1501.
        if (record.lastSendMs != 0 && now - record.lastSendMs <= kResendMilliseconds)
            continue;
        SendHeaderAndPayload(record.flags, record.sequence, record.payload.data(),
                             record.payload.size(), 0);
        record.lastSendMs = now;
        ++record.tries;
    }
    // Still set only when no packet sent since has carried the acknowledgement, so a separate one
    // goes out just on a link with nothing else to send.
    if (m_ackDue)
    {
        SM::Header header;
        header.flags = SM::Header::kAckOnly;
        header.ack = m_lastInOrder;
        std::vector<uint8_t> packet;
        header.Write(packet);
        m_owner.SendPacket(packet.data(), packet.size(), 0);
        m_ackDue = false;
    }
    if (m_stored.empty())
    {
        // With the gap closed, the next one is reported at once instead of waiting for the
        // interval.
        m_extendedAckSent = false;
        return;
    }
    const int64_t seconds = NetworkClock::Instance().GetCalendarSeconds();
    if (m_extendedAckSent && seconds - m_extendedAckSeconds < kExtendedAckSeconds)
        return;
    SM::ExtendedAckMessage ack;
    for (const Stored& stored : m_stored) ack.sequenceNumbers.push_back(stored.sequence);
    std::vector<uint8_t> bytes;
    bool compressed = false;
    if (!SM::Encode(ack, false, bytes, compressed))
        return;
    // Sent without number or reliable flag, so it is neither kept nor resent; the next report
    // comes after kExtendedAckSeconds if packets are still stored.
    SendHeaderAndPayload(0, 0, bytes.data(), bytes.size(), 0);
    dbTracef("Session::Peer::HandleExtendedAck: sent extended ack for peer %hu (size=%u)", m_peerId,
             static_cast<unsigned>(ack.sequenceNumbers.size()));
    m_extendedAckSeconds = seconds;
    m_extendedAckSent = true;
}

std::vector<SM::MessagePtr> PeerLink::TakeMessages()
{
    std::vector<SM::MessagePtr> out;
    out.swap(m_received);
    return out;
}

// A link with nothing outstanding counts as working however long it has been silent. Otherwise the
// time runs from the last new acknowledgement, retired packet or first outstanding send.
bool PeerLink::IsWorking() const
{
    if (m_unacked.empty())
        return true;
    return NetworkClock::Now() - m_lastAckProgressMs < kNoAckMilliseconds;
}
}  // namespace Net

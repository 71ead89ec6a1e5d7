/*
 * Carries packets between numbered connections and their listeners without touching a socket
 * itself. Incoming data goes from ReceiveFromWire or AddReceived to ProcessIncomingPackets, which
 * sorts it by source address, and then to ProcessConnections, which hands it to listeners.
 * Outgoing data gathers on the TransportConnection of its address until QueueOutgoing moves it to
 * one list, which TakeUnsent gives away and KeepUnsent refills. Several ids may share one
 * TransportConnection: m_connectionMap leads from an id to it, m_listenerMap from an id to its
 * listener. Closing and round-trip times travel as flags and stamps in the packet header.
 */
#include "shared/network/transport/transport.h"

#include <algorithm>
#include <utility>

#include "engine/debug/trace.h"
#include "shared/network/core/networkclock.h"

namespace Net
{
namespace
{
// Version, flags and two 16-bit ids: 1 + 1 + 2 + 2 bytes. Each stamp follows only when its flag is
// set.
constexpr size_t kWireBaseSize = 6;
constexpr int64_t kPingIntervalSeconds = 2;
// Once an address has kSteadySamples samples, timed pings stop as long as something arrived within
// this many seconds.
constexpr int64_t kSteadyReceiptSeconds = 3;
constexpr uint32_t kSteadySamples = 5000;
constexpr int64_t kSilenceSeconds = 10;
constexpr uint8_t kStatisticsSeconds = 60;

// Low byte first, whatever the machine's own order: 0x1234 is written as 34 12.
void Put16(uint8_t* out, uint16_t value)
{
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
}

void Put32(uint8_t* out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
    {
        out[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

uint16_t Get16(const uint8_t* in)
{
    return static_cast<uint16_t>(in[0] | (in[1] << 8));
}

uint32_t Get32(const uint8_t* in)
{
    // Each byte is widened before its shift, because in[3] << 24 could overflow a signed int.
    return static_cast<uint32_t>(in[0]) | (static_cast<uint32_t>(in[1]) << 8) |
           (static_cast<uint32_t>(in[2]) << 16) | (static_cast<uint32_t>(in[3]) << 24);
}

// Returns the address to the unwatched state: with `remote` false, ProcessConnections neither
// pings it nor reports silence. The `ping` field is left alone, so GetPing keeps giving the last
// average.
void ClearPingState(TransportConnection& connection)
{
    connection.pingRequestDue = false;
    connection.pingReplyDue = false;
    connection.remote = false;
    connection.samples = 0;
    connection.averageRtt = 0;
    connection.peerStamp = 0;
    connection.peerStampArrivalMs = 0;
    connection.lastReceiptSeconds = 0;
    connection.lastPingSeconds = 0;
}

bool IsLive(const Transport::ConnectionListener& listener)
{
    const auto& last = listener.GetLastEvent();
    return last &&
           (last->state == Transport::kStateOpen || last->state == Transport::kStateConnected);
}

int32_t StateOf(const Transport::ConnectionListener& listener)
{
    const auto& last = listener.GetLastEvent();
    return last ? last->state : -1;
}
}  // namespace

const char* Transport::StateName(int32_t state)
{
    switch (state)
    {
        case kStateOpen:
            return "OPEN";
        case kStateConnected:
            return "CONNECTED";
        case kStateClosed:
            return "CLOSED";
        case kStateLost:
            return "LOST";
        case kStateClosedByRemote:
            return "CLOSED_BY_REMOTE";
        default:
            return "UNKNOWN";
    }
}

// The fixed form used in memory has room for both stamps, at offsets 8 and 12, whether or not they
// are set; bytes 6 and 7 are filler that ReadHeader skips.
void Transport::WriteHeader(const Header& header, uint8_t* out)
{
    out[0] = header.version;
    out[1] = header.flags;
    Put16(out + 2, header.senderId);
    Put16(out + 4, header.receiverId);
    out[6] = 0;
    out[7] = 0;
    Put32(out + 8, header.pingStamp);
    Put32(out + 12, header.pingEcho);
}

bool Transport::ReadHeader(const uint8_t* data, size_t size, Header& header)
{
    if (size < kHeaderSize)
    {
        return false;
    }
    header.version = data[0];
    header.flags = data[1];
    header.senderId = Get16(data + 2);
    header.receiverId = Get16(data + 4);
    header.pingStamp = Get32(data + 8);
    header.pingEcho = Get32(data + 12);
    return true;
}

// The wire form takes 6, 10 or 14 bytes, so `out` needs room for 14. With only the echo flag set,
// the echo moves up to offset 6, so the reader must test the flags in the same order.
size_t Transport::EncodeHeader(const Header& header, uint8_t* out)
{
    out[0] = header.version;
    out[1] = header.flags;
    Put16(out + 2, header.senderId);
    Put16(out + 4, header.receiverId);
    size_t length = kWireBaseSize;
    if (header.flags & kFlagPingStamp)
    {
        Put32(out + length, header.pingStamp);
        length += 4;
    }
    if (header.flags & kFlagPingEcho)
    {
        Put32(out + length, header.pingEcho);
        length += 4;
    }
    return length;
}

// Returns the bytes used, or 0 when the packet ends inside its header. A whole header has at least
// 6 bytes, so 0 cannot be mistaken for success.
size_t Transport::DecodeHeader(const uint8_t* data, size_t size, Header& header)
{
    if (size < kWireBaseSize)
    {
        return 0;
    }
    // Stamps that are not on the wire must not keep values from an earlier use of `header`.
    header = Header{};
    header.version = data[0];
    header.flags = data[1];
    header.senderId = Get16(data + 2);
    header.receiverId = Get16(data + 4);
    size_t used = kWireBaseSize;
    if (header.flags & kFlagPingStamp)
    {
        if (size - used < 4)
        {
            return 0;
        }
        header.pingStamp = Get32(data + used);
        used += 4;
    }
    if (header.flags & kFlagPingEcho)
    {
        if (size - used < 4)
        {
            return 0;
        }
        header.pingEcho = Get32(data + used);
        used += 4;
    }
    return used;
}

Transport::Transport(EventHandler* eventHandler) : m_eventHandler(eventHandler) {}

Transport::~Transport()
{
    // The maps hold plain pointers, and unsent packets refer to addresses owned by m_connections,
    // so the connections go last.
    m_connectionMap.clear();
    m_listenerMap.clear();
    if (!m_unsent.empty())
    {
        size_t bytes = 0;
        for (const Unsent& unsent : m_unsent)
        {
            bytes += unsent.buffer.size();
        }
        dbTracef("Transport::~Transport was shutdown with %d unsent packets (%d bytes)",
                 static_cast<int>(m_unsent.size()), static_cast<int>(bytes));
    }
    m_unsent.clear();
    m_received.clear();
    m_platformPackets.clear();
    m_connections.clear();
}

uint64_t Transport::NowMs64()
{
    const uint32_t now = NetworkClock::Now();
    if (!m_clockStarted)
    {
        m_clockStarted = true;
        m_clockMs = now;
        m_clockMs64 = now;
        return m_clockMs64;
    }
    // The unsigned difference stays right across one wrap: from 0xFFFFFFF0 to 0x10 it is 32. Calls
    // must come less than 2^32 ms, about 49 days, apart, or a full turn is lost.
    m_clockMs64 += static_cast<uint32_t>(now - m_clockMs);
    m_clockMs = now;
    return m_clockMs64;
}

// Closes the byte counts of the past second. Further calls within the same second return early,
// and a gap of several seconds is folded into one step.
void Transport::Update()
{
    const int64_t second = NowSeconds();
    if (second <= m_stats.currentSecond)
    {
        return;
    }
    m_stats.currentSecond = second;
    // A halving average that weighs the latest second most: 1000 followed by 500 gives 750. The
    // first value is taken whole instead of being halved against 0.
    auto average = [](uint32_t old, uint32_t current)
    { return old == 0 ? current : static_cast<uint32_t>((uint64_t{old} + current) / 2); };
    m_stats.averageSent = average(m_stats.averageSent, m_stats.sentThisSecond);
    m_stats.averageReceived = average(m_stats.averageReceived, m_stats.receivedThisSecond);
    m_stats.highestSent = std::max(m_stats.highestSent, m_stats.averageSent);
    m_stats.highestReceived = std::max(m_stats.highestReceived, m_stats.averageReceived);
    ++m_stats.seconds;
    if (m_stats.seconds > kStatisticsSeconds)
    {
        const auto kib = [](uint64_t bytes) { return static_cast<int>(bytes >> 10); };
        dbTracef(
            "Transport::Update median kBPS [highest/current] sent = %d/%d, recvd = %d/%d, total = "
            "%d/%d, max unsent %d, version mismatches %d and blocked %d",
            kib(m_stats.highestSent), kib(m_stats.averageSent), kib(m_stats.highestReceived),
            kib(m_stats.averageReceived),
            kib(uint64_t{m_stats.highestSent} + m_stats.highestReceived),
            kib(uint64_t{m_stats.averageSent} + m_stats.averageReceived),
            static_cast<int>(m_stats.largestUnsent), static_cast<int>(m_stats.versionMismatches),
            static_cast<int>(m_stats.blocked));
        m_stats.seconds = 0;
        m_stats.largestUnsent = 0;
        m_stats.versionMismatches = 0;
        m_stats.blocked = 0;
    }
    m_stats.sentThisSecond = 0;
    m_stats.receivedThisSecond = 0;
}

uint16_t Transport::NextId()
{
    // Ids still in use are skipped, so a long-lived connection never shares its id with a new
    // one after the count wraps.
    uint16_t id = m_lastId;
    // This many tries visit each id from 1 to 65535 once; 0 is left out because it stands for no
    // id.
    for (uint32_t tries = 0; tries < 65535; ++tries)
    {
        id = id == 65535 ? 1 : static_cast<uint16_t>(id + 1);
        if (!m_connectionMap.contains(id) && !m_listenerMap.contains(id))
        {
            m_lastId = id;
            return id;
        }
    }
    return 0;
}

bool Transport::IsBroadcast(const Address& address) const
{
    const Address* broadcast = GetBroadcastAddress();
    return broadcast && AddressesEqual(address, *broadcast);
}

bool Transport::IsRemoteAddress(const Address& address) const
{
    if (IsBroadcast(address))
    {
        return false;
    }
    const Address* local = GetLocalLanAddress();
    return !(local && AddressesEqual(address, *local));
}

TransportConnection* Transport::FindConnection(const Address& address) const
{
    for (const auto& connection : m_connections)
    {
        if (AddressesEqual(*connection->address, address))
        {
            return connection.get();
        }
    }
    return nullptr;
}

TransportConnection* Transport::CreateConnection(const Address& address)
{
    std::unique_ptr<Address> copy = CopyAddress(address);
    if (!copy)
    {
        dbTracef("Transport: unable to create an address from %s", address.ToString().c_str());
        return nullptr;
    }
    auto connection = std::make_unique<TransportConnection>();
    connection->address = std::move(copy);
    const uint16_t maxPacket = GetMaxPacketSize();
    // Packets carry the full fixed header in memory, so the capacity is counted against it. A
    // packet size no larger than the header gives 0 instead of wrapping.
    connection->payloadCapacity = maxPacket > kHeaderSize ? maxPacket - kHeaderSize : 0;
    // The connection lives on the heap, so pointers to it and to its address stay valid when the
    // vector grows.
    m_connections.push_back(std::move(connection));
    return m_connections.back().get();
}

TransportConnection* Transport::LookUp(uint16_t id) const
{
    auto found = m_connectionMap.find(id);
    return found == m_connectionMap.end() ? nullptr : found->second;
}

std::vector<Transport::ConnectionListener*> Transport::ListenersOf(
    const TransportConnection* connection) const
{
    std::vector<ConnectionListener*> listeners;
    for (const auto& [id, listener] : m_listenerMap)
    {
        if (LookUp(id) == connection)
        {
            listeners.push_back(listener);
        }
    }
    return listeners;
}

bool Transport::HasLiveListener(const TransportConnection* connection) const
{
    for (ConnectionListener* listener : ListenersOf(connection))
    {
        if (IsLive(*listener))
        {
            return true;
        }
    }
    return false;
}

void Transport::NotifyAll(TransportConnection& connection, int32_t state)
{
    // Callbacks may open or close connections and so change the maps. The ids are therefore taken
    // first, and each is looked up again before use.
    std::vector<uint16_t> ids;
    for (const auto& [id, listener] : m_listenerMap)
    {
        if (LookUp(id) == &connection)
        {
            ids.push_back(id);
        }
    }
    for (uint16_t id : ids)
    {
        ConnectionListener* listener = GetListener(id);
        if (listener && LookUp(id) == &connection)
        {
            Notify(*listener, state, connection.address.get());
        }
    }
}

void Transport::Notify(ConnectionListener& listener, int32_t state, const Address* address)
{
    // A repeated state is not reported, so a peer that sends its close twice causes one event.
    if (listener.m_lastEvent && listener.m_lastEvent->state == state)
    {
        return;
    }
    // Stored before the callback, so that GetLastEvent already shows the new state inside it.
    listener.m_lastEvent = ConnectionEvent{state, address};
    listener.OnConnectionEvent(*listener.m_lastEvent);
}

uint16_t Transport::Connection(ConnectionListener* listener, const Address& address)
{
    dbTracef("Transport::Connection request to %s", address.ToString().c_str());
    // One TransportConnection serves every id opened to the same address, so pings and silence are
    // tracked per address.
    TransportConnection* connection = FindConnection(address);
    if (!connection)
    {
        connection = CreateConnection(address);
        if (!connection)
        {
            return 0;
        }
    }
    const uint16_t id = NextId();
    if (id == 0)
    {
        dbTracef("Transport::Connection - no connection id is free");
        return 0;
    }
    connection->remote = IsRemoteAddress(*connection->address);
    // Starts the silence period afresh; with an old receipt time a new connection could be
    // reported lost at once.
    connection->lastReceiptSeconds = NowSeconds();
    // Both maps are filled before the listener is told, so its callback can already use the id.
    m_connectionMap[id] = connection;
    if (listener)
    {
        m_listenerMap[id] = listener;
        listener->m_connectionId = id;
        // A listener that already holds a remote id skips the open state and with it the
        // AcceptConnection step.
        Notify(*listener, listener->m_remoteId != 0 ? kStateConnected : kStateOpen,
               connection->address.get());
    }
    return id;
}

void Transport::Close(uint16_t id)
{
    TransportConnection* connection = LookUp(id);
    if (!connection)
    {
        dbTracef("Transport::Close - Requested Disconnect for connectionID %hu with no connection",
                 id);
    }
    else
    {
        m_connectionMap.erase(id);
    }
    auto found = m_listenerMap.find(id);
    if (found == m_listenerMap.end())
    {
        dbTracef(
            "Transport::Close - Requested Disconnect for connectionID %hu with no event handlers.",
            id);
    }
    else
    {
        ConnectionListener* listener = found->second;
        if (connection)
        {
            // The peer can be told only when its id is known; a connection still waiting for a
            // partner closes without a packet.
            if (listener->m_remoteId != 0)
            {
                QueueControl(*connection, kFlagControl | kFlagCloseConnection,
                             listener->m_connectionId, listener->m_remoteId);
            }
            Notify(*listener, kStateClosed, connection->address.get());
        }
        m_listenerMap.erase(found);
    }
    // Other ids may still use the address. Pings and the silence watch end only with its last live
    // listener, and the TransportConnection itself stays for reuse.
    if (connection && !HasLiveListener(connection))
    {
        ClearPingState(*connection);
    }
}

void Transport::SendToInternal(uint16_t id, const Buffer& payload, uint8_t callerFlags)
{
    TransportConnection* connection = LookUp(id);
    if (!connection)
    {
        dbTracef("Transport::SendToInternal, we have a NULL connection pointer, how?");
        return;
    }
    const uint32_t now = static_cast<uint32_t>(NowMs64());
    Header header;
    header.flags = callerFlags;
    // Stamps that are due ride on this data packet, which saves a separate control packet from
    // ProcessConnections.
    if (connection->pingRequestDue)
    {
        header.flags |= kFlagPingStamp;
        header.pingStamp = now;
    }
    if (connection->pingReplyDue)
    {
        header.flags |= kFlagPingEcho;
        // The time the stamp waited here is added, so it drops out of the peer's measurement. A
        // stamp of 1000 that arrived at local time 5000 and is answered at 5030 returns as 1030;
        // received at 1080 on the peer's clock, it gives 50 ms. The two clocks are never compared
        // with each other.
        header.pingEcho = connection->peerStamp + (now - connection->peerStampArrivalMs);
    }
    header.senderId = IsBroadcast(*connection->address) ? 0 : id;
    ConnectionListener* listener = GetListener(id);
    header.receiverId = listener ? listener->m_remoteId : 0;
    Buffer packet(kHeaderSize + payload.size());
    WriteHeader(header, packet.data());
    std::copy(payload.begin(), payload.end(), packet.begin() + kHeaderSize);
    connection->outgoing.push_back(std::move(packet));
    connection->outgoingMs.push_back(now);
    connection->pingRequestDue = false;
    connection->pingReplyDue = false;
    connection->peerStamp = 0;
}

void Transport::QueueControl(TransportConnection& connection, uint8_t flags, uint16_t senderId,
                             uint16_t receiverId)
{
    Header header;
    header.flags = flags;
    header.senderId = senderId;
    header.receiverId = receiverId;
    Buffer packet(kHeaderSize);
    WriteHeader(header, packet.data());
    connection.outgoing.push_back(std::move(packet));
    connection.outgoingMs.push_back(static_cast<uint32_t>(NowMs64()));
}

void Transport::QueueOutgoing()
{
    for (const auto& connection : m_connections)
    {
        for (size_t i = 0; i < connection->outgoing.size(); ++i)
        {
            // The packet goes on with a pointer to the address, not a copy, so an Unsent must not
            // be used after its connection is destroyed.
            m_unsent.push_back(Unsent{connection->address.get(), connection->outgoingMs[i],
                                      std::move(connection->outgoing[i])});
        }
        connection->outgoing.clear();
        connection->outgoingMs.clear();
    }
    m_stats.largestUnsent = std::max(m_stats.largestUnsent, static_cast<uint32_t>(m_unsent.size()));
}

std::vector<Transport::Unsent> Transport::TakeUnsent()
{
    std::vector<Unsent> taken;
    taken.swap(m_unsent);
    return taken;
}

void Transport::KeepUnsent(std::vector<Unsent> kept)
{
    if (kept.empty())
    {
        return;
    }
    // Older packets go in front: kept A and B with newly queued C become A, B, C.
    for (Unsent& unsent : m_unsent)
    {
        kept.push_back(std::move(unsent));
    }
    m_unsent = std::move(kept);
}

void Transport::AddReceived(std::unique_ptr<Address> source, Buffer packet, uint32_t receiptMs)
{
    if (!source)
    {
        return;
    }
    m_stats.receivedThisSecond += static_cast<uint32_t>(packet.size());
    m_received.push_back(Received{std::move(source), std::move(packet), receiptMs});
}

bool Transport::ReceiveFromWire(std::unique_ptr<Address> source, const uint8_t* data, size_t size,
                                uint32_t receiptMs)
{
    Header header;
    const size_t used = DecodeHeader(data, size, header);
    if (used == 0)
    {
        dbTracef("Transport::ReceiveFromWire - dropped a %d byte packet shorter than its header",
                 static_cast<int>(size));
        return false;
    }
    if (header.version != kVersion)
    {
        ++m_stats.versionMismatches;
        return false;
    }
    // The compact header is expanded to the fixed form, so that everything after this point finds
    // the payload at kHeaderSize.
    Buffer packet(kHeaderSize + (size - used));
    WriteHeader(header, packet.data());
    std::copy(data + used, data + size, packet.begin() + kHeaderSize);
    AddReceived(std::move(source), std::move(packet), receiptMs);
    return true;
}

void Transport::AddPlatformPacket(std::unique_ptr<Address> address, Buffer buffer)
{
    if (address)
    {
        m_platformPackets.push_back(PlatformPacket{std::move(address), std::move(buffer)});
    }
}

void Transport::CountSent(size_t bytes)
{
    m_stats.sentThisSecond += static_cast<uint32_t>(bytes);
    m_stats.largestPacket = std::max<uint16_t>(
        m_stats.largestPacket, static_cast<uint16_t>(std::min<size_t>(bytes, 65535)));
}

void Transport::ProcessIncomingPackets()
{
    std::vector<Received> received;
    received.swap(m_received);
    for (Received& record : received)
    {
        TransportConnection* connection = FindConnection(*record.source);
        bool created = false;
        if (!connection)
        {
            connection = CreateConnection(*record.source);
            if (!connection)
            {
                continue;
            }
            created = true;
        }
        connection->incoming.push_back(std::move(record.buffer));
        connection->incomingMs.push_back(record.receiptMs);
        connection->lastReceiptSeconds = NowSeconds();
        if (created)
        {
            // A stranger is not pinged or watched for silence until a connection names it.
            ClearPingState(*connection);
        }
    }
    std::vector<PlatformPacket> platformPackets;
    // Swapped out first, so packets that the handler adds wait for the next call.
    platformPackets.swap(m_platformPackets);
    for (const PlatformPacket& packet : platformPackets)
    {
        if (m_eventHandler)
        {
            m_eventHandler->OnPlatformPacket(*packet.address, packet.buffer);
        }
    }
}

// Each new sample weighs as much as all before it: 40, 60 and 100 give averages of 40, 50 and 75.
// The first is taken whole because averageRtt starts at 0.
void Transport::AddSample(TransportConnection& connection, uint32_t sample)
{
    ++connection.samples;
    if (connection.samples == 0)
    {
        connection.samples = 1;
    }
    connection.averageRtt += sample;
    if (connection.samples > 1)
    {
        connection.averageRtt /= 2;
    }
    connection.ping = connection.averageRtt;
}

void Transport::ProcessConnections()
{
    // Listeners may open connections while they are told of packets; walk by index.
    for (size_t index = 0; index < m_connections.size(); ++index)
    {
        TransportConnection& connection = *m_connections[index];
        const int64_t nowSeconds = NowSeconds();
        const uint32_t nowMs = static_cast<uint32_t>(NowMs64());

        if (connection.remote)
        {
            const bool steady = connection.samples >= kSteadySamples &&
                                nowSeconds - connection.lastReceiptSeconds <= kSteadyReceiptSeconds;
            if (!steady)
            {
                // Whole seconds are compared with >, so a ping at second 10 is followed by the
                // next at 13 at the earliest.
                if (nowSeconds - connection.lastPingSeconds > kPingIntervalSeconds)
                {
                    connection.pingRequestDue = true;
                    connection.lastPingSeconds = nowSeconds;
                }
                else
                {
                    connection.pingRequestDue = false;
                }
            }
        }
        // No single peer stands behind the broadcast address, so the silence, ping and receive
        // steps below do not apply.
        if (IsBroadcast(*connection.address))
        {
            continue;
        }

        // Only addresses on the local network are watched for silence. ClearPingState also clears
        // `remote`, so the loss is raised once and not on every pass.
        if (connection.remote && connection.address->IsLocalNetwork() &&
            nowSeconds - connection.lastReceiptSeconds >= kSilenceSeconds)
        {
            NotifyAll(connection, kStateLost);
            ClearPingState(connection);
        }

        // A request raised above leaves at once. A reply has been due since packets were last
        // handled, unless a data packet has carried it in the meantime.
        if (connection.remote && (connection.pingRequestDue || connection.pingReplyDue))
        {
            Header header;
            header.flags = kFlagControl;
            if (connection.pingRequestDue)
            {
                header.flags |= kFlagPingStamp;
                header.pingStamp = nowMs;
            }
            if (connection.pingReplyDue)
            {
                header.flags |= kFlagPingEcho;
                header.pingEcho = connection.peerStamp + (nowMs - connection.peerStampArrivalMs);
            }
            Buffer packet(kHeaderSize);
            WriteHeader(header, packet.data());
            connection.outgoing.push_back(std::move(packet));
            connection.outgoingMs.push_back(nowMs);
            connection.pingRequestDue = false;
            connection.pingReplyDue = false;
            connection.peerStamp = 0;
        }

        std::vector<Buffer> incoming;
        std::vector<uint32_t> incomingMs;
        // The loop works on local copies, so nothing a callback does to the connection's queues
        // can disturb it.
        incoming.swap(connection.incoming);
        incomingMs.swap(connection.incomingMs);
        for (size_t i = 0; i < incoming.size(); ++i)
        {
            HandleIncoming(*m_connections[index], incoming[i], incomingMs[i]);
        }
    }
}

// Acts on the header flags first, then on the payload. A payload goes to the event handler, then
// to the listener its receiver id names; if that listener does not take it, every listener gets it
// through OnUnconnectedPacket.
void Transport::HandleIncoming(TransportConnection& connection, const Buffer& packet,
                               uint32_t receiptMs)
{
    Header header;
    if (!ReadHeader(packet.data(), packet.size(), header))
    {
        dbTracef("Transport::ProcessConnections - dropped a %d byte packet shorter than its header",
                 static_cast<int>(packet.size()));
        return;
    }
    if (header.version != kVersion)
    {
        ++m_stats.versionMismatches;
        return;
    }
    if (header.flags & kFlagPingStamp)
    {
        // Answered by the next data packet or ProcessConnections pass; a second stamp before then
        // replaces the first.
        connection.pingReplyDue = true;
        connection.peerStamp = header.pingStamp;
        connection.peerStampArrivalMs = receiptMs;
    }
    if (header.flags & kFlagPingEcho)
    {
        AddSample(connection, receiptMs - header.pingEcho);
    }
    if (header.flags & kFlagCloseAll)
    {
        // Every listener on this address is told, but each stays registered until Close is called
        // for its id.
        NotifyAll(connection, kStateClosedByRemote);
        ClearPingState(connection);
    }
    if (header.flags & kFlagCloseConnection)
    {
        // Only the connection's own peer may close one of its ids.
        ConnectionListener* listener = GetListener(header.receiverId);
        if (listener && LookUp(header.receiverId) == &connection)
        {
            Notify(*listener, kStateClosedByRemote, connection.address.get());
        }
        if (!HasLiveListener(&connection))
        {
            ClearPingState(connection);
        }
    }
    // A packet without payload ends here. This also keeps two sides from answering each other's
    // close packets for ever.
    if (packet.size() == kHeaderSize)
    {
        return;
    }
    const Buffer payload(packet.begin() + kHeaderSize, packet.end());
    if (m_eventHandler)
    {
        m_eventHandler->OnDataPacket(header.receiverId, header.senderId, payload);
    }
    if (header.receiverId != 0)
    {
        ConnectionListener* listener = GetListener(header.receiverId);
        // A listener hears only the address its id was opened to.
        if (listener && LookUp(header.receiverId) == &connection)
        {
            const Packet delivered{header.receiverId, header.senderId, payload};
            const int32_t state = StateOf(*listener);
            // If id 7 here is paired with 12 there, only packets from 12 to 7 reach OnPacket, and
            // only once the listener is connected.
            if (listener->m_remoteId == header.senderId && state == kStateConnected)
            {
                listener->OnPacket(delivered);
                return;
            }
            // While the remote id is still 0, a packet with sender id 0 is not offered to the
            // listener. An accepted packet goes to AcceptConnection only; OnPacket starts with the
            // next one.
            if (listener->m_remoteId != header.senderId && state == kStateOpen &&
                listener->AcceptConnection(delivered))
            {
                listener->m_remoteId = header.senderId;
                Notify(*listener, kStateConnected, connection.address.get());
                return;
            }
        }
        dbTracef(
            "Transport::ProcessConnections - Expected ConnectionID %hu doesn't exist, will close "
            "remote.",
            header.receiverId);
        // The ids are swapped for the way back: a packet from 13 to 7 is answered with sender 7
        // and receiver 13, so the peer closes its own 13. The payload still goes on to the
        // listeners below.
        QueueControl(connection, kFlagControl | kFlagCloseConnection, header.receiverId,
                     header.senderId);
    }
    const UnconnectedPacket unconnected{header.senderId, *connection.address, payload};
    // A listener may close itself or others while it is told: take the ids first and skip those
    // gone since.
    std::vector<uint16_t> ids;
    for (const auto& [id, listener] : m_listenerMap)
    {
        ids.push_back(id);
    }
    for (uint16_t id : ids)
    {
        if (ConnectionListener* listener = GetListener(id))
        {
            listener->OnUnconnectedPacket(unconnected);
        }
    }
}

bool Transport::GetPeerDisconnectionReason(DisconnectionReason& out) const
{
    if (m_reason.code == kNoReason)
    {
        return false;
    }
    out = m_reason;
    return true;
}

void Transport::SetPeerDisconnectionReason(int32_t code, const std::string& text)
{
    m_reason.code = code;
    m_reason.text = text;
    dbTracef("Transport::SetPeerDisconnectionReason: changed to %d (%s)", code, text.c_str());
}

void Transport::ClearPeerDisconnectionReason()
{
    dbTracef("Transport::ClearPeerDisconnectionReason: cleared");
    m_reason.code = kNoReason;
    m_reason.text.clear();
}

// Gives 0 for an unknown id. The value belongs to the address, so ids to the same address share
// it.
uint32_t Transport::GetPing(uint16_t id) const
{
    const TransportConnection* connection = LookUp(id);
    return connection ? connection->ping : 0;
}

// The address belongs to the connection, not to the caller; the result is null once the id is
// closed.
const Address* Transport::GetConnectionAddress(uint16_t id) const
{
    const TransportConnection* connection = LookUp(id);
    return connection ? connection->address.get() : nullptr;
}

size_t Transport::GetPayloadCapacity(uint16_t id) const
{
    const TransportConnection* connection = LookUp(id);
    return connection ? connection->payloadCapacity : 0;
}

std::vector<const Address*> Transport::GetOpenConnectionAddresses() const
{
    std::vector<const Address*> addresses;
    for (const auto& connection : m_connections)
    {
        if (HasLiveListener(connection.get()))
        {
            addresses.push_back(connection->address.get());
        }
    }
    return addresses;
}

Transport::ConnectionListener* Transport::GetListener(uint16_t id) const
{
    auto found = m_listenerMap.find(id);
    return found == m_listenerMap.end() ? nullptr : found->second;
}
// Connects an id without the AcceptConnection step. If the listener is already connected, only its
// remote id changes, since Notify drops the repeated state.
void Transport::MarkConnected(uint16_t id, uint16_t remoteId)
{
    ConnectionListener* listener = GetListener(id);
    TransportConnection* connection = LookUp(id);
    if (!listener || !connection)
    {
        return;
    }
    listener->m_remoteId = remoteId;
    Notify(*listener, kStateConnected, connection->address.get());
}

// Acts on the whole address, so other ids that share it are no longer pinged or watched for
// silence either.
void Transport::ClearConnectionPingState(uint16_t id)
{
    if (TransportConnection* connection = LookUp(id))
    {
        ClearPingState(*connection);
    }
}

// A listener whose connection was lost or closed by the peer stays in the map until Close, so a
// map that is not empty does not prove a live connection.
bool Transport::HasLiveListeners() const
{
    for (const auto& [id, listener] : m_listenerMap)
    {
        if (IsLive(*listener))
        {
            return true;
        }
    }
    return false;
}
}  // namespace Net

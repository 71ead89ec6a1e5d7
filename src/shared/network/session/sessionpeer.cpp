/*
 * Moves packets between the transport and one peer's reliable link. Each Route is a transport
 * listener that only queues what it hears; Peer::Update later parses the unconnected packets into
 * introductions, feeds the connected ones to the link, runs the link and empties the queues. The
 * session then collects the results with TakeIntroductions and TakeMessages. Outgoing messages go
 * through Send into the link, which reaches the routes again through the PeerLinkOwner methods,
 * SendPacket among them. Routes refer back to their peer and must not outlive it.
 */
#include "shared/network/session/sessionpeer.h"

#include <algorithm>

#include "engine/debug/trace.h"
#include "shared/network/core/networkclock.h"

namespace Net
{
namespace SM = SessionMessage;

// Route

Session::Peer::Route::Route(Peer& owner, Transport& transport, std::unique_ptr<Address> address,
                            bool listening)
    : m_owner(owner), m_transport(transport), m_address(std::move(address)), m_listening(listening)
{
}

Session::Peer::Route::~Route()
{
    // A route whose Open failed has id 0 and nothing to close. Closing happens in the destructor's
    // body because the transport may still report an event, and OnConnectionEvent reads m_owner
    // and m_address.
    if (GetConnectionId() != 0)
    {
        // A route to this machine itself sends itself no close packet.
        if (GetRemoteId() == GetConnectionId())
        {
            SetRemoteId(0);
        }
        m_transport.Close(GetConnectionId());
    }
}

bool Session::Peer::Route::Open()
{
    return m_transport.Connection(this, *m_address) != 0;
}

void Session::Peer::Route::MarkConnected(uint16_t remoteId)
{
    m_transport.MarkConnected(GetConnectionId(), remoteId);
}

void Session::Peer::Route::ClearPingState()
{
    m_transport.ClearConnectionPingState(GetConnectionId());
}

int32_t Session::Peer::Route::GetState() const
{
    const auto& last = GetLastEvent();
    return last ? last->state : Transport::kStateClosed;
}

// An OPEN route counts as well, so packets can go out before the connection is established;
// IsConnected is the stricter test.
bool Session::Peer::Route::IsUsable() const
{
    const int32_t state = GetState();
    return state == Transport::kStateOpen || state == Transport::kStateConnected;
}

void Session::Peer::Route::ClearPackets()
{
    m_unconnected.clear();
    m_connected.clear();
}

// Only traces the two closing states. GetState reads the listener's last event, so nothing has to
// be stored here.
void Session::Peer::Route::OnConnectionEvent(const Transport::ConnectionEvent& event)
{
    const std::string address = m_address->ToString();
    if (event.state == Transport::kStateClosed)
    {
        dbTracef("Closed connection for PeerID %hu at %s", m_owner.GetId(), address.c_str());
    }
    else if (event.state == Transport::kStateClosedByRemote)
    {
        dbTracef("Closed connection by remote request for PeerID %hu at %s", m_owner.GetId(),
                 address.c_str());
    }
}

void Session::Peer::Route::OnPacket(const Transport::Packet& packet)
{
    m_connected.push_back({packet.connectionId, packet.senderId, packet.payload});
}

void Session::Peer::Route::OnUnconnectedPacket(const Transport::UnconnectedPacket& packet)
{
    // Only a listening route takes packets from senders without a connection; other routes drop
    // them.
    if (!m_listening)
    {
        return;
    }
    // The record outlives this callback, so it needs an address of its own. If the copy fails the
    // packet is dropped, as an introduction without a source could not be answered.
    std::unique_ptr<Address> source = m_transport.CopyAddress(packet.source);
    if (!source)
    {
        return;
    }
    m_unconnected.push_back({packet.senderId, std::move(source), packet.payload});
}

// Accepts every connection and queues the packet that asked for it like any other, so its payload
// reaches the link at the next Update.
bool Session::Peer::Route::AcceptConnection(const Transport::Packet& packet)
{
    OnPacket(packet);
    return true;
}

// Peer

Session::Peer::Peer(Transport& transport, uint16_t id, bool isLocal, bool isHost,
                    std::vector<uint8_t> customData, int64_t nowSeconds)
    : m_transport(transport),
      m_id(id),
      m_isLocal(isLocal),
      m_isHost(isHost),
      m_customData(std::move(customData)),
      m_routeCheckLastSeconds(nowSeconds),
      m_link(*this, id)
{
}

// m_link is declared last and would be destroyed before m_routes, so the routes are removed here,
// while the whole peer still exists.
Session::Peer::~Peer()
{
    // Routes close their ids on the transport, which may report CLOSED to them meanwhile.
    while (!m_routes.empty())
    {
        m_routes.pop_back();
    }
}

// The link received its own id at construction, so both must change together.
void Session::Peer::SetId(uint16_t id)
{
    m_id = id;
    m_link.SetPeerId(id);
}

// Nothing in this class clears the mark: from here on Send refuses every message, and the link is
// told as well.
void Session::Peer::MarkForDeath()
{
    m_markedForDeath = true;
    m_link.MarkForDeath();
}

// Does not look for an existing route to the same address; FindRoute answers that. The returned
// pointer stays valid when m_routes grows, because the vector holds pointers, but it dies with the
// route, for example in DestroyDeadRoutes.
Session::Peer::Route* Session::Peer::AddRoute(const Address& address, bool listening)
{
    std::unique_ptr<Address> copy = m_transport.CopyAddress(address);
    if (!copy)
    {
        return nullptr;
    }
    RoutePtr route(new Route(*this, m_transport, std::move(copy), listening));
    if (!route)
    {
        return nullptr;
    }
    Route* raw = route.get();
    m_routes.push_back(std::move(route));
    if (!raw->Open())
    {
        // The new route is still the last one. Its id is 0, so its destructor closes nothing.
        m_routes.pop_back();
        return nullptr;
    }
    return raw;
}

Session::Peer::Route* Session::Peer::FindRoute(const Address& address) const
{
    for (const RoutePtr& route : m_routes)
    {
        if (m_transport.AddressesEqual(route->GetAddress(), address))
        {
            return route.get();
        }
    }
    return nullptr;
}

std::string Session::Peer::GetAddressText() const
{
    std::string text;
    for (const RoutePtr& route : m_routes)
    {
        if (!text.empty())
        {
            text += ';';
        }
        text += route->GetAddress().ToString();
    }
    return text;
}

bool Session::Peer::HasWorkingRoute() const
{
    if (!m_link.IsWorking())
    {
        return false;
    }
    return std::any_of(m_routes.begin(), m_routes.end(),
                       [](const RoutePtr& route) { return route->IsConnected(); });
}

bool Session::Peer::HasUsableRoute()
{
    return std::any_of(m_routes.begin(), m_routes.end(),
                       [](const RoutePtr& route) { return route->IsUsable(); });
}

size_t Session::Peer::GetPacketCapacity()
{
    // Without a route yet, what a route would carry: the message waits for one.
    const uint16_t maxPacket = m_transport.GetMaxPacketSize();
    // The comparison keeps a maximum no larger than the header from turning into a huge size_t;
    // the fallback is then 0.
    const size_t fallback =
        maxPacket > Transport::kHeaderSize ? maxPacket - Transport::kHeaderSize : 0;
    if (m_routes.empty())
    {
        return fallback;
    }
    // The first route stands for all of them, and a capacity of 0 from the transport selects the
    // fallback.
    const size_t capacity = m_transport.GetPayloadCapacity(m_routes.front()->GetConnectionId());
    return capacity != 0 ? capacity : fallback;
}

// Sends the same packet over every usable route, so the other side can receive it more than once.
// True means at least one route was usable, not that the packet arrived.
bool Session::Peer::SendPacket(const uint8_t* data, size_t size, uint8_t callerFlags)
{
    const Transport::Buffer packet(data, data + size);
    bool took = false;
    for (const RoutePtr& route : m_routes)
    {
        if (route->IsUsable())
        {
            m_transport.SendToInternal(route->GetConnectionId(), packet, callerFlags);
            took = true;
        }
    }
    return took;
}

bool Session::Peer::Send(const SM::Message& message, bool reliable, bool sequenced, bool compress,
                         bool control, uint64_t messageCounter)
{
    if (m_markedForDeath)
    {
        return false;
    }
    if (message.GetType() == SM::kRouteCheck)
    {
        // Sending a route check restarts the time RouteCheckDue measures from, but leaves the
        // interval alone.
        m_routeCheckLastSeconds = NetworkClock::CalendarNow();
    }
    return m_link.Send(message, reliable, sequenced, compress, control, messageCounter);
}

bool Session::Peer::SendNudge()
{
    const SM::NudgeMessage nudge;
    return Send(nudge, false, false, false, false, 0);
}

void Session::Peer::DestroyDeadRoutes()
{
    if (m_routes.size() < 2)
    {
        return;
    }
    // Walking from the back keeps the remaining indexes valid after an erase, and the size test
    // always leaves one route. With A and B dead and C usable, B and then A go and C stays; with
    // all three dead, A stays.
    for (size_t i = m_routes.size(); i-- > 0 && m_routes.size() > 1;)
    {
        if (!m_routes[i]->IsUsable())
        {
            m_routes.erase(m_routes.begin() + static_cast<ptrdiff_t>(i));
        }
    }
}

void Session::Peer::ProcessNewIncoming(Route& route)
{
    for (Route::UnconnectedRecord& record : route.GetUnconnected())
    {
        SM::Header header;
        if (!header.Read(record.payload.data(), record.payload.size()))
        {
            continue;
        }
        // An introduction has no link behind it to handle control data, acknowledgements or
        // reassembly, so its message must fit in one plain packet.
        if (header.flags & (SM::Header::kControl | SM::Header::kAckOnly | SM::Header::kFragment))
        {
            dbTracef(
                "Session::ProcessNewIncoming ignoring unhandleable introduction message from %s",
                record.source->ToString().c_str());
            continue;
        }
        const uint8_t* body = record.payload.data() + SM::Header::kSize;
        // Header::Read has already refused anything shorter than kSize, so this cannot wrap.
        const size_t bodySize = record.payload.size() - SM::Header::kSize;
        SM::MessagePtr message =
            SM::Decode(body, bodySize, (header.flags & SM::Header::kCompressed) != 0,
                       SM::Source::kIntroduction);
        if (!message)
        {
            continue;
        }
        // Only the host takes join requests; anyone takes route checks.
        if (message->GetType() == SM::kRequestJoin && !m_isHost)
        {
            continue;
        }
        // Moving the source leaves the record with a null address, so a record must not be
        // processed twice; Update clears the queues before it returns.
        m_introductions.push_back({record.senderId, std::move(record.source), std::move(message)});
    }
}

// The order matters: packets from all routes reach the link before its own Update runs, and the
// queues are cleared last, once both kinds of packet have been read.
void Session::Peer::Update()
{
    DestroyDeadRoutes();
    for (const RoutePtr& route : m_routes)
    {
        ProcessNewIncoming(*route);
    }
    for (const RoutePtr& route : m_routes)
    {
        for (const Route::ConnectedRecord& record : route->GetConnected())
        {
            // The size is tested first, so an empty payload is never indexed.
            if (record.payload.size() >= SM::Header::kSize &&
                record.payload[0] == SM::Header::kMarker)
            {
                m_link.ReceivePacket(record.payload.data(), record.payload.size());
            }
        }
    }
    m_link.Update();
    for (const RoutePtr& route : m_routes)
    {
        route->ClearPackets();
    }
}

std::vector<SM::MessagePtr> Session::Peer::TakeMessages()
{
    std::vector<SM::MessagePtr> out;
    // The swap empties the kept list, so a message handed to KeepForNextUpdate while the caller
    // works through this result waits for the next call.
    out.swap(m_keptMessages);
    for (SM::MessagePtr& message : m_link.TakeMessages())
    {
        out.push_back(std::move(message));
    }
    return out;
}

void Session::Peer::KeepForNextUpdate(SM::MessagePtr message)
{
    m_keptMessages.push_back(std::move(message));
}

std::vector<Session::Peer::Introduction> Session::Peer::TakeIntroductions()
{
    std::vector<Introduction> out;
    out.swap(m_introductions);
    return out;
}

void Session::Peer::TraceRoutes() const
{
    std::string routes;
    for (const RoutePtr& route : m_routes)
    {
        if (!routes.empty())
        {
            routes += ' ';
        }
        routes += std::to_string(route->GetConnectionId()) + "," + route->GetAddress().ToString() +
                  "," + Transport::StateName(route->GetState());
    }
    dbTracef(
        "PeerID %hu (%s) has %u message receipts and %u messages pending receipt, highwater out "
        "of sequence is %u, avg compression is %u percent, avg packet size is %u",
        m_id, routes.c_str(), m_link.GetReceipts(), static_cast<unsigned>(m_link.GetUnackedCount()),
        m_link.GetStoredHighWater(), m_link.GetCompressionSaving(), m_link.GetCompressedSize());
}

// The interval starts at 0 and grows by 5 seconds up to 120 each time a check is due. If the first
// is due at second 100, the next is due at 105 and the one after at 115, unless Send or
// RestartRouteCheck moves the starting time.
bool Session::Peer::RouteCheckDue(int64_t nowSeconds)
{
    if (nowSeconds - m_routeCheckLastSeconds < m_routeCheckIntervalSeconds)
    {
        return false;
    }
    m_routeCheckLastSeconds = nowSeconds;
    m_routeCheckIntervalSeconds =
        std::min(m_routeCheckIntervalSeconds + kRouteCheckStepSeconds, kRouteCheckMaxSeconds);
    return true;
}

// An interval of 0 makes the next RouteCheckDue true at once, unless its time is earlier than the
// one given here.
void Session::Peer::RestartRouteCheck(int64_t nowSeconds)
{
    m_routeCheckLastSeconds = nowSeconds;
    m_routeCheckIntervalSeconds = 0;
}
}  // namespace Net

/*
 * Runs one match over a station link: it sends channel data to members and turns what the link
 * receives into message and peer events. Pump drives the receiving side: it polls the link,
 * delivers held messages, then handles the new events in order against the current member list.
 * Messages whose channel is not registered yet wait in a bounded queue that keeps the order within
 * a channel. A removal notice from the host, on a channel of its own, ends the session. Events go
 * to the sink if there is one, otherwise to the program's listeners.
 */
#include "shared/network/session/networksession.h"

#include <algorithm>

#include "engine/base/bytereader.h"
#include "engine/base/bytewriter.h"
#include "engine/debug/trace.h"
#include "shared/network/session/networkevents.h"

namespace Net
{
namespace
{
NetworkSession* g_session = nullptr;
}  // namespace

// The transport must not be null, as it supplies the local station, and it has to be initialised
// before the match object that reads it. Without a message object from the caller, the session
// uses its own.
NetworkSession::NetworkSession(std::unique_ptr<StationLink> transport,
                               std::vector<MatchPlayerInfo> members, Sink sink,
                               MessageInternal* messages)
    : m_transport(std::move(transport)),
      m_match(m_transport->GetLocalStation(), std::move(members)),
      m_messages(messages != nullptr ? messages : &m_ownMessages),
      m_sink(std::move(sink))
{
    m_messages->AttachMatchSession(this);
    m_match.SetRemover([this](uint64_t station, std::string_view reason)
                       { return RemoveMember(station, true, reason); });
}

NetworkSession::~NetworkSession()
{
    // Detaching comes first: the session's own message object is destroyed after this body and
    // would otherwise call back into a session that is already being torn down.
    m_messages->DetachMatchSession(this);
    if (m_droppedMessages > 0)
    {
        dbTracef("NET -- NetworkSession: dropped %I64u messages of %u non-member senders",
                 static_cast<unsigned long long>(m_droppedMessages),
                 static_cast<unsigned>(m_droppedBySender.size()));
    }
    if (g_session == this)
    {
        g_session = nullptr;
    }
}

void NetworkSession::OnMessageObjectDestroyed()
{
    // The shared message object is going away before the session, so the session falls back to its
    // own, which has a separate channel table.
    m_messages = &m_ownMessages;
    m_messages->AttachMatchSession(this);
}

bool NetworkSession::SendData(uint32_t channel, const std::vector<uint8_t>& data, int32_t,
                              uint64_t peer)
{
    if (!m_match.IsConnected())
    {
        return false;
    }
    if (peer == 0)
    {
        // The remote stations are distinct and exclude the local one, so a station with several
        // members gets the data once.
        for (const uint64_t station : m_match.GetRemoteStations())
        {
            m_transport->Send(station, channel, data);
        }
        return true;
    }
    if (peer == m_match.GetLocalStationID() || !m_match.HasStation(peer))
    {
        return false;
    }
    return m_transport->Send(peer, channel, data);
}

void NetworkSession::CountDroppedMessage(uint64_t station)
{
    // The total counts every drop, while the map is capped. Only a sender's first entry is traced,
    // so neither memory nor the trace grows without limit; senders beyond the cap show up in the
    // total alone.
    ++m_droppedMessages;
    const auto known = m_droppedBySender.find(station);
    if (known != m_droppedBySender.end())
    {
        ++known->second;
        return;
    }
    if (m_droppedBySender.size() >= kMaxDropSenders)
    {
        return;
    }
    m_droppedBySender.emplace(station, 1);
    dbTracef(
        "NET -- NetworkSession: dropped a message from station %I64x, not a member "
        "(further ones from it are counted)",
        static_cast<unsigned long long>(station));
}

uint64_t NetworkSession::GetDroppedMessageCount(uint64_t station) const
{
    const auto known = m_droppedBySender.find(station);
    return known != m_droppedBySender.end() ? known->second : 0;
}

NetworkSession* NetworkSession::Instance()
{
    return g_session;
}

void NetworkSession::SetInstance(NetworkSession* session)
{
    g_session = session;
}

void NetworkSession::Deliver(const Event& event)
{
    if (m_sink)
    {
        m_sink(event);
    }
    else
    {
        ListenerRegistry::Dispatch(event);
    }
}

size_t NetworkSession::Pump()
{
    m_received.clear();
    m_transport->Poll(m_received);
    // Held messages go before the new ones, so a channel that was registered since the last call
    // delivers its older data first.
    size_t delivered = DeliverHeld();
    for (StationLinkEvent& received : m_received)
    {
        MatchPlayerInfo member;
        // Membership and connection are checked anew for each event, because an earlier one in the
        // batch can change them. After a kPeerLost, later messages from that station are counted
        // as dropped.
        const bool isMember = received.station != m_match.GetLocalStationID() &&
                              m_match.GetPeerInfoByStation(received.station, member);
        if (!isMember || !m_match.IsConnected())
        {
            if (received.kind == StationLinkEvent::kMessage)
            {
                CountDroppedMessage(received.station);
            }
            continue;
        }
        switch (received.kind)
        {
            case StationLinkEvent::kMessage:
            {
                // Session notices are handled here and do not need a registered channel.
                if (received.channel == kSessionChannel)
                {
                    OnSessionMessage(received);
                    break;
                }
                // Behind a held message of its channel or for a channel not registered yet.
                const bool behind = std::any_of(m_held.begin(), m_held.end(),
                                                [&received](const StationLinkEvent& held)
                                                { return held.channel == received.channel; });
                // A listener may register a channel during this loop. If X1 is already held when X
                // is registered, a following X2 is held as well, and both go out in order on the
                // next Pump.
                if (behind || !m_messages->HasChannel(received.channel))
                {
                    Hold(received);
                    continue;
                }
                DeliverMessage(received);
                break;
            }
            case StationLinkEvent::kPeerConnected:
            {
                MatchPeerEvent event(MatchEvent::MET_AddPlayer);
                event.station = received.station;
                event.name = member.name;
                Deliver(event);
                break;
            }
            case StationLinkEvent::kPeerLost:
            {
                // The station leaves the list before the event goes out, so listeners already see
                // the new members and host. The name comes from the copy taken above.
                m_match.RemoveStation(received.station);
                MatchPeerEvent event(MatchEvent::MET_DestroyedPeer);
                event.station = received.station;
                event.name = member.name;
                Deliver(event);
                break;
            }
        }
        ++delivered;
    }
    return delivered;
}

void NetworkSession::DeliverMessage(StationLinkEvent& received)
{
    if (!m_sink)
    {
        // The program's listeners hear game data from the message object.
        m_messages->ReceiveGameData(received.station, received.body, received.channel);
        return;
    }
    MessageEvent event;
    event.channel = received.channel;
    event.sender = received.station;
    // The body is moved out, so callers must not read it after this call; DeliverHeld takes its
    // size beforehand.
    event.body = std::move(received.body);
    Deliver(event);
}

bool NetworkSession::Hold(StationLinkEvent& received)
{
    // The held bytes stay within the limit, so the subtraction cannot wrap.
    if (m_held.size() >= kMaxHeldMessages || received.body.size() > kMaxHeldBytes - m_heldBytes)
    {
        char name[5];
        MessageInternal::FormatChannel(received.channel, name);
        dbTracef("NET -- NetworkSession: dropped a message on channel %s, too many held", name);
        return false;
    }
    // The size has to be added before the move empties the body.
    m_heldBytes += received.body.size();
    m_held.push_back(std::move(received));
    return true;
}

size_t NetworkSession::DeliverHeld()
{
    size_t delivered = 0;
    std::deque<StationLinkEvent> waiting;
    // Each message is taken out once and is delivered, dropped or put in the waiting list. With
    // X1, Y1, X2 held and only Y registered, Y1 goes out while X1 and X2 stay in that order.
    while (!m_held.empty())
    {
        StationLinkEvent held = std::move(m_held.front());
        m_held.pop_front();
        m_heldBytes -= held.body.size();
        // A message stays behind an earlier one of its channel that still waits.
        const bool behind = std::any_of(waiting.begin(), waiting.end(),
                                        [&held](const StationLinkEvent& other)
                                        { return other.channel == held.channel; });
        MatchPlayerInfo member;
        if (!m_match.GetPeerInfoByStation(held.station, member))
        {
            continue;  // the sender left the match meanwhile
        }
        if (behind || !m_messages->HasChannel(held.channel) || !m_match.IsConnected())
        {
            // The bytes were taken off when the message left the queue, so one that keeps waiting
            // has to be counted again.
            m_heldBytes += held.body.size();
            waiting.push_back(std::move(held));
            continue;
        }
        DeliverMessage(held);
        ++delivered;
    }
    m_held = std::move(waiting);
    return delivered;
}

void NetworkSession::AddEarlyMessages(std::vector<StationLinkEvent> messages)
{
    for (StationLinkEvent& received : messages)
    {
        MatchPlayerInfo member;
        if (received.kind == StationLinkEvent::kMessage &&
            received.station != m_match.GetLocalStationID() &&
            m_match.GetPeerInfoByStation(received.station, member))
        {
            // Early messages join the queue under the same limits and are tried on the next Pump,
            // ahead of newly polled ones.
            Hold(received);
        }
    }
}

void NetworkSession::LoseSession(bool kicked)
{
    // Only the first call has an effect, so the loss is reported once. The connected flag is
    // cleared before the event, so a listener that asks already finds the match disconnected; the
    // local station in the event marks it as this machine's own loss.
    if (!m_match.IsConnected())
    {
        return;
    }
    m_transport->Disconnect();
    m_match.SetConnected(false);
    MatchPeerEvent event(MatchEvent::MET_DestroyedPeer);
    event.station = m_match.GetLocalStationID();
    event.kicked = kicked;
    Deliver(event);
}

uint32_t NetworkSession::GetRoundTripMs(uint64_t station) const
{
    if (station == m_match.GetLocalStationID() || !m_match.HasStation(station))
    {
        return 0;
    }
    return m_transport->GetRoundTripMs(station);
}

bool NetworkSession::RemoveMember(uint64_t station, bool kicked, std::string_view reason)
{
    const uint64_t local = m_match.GetLocalStationID();
    // Only the connected host may remove a station, and it cannot remove itself.
    if (!m_match.IsConnected() || m_match.GetHostStation() != local || station == local ||
        !m_match.HasStation(station))
    {
        return false;
    }
    const std::vector<uint8_t> body = EncodeRemovalNotice(kicked, reason);
    dbTracef("NET -- NetworkSession: removing station %I64u from the match (%.*s)",
             static_cast<unsigned long long>(station),
             static_cast<int>(std::min(reason.size(), kMaxReasonLength)), reason.data());
    // This only sends the notice. The member stays in the list until Pump gets a kPeerLost for the
    // station.
    return m_transport->Send(station, kSessionChannel, body);
}

void NetworkSession::OnSessionMessage(const StationLinkEvent& received)
{
    bool kicked = false;
    std::string reason;
    const bool fromHost = received.station == m_match.GetHostStation();
    const bool readable = DecodeRemovalNotice(received.body, kicked, reason);
    // A notice counts only if it comes from the current host and decodes completely; otherwise a
    // member could end the session for another.
    if (!fromHost || !readable)
    {
        dbTracef("NET -- NetworkSession: dropped a session notice from station %I64u (%s)",
                 static_cast<unsigned long long>(received.station),
                 fromHost ? "damaged" : "not the host");
        return;
    }
    dbTracef("NET -- NetworkSession: removed from the match by its host (%s)", reason.c_str());
    LoseSession(kicked);
}

std::vector<uint8_t> NetworkSession::EncodeRemovalNotice(bool kicked, std::string_view reason)
{
    std::vector<uint8_t> body;
    base::ByteWriter writer(body);
    writer.WriteU32(kRemovalNotice);
    writer.WriteBool(kicked);
    // The reason is cut to the length that DecodeRemovalNotice accepts, so a long one arrives
    // shortened instead of making the notice unreadable.
    writer.WriteByteArray(reason.substr(0, std::min(reason.size(), kMaxReasonLength)));
    return body;
}

bool NetworkSession::DecodeRemovalNotice(const std::vector<uint8_t>& body, bool& kicked,
                                         std::string& reason)
{
    base::ByteReader reader(body);
    uint32_t type = 0;
    uint8_t flag = 0;
    // The fields are read in the order they were written. A wrong type, a flag other than 0 or 1,
    // an overlong reason or leftover bytes reject the whole notice, and kicked is then left
    // unchanged.
    if (!reader.ReadU32(type) || type != kRemovalNotice || !reader.ReadU8(flag) || flag > 1 ||
        !reader.ReadByteArray(reason, kMaxReasonLength) || !reader.IsAtEnd())
    {
        return false;
    }
    kicked = flag == 1;
    return true;
}
}  // namespace Net

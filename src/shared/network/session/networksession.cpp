#include "shared/network/session/networksession.h"

#include "engine/debug/trace.h"
#include "shared/network/session/networkevents.h"

namespace Net
{
namespace
{
NetworkSession* g_session = nullptr;
}  // namespace

NetworkSession::NetworkSession(std::unique_ptr<Transport> transport,
                               std::vector<MatchPlayerInfo> members, Sink sink)
    : m_transport(std::move(transport)),
      m_match(m_transport->GetLocalStation(), std::move(members)),
      m_messages(*m_transport, m_match),
      m_sink(std::move(sink))
{
}

NetworkSession::~NetworkSession()
{
    if (g_session == this)
    {
        g_session = nullptr;
    }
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
        ListenerRegistry::Deliver(event);
    }
}

size_t NetworkSession::Pump()
{
    m_received.clear();
    m_transport->Poll(m_received);
    size_t delivered = 0;
    for (TransportEvent& received : m_received)
    {
        MatchPlayerInfo member;
        const bool isMember = received.station != m_match.GetLocalStationID() &&
                              m_match.GetPeerInfoByStation(received.station, member);
        if (!isMember || !m_match.IsConnected())
        {
            if (received.kind == TransportEvent::kMessage)
            {
                dbTracef(
                    "NET -- NetworkSession: dropped a message from station %I64x, not a member",
                    received.station);
            }
            continue;
        }
        switch (received.kind)
        {
            case TransportEvent::kMessage:
            {
                if (!m_messages.HasChannel(received.channel))
                {
                    continue;
                }
                MessageEvent event;
                event.channel = received.channel;
                event.sender = received.station;
                event.body = std::move(received.body);
                Deliver(event);
                break;
            }
            case TransportEvent::kPeerConnected:
            {
                MatchEvent event(MatchEvent::MET_AddPlayer);
                event.station = received.station;
                event.name = member.name;
                Deliver(event);
                break;
            }
            case TransportEvent::kPeerLost:
            {
                m_match.RemoveStation(received.station);
                MatchEvent event(MatchEvent::MET_DestroyedPeer);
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

void NetworkSession::LoseSession()
{
    if (!m_match.IsConnected())
    {
        return;
    }
    m_transport->Disconnect();
    m_match.SetConnected(false);
    MatchEvent event(MatchEvent::MET_DestroyedPeer);
    event.station = m_match.GetLocalStationID();
    Deliver(event);
}
}  // namespace Net

#pragma once

// One machine's match session: its transport, the match's members (MatchSession) and the
// message interface (MessageInternal). Pump turns what the transport received into network
// events: a message of a registered channel from a member becomes a message event whose sender
// is the transport's; a member whose link is lost leaves the member list and raises a
// destroyed-peer match event; a member whose link comes up raises an added-player event.
// Events go to the sink given at construction: the listener registry in the program, a
// station's own listener in tests that run several stations in one process.
//
// Main thread (or the one thread that drives the station).

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "shared/network/core/listener.h"
#include "shared/network/internal/interfaces/matchinfo.h"
#include "shared/network/session/matchsession.h"
#include "shared/network/session/messageinternal.h"
#include "shared/network/transport/transport.h"

namespace Net
{
class NetworkSession
{
public:
    using Sink = std::function<void(const Event&)>;

    // `members` includes the local member (the transport's station). Without a sink, events
    // go to ListenerRegistry::Deliver.
    NetworkSession(std::unique_ptr<Transport> transport, std::vector<MatchPlayerInfo> members,
                   Sink sink = {});
    ~NetworkSession();
    NetworkSession(const NetworkSession&) = delete;
    NetworkSession& operator=(const NetworkSession&) = delete;

    // The session of the program's running network match, or null (not owned).
    static NetworkSession* Instance();
    static void SetInstance(NetworkSession* session);

    // Delivers what arrived since the last call; returns the number of events delivered.
    size_t Pump();
    // This machine lost the match session: the session disconnects and delivers a
    // destroyed-peer event for the local station.
    void LoseSession();

    Transport& GetTransport() { return *m_transport; }
    MatchSession& GetMatch() { return m_match; }
    MessageInternal& GetMessages() { return m_messages; }
    uint64_t GetLocalStation() const { return m_match.GetLocalStationID(); }

private:
    void Deliver(const Event& event);

    std::unique_ptr<Transport> m_transport;
    MatchSession m_match;
    MessageInternal m_messages;
    Sink m_sink;
    std::vector<TransportEvent> m_received;
};
}  // namespace Net

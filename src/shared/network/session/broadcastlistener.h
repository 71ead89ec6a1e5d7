#pragma once

// The session's ear on the local-network broadcast connection: it notes seeks from other
// machines (so a visible host answers the next one) and turns the seek responses of other hosts
// into SessionFoundEvents, which the session drains into its queue at each update. Its own
// broadcasts are ignored.

#include <vector>

#include "shared/network/session/sessionevent.h"
#include "shared/network/transport/transport.h"

namespace Net
{
class BroadcastListener final : public Transport::ConnectionListener
{
public:
    explicit BroadcastListener(Transport& transport) : m_transport(transport) {}

    // The found events made since the last call.
    std::vector<SessionEventPtr> TakeFoundEvents();
    // Whether a valid seek arrived since the last call; clears the mark.
    bool TakeSeekSeen();

    void OnConnectionEvent(const Transport::ConnectionEvent&) override {}
    void OnPacket(const Transport::Packet&) override {}
    void OnUnconnectedPacket(const Transport::UnconnectedPacket& packet) override;
    bool AcceptConnection(const Transport::Packet&) override { return false; }

private:
    Transport& m_transport;
    std::vector<SessionEventPtr> m_found;
    bool m_seekSeen = false;
};
}  // namespace Net

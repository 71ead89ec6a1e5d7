// Choosing a new host when the host is lost (the rule is SessionHostSelection's), applying the
// choice to the session, and following the platform's report of a new lobby owner.

#include "engine/debug/trace.h"
#include "shared/network/session/session.h"
#include "shared/network/session/sessionhostselection.h"
#include "shared/network/session/sessionlock.h"
#include "shared/network/session/sessionpeer.h"
#include "shared/network/transport/transport.h"

namespace Net
{
namespace SM = SessionMessage;

namespace
{
// The text of a peer's first route: the address the other machines know it by.
std::string FirstAddressText(const Session::Peer& peer)
{
    // A peer without routes gives an empty text, so front() is never reached on an empty list.
    const auto& routes = peer.GetRoutes();
    return routes.empty() ? std::string() : routes.front()->GetAddress().ToString();
}
}  // namespace

// Copies the session's state into an Input, lets SessionHostSelection::Select decide, then carries
// out the Result here: stored reason, closed channel, dropped peers, new host. It returns false
// when no host was chosen or the chosen id matches no peer, and in both cases m_hostAddress and
// the peers' host flags stay as they were.
bool Session::SelectNewSessionHost(Peer* oldHost)
{
    Transport& transport = *m_context.transport;
    SessionHostSelection::Input input;
    for (const Peer* peer : m_activePeers)
    {
        SessionHostSelection::PeerView view;
        view.id = peer->GetId();
        view.markedForDeath = peer->IsMarkedForDeath();
        view.hasWorkingRoute = peer->HasWorkingRoute();
        view.isOldHost = peer == oldHost;
        for (const Peer::RoutePtr& route : peer->GetRoutes())
        {
            // The view only borrows the address, so the routes must stay in place until Select has
            // returned.
            view.routeAddresses.push_back(&route->GetAddress());
        }
        view.addressText = FirstAddressText(*peer);
        input.activePeers.push_back(std::move(view));
    }
    input.hasLocalPeer = m_localPeer != nullptr;
    input.localPeerId = m_localPeer ? m_localPeer->GetId() : 0;
    input.hostAddress = m_hostAddress;
    input.lobbyId = m_lobbyId;
    input.transport = &transport;
    input.platform = m_context.platform;
    input.transportConnectionOpen = transport.HasLiveListeners();
    Transport::DisconnectionReason recorded;
    if (transport.GetPeerDisconnectionReason(recorded))
    {
        input.transportReasonCode = recorded.code;
    }

    // The wait spans several calls: its state is copied from the members, changed by Select and
    // stored back before any return below, so a call that ends without a host does not restart the
    // wait.
    SessionHostSelection::WaitState wait{m_migrationWaiting, m_migrationWaitStartSeconds,
                                         m_lastMigrationTraceSeconds};
    const SessionHostSelection::Result result =
        SessionHostSelection::Select(input, wait, NowSeconds());
    m_migrationWaiting = wait.active;
    m_migrationWaitStartSeconds = wait.startSeconds;
    m_lastMigrationTraceSeconds = wait.lastTraceSeconds;

    // The disconnection reason and the channel close are applied before the kind is looked at, so
    // they take effect for a result without a host too.
    if (result.transportReason)
    {
        transport.SetPeerDisconnectionReason(result.transportReason->code,
                                             result.transportReason->text);
    }
    if (result.closeChannel && m_context.platform)
    {
        m_context.platform->ClosePeerConnections(*result.closeChannel);
    }
    if (result.kind == SessionHostSelection::Result::kNoHost)
    {
        return false;
    }
    if (result.kind == SessionHostSelection::Result::kContinueAlone)
    {
        const SessionReason reason = SessionReason::Session(result.failureText);
        for (uint16_t id : result.peersToDrop)
        {
            Peer* peer = FindActive(id);
            // The id may no longer match an active peer, and the test for an existing mark keeps a
            // peer from having its disconnection queued twice.
            if (peer && peer != m_localPeer && !peer->IsMarkedForDeath())
            {
                QueuePeerDisconnection(*peer, reason);
                dbTracef("Session::SelectNewSessionHost is marking PeerID %hu for death", id);
                peer->MarkForDeath();
            }
        }
    }
    // Without a local peer, localPeerId is 0, so a newHostId of 0 picks the null m_localPeer and
    // ends in the return below.
    Peer* chosen =
        result.newHostId == input.localPeerId ? m_localPeer : FindActive(result.newHostId);
    if (!chosen)
    {
        return false;
    }
    m_hostAddress = result.newHostAddress;
    // The flag is set before GetInfo builds its copy, so the event shows the chosen peer as host.
    // A null oldHost is reported as a default SessionPeerInfo.
    chosen->SetHost(true);
    QueueEvent(new PeerHostMigrationEvent(oldHost ? oldHost->GetInfo() : SessionPeerInfo{},
                                          chosen->GetInfo(), result.newHostAddress));
    return true;
}

// Sends the new host the ids of the active peers that are not marked for death, leaving out
// `except`; null leaves out nobody. With peers 1, 2 and 3, where 3 is marked and `except` is 1,
// the list is just 2.
void Session::SendIntegrityCheck(Peer& newHost, const Peer* except)
{
    SM::IntegrityCheckMessage check;
    for (const Peer* peer : m_activePeers)
    {
        if (peer != except && !peer->IsMarkedForDeath())
        {
            check.peerIds.push_back(peer->GetId());
        }
    }
    SendControl(newHost, check);
}

// Confirms a migration instead of choosing one: the address must equal the m_hostAddress already
// in place, and the current host peer must carry expectedPeerId. It changes neither, and its one
// effect on the session is the integrity check sent to a remote host. The lock is held until
// return.
void Session::Migrate(const std::string& newHostAddress, uint16_t expectedPeerId)
{
    SessionLock lock(m_context);
    if (newHostAddress != m_hostAddress)
    {
        dbTracef("Session::Migrate: unexpected new host address (expected=%s,actual=%s)",
                 m_hostAddress.c_str(), newHostAddress.c_str());
        return;
    }
    dbTracef("Session::Migrate: new host address is %s", newHostAddress.c_str());
    if (!m_localPeer || m_localPeer->GetId() == 0)
    {
        return;
    }
    Peer* host = GetHostPeer();
    if (!host || host->GetId() != expectedPeerId)
    {
        dbTracef("Session::Migrate is buggy");
        return;
    }
    if (!m_context.transport->CreateAddress(newHostAddress))
    {
        dbTracef("Session::Migrate invalid host address: %s", newHostAddress.c_str());
    }
    // When this machine is the new host there is no remote peer to send the check to.
    if (host != m_localPeer)
    {
        SendIntegrityCheck(*host, nullptr);
    }
}
}  // namespace Net

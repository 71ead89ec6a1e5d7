// Choosing a new host when the host is lost (the rule of sessionhostselection.h: the lowest
// reachable id on the local network, the lobby's owner behind a platform lobby), announcing it,
// and following the platform's report of a new lobby owner.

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
    const auto& routes = peer.GetRoutes();
    return routes.empty() ? std::string() : routes.front()->GetAddress().ToString();
}
}  // namespace

bool Session::SelectNewSessionHost(Peer* oldHost)
{
    Transport& transport = *m_context.transport;
    const Address* lan = transport.GetLocalLanAddress();
    SessionHostSelection::Input input;
    for (Peer* peer : m_activePeers)
    {
        SessionHostSelection::PeerView view;
        view.id = peer->GetId();
        // A peer still without an id can never be chosen.
        view.markedForDeath = peer->IsMarkedForDeath() || peer->GetId() == 0;
        view.hasWorkingRoute = peer->HasWorkingRoute();
        view.isOldHost = peer == oldHost;
        for (const auto& route : peer->GetRoutes())
        {
            view.routeAddresses.push_back(&route->GetAddress());
        }
        view.addressText =
            peer->IsLocal() && lan != nullptr ? lan->ToString() : FirstAddressText(*peer);
        input.activePeers.push_back(std::move(view));
    }
    input.hasLocalPeer = m_localPeer != nullptr;
    input.localPeerId = m_localPeer != nullptr ? m_localPeer->GetId() : 0;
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

    SessionHostSelection::WaitState wait;
    wait.active = m_migrationWaitStartSeconds != 0;
    wait.startSeconds = m_migrationWaitStartSeconds;
    wait.lastTraceSeconds = m_lastMigrationTraceSeconds;
    const SessionHostSelection::Result result =
        SessionHostSelection::Select(input, wait, NowSeconds());
    m_migrationWaitStartSeconds = wait.active ? wait.startSeconds : 0;
    m_lastMigrationTraceSeconds = wait.active ? wait.lastTraceSeconds : 0;
    if (result.transportReason)
    {
        transport.SetPeerDisconnectionReason(result.transportReason->code,
                                             result.transportReason->text);
    }
    if (result.closeChannel && m_context.platform != nullptr)
    {
        m_context.platform->ClosePeerConnections(*result.closeChannel);
    }
    if (result.kind == SessionHostSelection::Result::kNoHost)
    {
        return false;
    }

    Peer* chosen = FindActive(result.newHostId);
    if (result.kind == SessionHostSelection::Result::kContinueAlone)
    {
        chosen = m_localPeer;
        // The old host is ended by the caller.
        for (uint16_t id : result.peersToDrop)
        {
            Peer* peer = FindActive(id);
            if (peer != nullptr && peer != oldHost && !peer->IsMarkedForDeath())
            {
                QueuePeerDisconnection(*peer, SessionReason::Session(result.failureText));
                peer->MarkForDeath();
            }
        }
    }
    if (chosen == nullptr)
    {
        return false;
    }
    m_hostAddress = result.newHostAddress;
    chosen->SetHost(true);
    QueueEvent(new PeerHostMigrationEvent(oldHost ? oldHost->GetInfo() : SessionPeerInfo{},
                                          chosen->GetInfo(), result.newHostAddress));
    return true;
}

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
    if (host != m_localPeer)
    {
        SendIntegrityCheck(*host, nullptr);
    }
}
}  // namespace Net

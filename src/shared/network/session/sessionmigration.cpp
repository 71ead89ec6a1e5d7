// Choosing a new host when the host is lost, announcing it, and following the platform's
// report of a new lobby owner. On the local network every survivor picks the reachable peer
// with the lowest id, so all of them pick the same one.

#include "engine/debug/trace.h"
#include "shared/network/session/session.h"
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
    std::unique_ptr<Address> address = transport.CreateAddress(m_hostAddress);
    if (!address || !address->IsLocalNetwork())
    {
        dbTracef("Session::SelectNewSessionHost: unable to identify session (%s)",
                 m_hostAddress.c_str());
        return false;
    }
    Peer* chosen = nullptr;
    for (Peer* peer : m_activePeers)
    {
        if (peer == oldHost || peer->IsMarkedForDeath() || !peer->HasWorkingRoute() ||
            peer->GetId() == 0)
        {
            continue;
        }
        if (!chosen || peer->GetId() < chosen->GetId())
        {
            chosen = peer;
        }
    }
    std::string chosenAddress;
    if (chosen && !chosen->IsLocal())
    {
        chosenAddress = FirstAddressText(*chosen);
    }
    else
    {
        chosen = m_localPeer;
        if (!chosen)
        {
            return false;
        }
        const Address* lan = transport.GetLocalLanAddress();
        chosenAddress = lan ? lan->ToString() : FirstAddressText(*chosen);
    }

    m_migrationWaitStartSeconds = 0;
    m_lastMigrationTraceSeconds = 0;
    m_hostAddress = chosenAddress;
    chosen->SetHost(true);
    QueueEvent(new PeerHostMigrationEvent(oldHost ? oldHost->GetInfo() : SessionPeerInfo{},
                                          chosen->GetInfo(), chosenAddress));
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

/*
 * Checks and sets up session addresses by parsing the host address text through the transport and
 * then working out this machine's own address of the same kind. Hosting succeeds only when the two
 * are equal, while connecting turns them into one route on each peer. Local-network addresses need
 * only the transport, but peer-to-peer ones also need a platform with a signed-in account.
 */
#include "shared/network/session/sessionplatformassistant.h"

#include "engine/debug/trace.h"
#include "shared/network/session/sessionpeer.h"
#include "shared/network/transport/transport.h"

namespace Net
{
bool Session::PlatformAssistant::Host(const std::string& hostAddress) const
{
    Transport& transport = *m_context.transport;
    std::unique_ptr<Address> host = transport.CreateAddress(hostAddress);
    if (!host)
    {
        return false;
    }
    if (host->IsLocalNetwork())
    {
        const Address* local = transport.GetLocalLanAddress();
        if (local && transport.AddressesEqual(*host, *local))
        {
            return true;
        }
        dbTracef(
            "Session::PlatformAssistant::Host: tried to host with unexpected local LAN address "
            "(host=%s, local=%s)",
            hostAddress.c_str(), local ? local->ToString().c_str() : "");
        return false;
    }
    SessionPlatform* platform = m_context.platform;
    if (!platform || !platform->IsValidPeerAddress(*host))
    {
        return false;
    }
    // The local address takes the host's channel, so the comparison turns on the account and not
    // on match against party traffic.
    std::unique_ptr<Address> local = LocalAddressFor(*host);
    if (local && transport.AddressesEqual(*host, *local))
    {
        return true;
    }
    dbTracef(
        "Session::PlatformAssistant::Host: tried to host with unexpected local P2P address "
        "(host=%s, local=%s)",
        hostAddress.c_str(), local ? local->ToString().c_str() : "");
    return false;
}

std::unique_ptr<Address> Session::PlatformAssistant::LocalAddressFor(const Address& host) const
{
    Transport& transport = *m_context.transport;
    if (host.IsLocalNetwork())
    {
        const Address* local = transport.GetLocalLanAddress();
        // The transport hands out a pointer to its own address, so the caller gets a separate
        // object rebuilt from the text form.
        return local ? transport.CreateAddress(local->ToString()) : nullptr;
    }
    SessionPlatform* platform = m_context.platform;
    if (!platform || platform->GetLocalAccountId() == 0)
    {
        return nullptr;
    }
    return platform->CreatePeerAddress(platform->GetLocalAccountId(),
                                       platform->GetPeerAddressChannel(host));
}

bool Session::PlatformAssistant::Connect(Peer& hostPeer, Peer& localPeer,
                                         const std::string& hostAddress) const
{
    Transport& transport = *m_context.transport;
    std::unique_ptr<Address> host = transport.CreateAddress(hostAddress);
    const bool valid =
        host && (host->IsLocalNetwork() ||
                 (m_context.platform && m_context.platform->IsValidPeerAddress(*host)));
    if (!valid)
    {
        dbTracef("Session::PlatformAssistant::Connect: host address is invalid: %s",
                 hostAddress.c_str());
        return false;
    }
    // Both addresses are settled before the first AddRoute, so a bad host address or a missing
    // local one leaves both peers untouched.
    std::unique_ptr<Address> local = LocalAddressFor(*host);
    if (!local)
    {
        dbTracef("Session::PlatformAssistant::Connect: no local address to listen at for %s",
                 hostAddress.c_str());
        return false;
    }
    if (!hostPeer.AddRoute(*host, false))
    {
        return false;
    }
    Peer::Route* listening = localPeer.AddRoute(*local, true);
    if (!listening)
    {
        return false;
    }
    // The listening route is this machine's own, so it is marked connected at once under the
    // connection id it already has, without waiting for any reply.
    listening->MarkConnected(listening->GetConnectionId());
    listening->ClearPingState();
    return true;
}
}  // namespace Net

#pragma once

// The session's checks against its platform: that a host address really is this machine's
// before hosting, and the first routes when connecting (the host's address, and a listening
// route to this machine's own address of the same kind). Local-network addresses are checked
// against the transport; peer-to-peer ones against the platform (none: no peer-to-peer).

#include <string>

#include "shared/network/session/session.h"

namespace Net
{
class Session::PlatformAssistant
{
public:
    explicit PlatformAssistant(const SessionContext& context) : m_context(context) {}
    void SetPlatform(SessionPlatform* platform) { m_context.platform = platform; }

    // True when this machine may host at `hostAddress`.
    bool Host(const std::string& hostAddress) const;
    // Gives `hostPeer` a route to the host and `localPeer` its listening route; false when the
    // host address is not one to connect to.
    bool Connect(Peer& hostPeer, Peer& localPeer, const std::string& hostAddress) const;

    // This machine's address of `hostAddress`'s kind; null when it has none.
    std::unique_ptr<Address> LocalAddressFor(const Address& hostAddress) const;

private:
    SessionContext m_context;
};
}  // namespace Net

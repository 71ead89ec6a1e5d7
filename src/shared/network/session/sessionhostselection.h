#pragma once

// Choosing a session's new host once the old one is lost, as a rule with no session behind it:
// the session describes its active peers and its lobby, the rule answers who hosts now, and
// the session applies the answer (flags, integrity checks, events).
//
// On the local network every survivor picks the reachable peer with the lowest id, so all of
// them agree without a vote. A session behind a platform lobby follows the lobby's owner; while
// the lost host still owns the lobby the rule waits (up to 30 s) for the platform to move it.
// When no host can be found the session continues alone and drops everyone else.
//
// Runs under the session manager's lock, like every session operation.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shared/network/transport/transport.h"

namespace Net
{
class Address;
class SessionPlatform;

class SessionHostSelection
{
public:
    // How long the lost host may keep owning the lobby, and how often the wait is traced.
    static constexpr int64_t kOwnershipWaitSeconds = 30;
    static constexpr int64_t kWaitTraceSeconds = 5;

    // The transport reason a session gives up with when its match lobby has no owner.
    static constexpr int32_t kOwnerUnknownReasonCode = 3;

    // One active peer as the session sees it.
    struct PeerView
    {
        uint16_t id = 0;
        bool markedForDeath = false;
        bool hasWorkingRoute = false;
        bool isOldHost = false;
        // The addresses of the peer's routes; they outlive the selection.
        std::vector<const Address*> routeAddresses;
        // The address text the peer announced when it joined.
        std::string addressText;
    };

    struct Input
    {
        std::vector<PeerView> activePeers;
        bool hasLocalPeer = false;
        uint16_t localPeerId = 0;
        std::string hostAddress;
        uint64_t lobbyId = 0;
        // Makes addresses from text and names this machine's local-network address.
        const Transport* transport = nullptr;
        // Null without a platform: then no lobby is valid.
        const SessionPlatform* platform = nullptr;
        // Whether some connection listener of the transport is still OPEN or CONNECTED.
        bool transportConnectionOpen = false;
        // The transport's peer disconnection reason code; Transport::kNoReason when none.
        int32_t transportReasonCode = Transport::kNoReason;
    };

    // The wait for the lost host to give the lobby up, kept by the session between selections.
    struct WaitState
    {
        bool active = false;
        int64_t startSeconds = 0;
        int64_t lastTraceSeconds = 0;
    };

    struct Result
    {
        enum Kind
        {
            // No host this time; the session tries again at its next update.
            kNoHost,
            // `newHostId` hosts now (it may be the local peer).
            kNewHost,
            // No host could be found: the local peer hosts and every peer in `peersToDrop` is
            // dropped with reason {2, `failureText`}.
            kContinueAlone,
        };
        Kind kind = kNoHost;
        uint16_t newHostId = 0;
        std::string newHostAddress;
        std::string failureText;
        std::vector<uint16_t> peersToDrop;
        // The channel whose peer-to-peer connections the platform is to close.
        std::optional<uint8_t> closeChannel;
        // The peer disconnection reason to give the transport.
        std::optional<Transport::DisconnectionReason> transportReason;
    };

    // Chooses the next host at `nowSeconds`; `wait` is read and updated.
    static Result Select(const Input& input, WaitState& wait, int64_t nowSeconds);
};
}  // namespace Net

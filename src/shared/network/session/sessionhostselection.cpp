/*
 * Decides who hosts once the old host is lost, and acts on nothing itself: Select reads the peers
 * from its Input and returns a Result naming the host, the peers to drop and the channel to close.
 * A host on the local network is replaced by the lowest reachable peer id; otherwise the lobby
 * owner reported by the platform is followed. While the old host still owns the lobby, the
 * caller's WaitState carries the timer between calls, so Select has to be called again with the
 * same one. When no owner can be followed, the local peer continues alone.
 */
#include "shared/network/session/sessionhostselection.h"

#include <memory>

#include "engine/debug/trace.h"
#include "shared/network/core/address.h"
#include "shared/network/session/sessionplatform.h"

namespace Net
{
namespace
{
using PeerView = SessionHostSelection::PeerView;
using Input = SessionHostSelection::Input;
using Result = SessionHostSelection::Result;
using WaitState = SessionHostSelection::WaitState;

// Match and automatch lobbies share one channel, so Select can test for either by comparing the
// channel. An unlisted kind gives kChannelNone, for which no channel is closed later.
uint8_t ChannelOfLobbyKind(int32_t kind)
{
    switch (kind)
    {
        case SessionPlatform::kLobbyKindMatch:
        case SessionPlatform::kLobbyKindAutomatch:
            return SessionPlatform::kChannelMatch;
        case SessionPlatform::kLobbyKindParty:
            return SessionPlatform::kChannelParty;
        default:
            return SessionPlatform::kChannelNone;
    }
}

std::string TextOf(const std::unique_ptr<Address>& address)
{
    return address != nullptr ? address->ToString() : std::string();
}

// The first active peer with a route to `address`.
const PeerView* FindPeerWithRouteTo(const std::vector<PeerView>& peers, const Address& address)
{
    for (const PeerView& peer : peers)
    {
        for (const Address* route : peer.routeAddresses)
        {
            // Route entries may be null and are skipped; a peer with several routes matches on any
            // one of them.
            if (route != nullptr && address.Equals(*route))
            {
                return &peer;
            }
        }
    }
    return nullptr;
}

// Clears the wait along with each choice, so a later host loss starts its own timer instead of
// inheriting an old start time.
Result Chosen(uint16_t id, std::string address, WaitState& wait)
{
    Result result;
    result.kind = Result::kNewHost;
    result.newHostId = id;
    result.newHostAddress = std::move(address);
    wait = WaitState{};
    return result;
}

// Every survivor sees the same members, so the lowest reachable id is the same choice on each.
Result ChooseOnLocalNetwork(const Input& input, WaitState& wait)
{
    const PeerView* best = nullptr;
    for (const PeerView& peer : input.activePeers)
    {
        // The old host can still be listed with a working route, so it is excluded by its flag.
        // With ids 2 (old host), 5, 3 (no route) and 4, the result is 4.
        if (peer.markedForDeath || !peer.hasWorkingRoute || peer.isOldHost)
        {
            continue;
        }
        if (best == nullptr || peer.id < best->id)
        {
            best = &peer;
        }
    }
    if (best != nullptr)
    {
        return Chosen(best->id, best->addressText, wait);
    }
    if (!input.hasLocalPeer)
    {
        return Result{};
    }
    std::string localAddress;
    // Select has already checked that the transport is not null. Without a LAN address, the text
    // listed for the local peer is used, and it stays empty if that peer is not in the list.
    if (const Address* lan = input.transport->GetLocalLanAddress(); lan != nullptr)
    {
        localAddress = lan->ToString();
    }
    else
    {
        for (const PeerView& peer : input.activePeers)
        {
            if (peer.id == input.localPeerId)
            {
                localAddress = peer.addressText;
            }
        }
    }
    return Chosen(input.localPeerId, std::move(localAddress), wait);
}
}  // namespace

SessionHostSelection::Result SessionHostSelection::Select(const Input& input, WaitState& wait,
                                                          int64_t nowSeconds)
{
    Result result;
    if (input.transport == nullptr)
    {
        dbTracef("Session::SelectNewSessionHost: unable to identify session (%s)",
                 input.hostAddress.c_str());
        return result;
    }
    const std::unique_ptr<Address> hostAddress = input.transport->CreateAddress(input.hostAddress);
    // An address that could not be created also goes on to the lobby path below.
    if (hostAddress != nullptr && hostAddress->IsLocalNetwork())
    {
        return ChooseOnLocalNetwork(input, wait);
    }

    const SessionPlatform* platform = input.platform;
    if (platform == nullptr || !platform->IsValidLobbyId(input.lobbyId))
    {
        dbTracef("Session::SelectNewSessionHost: unable to identify session (%s)",
                 input.hostAddress.c_str());
        return result;
    }
    const int32_t kind = platform->GetLobbyKind(input.lobbyId);
    const uint8_t channel = ChannelOfLobbyKind(kind);
    const bool isMatchLobby = channel == SessionPlatform::kChannelMatch;
    std::string lobbyText = std::to_string(input.lobbyId);
    if (channel != SessionPlatform::kChannelNone)
    {
        // The plain lobby number remains when the platform gives no address text. Either form is
        // used only in traces.
        if (std::string text = TextOf(platform->CreatePeerAddress(input.lobbyId, channel));
            !text.empty())
        {
            lobbyText = std::move(text);
        }
    }
    // Taken after lobbyText has its final value, because the assignment above could invalidate an
    // earlier pointer.
    const char* lobby = lobbyText.c_str();
    const char* url = input.hostAddress.c_str();

    std::string failure;
    uint64_t ownerId = 0;
    if (!platform->GetLobbyOwner(input.lobbyId, ownerId))
    {
        dbTracef(
            "Session::SelectNewSessionHost: unable to find current owner of %s (url=%s) - "
            "disconnecting",
            lobby, url);
        // On a match lobby, these codes are replaced by the owner-unknown reason. With any other
        // code, transportReason stays unset.
        const int32_t code = input.transportReasonCode;
        if (isMatchLobby &&
            (code == kOwnerUnknownReasonCode || code == 4 || code == Transport::kNoReason))
        {
            result.transportReason = Transport::DisconnectionReason{
                kOwnerUnknownReasonCode, std::string("Unable to determine ") + "match" + " owner"};
        }
        if (channel != SessionPlatform::kChannelNone)
        {
            // Set here as well as near the end, because without a local peer the function returns
            // before reaching the later assignment.
            result.closeChannel = channel;
        }
        failure = "Unable to determine new host";
    }
    else
    {
        const std::unique_ptr<Address> ownerAddress = platform->CreatePeerAddress(ownerId, channel);
        const std::string ownerText = TextOf(ownerAddress);
        // A null owner address is handled like an owner who is not among the peers.
        const PeerView* owner = ownerAddress != nullptr
                                    ? FindPeerWithRouteTo(input.activePeers, *ownerAddress)
                                    : nullptr;
        if (owner != nullptr && owner->isOldHost)
        {
            // The platform has not moved the lobby yet.
            if (!wait.active)
            {
                wait.active = true;
                wait.startSeconds = nowSeconds;
                wait.lastTraceSeconds = nowSeconds;
                dbTracef(
                    "Session::SelectNewSessionHost: waiting for host (%s) to yield ownership "
                    "of %s (url=%s)",
                    ownerText.c_str(), lobby, url);
            }
            // Counted from the first call that found the old host still owning the lobby: a wait
            // started at 100 gives 3 at 103, and the starting call itself gives 0.
            const int64_t elapsed = nowSeconds - wait.startSeconds;
            if (elapsed >= kOwnershipWaitSeconds)
            {
                // With the connection closed, reaching the limit is no failure: the wait is only
                // cleared, and the next call that still finds the old host as owner starts a new
                // one.
                if (input.transportConnectionOpen)
                {
                    dbTracef(
                        "Session::SelectNewSessionHost: host (%s) appears to have retained "
                        "ownership of %s (url=%s,elapsed=%f) - disconnecting",
                        ownerText.c_str(), lobby, url, static_cast<double>(elapsed));
                    failure = "Old host retained ownership";
                }
                wait = WaitState{};
            }
            else if (nowSeconds - wait.lastTraceSeconds >= kWaitTraceSeconds)
            {
                dbTracef(
                    "Session::SelectNewSessionHost: old host (%s) is still owner of %s "
                    "(url=%s,elapsed=%f)",
                    ownerText.c_str(), lobby, url, static_cast<double>(elapsed));
                wait.lastTraceSeconds = nowSeconds;
            }
            // No failure means nothing is decided yet, so the result goes back with its default
            // kind.
            if (failure.empty())
            {
                return result;
            }
        }
        else if (owner != nullptr)
        {
            dbTracef("Session::SelectNewSessionHost: found new owner (%s) for %s (url=%s)",
                     ownerText.c_str(), lobby, url);
            if (!owner->markedForDeath && owner->hasWorkingRoute)
            {
                // The id comes from the peer list, but the address is the platform's text for the
                // owner, not the peer's own addressText.
                return Chosen(owner->id, ownerText, wait);
            }
            // A missing route counts as a failure only while the connection is open; otherwise
            // this call decides nothing. The branch for an unknown peer follows the same rule.
            if (!input.transportConnectionOpen)
            {
                return result;
            }
            dbTracef("Session::SelectNewSessionHost: no route to owner of %s (%s) - disconnecting",
                     lobby, ownerText.c_str());
            failure = "No route to new host";
        }
        else
        {
            if (!input.transportConnectionOpen)
            {
                return result;
            }
            dbTracef(
                "Session::SelectNewSessionHost: unable to find peer for new owner of %s "
                "(url=%s,owner=%s) - disconnecting",
                lobby, url, ownerText.c_str());
            failure = "No peer for new host";
        }
    }

    // No host to follow: the session continues with the local peer alone.
    if (!input.hasLocalPeer)
    {
        return result;
    }
    // Each path that gets here has set a failure text: owner unknown, ownership retained, no route
    // or no peer.
    result.kind = Result::kContinueAlone;
    result.failureText = failure;
    result.newHostId = input.localPeerId;
    result.newHostAddress =
        TextOf(platform->CreatePeerAddress(platform->GetLocalAccountId(), channel));
    dbTracef("Session::SelectNewSessionHost: migrating to local peer (url=%s)",
             result.newHostAddress.c_str());
    // Closing the connections of no channel would close every channel's, other sessions' too.
    if (channel != SessionPlatform::kChannelNone)
    {
        result.closeChannel = channel;
    }
    // Ids are only collected, since the input is read-only, and peers already marked for death are
    // left out. With local id 3 and active peers 3, 4 and a marked 6, the list is just 4.
    for (const PeerView& peer : input.activePeers)
    {
        if (peer.id != input.localPeerId && !peer.markedForDeath)
        {
            result.peersToDrop.push_back(peer.id);
        }
    }
    // Also ends a wait that was cut short by another failure, such as the owner lookup failing
    // midway.
    wait = WaitState{};
    return result;
}
}  // namespace Net

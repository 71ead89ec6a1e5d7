#pragma once

// What a peer-to-peer session needs to know of the platform it runs on, beyond the transport:
// the lobbies that stand behind online sessions (their kind and current owner, which host
// migration follows), the local user's peer-to-peer address, and a way to close every
// peer-to-peer connection of one channel. The Steam layer implements it; a session without one
// (local-network play, tests) has no lobbies and no peer-to-peer addresses.
//
// Every call comes under the session manager's lock.

#include <cstdint>
#include <memory>

#include "shared/network/core/address.h"

namespace Plat
{
class RecursiveMutex;
}

namespace Net
{
class Transport;

class SessionPlatform
{
public:
    // Lobby kinds as the platform records them.
    static constexpr int32_t kLobbyKindNone = 0;
    static constexpr int32_t kLobbyKindMatch = 1;
    static constexpr int32_t kLobbyKindAutomatch = 2;
    static constexpr int32_t kLobbyKindParty = 3;

    // Channels of peer-to-peer addresses: match traffic and party traffic.
    static constexpr uint8_t kChannelNone = 0;
    static constexpr uint8_t kChannelMatch = 77;  // 'M'
    static constexpr uint8_t kChannelParty = 80;  // 'P'

    virtual ~SessionPlatform() = default;

    // Whether `lobbyId` can name a lobby at all.
    virtual bool IsValidLobbyId(uint64_t lobbyId) const = 0;
    // The kind recorded for a known lobby; kLobbyKindNone when unknown.
    virtual int32_t GetLobbyKind(uint64_t lobbyId) const = 0;
    // The lobby's current owner, an individual account; false when the lobby is unknown or has
    // no valid owner.
    virtual bool GetLobbyOwner(uint64_t lobbyId, uint64_t& ownerAccountId) const = 0;
    // A peer-to-peer address of an account (or a lobby) on a channel.
    virtual std::unique_ptr<Address> CreatePeerAddress(uint64_t accountId,
                                                       uint8_t channel) const = 0;
    // The signed-in user's account id; 0 when nobody is signed in.
    virtual uint64_t GetLocalAccountId() const = 0;
    // Whether `address` is a peer-to-peer address whose account id is a valid one.
    virtual bool IsValidPeerAddress(const Address& address) const = 0;
    // The channel of a peer-to-peer address; kChannelNone when it has none (or the platform
    // does not tell, which addresses on channel 0 allow: they equal every channel).
    virtual uint8_t GetPeerAddressChannel(const Address& address) const
    {
        (void)address;
        return kChannelNone;
    }
    // Closes every peer-to-peer connection on `channel` (kChannelNone: on every channel), as if
    // each remote had closed it.
    virtual void ClosePeerConnections(uint8_t channel) = 0;
};

// What the session manager gives each session it registers: the transport every session sends
// through, the session manager's lock that every session operation takes, and the platform
// (null without one).
struct SessionContext
{
    Transport* transport = nullptr;
    Plat::RecursiveMutex* lock = nullptr;
    SessionPlatform* platform = nullptr;
};
}  // namespace Net

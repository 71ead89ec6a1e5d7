#pragma once

// The Steam client's peer-to-peer networking: datagrams to and from other users by their id,
// on numbered channels (77 carries match traffic, 80 party traffic). Every send kind travels as
// one unreliable datagram of at most kMaxP2PPacketSize bytes: ordering and reliable delivery
// are the session's above. A user's first datagram raises P2PSessionRequest_t; its datagrams
// are read once AcceptP2PSessionWithUser let the session in. Null while no Steam client runs
// (steamclient.h). Offline there is no session: every send fails and nothing arrives.

#include <cstdint>

#include "kits/steam/datagram/datagramendpoint.h"
#include "kits/steam/steamtypes.h"

class ISteamNetworking
{
public:
    virtual ~ISteamNetworking() = default;

    // Sends `size` bytes (1 to kMaxP2PPacketSize) to `remote` on `channel`; false when the
    // datagram could not leave (no session possible, bad id, size out of bounds).
    virtual bool SendP2PPacket(CSteamID remote, const void* data, uint32_t size, EP2PSend sendType,
                               int channel) = 0;
    // Whether a datagram waits on `channel`, with its size in `*size`.
    virtual bool IsP2PPacketAvailable(uint32_t* size, int channel) = 0;
    // Reads the next datagram of `channel` into `destination` (`destinationSize` bytes): its size
    // in `*size`, its sender in `*remote`. False when none waits or it does not fit (it then
    // stays for a larger buffer).
    virtual bool ReadP2PPacket(void* destination, uint32_t destinationSize, uint32_t* size,
                               CSteamID* remote, int channel) = 0;
    // Lets a requesting user's session in; false when there is no session with that user.
    virtual bool AcceptP2PSessionWithUser(CSteamID remote) = 0;
    // Ends the session with a user, dropping what waits from it; false when there was none.
    virtual bool CloseP2PSessionWithUser(CSteamID remote) = 0;
    // The session with `remote`; false (and `*state` cleared) when there is none.
    virtual bool GetP2PSessionState(CSteamID remote, P2PSessionState_t* state) = 0;
};

ISteamNetworking* SteamNetworking();

namespace SteamKit
{
// Channels of the program's peer-to-peer traffic.
inline constexpr int kMatchP2PChannel = 77;  // 'M'
inline constexpr int kPartyP2PChannel = 80;  // 'P'

// Tests: answer with this interface (not owned); null removes it again.
void SetNetworkingForTesting(ISteamNetworking* networking);
}  // namespace SteamKit

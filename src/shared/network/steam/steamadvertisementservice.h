#pragma once

// The Steam advertisement service: matches advertised as Steam lobbies. So far only its reader
// of match lobby data (docs/formats/lobbydata.md), which the lobby information jobs call.

#include <cstdint>

#include "kits/steam/steamid.h"
#include "shared/network/core/serviceinterface.h"
#include "shared/network/steam/steamlobbyservice.h"

namespace Net
{
class AdvertisementInfo;

class SteamAdvertisementService : public AdvertisementService, public SteamLobbyService
{
public:
    using AdvertisementService::operator new;
    using AdvertisementService::operator delete;

    // Reads a match (`expectedKind` 1) or automatch (2) lobby into `info`: false without the
    // matchmaking interface, for another kind or version, when the lobby's owner cannot be
    // settled (traced), for the lobby of the match the local machine is in, or when it has no
    // slots (traced; then the lobby id is all ones, the owner 0 and the address empty). A slot
    // whose key is missing or does not decode keeps what it held but its number.
    static bool GetLobbyData(CSteamID lobby, AdvertisementInfo& info, int32_t expectedKind);
};
}  // namespace Net

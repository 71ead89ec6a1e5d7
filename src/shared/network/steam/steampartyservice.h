#pragma once

// The Steam party service: the party advertised in a private Steam lobby. So far only its
// reader of party lobby data (docs/formats/lobbydata.md), which the lobby information jobs
// call.

#include "kits/steam/steamid.h"
#include "shared/network/core/serviceinterface.h"
#include "shared/network/steam/steamlobbyservice.h"

namespace Net
{
class PartyInfo;

class SteamPartyService : public PartyService, public SteamLobbyService
{
public:
    using PartyService::operator new;
    using PartyService::operator delete;

    // Reads a party lobby (kind 3, version 9) into the party's advertisement: false without the
    // matchmaking interface, for another kind or version, when the owner cannot be settled
    // (traced), for a lobby the local user owns, or when it has no slots (traced; then the
    // lobby id is all ones and the address empty). The slots are rebuilt from their keys.
    static bool GetLobbyData(CSteamID lobby, PartyInfo& party);
};
}  // namespace Net

#pragma once

// The lobby chores shared by the Steam services that keep their state in lobbies
// (advertisements, parties, chat channels): which kind of advertisement a lobby carries and
// whether it is the kind and version a reader expects.

#include <cstdint>

#include "kits/steam/steamid.h"
#include "shared/network/core/networkmemorypool.h"

namespace Net
{
class SteamLobbyService : public NetworkMemoryPool
{
public:
    virtual ~SteamLobbyService() = default;

    // The kind (LobbyKind) of the lobby's "type", read in any case; false, traced, when the
    // lobby has no "type" or an unknown one.
    static bool GetAdvertisementType(CSteamID lobby, int32_t& kind);
    // Whether the lobby carries `expectedKind` at `expectedVersion`; its "version" goes into
    // `version` once its kind could be read. Every refusal is traced.
    static bool CheckAdvertisedLobbyType(CSteamID lobby, int32_t expectedKind,
                                         uint32_t expectedVersion, uint32_t& version);
    // Sets the lobby's "type" to the text of `kind`; answers whether it was set.
    static bool SetAdvertisementType(CSteamID lobby, int32_t kind);
};
}  // namespace Net

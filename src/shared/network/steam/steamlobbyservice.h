#pragma once

// The lobby chores shared by the Steam services that keep their state in lobbies
// (advertisements, parties, chat channels): who owns a lobby and what happens when ownership
// moves, which kind of advertisement a lobby carries, its member limit and joinable flag.
// Main thread.

#include <cstdint>
#include <string>

#include "kits/steam/steamid.h"
#include "shared/network/core/networkmemorypool.h"

namespace Net
{
class SteamLobbyService : public NetworkMemoryPool
{
public:
    virtual ~SteamLobbyService() = default;

    // Ownership
    // Settles the owner of an advertised lobby whose "url" is `url`: Steam's owner when it
    // knows a valid one, else the Steam user the address names. An address naming someone
    // other than Steam's owner reports that one lost; when Steam makes the local user the
    // owner, `url` becomes the local user's address on the channel of `kindLetter` ('M'
    // match, 'P' party, else none) and the lobby's "url" is rewritten with it. False, traced,
    // when no owner can be settled.
    static bool GetLobbyOwner(CSteamID& owner, CSteamID lobby, char kindLetter, std::string& url);
    // Whether the local user owns the lobby, asked before every write to it: Steam's owner, or
    // the owner the Steam service recorded when Steam knows none. A lobby Steam gives to
    // someone else is left and forgotten.
    static bool RethinkLobbyOwner(CSteamID lobby);
    // The owner believed in is no longer: the local user leaves and forgets the lobby; for
    // anyone else the Steam service refreshes its record of the lobby.
    static void ReportLobbyOwnerLost(CSteamID lobby, CSteamID believedOwner);

    // Kind ("type") and version
    // The kind (LobbyKind) of the lobby's "type", read in any case; false, traced, when the
    // lobby has no "type" or an unknown one.
    static bool GetAdvertisementType(CSteamID lobby, int32_t& kind);
    // Whether the lobby carries `expectedKind` at `expectedVersion`; its "version" goes into
    // `version` once its kind could be read. Every refusal is traced.
    static bool CheckAdvertisedLobbyType(CSteamID lobby, int32_t expectedKind,
                                         uint32_t expectedVersion, uint32_t& version);
    // Sets the lobby's "type" to the text of `kind`; answers whether it was set.
    static bool SetAdvertisementType(CSteamID lobby, int32_t kind);

    // Lobby settings, changed only while the Steam service records the local user as the
    // owner; each answers whether Steam accepted a change (an equal member limit is none).
    static bool SetLobbyMemberLimit(CSteamID lobby, int32_t limit);
    static bool SetJoinable(CSteamID lobby, bool joinable);
};
}  // namespace Net

#include "shared/network/steam/steamadvertisementservice.h"

#include <cstdint>

#include "engine/debug/trace.h"
#include "kits/steam/steammatchmaking.h"
#include "shared/network/core/networkmanagerinternal.h"
#include "shared/network/internal/interfaces/advertisementinfo.h"
#include "shared/network/internal/interfaces/matchinfo.h"
#include "shared/network/internal/interfaces/matchinterface.h"
#include "shared/network/steam/lobbydata.h"
#include "shared/network/steam/steamservice.h"

namespace Net
{
namespace
{
// Whether the match the local machine is in is the lobby's.
bool IsOwnMatch(CSteamID lobby)
{
    NetworkManagerInternal* manager = NetworkManagerInternal::Get();
    MatchInterface* match = manager != nullptr ? manager->GetMatchInterface() : nullptr;
    MatchInfo current;
    return match != nullptr && match->GetMatchInfo(current) && current.matchID == lobby.ToUint64();
}
}  // namespace

bool SteamAdvertisementService::GetLobbyData(CSteamID lobby, AdvertisementInfo& info,
                                             int32_t expectedKind)
{
    uint32_t version = 0;
    if (SteamMatchmaking() == nullptr ||
        (expectedKind != kLobbyKindMatch && expectedKind != kLobbyKindAutomatch) ||
        !CheckAdvertisedLobbyType(lobby, expectedKind, LobbyData::kMatchVersion, version))
    {
        return false;
    }
    LobbyData::ReadString(lobby, LobbyData::kKeyUrl, info.url);
    CSteamID owner;
    if (!GetLobbyOwner(owner, lobby, 'M', info.url))
    {
        dbTracef(
            "SteamAdvertisementService::GetLobbyData: unable to determine lobby owner for match "
            "(lobby=%s)",
            SteamService::SteamIDToString(lobby).c_str());
        return false;
    }

    if (IsOwnMatch(lobby))
    {
        return false;  // the own match is never among the advertisements
    }

    info.version = version;
    LobbyData::ReadWide(lobby, LobbyData::kKeySessionName, info.sessionName);
    LobbyData::ReadWide(lobby, LobbyData::kKeyMapName, info.mapName);
    int32_t maxPlayerCount = 0;
    LobbyData::ReadInt(lobby, LobbyData::kKeyMaxPlayerCount, maxPlayerCount);
    LobbyData::ReadInt(lobby, LobbyData::kKeyMatchType, info.matchType);
    LobbyData::ReadString(lobby, LobbyData::kKeyOptions, info.options);
    LobbyData::ReadBytes(lobby, LobbyData::kKeyServiceBlob, info.serviceBlob);
    int32_t matchState = 0;
    LobbyData::ReadInt(lobby, LobbyData::kKeyMatchState, matchState);
    info.matchState = static_cast<uint32_t>(matchState);
    LobbyData::ReadModIdentity(lobby, info.compatibility);
    info.quality = 0.0;

    if (maxPlayerCount <= 0 || maxPlayerCount > LobbyData::kMaxSlotCount)
    {
        if (maxPlayerCount <= 0)
        {
            dbTracef(
                "SteamAdvertisementService::GetLobbyData: advertisement has no slots (lobby=%s)",
                SteamService::SteamIDToString(lobby).c_str());
        }
        else
        {
            dbTracef(
                "SteamAdvertisementService::GetLobbyData: advertisement has too many slots "
                "(lobby=%s, slots=%d)",
                SteamService::SteamIDToString(lobby).c_str(), maxPlayerCount);
        }
        info.matchID = ~uint64_t{0};
        info.hostUserID = 0;
        info.url.clear();
        return false;
    }
    const auto count = static_cast<uint32_t>(maxPlayerCount);
    if (!info.slots.empty() && info.slots.size() != count)
    {
        dbTracef("SteamAdvertisementService::GetLobbyData: resizing lobby %s from %u to %u slots",
                 SteamService::SteamIDToString(lobby).c_str(),
                 static_cast<uint32_t>(info.slots.size()), count);
    }
    info.slots.resize(count);
    for (uint32_t slot = 0; slot < count; ++slot)
    {
        if (!LobbyData::ReadMatchSlot(lobby, slot, info.slots[slot]))
        {
            info.slots[slot].slotIndex = static_cast<int32_t>(slot);
        }
    }
    info.maxPlayerCount = count;
    info.matchID = lobby.ToUint64();
    info.serviceType = AdvertisementInfo::kServiceLobby;
    info.hostUserID = owner.ToUint64();
    return true;
}
}  // namespace Net

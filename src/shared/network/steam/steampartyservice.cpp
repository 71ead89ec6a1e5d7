#include "shared/network/steam/steampartyservice.h"

#include <cstdint>

#include "engine/debug/trace.h"
#include "kits/steam/steammatchmaking.h"
#include "shared/network/internal/interfaces/party/partyinfo.h"
#include "shared/network/steam/lobbydata.h"
#include "shared/network/steam/steamservice.h"

namespace Net
{
bool SteamPartyService::GetLobbyData(CSteamID lobby, PartyInfo& party)
{
    uint32_t version = 0;
    if (SteamMatchmaking() == nullptr ||
        !CheckAdvertisedLobbyType(lobby, kLobbyKindParty, LobbyData::kPartyVersion, version))
    {
        return false;
    }
    PartyAdvertisement& advertisement = party.advertisement;
    LobbyData::ReadString(lobby, LobbyData::kKeyUrl, advertisement.url);
    CSteamID owner;
    if (!GetLobbyOwner(owner, lobby, 'P', advertisement.url))
    {
        dbTracef(
            "SteamPartyService::GetLobbyData: unable to determine lobby owner for party "
            "(lobby=%s)",
            SteamService::SteamIDToString(lobby).c_str());
        return false;
    }
    if (SteamService::IsLocalSteamID(owner))
    {
        return false;  // the host never reads its own party back
    }

    advertisement.version = version;
    LobbyData::ReadID(lobby, LobbyData::kKeyPartyID, advertisement.partyID);
    LobbyData::ReadBytes(lobby, LobbyData::kKeyServiceBlob, advertisement.serviceBlob);
    int32_t maxPlayerCount = 0;
    LobbyData::ReadInt(lobby, LobbyData::kKeyMaxPlayerCount, maxPlayerCount);
    LobbyData::ReadFlag(lobby, LobbyData::kKeyIsBastion, advertisement.isBastion);
    LobbyData::ReadModIdentity(lobby, advertisement.compatibility);

    if (maxPlayerCount <= 0 || maxPlayerCount > LobbyData::kMaxSlotCount)
    {
        dbTracef("SteamPartyService::GetLobbyData: advertisement has no slots (%s)",
                 SteamService::SteamIDToString(lobby).c_str());
        advertisement.advertisementID = ~uint64_t{0};
        advertisement.url.clear();
        return false;
    }
    const auto count = static_cast<uint32_t>(maxPlayerCount);
    advertisement.maxPlayerCount = count;
    advertisement.slots.resize(count);
    for (uint32_t slot = 0; slot < count; ++slot)
    {
        LobbyData::ReadPartySlot(lobby, slot, advertisement.slots[slot]);
    }
    advertisement.advertisementID = lobby.ToUint64();
    return true;
}
}  // namespace Net

#include "shared/network/steam/steamlobbyservice.h"

#include <string>

#include "engine/debug/trace.h"
#include "shared/network/steam/lobbydata.h"
#include "shared/network/steam/steamaddress.h"

namespace Net
{
namespace
{
std::string LobbyText(CSteamID lobby)
{
    return SteamAddress(lobby, SteamAddress::kChannelNone).ToString();
}
}  // namespace

bool SteamLobbyService::GetAdvertisementType(CSteamID lobby, int32_t& kind)
{
    const std::string text = LobbyData::GetString(lobby, LobbyData::kKeyType);
    if (text.empty())
    {
        dbTracef("SteamLobbyService::GetAdvertisementType: no advertisement type for %s",
                 LobbyText(lobby).c_str());
        return false;
    }
    const int32_t found = LobbyData::KindFromText(text);
    if (found == kLobbyKindNone)
    {
        dbTracef("SteamLobbyService::GetAdvertisementType: unknown advertisement type for %s (%s)",
                 LobbyText(lobby).c_str(), text.c_str());
        return false;
    }
    kind = found;
    return true;
}

bool SteamLobbyService::CheckAdvertisedLobbyType(CSteamID lobby, int32_t expectedKind,
                                                 uint32_t expectedVersion, uint32_t& version)
{
    int32_t kind = kLobbyKindNone;
    if (!GetAdvertisementType(lobby, kind))
    {
        dbTracef("SteamLobbyService::CheckAdvertisedLobbyType: unable to determine type for %s",
                 LobbyText(lobby).c_str());
        return false;
    }
    int32_t found = 0;
    LobbyData::ReadInt(lobby, LobbyData::kKeyVersion, found);
    version = static_cast<uint32_t>(found);
    if (kind != expectedKind)
    {
        dbTracef(
            "SteamLobbyService::CheckAdvertisedLobbyType: unexpected type for %s (expected "
            "%d/%s, found %d/%s)",
            LobbyText(lobby).c_str(), expectedKind, LobbyData::KindText(expectedKind), kind,
            LobbyData::KindText(kind));
        return false;
    }
    if (version != expectedVersion)
    {
        dbTracef(
            "SteamLobbyService::CheckAdvertisedLobbyType: unexpected version for %s (expected "
            "%u, found %u)",
            LobbyText(lobby).c_str(), expectedVersion, version);
        return false;
    }
    return true;
}

bool SteamLobbyService::SetAdvertisementType(CSteamID lobby, int32_t kind)
{
    const char* text = LobbyData::KindText(kind);
    if (*text == '\0')
    {
        return false;  // never deletes the key for a kind without a text
    }
    return LobbyData::SetString(lobby, LobbyData::kKeyType, text);
}
}  // namespace Net

#include "shared/network/steam/steamchatservice.h"

#include "kits/steam/steammatchmaking.h"
#include "shared/network/steam/lobbydata.h"

namespace Net
{
namespace
{
constexpr char kKeyName[] = "name";
constexpr char kKeyInstance[] = "instance";
constexpr char kKeyMembers[] = "members";
constexpr char kKeyClan[] = "clan";
}  // namespace

bool SteamChatService::IsChatLobbyID(CSteamID lobby)
{
    return lobby.IsValid() && lobby.GetAccountType() == CSteamID::kAccountTypeChat &&
           (lobby.GetAccountInstance() & CSteamID::kChatInstanceFlagLobby) != 0;
}

bool SteamChatService::ReadChatLobby(CSteamID lobby, ChatLobbyRecord& record)
{
    int32_t kind = kLobbyKindNone;
    if (SteamMatchmaking() == nullptr || !GetAdvertisementType(lobby, kind) ||
        kind != kLobbyKindChat || !IsChatLobbyID(lobby))
    {
        return false;
    }
    record.id = lobby.ToUint64();
    LobbyData::ReadWide(lobby, kKeyName, record.name);
    LobbyData::ReadInt(lobby, kKeyInstance, record.instance);
    int32_t members = 0;
    LobbyData::ReadInt(lobby, kKeyMembers, members);
    record.members = static_cast<uint32_t>(members);
    LobbyData::ReadID(lobby, kKeyClan, record.clan);
    LobbyData::ReadString(lobby, LobbyData::kKeyUrl, record.url);
    return true;
}
}  // namespace Net

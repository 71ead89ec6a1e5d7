#include "shared/network/steam/steamchatservice.h"

#include "kits/steam/steammatchmaking.h"
#include "shared/network/steam/lobbydata.h"
#include "shared/network/steam/steamservice.h"

namespace Net
{
namespace
{
constexpr char kKeyName[] = "name";
constexpr char kKeyInstance[] = "instance";
constexpr char kKeyMembers[] = "members";
constexpr char kKeyClan[] = "clan";
}  // namespace

int32_t GetChatChannelKind(uint64_t channelID)
{
    const CSteamID id(channelID);
    if (channelID == ~uint64_t{0})
    {
        return kChatChannelNone;
    }
    if (SteamChatService::IsChatLobbyID(id))
    {
        return kChatChannelLobby;
    }
    const uint32_t high = static_cast<uint32_t>(channelID >> 32);
    const uint32_t low = static_cast<uint32_t>(channelID);
    if (high == 1 && low >= 1)
    {
        return low <= 4 ? kChatChannelBuiltIn : kChatChannelPending;
    }
    if (id.IsValid() && id.GetAccountType() == CSteamID::kAccountTypeClan)
    {
        return kChatChannelClan;
    }
    return kChatChannelNone;
}

bool SteamChatService::GetLobbyChannel(CSteamID lobby, uint64_t& channelID)
{
    const SteamService* service = SteamService::Get();
    switch (service != nullptr ? service->GetKnownLobbyKind(lobby) : SteamService::kKnownLobbyNone)
    {
        case SteamService::kKnownLobbyMatch:
        case SteamService::kKnownLobbyAutomatch:
            channelID = kMatchChannel;
            return true;
        case SteamService::kKnownLobbyParty:
            channelID = kPartyChannel;
            return true;
        case SteamService::kKnownLobbyChat:
            channelID = lobby.ToUint64();
            return true;
        default:
            return false;
    }
}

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

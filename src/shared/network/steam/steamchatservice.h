#pragma once

// The Steam chat service: chat channels kept in Steam lobbies. So far its reader of chat lobby
// data ("type" "chat", "name", "instance", "members", "clan", "url"), which the lobby
// information jobs call, and the channel ids: the kind an id stands for and the channel of a
// lobby the local user is in.

#include <cstdint>
#include <string>

#include "kits/steam/steamid.h"
#include "shared/network/core/serviceinterface.h"
#include "shared/network/steam/steamlobbyservice.h"

namespace Net
{
// The content of a chat lobby's data.
struct ChatLobbyRecord
{
    uint64_t id = ~uint64_t{0};  // the channel id (a chat lobby's id); all ones for none
    uint64_t clan = 0;           // the Steam group of the channel; 0 none
    std::u16string name;         // without instance number
    std::string url;
    int32_t instance = 0;  // 1 to 99 a numbered channel, 0 named or clan, -1 built in
    uint32_t members = 0;
};

// What a channel id stands for.
enum ChatChannelKind : int32_t
{
    kChatChannelNone = 0,
    kChatChannelLobby = 1,    // a chat lobby's id
    kChatChannelBuiltIn = 2,  // high half 1, low half 1 to 4
    kChatChannelPending = 3,  // high half 1, low half 5 or more
    kChatChannelClan = 4,     // a Steam group's id
};
int32_t GetChatChannelKind(uint64_t channelID);

class SteamChatService : public ChatService, public SteamLobbyService
{
public:
    // The built-in channels' ids.
    static constexpr uint64_t kMatchChannel = (uint64_t{1} << 32) | 1;   // "#Match"
    static constexpr uint64_t kPartyChannel = (uint64_t{1} << 32) | 2;   // "#Party"
    static constexpr uint64_t kTeamChannel = (uint64_t{1} << 32) | 3;    // "#Team"
    static constexpr uint64_t kBannedChannel = (uint64_t{1} << 32) | 4;  // "#Banned"

    using ChatService::operator new;
    using ChatService::operator delete;

    // A lobby id of a chat lobby: a valid chat id with the lobby flag.
    static bool IsChatLobbyID(CSteamID lobby);
    // Reads a chat lobby into `record` (its id becomes the lobby id): false without the
    // matchmaking interface, for a lobby of another kind, or for an id that is not a chat
    // lobby's.
    static bool ReadChatLobby(CSteamID lobby, ChatLobbyRecord& record);
    // The channel of a lobby the Steam service knows: "#Match" for a match or automatch lobby,
    // "#Party" for a party lobby, the lobby itself for a chat lobby; false for any other.
    static bool GetLobbyChannel(CSteamID lobby, uint64_t& channelID);
};
}  // namespace Net

#pragma once

// The Steam chat service: chat channels kept in Steam lobbies. So far only its reader of chat
// lobby data ("type" "chat", "name", "instance", "members", "clan", "url"), which the lobby
// information jobs call.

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

class SteamChatService : public ChatService, public SteamLobbyService
{
public:
    using ChatService::operator new;
    using ChatService::operator delete;

    // A lobby id of a chat lobby: a valid chat id with the lobby flag.
    static bool IsChatLobbyID(CSteamID lobby);
    // Reads a chat lobby into `record` (its id becomes the lobby id): false without the
    // matchmaking interface, for a lobby of another kind, or for an id that is not a chat
    // lobby's.
    static bool ReadChatLobby(CSteamID lobby, ChatLobbyRecord& record);
};
}  // namespace Net

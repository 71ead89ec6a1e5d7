#pragma once

// Two lobbies of the offline matchmaking for the fuzz targets of the lobby readers: kLobby holds
// the fuzzed data, kCopy takes the writes of the service's own writers.

#include <map>
#include <string>

#include "kits/steam/steamoffline.h"

namespace fuzzsupport
{
inline const CSteamID kLobby(777, CSteamID::kChatInstanceFlagLobby, CSteamID::kAccountTypeChat,
                             CSteamID::kUniversePublic);
inline const CSteamID kCopy(778, CSteamID::kChatInstanceFlagLobby, CSteamID::kAccountTypeChat,
                            CSteamID::kUniversePublic);

class LobbyMatchmaking : public SteamKit::OfflineMatchmaking
{
public:
    const char* GetLobbyData(CSteamID lobby, const char* key) override
    {
        const std::map<std::string, std::string>& values = lobby == kLobby ? data : copy;
        const auto found = values.find(key);
        return found != values.end() ? found->second.c_str() : "";
    }
    bool SetLobbyData(CSteamID lobby, const char* key, const char* value) override
    {
        if (lobby != kCopy)
        {
            return false;
        }
        copy[key] = value;
        return true;
    }
    bool DeleteLobbyData(CSteamID lobby, const char* key) override
    {
        return lobby == kCopy && copy.erase(key) > 0;
    }

    std::map<std::string, std::string> data;
    std::map<std::string, std::string> copy;
};
}  // namespace fuzzsupport

#pragma once

// An in-memory matchmaking interface for the lobby tests: lobbies with data, owner, members,
// member limit and joinable flag, and a log of every change and call the code under test made.
// Installed for the life of the object.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "kits/steam/steamoffline.h"

namespace testsupport
{
class FakeMatchmaking : public SteamKit::OfflineMatchmaking
{
public:
    struct Lobby
    {
        std::map<std::string, std::string> data;
        CSteamID owner;
        std::vector<CSteamID> members;
        int memberLimit = 1;
        bool joinable = true;
    };

    FakeMatchmaking() { SteamKit::SetMatchmakingForTesting(this); }
    ~FakeMatchmaking() override { SteamKit::SetMatchmakingForTesting(nullptr); }
    FakeMatchmaking(const FakeMatchmaking&) = delete;
    FakeMatchmaking& operator=(const FakeMatchmaking&) = delete;

    Lobby& Add(CSteamID id) { return lobbies[id.ToUint64()]; }
    // The calls logged since the last Take, emptied.
    std::vector<std::string> Take() { return std::exchange(calls, {}); }

    const char* GetLobbyData(CSteamID lobby, const char* key) override
    {
        const auto found = lobbies.find(lobby.ToUint64());
        if (found == lobbies.end())
        {
            return "";
        }
        const auto value = found->second.data.find(key);
        return value != found->second.data.end() ? value->second.c_str() : "";
    }
    bool SetLobbyData(CSteamID lobby, const char* key, const char* value) override
    {
        calls.push_back(std::string("set ") + key + "=" + value);
        const auto found = lobbies.find(lobby.ToUint64());
        if (found == lobbies.end() || refuseWrites)
        {
            return false;
        }
        found->second.data[key] = value;
        return true;
    }
    bool DeleteLobbyData(CSteamID lobby, const char* key) override
    {
        calls.push_back(std::string("delete ") + key);
        const auto found = lobbies.find(lobby.ToUint64());
        return found != lobbies.end() && found->second.data.erase(key) > 0;
    }
    CSteamID GetLobbyOwner(CSteamID lobby) override
    {
        const auto found = lobbies.find(lobby.ToUint64());
        return found != lobbies.end() ? found->second.owner : CSteamID();
    }
    int GetNumLobbyMembers(CSteamID lobby) override
    {
        const auto found = lobbies.find(lobby.ToUint64());
        return found != lobbies.end() ? static_cast<int>(found->second.members.size()) : 0;
    }
    CSteamID GetLobbyMemberByIndex(CSteamID lobby, int index) override
    {
        const auto found = lobbies.find(lobby.ToUint64());
        if (found == lobbies.end() || index < 0 ||
            static_cast<size_t>(index) >= found->second.members.size())
        {
            return {};
        }
        return found->second.members[static_cast<size_t>(index)];
    }
    int GetLobbyMemberLimit(CSteamID lobby) override
    {
        const auto found = lobbies.find(lobby.ToUint64());
        return found != lobbies.end() ? found->second.memberLimit : 0;
    }
    bool SetLobbyMemberLimit(CSteamID lobby, int maxMembers) override
    {
        calls.push_back("limit " + std::to_string(maxMembers));
        const auto found = lobbies.find(lobby.ToUint64());
        if (found == lobbies.end() || refuseWrites)
        {
            return false;
        }
        found->second.memberLimit = maxMembers;
        return true;
    }
    bool SetLobbyJoinable(CSteamID lobby, bool joinable) override
    {
        calls.push_back(std::string("joinable ") + (joinable ? "1" : "0"));
        const auto found = lobbies.find(lobby.ToUint64());
        if (found == lobbies.end() || refuseWrites)
        {
            return false;
        }
        found->second.joinable = joinable;
        return true;
    }
    void LeaveLobby(CSteamID lobby) override
    {
        calls.push_back("leave " + std::to_string(lobby.ToUint64()));
    }

    std::map<uint64_t, Lobby> lobbies;
    std::vector<std::string> calls;
    bool refuseWrites = false;  // every change is refused (a lobby not owned)
};
}  // namespace testsupport

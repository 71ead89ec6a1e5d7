#pragma once

// The Steam fakes' matchmaking grown for the lobby tests: besides owner and members, each
// lobby has data, a member limit and a joinable flag, and every change and call the code under
// test made goes into a log. A lobby list request is a pending call of `callResults` (the
// client's own unless a test points it at its fake utilities' table) that the test completes
// with CompleteList; the list it answers is `listResult`. Installed for the life of the object.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "kits/steam/steamcallbacks.h"
#include "steamfakes.h"

namespace steamtest
{
class LobbyMatchmaking : public FakeMatchmaking
{
public:
    struct Settings
    {
        std::map<std::string, std::string> data;
        int memberLimit = 1;
        bool joinable = true;
    };
    // One lobby's whole state.
    struct Lobby
    {
        CSteamID& owner;
        std::vector<CSteamID>& members;
        std::map<std::string, std::string>& data;
        int& memberLimit;
        bool& joinable;
    };

    LobbyMatchmaking() { SteamKit::SetMatchmakingForTesting(this); }
    ~LobbyMatchmaking() override { SteamKit::SetMatchmakingForTesting(nullptr); }
    LobbyMatchmaking(const LobbyMatchmaking&) = delete;
    LobbyMatchmaking& operator=(const LobbyMatchmaking&) = delete;

    // The lobby, made known when it is not.
    Lobby Add(CSteamID id)
    {
        LobbyState& state = lobbies[id.ToUint64()];
        Settings& settings = m_settings[id.ToUint64()];
        return {state.owner, state.members, settings.data, settings.memberLimit, settings.joinable};
    }
    // The calls logged since the last Take, emptied.
    std::vector<std::string> Take() { return std::exchange(calls, {}); }

    const char* GetLobbyData(CSteamID lobby, const char* key) override
    {
        const Settings* settings = Find(lobby);
        if (settings == nullptr)
        {
            return "";
        }
        const auto value = settings->data.find(key);
        return value != settings->data.end() ? value->second.c_str() : "";
    }
    bool SetLobbyData(CSteamID lobby, const char* key, const char* value) override
    {
        calls.push_back(std::string("set ") + key + "=" + value);
        Settings* settings = Find(lobby);
        if (settings == nullptr || refuseWrites)
        {
            return false;
        }
        settings->data[key] = value;
        return true;
    }
    bool DeleteLobbyData(CSteamID lobby, const char* key) override
    {
        calls.push_back(std::string("delete ") + key);
        Settings* settings = Find(lobby);
        return settings != nullptr && settings->data.erase(key) > 0;
    }
    int GetLobbyMemberLimit(CSteamID lobby) override
    {
        const Settings* settings = Find(lobby);
        return settings != nullptr ? settings->memberLimit : 0;
    }
    bool SetLobbyMemberLimit(CSteamID lobby, int maxMembers) override
    {
        calls.push_back("limit " + std::to_string(maxMembers));
        Settings* settings = Find(lobby);
        if (settings == nullptr || refuseWrites)
        {
            return false;
        }
        settings->memberLimit = maxMembers;
        return true;
    }
    bool SetLobbyJoinable(CSteamID lobby, bool joinable) override
    {
        calls.push_back(std::string("joinable ") + (joinable ? "1" : "0"));
        Settings* settings = Find(lobby);
        if (settings == nullptr || refuseWrites)
        {
            return false;
        }
        settings->joinable = joinable;
        return true;
    }
    void LeaveLobby(CSteamID lobby) override
    {
        calls.push_back("leave " + std::to_string(lobby.ToUint64()));
        FakeMatchmaking::LeaveLobby(lobby);
    }
    bool RequestLobbyData(CSteamID lobby) override
    {
        calls.push_back("request " + std::to_string(lobby.ToUint64()));
        return !refuseRequests;
    }

    // Lobby lists: the filters and each request go into the log; a request while another is
    // pending counts as an overlap.
    void AddRequestLobbyListStringFilter(const char* key, const char* value,
                                         ELobbyComparison comparison) override
    {
        calls.push_back(std::string("filter ") + key + " " + std::to_string(comparison) + " " +
                        value);
    }
    void AddRequestLobbyListNumericalFilter(const char* key, int value,
                                            ELobbyComparison comparison) override
    {
        calls.push_back(std::string("filter ") + key + " " + std::to_string(comparison) + " " +
                        std::to_string(value));
    }
    void AddRequestLobbyListNearValueFilter(const char* key, int value) override
    {
        calls.push_back(std::string("near ") + key + " " + std::to_string(value));
    }
    void AddRequestLobbyListFilterSlotsAvailable(int slots) override
    {
        calls.push_back("slots " + std::to_string(slots));
    }
    void AddRequestLobbyListResultCountFilter(int maxResults) override
    {
        calls.push_back("count " + std::to_string(maxResults));
    }
    void AddRequestLobbyListDistanceFilter(ELobbyDistanceFilter filter) override
    {
        calls.push_back("distance " + std::to_string(filter));
    }
    SteamAPICall_t RequestLobbyList() override
    {
        calls.push_back("list");
        if (refuseRequests)
        {
            return k_uAPICallInvalid;
        }
        if (pendingList != k_uAPICallInvalid)
        {
            ++overlaps;
        }
        pendingList = callResults->Begin(LobbyMatchList_t::k_iCallback);
        return pendingList;
    }
    CSteamID GetLobbyByIndex(int index) override
    {
        if (index < 0 || static_cast<size_t>(index) >= listResult.size())
        {
            return {};
        }
        return listResult[static_cast<size_t>(index)];
    }
    // Answers the pending list request with `count` lobbies (the size of `listResult` when
    // negative); `failed` fails it instead. False when no request is pending.
    bool CompleteList(int count = -1, bool failed = false)
    {
        if (pendingList == k_uAPICallInvalid)
        {
            return false;
        }
        const SteamAPICall_t call = std::exchange(pendingList, k_uAPICallInvalid);
        if (failed)
        {
            callResults->Fail(call, k_ESteamAPICallFailureNetworkFailure);
            return true;
        }
        LobbyMatchList_t result;
        result.m_nLobbiesMatching =
            static_cast<uint32_t>(count < 0 ? static_cast<int>(listResult.size()) : count);
        callResults->Complete(call, &result, sizeof(result));
        return true;
    }

    std::vector<std::string> calls;
    bool refuseWrites = false;    // every change is refused (a lobby not owned)
    bool refuseRequests = false;  // no lobby list or lobby data request can be made
    std::vector<CSteamID> listResult;
    SteamAPICall_t pendingList = k_uAPICallInvalid;
    int overlaps = 0;
    SteamKit::CallResults* callResults = &SteamKit::ClientCallResults();

private:
    Settings* Find(CSteamID lobby)
    {
        const auto found = m_settings.find(lobby.ToUint64());
        return found != m_settings.end() ? &found->second : nullptr;
    }

    std::map<uint64_t, Settings> m_settings;
};
}  // namespace steamtest

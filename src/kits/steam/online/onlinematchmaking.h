#pragma once

// ISteamMatchmaking of the online client (steammatchmaking.h): calls to the service, reads from
// the lobby copies (onlinelobbymodel.h). Writes are refused (false, nothing sent) while the
// client is not logged on, for a lobby the user is not a member of, and for values over the
// protocol's limits.

#include <functional>
#include <string>
#include <vector>

#include "kits/steam/protocol/calls.h"
#include "kits/steam/steammatchmaking.h"

namespace SteamKit::Online
{
class OnlineClient;

class OnlineMatchmaking : public ISteamMatchmaking
{
public:
    explicit OnlineMatchmaking(OnlineClient& client) : m_client(client) {}

    void AddRequestLobbyListStringFilter(const char* key, const char* value,
                                         ELobbyComparison comparison) override;
    void AddRequestLobbyListNumericalFilter(const char* key, int value,
                                            ELobbyComparison comparison) override;
    void AddRequestLobbyListNearValueFilter(const char* key, int value) override;
    void AddRequestLobbyListFilterSlotsAvailable(int slots) override;
    void AddRequestLobbyListResultCountFilter(int maxResults) override;
    void AddRequestLobbyListDistanceFilter(ELobbyDistanceFilter filter) override;
    SteamAPICall_t RequestLobbyList() override;
    CSteamID GetLobbyByIndex(int index) override;

    SteamAPICall_t CreateLobby(ELobbyType type, int maxMembers) override;
    SteamAPICall_t JoinLobby(CSteamID lobby) override;
    void LeaveLobby(CSteamID lobby) override;
    bool InviteUserToLobby(CSteamID lobby, CSteamID invitee) override;

    int GetNumLobbyMembers(CSteamID lobby) override;
    CSteamID GetLobbyMemberByIndex(CSteamID lobby, int index) override;

    const char* GetLobbyData(CSteamID lobby, const char* key) override;
    bool SetLobbyData(CSteamID lobby, const char* key, const char* value) override;
    bool DeleteLobbyData(CSteamID lobby, const char* key) override;
    int GetLobbyDataCount(CSteamID lobby) override;
    bool GetLobbyDataByIndex(CSteamID lobby, int index, char* key, int keySize, char* value,
                             int valueSize) override;
    const char* GetLobbyMemberData(CSteamID lobby, CSteamID user, const char* key) override;
    void SetLobbyMemberData(CSteamID lobby, const char* key, const char* value) override;

    bool SendLobbyChatMsg(CSteamID lobby, const void* body, int size) override;
    int GetLobbyChatEntry(CSteamID lobby, int chatID, CSteamID* sender, void* data, int size,
                          EChatEntryType* entryType) override;

    bool RequestLobbyData(CSteamID lobby) override;

    CSteamID GetLobbyOwner(CSteamID lobby) override;
    bool SetLobbyOwner(CSteamID lobby, CSteamID newOwner) override;
    bool SetLobbyMemberLimit(CSteamID lobby, int maxMembers) override;
    int GetLobbyMemberLimit(CSteamID lobby) override;
    bool SetLobbyType(CSteamID lobby, ELobbyType type) override;
    bool SetLobbyJoinable(CSteamID lobby, bool joinable) override;

private:
    // Whether the user owns `lobby` and is one of its members, and the client is logged on.
    bool OwnsLobby(CSteamID lobby) const;
    // Sends a change the copy already took. Should the service refuse it, the copy is asked
    // for again, so that it shows what the service keeps (a LobbyDataUpdate_t follows).
    // `edit` is the change as the copy took it (OnlineLobbyModel::Track).
    template <typename Request>
    void SendChange(Protocol::FrameKind kind, CSteamID lobby, const Request& request,
                    std::function<void(Protocol::LobbyState&)> edit);

    OnlineClient& m_client;
    Protocol::RequestLobbyListRequest m_filters;
};
}  // namespace SteamKit::Online

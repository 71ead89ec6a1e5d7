#pragma once

// The Steam client's matchmaking interface: lobbies on the online service. Null while no
// Steam client runs; the offline client has one that makes no call (every asynchronous call
// answers k_uAPICallInvalid, every change false) and knows no lobby.
//
// The client keeps its own copy of each lobby it is a member of (data, member data, members,
// owner, limit), filled from the service's answers and notices, so the reads below answer
// from that copy at once. A write by the lobby's owner changes the copy at once as well and
// is sent to the service, whose notices then reach every member. A lobby found in a list or
// asked for with RequestLobbyData is read the same way once its data arrived
// (LobbyDataUpdate_t).
//
// Asynchronous calls answer a SteamAPICall_t whose result record is polled through
// ISteamUtils::GetAPICallResult: RequestLobbyList (LobbyMatchList_t), CreateLobby
// (LobbyCreated_t, and a LobbyEnter_t callback when the lobby was made), JoinLobby
// (LobbyEnter_t, also raised as a callback whatever the enter response). Changes made by others
// come as callbacks: LobbyDataUpdate_t, LobbyChatUpdate_t, LobbyChatMsg_t, LobbyKicked_t,
// LobbyInvite_t.

#include "kits/steam/steamtypes.h"

class ISteamMatchmaking
{
public:
    virtual ~ISteamMatchmaking() = default;

    // Lobby lists. The filters added since the last RequestLobbyList apply to the next one
    // and are then cleared.
    virtual void AddRequestLobbyListStringFilter(const char* key, const char* value,
                                                 ELobbyComparison comparison) = 0;
    virtual void AddRequestLobbyListNumericalFilter(const char* key, int value,
                                                    ELobbyComparison comparison) = 0;
    // Lobbies whose number under `key` is closest to `value` come first (the first near filter
    // sorts first).
    virtual void AddRequestLobbyListNearValueFilter(const char* key, int value) = 0;
    // Only lobbies with at least `slots` free member places.
    virtual void AddRequestLobbyListFilterSlotsAvailable(int slots) = 0;
    virtual void AddRequestLobbyListResultCountFilter(int maxResults) = 0;
    virtual void AddRequestLobbyListDistanceFilter(ELobbyDistanceFilter filter) = 0;
    virtual SteamAPICall_t RequestLobbyList() = 0;
    // A lobby of the last list; the nil id out of range.
    virtual CSteamID GetLobbyByIndex(int index) = 0;

    virtual SteamAPICall_t CreateLobby(ELobbyType type, int maxMembers) = 0;
    virtual SteamAPICall_t JoinLobby(CSteamID lobby) = 0;
    virtual void LeaveLobby(CSteamID lobby) = 0;
    virtual bool InviteUserToLobby(CSteamID lobby, CSteamID invitee) = 0;

    virtual int GetNumLobbyMembers(CSteamID lobby) = 0;
    virtual CSteamID GetLobbyMemberByIndex(CSteamID lobby, int index) = 0;

    // Lobby data: "" for a key without value. Only the owner's writes are accepted.
    virtual const char* GetLobbyData(CSteamID lobby, const char* key) = 0;
    virtual bool SetLobbyData(CSteamID lobby, const char* key, const char* value) = 0;
    virtual bool DeleteLobbyData(CSteamID lobby, const char* key) = 0;
    virtual int GetLobbyDataCount(CSteamID lobby) = 0;
    virtual bool GetLobbyDataByIndex(CSteamID lobby, int index, char* key, int keySize, char* value,
                                     int valueSize) = 0;
    // Member data: every member reads any member's, writes only its own.
    virtual const char* GetLobbyMemberData(CSteamID lobby, CSteamID user, const char* key) = 0;
    virtual void SetLobbyMemberData(CSteamID lobby, const char* key, const char* value) = 0;

    // Chat messages: sent to every member (the sender included); each arrives as a
    // LobbyChatMsg_t whose chat id reads the entry. Answers the entry's size (0 unknown).
    virtual bool SendLobbyChatMsg(CSteamID lobby, const void* body, int size) = 0;
    virtual int GetLobbyChatEntry(CSteamID lobby, int chatID, CSteamID* sender, void* data,
                                  int size, EChatEntryType* entryType) = 0;

    // Asks for a lobby's data (a lobby the client is not a member of); true when asked, a
    // LobbyDataUpdate_t follows.
    virtual bool RequestLobbyData(CSteamID lobby) = 0;

    // The nil id when the client does not know the lobby.
    virtual CSteamID GetLobbyOwner(CSteamID lobby) = 0;
    // Only the owner hands ownership on, and only to a member.
    virtual bool SetLobbyOwner(CSteamID lobby, CSteamID newOwner) = 0;
    virtual bool SetLobbyMemberLimit(CSteamID lobby, int maxMembers) = 0;
    // 0 when unknown.
    virtual int GetLobbyMemberLimit(CSteamID lobby) = 0;
    virtual bool SetLobbyType(CSteamID lobby, ELobbyType type) = 0;
    virtual bool SetLobbyJoinable(CSteamID lobby, bool joinable) = 0;
};

ISteamMatchmaking* SteamMatchmaking();

namespace SteamKit
{
// Tests: answer with this interface (not owned); null removes it again.
void SetMatchmakingForTesting(ISteamMatchmaking* matchmaking);
}  // namespace SteamKit

#pragma once

// The offline client's interfaces: what each answers with no online service (no user, no
// friends, no lobby, no file, no call made). SteamUser() and the other accessors answer these
// while the client runs offline; tests derive from them to fake only the calls they care about.

#include <cstdint>

#include "kits/steam/steamfriends.h"
#include "kits/steam/steammatchmaking.h"
#include "kits/steam/steamnetworking.h"
#include "kits/steam/steamremotestorage.h"
#include "kits/steam/steamuser.h"
#include "kits/steam/steamuserstats.h"
#include "kits/steam/steamutils.h"
#include "kits/steam/steamvoice.h"

namespace SteamKit
{
// Offline: never logged on, no user id; voice records and decodes as online.
class OfflineUser : public VoiceUser
{
public:
    bool BLoggedOn() override { return false; }
    CSteamID GetSteamID() override { return {}; }
};

// Offline: no service to keep lobbies, so no call can be made and no lobby is known.
class OfflineMatchmaking : public ISteamMatchmaking
{
public:
    void AddRequestLobbyListStringFilter(const char*, const char*, ELobbyComparison) override {}
    void AddRequestLobbyListNumericalFilter(const char*, int, ELobbyComparison) override {}
    void AddRequestLobbyListNearValueFilter(const char*, int) override {}
    void AddRequestLobbyListFilterSlotsAvailable(int) override {}
    void AddRequestLobbyListResultCountFilter(int) override {}
    void AddRequestLobbyListDistanceFilter(ELobbyDistanceFilter) override {}
    SteamAPICall_t RequestLobbyList() override { return k_uAPICallInvalid; }
    CSteamID GetLobbyByIndex(int) override { return {}; }
    SteamAPICall_t CreateLobby(ELobbyType, int) override { return k_uAPICallInvalid; }
    SteamAPICall_t JoinLobby(CSteamID) override { return k_uAPICallInvalid; }
    void LeaveLobby(CSteamID) override {}
    bool InviteUserToLobby(CSteamID, CSteamID) override { return false; }
    int GetNumLobbyMembers(CSteamID) override { return 0; }
    CSteamID GetLobbyMemberByIndex(CSteamID, int) override { return {}; }
    const char* GetLobbyData(CSteamID, const char*) override { return ""; }
    bool SetLobbyData(CSteamID, const char*, const char*) override { return false; }
    bool DeleteLobbyData(CSteamID, const char*) override { return false; }
    int GetLobbyDataCount(CSteamID) override { return 0; }
    bool GetLobbyDataByIndex(CSteamID, int, char*, int, char*, int) override { return false; }
    const char* GetLobbyMemberData(CSteamID, CSteamID, const char*) override { return ""; }
    void SetLobbyMemberData(CSteamID, const char*, const char*) override {}
    bool SendLobbyChatMsg(CSteamID, const void*, int) override { return false; }
    int GetLobbyChatEntry(CSteamID, int, CSteamID*, void*, int, EChatEntryType*) override
    {
        return 0;
    }
    bool RequestLobbyData(CSteamID) override { return false; }
    CSteamID GetLobbyOwner(CSteamID) override { return {}; }
    bool SetLobbyOwner(CSteamID, CSteamID) override { return false; }
    bool SetLobbyMemberLimit(CSteamID, int) override { return false; }
    int GetLobbyMemberLimit(CSteamID) override { return 0; }
    bool SetLobbyType(CSteamID, ELobbyType) override { return false; }
    bool SetLobbyJoinable(CSteamID, bool) override { return false; }
};

// Offline: no service names other users' endpoints, so no session exists: sends fail and
// nothing arrives.
class OfflineNetworking : public ISteamNetworking
{
public:
    bool SendP2PPacket(CSteamID, const void*, uint32_t, EP2PSend, int) override { return false; }
    bool IsP2PPacketAvailable(uint32_t* size, int) override
    {
        if (size != nullptr)
        {
            *size = 0;
        }
        return false;
    }
    bool ReadP2PPacket(void*, uint32_t, uint32_t* size, CSteamID* remote, int) override
    {
        if (size != nullptr)
        {
            *size = 0;
        }
        if (remote != nullptr)
        {
            *remote = CSteamID();
        }
        return false;
    }
    bool AcceptP2PSessionWithUser(CSteamID) override { return false; }
    bool CloseP2PSessionWithUser(CSteamID) override { return false; }
    bool GetP2PSessionState(CSteamID, P2PSessionState_t* state) override
    {
        if (state != nullptr)
        {
            *state = P2PSessionState_t{};
        }
        return false;
    }
};

// Offline: no service keeps the user's files.
class OfflineRemoteStorage : public ISteamRemoteStorage
{
public:
    bool FileWrite(const char*, const void*, int32_t) override { return false; }
    int32_t FileRead(const char*, void*, int32_t) override { return 0; }
    bool FileDelete(const char*) override { return false; }
    bool FileExists(const char*) override { return false; }
    int32_t GetFileSize(const char*) override { return 0; }
    int32_t GetFileCount() override { return 0; }
    const char* GetFileNameAndSize(int, int32_t* size) override
    {
        if (size != nullptr)
        {
            *size = 0;
        }
        return "";
    }
    bool GetQuota(uint64_t* totalBytes, uint64_t* availableBytes) override
    {
        if (totalBytes != nullptr)
        {
            *totalBytes = 0;
        }
        if (availableBytes != nullptr)
        {
            *availableBytes = 0;
        }
        return false;
    }
};

// Offline: the user has no persona on the service, no friends, no clans, and the client
// knows no other user.
class OfflineFriends : public ISteamFriends
{
public:
    const char* GetPersonaName() override { return ""; }
    EPersonaState GetPersonaState() override { return k_EPersonaStateOffline; }
    int GetFriendCount(int) override { return 0; }
    CSteamID GetFriendByIndex(int, int) override { return {}; }
    EFriendRelationship GetFriendRelationship(CSteamID) override
    {
        return k_EFriendRelationshipNone;
    }
    EPersonaState GetFriendPersonaState(CSteamID) override { return k_EPersonaStateOffline; }
    const char* GetFriendPersonaName(CSteamID) override { return ""; }
    bool GetFriendGamePlayed(CSteamID, FriendGameInfo_t*) override { return false; }
    int GetClanCount() override { return 0; }
    CSteamID GetClanByIndex(int) override { return {}; }
    const char* GetClanName(CSteamID) override { return ""; }
    const char* GetClanTag(CSteamID) override { return ""; }
    bool RequestUserInformation(CSteamID, bool) override { return false; }
    int GetSmallFriendAvatar(CSteamID) override { return 0; }
    int GetMediumFriendAvatar(CSteamID) override { return 0; }
    int GetLargeFriendAvatar(CSteamID) override { return 0; }
    void SetPlayedWith(CSteamID) override {}
    void SetInGameVoiceSpeaking(CSteamID user, bool speaking) override
    {
        RecordInGameVoiceSpeaking(user, speaking);
    }
    void ActivateGameOverlay(const char* dialog) override
    {
        RecordOfflineOverlayRequest(dialog, 0);
    }
    void ActivateGameOverlayToUser(const char* dialog, uint64_t steamID) override
    {
        RecordOfflineOverlayRequest(dialog, steamID);
    }
    void ActivateGameOverlayToWebPage(const char* url) override
    {
        RecordOfflineOverlayRequest(url, 0);
    }
    void ActivateGameOverlayInviteDialog(CSteamID lobby) override
    {
        RecordOfflineOverlayRequest("invite", lobby.ToUint64());
    }
};

// Offline: the country is kOfflineCountry, the clock the machine's, no universe, no image;
// call results are those of the client's table (steamcallbacks.h).
class OfflineUtils : public ISteamUtils
{
public:
    const char* GetIPCountry() override;
    uint32_t GetServerRealTime() override;
    int GetConnectedUniverse() override;
    AppId_t GetAppID() override;
    bool GetImageSize(int image, uint32_t* width, uint32_t* height) override;
    bool GetImageRGBA(int image, uint8_t* destination, int destinationSize) override;
    void SetOverlayNotificationPosition(SteamNotificationPosition position) override;
    void SetWarningMessageHook(SteamAPIWarningMessageHook_t hook) override;
    bool GetAPICallResult(SteamAPICall_t call, void* callback, int callbackSize,
                          int callbackExpected, bool* failed) override;
    ESteamAPICallFailure GetAPICallFailureReason(SteamAPICall_t call) override;
};
// Offline: no service keeps statistics, so none arrive, nothing is stored and no call is made.
class OfflineUserStats : public ISteamUserStats
{
public:
    bool RequestCurrentStats() override { return false; }
    bool GetStat(const char*, int32_t*) override { return false; }
    bool GetStat(const char*, float*) override { return false; }
    bool SetStat(const char*, int32_t) override { return false; }
    bool SetStat(const char*, float) override { return false; }
    bool UpdateAvgRateStat(const char*, float, double) override { return false; }
    bool GetAchievement(const char*, bool*) override { return false; }
    bool GetAchievementAndUnlockTime(const char*, bool*, uint32_t*) override { return false; }
    bool SetAchievement(const char*) override { return false; }
    bool ClearAchievement(const char*) override { return false; }
    bool StoreStats() override { return false; }
    int GetAchievementIcon(const char*) override { return 0; }
    const char* GetAchievementDisplayAttribute(const char*, const char*) override { return ""; }
    SteamAPICall_t RequestUserStats(CSteamID) override { return k_uAPICallInvalid; }
    bool GetUserStat(CSteamID, const char*, int32_t*) override { return false; }
    bool GetUserStat(CSteamID, const char*, float*) override { return false; }
    SteamAPICall_t FindOrCreateLeaderboard(const char*, ELeaderboardSortMethod,
                                           ELeaderboardDisplayType) override
    {
        return k_uAPICallInvalid;
    }
    SteamAPICall_t FindLeaderboard(const char*) override { return k_uAPICallInvalid; }
    int GetLeaderboardEntryCount(SteamLeaderboard_t) override { return 0; }
    SteamAPICall_t DownloadLeaderboardEntries(SteamLeaderboard_t, ELeaderboardDataRequest, int,
                                              int) override
    {
        return k_uAPICallInvalid;
    }
    bool GetDownloadedLeaderboardEntry(SteamLeaderboardEntries_t, int, LeaderboardEntry_t*,
                                       int32_t*, int) override
    {
        return false;
    }
    SteamAPICall_t UploadLeaderboardScore(SteamLeaderboard_t, ELeaderboardUploadScoreMethod,
                                          int32_t, const int32_t*, int) override
    {
        return k_uAPICallInvalid;
    }
    SteamAPICall_t GetNumberOfCurrentPlayers() override { return k_uAPICallInvalid; }
};
}  // namespace SteamKit

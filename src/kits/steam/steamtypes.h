#pragma once

// The values that pass through the Steam client's interfaces: result codes, call handles, the
// lobby and friend enumerations and the callback records the client delivers. The numbers are
// those the program's callers test for; the record layouts are ours (the kit's own client
// fills them).

#include <cstdint>

#include "kits/steam/steamid.h"

using AppId_t = uint32_t;
using HSteamCallback = int32_t;

// A pending asynchronous call; 0 is no call (the call could not be made).
using SteamAPICall_t = uint64_t;
inline constexpr SteamAPICall_t k_uAPICallInvalid = 0;

enum EResult : int32_t
{
    k_EResultOK = 1,
    k_EResultFail = 2,
    k_EResultNoConnection = 3,
    k_EResultInvalidPassword = 5,
    k_EResultLoggedInElsewhere = 6,
    k_EResultInvalidParam = 8,
    k_EResultFileNotFound = 9,
    k_EResultBusy = 10,
    k_EResultInvalidState = 11,
    k_EResultAccessDenied = 15,
    k_EResultTimeout = 16,
    k_EResultServiceUnavailable = 20,
    k_EResultNotLoggedOn = 21,
    k_EResultLimitExceeded = 25,
    k_EResultRevoked = 26,
    k_EResultExpired = 27,
    k_EResultIPNotFound = 31,
    k_EResultConnectFailed = 35,
    k_EResultHandshakeFailed = 36,
    k_EResultIOFailure = 37,
    k_EResultRemoteDisconnect = 38,
    k_EResultAccountDisabled = 43,
    k_EResultServiceReadOnly = 44,
    k_EResultPasswordRequiredToKickSession = 49,
    k_EResultAlreadyLoggedInElsewhere = 50,
    k_EResultRemoteCallFailed = 55,
};

// Why a call result could not be had (ISteamUtils::GetAPICallFailureReason).
enum ESteamAPICallFailure : int32_t
{
    k_ESteamAPICallFailureNone = -1,
    k_ESteamAPICallFailureSteamGone = 0,
    k_ESteamAPICallFailureNetworkFailure = 1,
    k_ESteamAPICallFailureInvalidHandle = 2,
    k_ESteamAPICallFailureMismatchedCallback = 3,
};

enum EChatRoomEnterResponse : uint32_t
{
    k_EChatRoomEnterResponseSuccess = 1,
    k_EChatRoomEnterResponseDoesntExist = 2,
    k_EChatRoomEnterResponseNotAllowed = 3,
    k_EChatRoomEnterResponseFull = 4,
    k_EChatRoomEnterResponseError = 5,
    k_EChatRoomEnterResponseBanned = 6,
    k_EChatRoomEnterResponseLimited = 7,
};

// State bits of a lobby member change (LobbyChatUpdate_t::m_rgfChatMemberStateChange).
enum EChatMemberStateChange : uint32_t
{
    k_EChatMemberStateChangeEntered = 0x0001,
    k_EChatMemberStateChangeLeft = 0x0002,
    k_EChatMemberStateChangeDisconnected = 0x0004,
    k_EChatMemberStateChangeKicked = 0x0008,
    k_EChatMemberStateChangeBanned = 0x0010,
};

enum EChatEntryType : int32_t
{
    k_EChatEntryTypeInvalid = 0,
    k_EChatEntryTypeChatMsg = 1,
};

enum ELobbyType : int32_t
{
    k_ELobbyTypePrivate = 0,
    k_ELobbyTypeFriendsOnly = 1,
    k_ELobbyTypePublic = 2,
    k_ELobbyTypeInvisible = 3,
};

enum ELobbyComparison : int32_t
{
    k_ELobbyComparisonEqualToOrLessThan = -2,
    k_ELobbyComparisonLessThan = -1,
    k_ELobbyComparisonEqual = 0,
    k_ELobbyComparisonGreaterThan = 1,
    k_ELobbyComparisonEqualToOrGreaterThan = 2,
    k_ELobbyComparisonNotEqual = 3,
};

enum ELobbyDistanceFilter : int32_t
{
    k_ELobbyDistanceFilterClose = 0,
    k_ELobbyDistanceFilterDefault = 1,
    k_ELobbyDistanceFilterFar = 2,
    k_ELobbyDistanceFilterWorldwide = 3,
};

enum EPersonaState : int32_t
{
    k_EPersonaStateOffline = 0,
    k_EPersonaStateOnline = 1,
    k_EPersonaStateBusy = 2,
    k_EPersonaStateAway = 3,
    k_EPersonaStateSnooze = 4,
    k_EPersonaStateLookingToTrade = 5,
    k_EPersonaStateLookingToPlay = 6,
};

enum EFriendRelationship : int32_t
{
    k_EFriendRelationshipNone = 0,
    k_EFriendRelationshipBlocked = 1,
    k_EFriendRelationshipRequestRecipient = 2,
    k_EFriendRelationshipFriend = 3,
    k_EFriendRelationshipRequestInitiator = 4,
    k_EFriendRelationshipIgnored = 5,
    k_EFriendRelationshipIgnoredFriend = 6,
};

// Which friends GetFriendCount and GetFriendByIndex walk (bits, combined).
enum EFriendFlags : int32_t
{
    k_EFriendFlagNone = 0x00,
    k_EFriendFlagBlocked = 0x01,
    k_EFriendFlagFriendshipRequested = 0x02,
    k_EFriendFlagImmediate = 0x04,
    k_EFriendFlagClanMember = 0x08,
    k_EFriendFlagOnGameServer = 0x10,
    k_EFriendFlagRequestingFriendship = 0x80,
    k_EFriendFlagRequestingInfo = 0x100,
    k_EFriendFlagIgnored = 0x200,
    k_EFriendFlagIgnoredFriend = 0x400,
    k_EFriendFlagAll = 0xFFFF,
};

// What changed about a user (PersonaStateChange_t::m_nChangeFlags, bits).
enum EPersonaChange : int32_t
{
    k_EPersonaChangeName = 0x0001,
    k_EPersonaChangeStatus = 0x0002,
    k_EPersonaChangeComeOnline = 0x0004,
    k_EPersonaChangeGoneOffline = 0x0008,
    k_EPersonaChangeGamePlayed = 0x0010,
    k_EPersonaChangeGameServer = 0x0020,
    k_EPersonaChangeAvatar = 0x0040,
    k_EPersonaChangeJoinedSource = 0x0080,
    k_EPersonaChangeLeftSource = 0x0100,
    k_EPersonaChangeRelationshipChanged = 0x0200,
    k_EPersonaChangeNameFirstSet = 0x0400,
};

// How SendP2PPacket sends. The kit sends every kind as one datagram, unreliable: reliable
// delivery is the business of the session above it.
enum EP2PSend : int32_t
{
    k_EP2PSendUnreliable = 0,
    k_EP2PSendUnreliableNoDelay = 1,  // voice
    k_EP2PSendReliable = 2,
    k_EP2PSendReliableWithBuffering = 3,
};

// What the voice calls of ISteamUser answer.
enum EVoiceResult : int32_t
{
    k_EVoiceResultOK = 0,
    k_EVoiceResultNotInitialized = 1,
    k_EVoiceResultNotRecording = 2,
    k_EVoiceResultNoData = 3,
    k_EVoiceResultBufferTooSmall = 4,
    k_EVoiceResultDataCorrupted = 5,
    k_EVoiceResultRestricted = 6,
    k_EVoiceResultUnsupportedCodec = 7,
};

// Why a peer-to-peer session failed (P2PSessionState_t, P2PSessionConnectFail_t).
enum EP2PSessionError : int32_t
{
    k_EP2PSessionErrorNone = 0,
    k_EP2PSessionErrorNotRunningApp = 1,
    k_EP2PSessionErrorNoRightsToApp = 2,
    k_EP2PSessionErrorDestinationNotLoggedIn = 3,
    k_EP2PSessionErrorTimeout = 4,
};

// A peer-to-peer session with one user (ISteamNetworking::GetP2PSessionState).
struct P2PSessionState_t
{
    uint8_t m_bConnectionActive = 0;  // datagrams have passed both ways
    uint8_t m_bConnecting = 0;        // sent to, not yet heard from
    uint8_t m_eP2PSessionError = k_EP2PSessionErrorNone;
    uint8_t m_bUsingRelay = 0;  // always 0: the kit sends directly
    int32_t m_nBytesQueuedForSend = 0;
    int32_t m_nPacketsQueuedForSend = 0;
    uint32_t m_nRemoteIP = 0;  // IPv4, host byte order; 0 while unknown
    uint16_t m_nRemotePort = 0;
};

// The game a friend plays (ISteamFriends::GetFriendGamePlayed).
struct FriendGameInfo_t
{
    AppId_t m_gameID = 0;  // the application id; 0 none
    uint32_t m_unGameIP = 0;
    uint16_t m_usGamePort = 0;
    uint16_t m_usQueryPort = 0;
    CSteamID m_steamIDLobby;
};

// ---- Callback records. Each carries its id as k_iCallback. ----

struct SteamServersConnected_t
{
    static constexpr int k_iCallback = 101;
};

struct SteamServerConnectFailure_t
{
    static constexpr int k_iCallback = 102;
    EResult m_eResult = k_EResultFail;
    bool m_bStillRetrying = false;
};

struct SteamServersDisconnected_t
{
    static constexpr int k_iCallback = 103;
    EResult m_eResult = k_EResultNoConnection;
};

struct IPCFailure_t
{
    static constexpr int k_iCallback = 117;
    uint8_t m_eFailureType = 0;
};

struct PersonaStateChange_t
{
    static constexpr int k_iCallback = 304;
    uint64_t m_ulSteamID = 0;    // the user whose state changed
    int32_t m_nChangeFlags = 0;  // EPersonaChange bits
};

struct GameOverlayActivated_t
{
    static constexpr int k_iCallback = 331;
    uint8_t m_bActive = 0;
};

struct GameLobbyJoinRequested_t
{
    static constexpr int k_iCallback = 333;
    CSteamID m_steamIDLobby;
    CSteamID m_steamIDFriend;
};

struct LobbyInvite_t
{
    static constexpr int k_iCallback = 503;
    uint64_t m_ulSteamIDUser = 0;
    uint64_t m_ulSteamIDLobby = 0;
    uint64_t m_ulGameID = 0;
};

struct LobbyEnter_t
{
    static constexpr int k_iCallback = 504;
    uint64_t m_ulSteamIDLobby = 0;
    uint32_t m_rgfChatPermissions = 0;
    bool m_bLocked = false;
    uint32_t m_EChatRoomEnterResponse = k_EChatRoomEnterResponseError;
};

struct LobbyDataUpdate_t
{
    static constexpr int k_iCallback = 505;
    uint64_t m_ulSteamIDLobby = 0;
    uint64_t m_ulSteamIDMember = 0;  // the lobby itself when the lobby's own data changed
    uint8_t m_bSuccess = 0;
};

struct LobbyChatUpdate_t
{
    static constexpr int k_iCallback = 506;
    uint64_t m_ulSteamIDLobby = 0;
    uint64_t m_ulSteamIDUserChanged = 0;
    uint64_t m_ulSteamIDMakingChange = 0;
    uint32_t m_rgfChatMemberStateChange = 0;  // EChatMemberStateChange bits
};

struct LobbyChatMsg_t
{
    static constexpr int k_iCallback = 507;
    uint64_t m_ulSteamIDLobby = 0;
    uint64_t m_ulSteamIDUser = 0;
    uint8_t m_eChatEntryType = 0;
    uint32_t m_iChatID = 0;
};

struct LobbyMatchList_t
{
    static constexpr int k_iCallback = 510;
    uint32_t m_nLobbiesMatching = 0;
};

struct LobbyKicked_t
{
    static constexpr int k_iCallback = 512;
    uint64_t m_ulSteamIDLobby = 0;
    uint64_t m_ulSteamIDAdmin = 0;
    uint8_t m_bKickedDueToDisconnect = 0;
};

struct LobbyCreated_t
{
    static constexpr int k_iCallback = 513;
    EResult m_eResult = k_EResultFail;
    uint64_t m_ulSteamIDLobby = 0;
};

// Another user sent the first datagram of a session; AcceptP2PSessionWithUser lets it in.
struct P2PSessionRequest_t
{
    static constexpr int k_iCallback = 1202;
    CSteamID m_steamIDRemote;
};

// A session with a user could not be kept (the user cannot be reached, time-out...).
struct P2PSessionConnectFail_t
{
    static constexpr int k_iCallback = 1203;
    CSteamID m_steamIDRemote;
    uint8_t m_eP2PSessionError = k_EP2PSessionErrorNone;  // EP2PSessionError
};

struct IPCountry_t
{
    static constexpr int k_iCallback = 701;
};

struct SteamShutdown_t
{
    static constexpr int k_iCallback = 704;
};

// ---- Statistics, achievements and leaderboards (steamuserstats.h). ----

using SteamLeaderboard_t = uint64_t;         // a leaderboard found by name; 0 is none
using SteamLeaderboardEntries_t = uint64_t;  // the rows of one download; 0 is none

enum ELeaderboardSortMethod : int32_t
{
    k_ELeaderboardSortMethodNone = 0,
    k_ELeaderboardSortMethodAscending = 1,   // the lowest score ranks first
    k_ELeaderboardSortMethodDescending = 2,  // the highest score ranks first
};

enum ELeaderboardDisplayType : int32_t
{
    k_ELeaderboardDisplayTypeNone = 0,
    k_ELeaderboardDisplayTypeNumeric = 1,
    k_ELeaderboardDisplayTypeTimeSeconds = 2,
    k_ELeaderboardDisplayTypeTimeMilliSeconds = 3,
};

enum ELeaderboardDataRequest : int32_t
{
    k_ELeaderboardDataRequestGlobal = 0,            // ranks first to last
    k_ELeaderboardDataRequestGlobalAroundUser = 1,  // ranks relative to the user's own
    k_ELeaderboardDataRequestFriends = 2,           // the user and the user's friends
};

enum ELeaderboardUploadScoreMethod : int32_t
{
    k_ELeaderboardUploadScoreMethodNone = 0,
    k_ELeaderboardUploadScoreMethodKeepBest = 1,     // a worse score leaves the entry
    k_ELeaderboardUploadScoreMethodForceUpdate = 2,  // the score replaces the entry's
};

// One downloaded row (ISteamUserStats::GetDownloadedLeaderboardEntry).
struct LeaderboardEntry_t
{
    CSteamID m_steamIDUser;
    int32_t m_nGlobalRank = 0;  // 1 is the best
    int32_t m_nScore = 0;
    int32_t m_cDetails = 0;  // details the entry holds
};

// A user's statistics and achievements arrived (RequestCurrentStats: callback; RequestUserStats:
// call result and callback). m_eResult 2 (Fail) for a user who has none yet.
struct UserStatsReceived_t
{
    static constexpr int k_iCallback = 1101;
    uint64_t m_nGameID = 0;
    EResult m_eResult = k_EResultFail;
    CSteamID m_steamIDUser;
};

// StoreStats reached the service (or failed).
struct UserStatsStored_t
{
    static constexpr int k_iCallback = 1102;
    uint64_t m_nGameID = 0;
    EResult m_eResult = k_EResultFail;
};

// Call result of FindLeaderboard and FindOrCreateLeaderboard.
struct LeaderboardFindResult_t
{
    static constexpr int k_iCallback = 1104;
    SteamLeaderboard_t m_hSteamLeaderboard = 0;
    uint8_t m_bLeaderboardFound = 0;
};

// Call result of DownloadLeaderboardEntries.
struct LeaderboardScoresDownloaded_t
{
    static constexpr int k_iCallback = 1105;
    SteamLeaderboard_t m_hSteamLeaderboard = 0;
    SteamLeaderboardEntries_t m_hSteamLeaderboardEntries = 0;
    int32_t m_cEntryCount = 0;
};

// Call result of UploadLeaderboardScore.
struct LeaderboardScoreUploaded_t
{
    static constexpr int k_iCallback = 1106;
    uint8_t m_bSuccess = 0;
    SteamLeaderboard_t m_hSteamLeaderboard = 0;
    int32_t m_nScore = 0;
    uint8_t m_bScoreChanged = 0;
    int32_t m_nGlobalRankNew = 0;
    int32_t m_nGlobalRankPrevious = 0;  // 0 when the user had no entry
};

// Call result of GetNumberOfCurrentPlayers: the users online now, the caller included.
struct NumberOfCurrentPlayers_t
{
    static constexpr int k_iCallback = 1107;
    uint8_t m_bSuccess = 0;
    int32_t m_cPlayers = 0;
};

// An achievement's icon that GetAchievementIcon answered 0 for is now there.
struct UserAchievementIconFetched_t
{
    static constexpr int k_iCallback = 1109;
    uint64_t m_nGameID = 0;
    char m_rgchAchievementName[128] = {};
    bool m_bAchieved = false;
    int32_t m_nIconHandle = 0;
};

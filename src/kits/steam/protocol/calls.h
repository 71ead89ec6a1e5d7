#pragma once

// The bodies of the online service's frames: the Hello that logs a connection in, a request and
// an answer for every call kind of frame.h, and the pushed notices. Each body has one writer
// and one reader:
//
//   bool WriteBody(std::vector<uint8_t>& out, const X& body);   appends the body
//   bool ReadBody(std::span<const uint8_t> body, X& out);       reads a whole frame body
//
// A lobby list's answer can also be read over the last one read (ReadLobbyListAnswerOver),
// its texts and lists reusing their room.
//
// A reader takes nothing on trust: every count and length is checked against its limit and the
// bytes present, every closed set of values (lobby types, comparisons...) against its members,
// and a body with bytes left over is refused. A writer refuses, and appends nothing, whatever a
// reader would refuse, so a body that was written is always read back as it was.
//
// A call's answer goes in an Answer frame with the call's id; the caller knows from the id
// which call, and so which answer body, it is. A Notice frame's body starts with a u16
// NoticeType that names the notice struct that follows. docs/formats/afl2online.md lists every
// body field by field.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kits/steam/protocol/bodyfields.h"
#include "kits/steam/protocol/frame.h"

namespace SteamKit::Protocol
{
// Limits of the bodies beyond those of bodyfields.h.
inline constexpr size_t kMaxNameBytes = kMaxKeyBytes;  // user, persona, clan names and tags
inline constexpr size_t kMaxCountryBytes = 8;
inline constexpr size_t kMaxRegionBytes = 64;
inline constexpr size_t kMaxFriends = 500;
inline constexpr size_t kMaxClans = 100;
inline constexpr size_t kMaxPresenceKeys = 30;
inline constexpr size_t kMaxPresenceValueBytes = 256;
inline constexpr size_t kMaxLobbyFilters = 32;  // of each kind in one list request
inline constexpr size_t kMaxLobbyListResults = 200;
inline constexpr uint32_t kDefaultLobbyListResults = 50;  // a request's result count of 0
// A file name as it may travel; the service refuses every operation on one over
// kMaxFileNameBytes (its UTF-8 form) with FileResult::Refused.
inline constexpr size_t kMaxFileNameBytes = 260;
inline constexpr size_t kMaxFileNameWireBytes = 1024;
inline constexpr size_t kMaxFileChunkBytes = size_t{128} * 1024;
inline constexpr size_t kMaxFiles = 1000;

// Results of the calls that answer with a general result code (the numbers of the Steam
// result codes they stand for).
enum class CallResult : uint32_t
{
    OK = 1,
    Fail = 2,
    InvalidParam = 8,      // a value outside what the call accepts
    AccessDenied = 15,     // the connection's user may not do this (not the owner, not a member)
    AccountNotFound = 18,  // Hello: no user of that name
    LimitExceeded = 25,    // a lobby's keys, budget or member limit
};

// Answers of JoinLobby (the chat-room enter responses the client reports).
enum class EnterResponse : uint32_t
{
    Success = 1,
    DoesntExist = 2,
    NotAllowed = 3,  // not joinable, private without an invitation, friends-only and no friend
    Full = 4,
    Error = 5,
    Banned = 6,
};

// Results of the remote-storage calls.
enum class FileResult : uint32_t
{
    OK = 0,
    Missing = 1,  // no file of that name
    Refused = 2,  // a name over 260 bytes, a file over 1 MiB, a chunk out of order
    QuotaExceeded = 3,
};

// Lobby types.
enum class LobbyType : uint32_t
{
    Private = 0,
    FriendsOnly = 1,
    Public = 2,
    Invisible = 3,
};

// Comparisons of the lobby list filters (string filters take Equal and NotEqual only).
enum class LobbyComparison : int32_t
{
    EqualToOrLessThan = -2,
    LessThan = -1,
    Equal = 0,
    GreaterThan = 1,
    EqualToOrGreaterThan = 2,
    NotEqual = 3,
};

// Distance filters of a lobby list, against the regions of the seed file.
enum class LobbyDistance : uint32_t
{
    Close = 0,    // the same region
    Default = 1,  // the region and its close regions
    Far = 2,      // and its far regions
    Worldwide = 3,
};

// Bits of a membership change.
inline constexpr uint32_t kMemberEntered = 0x01;
inline constexpr uint32_t kMemberLeft = 0x02;
inline constexpr uint32_t kMemberDisconnected = 0x04;
inline constexpr uint32_t kMemberKicked = 0x08;
inline constexpr uint32_t kMemberBanned = 0x10;

// Bits of a persona change.
inline constexpr uint32_t kPersonaChangeName = 0x001;
inline constexpr uint32_t kPersonaChangeStatus = 0x002;
inline constexpr uint32_t kPersonaChangeComeOnline = 0x004;
inline constexpr uint32_t kPersonaChangeGoneOffline = 0x008;
inline constexpr uint32_t kPersonaChangeGamePlayed = 0x010;
inline constexpr uint32_t kPersonaChangeRelationshipChanged = 0x200;

// Relationships (the Steam friend relationship numbers).
enum class Relationship : uint32_t
{
    None = 0,
    Blocked = 1,
    RequestRecipient = 2,  // the other user asked this one
    Friend = 3,
    RequestInitiator = 4,  // this user asked the other one
    Ignored = 5,
    IgnoredFriend = 6,
};

// Persona states the service reports.
inline constexpr uint32_t kPersonaOffline = 0;
inline constexpr uint32_t kPersonaOnline = 1;

// The Steam result a logged-in-elsewhere notice carries (the login service's reason 5).
inline constexpr uint32_t kResultLoggedInElsewhere = 6;

struct KeyValue
{
    std::string key;
    std::string value;
    bool operator==(const KeyValue&) const = default;
};

struct LobbyMember
{
    uint64_t id = 0;
    std::vector<KeyValue> data;  // the member's own data, at most kMaxLobbyKeys keys
    bool operator==(const LobbyMember&) const = default;
};

// All the client keeps of a lobby. Members in join order (the first is the longest there).
struct LobbyState
{
    uint64_t id = 0;
    uint64_t owner = 0;
    LobbyType type = LobbyType::Private;
    bool joinable = true;
    uint32_t memberLimit = 1;          // 1 to kMaxLobbyMembers
    std::vector<KeyValue> data;        // at most kMaxLobbyKeys keys, none empty
    std::vector<LobbyMember> members;  // at most kMaxLobbyMembers
    bool operator==(const LobbyState&) const = default;
};

// Hello ---------------------------------------------------------------------------------------

struct HelloRequest
{
    std::string userName;  // 1 to kMaxNameBytes bytes
    uint32_t appId = 0;    // the application the client runs
    bool operator==(const HelloRequest&) const = default;
};

struct HelloAnswer
{
    CallResult result = CallResult::OK;  // OK, or AccountNotFound
    uint64_t steamId = 0;
    std::string personaName;
    std::string country;  // two letters such as "DE", or empty
    std::string region;
    uint64_t serverTime = 0;  // seconds since 1970
    // The service's HTTP side, on the address the client connected to; 0 when it has none.
    uint16_t httpPort = 0;
    bool operator==(const HelloAnswer&) const = default;
};

// Users and friends ---------------------------------------------------------------------------

struct GetFriendsRequest
{
    bool operator==(const GetFriendsRequest&) const = default;
};

struct FriendEntry
{
    uint64_t id = 0;
    Relationship relationship = Relationship::None;
    uint32_t personaState = kPersonaOffline;
    uint32_t appId = 0;  // the application the friend runs; 0 offline or none
    std::string personaName;
    bool operator==(const FriendEntry&) const = default;
};

struct ClanEntry
{
    uint64_t id = 0;
    std::string name;
    std::string tag;
    uint32_t rank = 0;  // the asking user's membership rank in the clan (0 a plain member)
    bool operator==(const ClanEntry&) const = default;
};

struct GetFriendsAnswer
{
    std::vector<FriendEntry> friends;  // every relationship but None, at most kMaxFriends
    std::vector<ClanEntry> clans;      // at most kMaxClans
    bool operator==(const GetFriendsAnswer&) const = default;
};

struct RequestUserInformationRequest
{
    uint64_t userId = 0;
    bool operator==(const RequestUserInformationRequest&) const = default;
};

struct RequestUserInformationAnswer
{
    bool found = false;
    uint64_t userId = 0;
    std::string personaName;
    bool operator==(const RequestUserInformationAnswer&) const = default;
};

struct SetPresenceRequest
{
    // Rich presence keys to set; an empty value removes the key.
    std::vector<KeyValue> entries;  // at most kMaxPresenceKeys, values kMaxPresenceValueBytes
    bool operator==(const SetPresenceRequest&) const = default;
};

struct ResultAnswer  // the answer of every call that answers a CallResult alone
{
    CallResult result = CallResult::OK;
    bool operator==(const ResultAnswer&) const = default;
};

// Peer-to-peer datagrams ----------------------------------------------------------------------

// The one-time token a logged-in client sends, as a datagram of exactly these 8 bytes from its
// UDP socket, to the service's UDP port; the service records the source it saw as the user's
// datagram endpoint and echoes the token back to it.
inline constexpr size_t kDatagramTokenBytes = 8;

struct RequestDatagramTokenRequest
{
    bool operator==(const RequestDatagramTokenRequest&) const = default;
};

struct RequestDatagramTokenAnswer
{
    uint64_t token = 0;    // never 0
    uint16_t udpPort = 0;  // the service's UDP port on 127.0.0.1, never 0
    bool operator==(const RequestDatagramTokenAnswer&) const = default;
};

struct RequestPeerEndpointRequest
{
    uint64_t userId = 0;
    bool operator==(const RequestPeerEndpointRequest&) const = default;
};

struct RequestPeerEndpointAnswer
{
    // OK; AccessDenied when the two users share no lobby; Fail when the user has no recorded
    // endpoint (not logged in, or its token not seen yet).
    CallResult result = CallResult::OK;
    uint32_t ip = 0;  // host byte order; 0 unless OK
    uint16_t port = 0;
    bool operator==(const RequestPeerEndpointAnswer&) const = default;
};

// Lobbies -------------------------------------------------------------------------------------

struct LobbyStringFilter
{
    std::string key;
    std::string value;
    LobbyComparison comparison = LobbyComparison::Equal;  // Equal or NotEqual
    bool operator==(const LobbyStringFilter&) const = default;
};

struct LobbyNumberFilter
{
    std::string key;
    int64_t value = 0;
    LobbyComparison comparison = LobbyComparison::Equal;
    bool operator==(const LobbyNumberFilter&) const = default;
};

struct LobbyNearFilter
{
    std::string key;
    int64_t value = 0;
    bool operator==(const LobbyNearFilter&) const = default;
};

struct RequestLobbyListRequest
{
    std::vector<LobbyStringFilter> stringFilters;
    std::vector<LobbyNumberFilter> numberFilters;
    std::vector<LobbyNearFilter> nearFilters;  // sort by closeness, the first filter first
    uint32_t slotsAvailable = 0;               // 0: any lobby with room
    LobbyDistance distance = LobbyDistance::Default;
    uint32_t resultCount = 0;  // 0: kDefaultLobbyListResults; at most kMaxLobbyListResults
    bool operator==(const RequestLobbyListRequest&) const = default;
};

struct RequestLobbyListAnswer
{
    std::vector<LobbyState> lobbies;  // members without their data
    bool operator==(const RequestLobbyListAnswer&) const = default;
};

struct CreateLobbyRequest
{
    LobbyType type = LobbyType::Public;
    uint32_t memberLimit = 1;
    bool operator==(const CreateLobbyRequest&) const = default;
};

struct LobbyAnswer  // CreateLobby: a CallResult and, with OK, the new lobby
{
    CallResult result = CallResult::OK;
    LobbyState lobby;
    bool operator==(const LobbyAnswer&) const = default;
};

struct LobbyRequest  // JoinLobby, LeaveLobby, RequestLobbyData
{
    uint64_t lobbyId = 0;
    bool operator==(const LobbyRequest&) const = default;
};

struct JoinLobbyAnswer
{
    EnterResponse response = EnterResponse::Success;
    LobbyState lobby;  // with Success
    bool operator==(const JoinLobbyAnswer&) const = default;
};

struct RequestLobbyDataAnswer
{
    bool found = false;
    LobbyState lobby;  // member data only for a member of the lobby
    bool operator==(const RequestLobbyDataAnswer&) const = default;
};

struct SetLobbyDataRequest  // SetLobbyData, SetLobbyMemberData
{
    uint64_t lobbyId = 0;
    std::string key;    // not empty
    std::string value;  // empty: the key is removed
    bool operator==(const SetLobbyDataRequest&) const = default;
};

struct LobbyUserRequest  // SetLobbyOwner, InviteUserToLobby
{
    uint64_t lobbyId = 0;
    uint64_t userId = 0;
    bool operator==(const LobbyUserRequest&) const = default;
};

struct SetLobbyMemberLimitRequest
{
    uint64_t lobbyId = 0;
    uint32_t memberLimit = 1;  // 1 to kMaxLobbyMembers
    bool operator==(const SetLobbyMemberLimitRequest&) const = default;
};

struct SetLobbyTypeRequest
{
    uint64_t lobbyId = 0;
    LobbyType type = LobbyType::Public;
    bool operator==(const SetLobbyTypeRequest&) const = default;
};

struct SetLobbyJoinableRequest
{
    uint64_t lobbyId = 0;
    bool joinable = true;
    bool operator==(const SetLobbyJoinableRequest&) const = default;
};

struct SendLobbyChatMessageRequest
{
    uint64_t lobbyId = 0;
    std::string message;  // 1 to kMaxValueBytes bytes
    bool operator==(const SendLobbyChatMessageRequest&) const = default;
};

// Remote storage ------------------------------------------------------------------------------

// A file goes up in chunks: offset 0 starts the file (dropping any upload of the name not
// finished), each next chunk starts where the last one ended, and the chunk with `last` set
// stores the whole file at once. A file of one chunk is one call with offset 0 and `last`.
struct FileWriteRequest
{
    std::string name;  // at most kMaxFileNameWireBytes bytes
    uint32_t offset = 0;
    bool last = true;
    std::string bytes;  // at most kMaxFileChunkBytes
    bool operator==(const FileWriteRequest&) const = default;
};

struct FileAnswer  // FileWrite, FileDelete
{
    FileResult result = FileResult::OK;
    bool operator==(const FileAnswer&) const = default;
};

struct FileReadRequest
{
    std::string name;
    uint32_t offset = 0;
    uint32_t length = 0;  // at most kMaxFileChunkBytes
    bool operator==(const FileReadRequest&) const = default;
};

struct FileReadAnswer
{
    FileResult result = FileResult::OK;
    uint32_t size = 0;  // the whole file's size
    std::string bytes;  // from the offset, at most the length asked for
    bool operator==(const FileReadAnswer&) const = default;
};

struct FileNameRequest  // FileDelete, FileStat
{
    std::string name;
    bool operator==(const FileNameRequest&) const = default;
};

struct FileStatAnswer
{
    FileResult result = FileResult::OK;  // OK: the file exists
    uint32_t size = 0;
    int64_t time = 0;  // when it was written, seconds since 1970
    bool operator==(const FileStatAnswer&) const = default;
};

struct FileListRequest
{
    bool operator==(const FileListRequest&) const = default;
};

struct FileListEntry
{
    std::string name;  // lower-cased, at most kMaxFileNameBytes
    uint32_t size = 0;
    int64_t time = 0;
    bool operator==(const FileListEntry&) const = default;
};

struct FileListAnswer
{
    std::vector<FileListEntry> files;  // by name, at most kMaxFiles
    bool operator==(const FileListAnswer&) const = default;
};

struct GetQuotaRequest
{
    bool operator==(const GetQuotaRequest&) const = default;
};

struct GetQuotaAnswer
{
    uint64_t total = 0;
    uint64_t available = 0;
    bool operator==(const GetQuotaAnswer&) const = default;
};

// Statistics, achievements and leaderboards ------------------------------------------------------

// Limits of the statistics bodies: a name (statistic, achievement, leaderboard) is 1 to 128
// bytes; a catalog within them fits one frame.
inline constexpr size_t kMaxStatNameBytes = 128;
inline constexpr size_t kMaxAchievementNameBytes = 128;  // an achievement's display name
inline constexpr size_t kMaxAchievementDescriptionBytes = 256;
inline constexpr size_t kMaxStats = 512;  // of one user, and in the catalog
inline constexpr size_t kMaxAchievements = 256;
inline constexpr size_t kMaxLeaderboardNameBytes = 128;
inline constexpr size_t kMaxLeaderboardDetails = 64;
// Rows of one download: a global or around-user range spans at most kMaxLeaderboardRange
// ranks; a friends download holds the user and up to kMaxFriends friends.
inline constexpr size_t kMaxLeaderboardRange = 500;
inline constexpr size_t kMaxLeaderboardEntries = kMaxFriends + 1;

enum class StatType : uint32_t
{
    Int = 0,
    Float = 1,
    AverageRate = 2,  // a count over a length of time; its value is count / length
};

// One statistic. Only the fields of its type travel: Int `intValue`; Float `floatValue`
// (finite); AverageRate `count` and `length` (finite; the length not negative).
struct StatEntry
{
    std::string name;  // 1 to kMaxStatNameBytes
    StatType type = StatType::Int;
    int32_t intValue = 0;
    float floatValue = 0.0f;
    double count = 0.0;
    double length = 0.0;
    bool operator==(const StatEntry&) const = default;
};

struct AchievementEntry
{
    std::string name;  // the achievement's id, 1 to kMaxStatNameBytes
    bool achieved = false;
    uint32_t unlockTime = 0;  // seconds since 1970; 0 unless achieved
    std::string displayName;  // the catalog's "name"
    std::string description;  // the catalog's "desc"
    bool operator==(const AchievementEntry&) const = default;
};

struct RequestCurrentStatsRequest
{
    bool operator==(const RequestCurrentStatsRequest&) const = default;
};

struct RequestUserStatsRequest
{
    uint64_t userId = 0;
    bool operator==(const RequestUserStatsRequest&) const = default;
};

// RequestCurrentStats and RequestUserStats: every statistic and achievement of the catalog with
// the user's values (the catalog's defaults where the user has none). Result OK; Fail, with
// empty lists, for another user who has nothing stored yet or is no user.
struct UserStatsAnswer
{
    CallResult result = CallResult::OK;
    uint64_t userId = 0;
    std::vector<StatEntry> stats;                // at most kMaxStats
    std::vector<AchievementEntry> achievements;  // at most kMaxAchievements
    bool operator==(const UserStatsAnswer&) const = default;
};

struct AchievementChange
{
    std::string name;
    bool achieved = false;
    bool operator==(const AchievementChange&) const = default;
};

// The connection's user's changed statistics (their whole new values) and achievements.
// Answered by a ResultAnswer: OK, or InvalidParam (nothing stored) for a name the catalog lacks
// or a statistic of another type.
struct StoreStatsRequest
{
    std::vector<StatEntry> stats;                 // at most kMaxStats
    std::vector<AchievementChange> achievements;  // at most kMaxAchievements
    bool operator==(const StoreStatsRequest&) const = default;
};

// FindLeaderboard and FindOrCreateLeaderboard. With `create` a board of that name is made when
// there is none, with the sort method (1 ascending, 2 descending) and display type (0-3);
// without it both are 0.
struct FindLeaderboardRequest
{
    std::string name;  // 1 to kMaxLeaderboardNameBytes
    bool create = false;
    uint32_t sortMethod = 0;
    uint32_t displayType = 0;
    bool operator==(const FindLeaderboardRequest&) const = default;
};

struct FindLeaderboardAnswer
{
    bool found = false;
    uint64_t board = 0;  // not 0 when found
    uint32_t sortMethod = 0;
    uint32_t displayType = 0;
    uint32_t entryCount = 0;
    bool operator==(const FindLeaderboardAnswer&) const = default;
};

enum class LeaderboardRequest : uint32_t
{
    Global = 0,      // ranks first to last (1 is the best)
    AroundUser = 1,  // offsets first to last from the user's own rank
    Friends = 2,     // the user and the user's friends; the range is not used
};

struct DownloadEntriesRequest
{
    uint64_t board = 0;
    LeaderboardRequest request = LeaderboardRequest::Global;
    int32_t first = 0;  // Global: 1 <= first <= last; AroundUser: first <= last; span at most
    int32_t last = 0;   // kMaxLeaderboardRange
    bool operator==(const DownloadEntriesRequest&) const = default;
};

struct LeaderboardEntry
{
    uint64_t userId = 0;
    int32_t rank = 0;  // 1 is the best
    int32_t score = 0;
    std::vector<int32_t> details;  // at most kMaxLeaderboardDetails
    bool operator==(const LeaderboardEntry&) const = default;
};

// The rows in rank order. Result OK; Fail for a board that does not exist.
struct DownloadEntriesAnswer
{
    CallResult result = CallResult::OK;
    uint64_t board = 0;
    std::vector<LeaderboardEntry> entries;  // at most kMaxLeaderboardEntries
    bool operator==(const DownloadEntriesAnswer&) const = default;
};

enum class UploadMethod : uint32_t
{
    KeepBest = 1,     // a score no better than the entry's leaves the entry
    ForceUpdate = 2,  // the score and details replace the entry's
};

struct UploadScoreRequest
{
    uint64_t board = 0;
    UploadMethod method = UploadMethod::KeepBest;
    int32_t score = 0;
    std::vector<int32_t> details;  // at most kMaxLeaderboardDetails
    bool operator==(const UploadScoreRequest&) const = default;
};

// The connection's user's entry after the upload: its score, whether it changed, its rank now
// and before (0: there was none). `success` false (all else 0) for a board that does not exist.
struct UploadScoreAnswer
{
    bool success = false;
    uint64_t board = 0;
    int32_t score = 0;
    bool changed = false;
    int32_t rankNew = 0;
    int32_t rankPrevious = 0;
    bool operator==(const UploadScoreAnswer&) const = default;
};

// The number of users logged in to the service now (the caller included).
struct NumberOfCurrentPlayersRequest
{
    bool operator==(const NumberOfCurrentPlayersRequest&) const = default;
};

struct NumberOfCurrentPlayersAnswer
{
    uint32_t players = 0;
    bool operator==(const NumberOfCurrentPlayersAnswer&) const = default;
};

// Notices -------------------------------------------------------------------------------------

enum class NoticeType : uint16_t
{
    LobbyDataChanged = 1,
    LobbyMembershipChanged = 2,
    LobbyChatMessage = 3,
    LobbyOwnerChanged = 4,
    PersonaChanged = 5,
    FriendshipRequest = 6,
    LoggedInElsewhere = 7,
    LobbyKicked = 8,
    LobbyInvite = 9,
};

// A lobby's data (member == lobby) or a member's data changed; `lobby` is the state after it.
struct LobbyDataChangedNotice
{
    static constexpr NoticeType kType = NoticeType::LobbyDataChanged;
    uint64_t memberId = 0;
    LobbyState lobby;
    bool operator==(const LobbyDataChangedNotice&) const = default;
};

// A user entered or left a lobby; `lobby` is the state after it.
struct LobbyMembershipChangedNotice
{
    static constexpr NoticeType kType = NoticeType::LobbyMembershipChanged;
    uint64_t userChanged = 0;
    uint64_t makingChange = 0;
    uint32_t stateBits = 0;  // kMemberEntered...
    LobbyState lobby;
    bool operator==(const LobbyMembershipChangedNotice&) const = default;
};

struct LobbyChatMessageNotice
{
    static constexpr NoticeType kType = NoticeType::LobbyChatMessage;
    uint64_t lobbyId = 0;
    uint64_t senderId = 0;
    std::string message;
    bool operator==(const LobbyChatMessageNotice&) const = default;
};

struct LobbyOwnerChangedNotice
{
    static constexpr NoticeType kType = NoticeType::LobbyOwnerChanged;
    uint64_t lobbyId = 0;
    uint64_t previousOwner = 0;
    uint64_t newOwner = 0;
    bool operator==(const LobbyOwnerChangedNotice&) const = default;
};

// A user's persona changed, with what it is now.
struct PersonaChangedNotice
{
    static constexpr NoticeType kType = NoticeType::PersonaChanged;
    uint64_t userId = 0;
    uint32_t changeFlags = 0;  // kPersonaChange...
    std::string personaName;
    uint32_t personaState = kPersonaOffline;
    uint32_t appId = 0;
    Relationship relationship = Relationship::None;  // to the user told
    bool operator==(const PersonaChangedNotice&) const = default;
};

struct FriendshipRequestNotice
{
    static constexpr NoticeType kType = NoticeType::FriendshipRequest;
    uint64_t fromId = 0;
    std::string personaName;
    bool operator==(const FriendshipRequestNotice&) const = default;
};

// The user logged in on another connection; the service closes this one after the notice.
struct LoggedInElsewhereNotice
{
    static constexpr NoticeType kType = NoticeType::LoggedInElsewhere;
    uint32_t result = kResultLoggedInElsewhere;
    bool operator==(const LoggedInElsewhereNotice&) const = default;
};

struct LobbyKickedNotice
{
    static constexpr NoticeType kType = NoticeType::LobbyKicked;
    uint64_t lobbyId = 0;
    uint64_t adminId = 0;
    bool dueToDisconnect = false;
    bool operator==(const LobbyKickedNotice&) const = default;
};

struct LobbyInviteNotice
{
    static constexpr NoticeType kType = NoticeType::LobbyInvite;
    uint64_t lobbyId = 0;
    uint64_t inviterId = 0;
    bool operator==(const LobbyInviteNotice&) const = default;
};

// Writers and readers -------------------------------------------------------------------------

// A type name cannot stand in parentheses.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define AFL2_ONLINE_BODY(Type)                                   \
    bool WriteBody(std::vector<uint8_t>& out, const Type& body); \
    bool ReadBody(std::span<const uint8_t> bytes, Type& body);
// NOLINTEND(bugprone-macro-parentheses)

AFL2_ONLINE_BODY(HelloRequest)
AFL2_ONLINE_BODY(HelloAnswer)
AFL2_ONLINE_BODY(GetFriendsRequest)
AFL2_ONLINE_BODY(GetFriendsAnswer)
AFL2_ONLINE_BODY(RequestUserInformationRequest)
AFL2_ONLINE_BODY(RequestUserInformationAnswer)
AFL2_ONLINE_BODY(SetPresenceRequest)
AFL2_ONLINE_BODY(ResultAnswer)
AFL2_ONLINE_BODY(RequestLobbyListRequest)
AFL2_ONLINE_BODY(RequestLobbyListAnswer)
AFL2_ONLINE_BODY(CreateLobbyRequest)
AFL2_ONLINE_BODY(LobbyAnswer)
AFL2_ONLINE_BODY(LobbyRequest)
AFL2_ONLINE_BODY(JoinLobbyAnswer)
AFL2_ONLINE_BODY(RequestLobbyDataAnswer)
AFL2_ONLINE_BODY(SetLobbyDataRequest)
AFL2_ONLINE_BODY(LobbyUserRequest)
AFL2_ONLINE_BODY(SetLobbyMemberLimitRequest)
AFL2_ONLINE_BODY(SetLobbyTypeRequest)
AFL2_ONLINE_BODY(SetLobbyJoinableRequest)
AFL2_ONLINE_BODY(SendLobbyChatMessageRequest)
AFL2_ONLINE_BODY(FileWriteRequest)
AFL2_ONLINE_BODY(FileAnswer)
AFL2_ONLINE_BODY(FileReadRequest)
AFL2_ONLINE_BODY(FileReadAnswer)
AFL2_ONLINE_BODY(FileNameRequest)
AFL2_ONLINE_BODY(FileStatAnswer)
AFL2_ONLINE_BODY(FileListRequest)
AFL2_ONLINE_BODY(FileListAnswer)
AFL2_ONLINE_BODY(GetQuotaRequest)
AFL2_ONLINE_BODY(GetQuotaAnswer)
AFL2_ONLINE_BODY(LobbyDataChangedNotice)
AFL2_ONLINE_BODY(LobbyMembershipChangedNotice)
AFL2_ONLINE_BODY(LobbyChatMessageNotice)
AFL2_ONLINE_BODY(LobbyOwnerChangedNotice)
AFL2_ONLINE_BODY(PersonaChangedNotice)
AFL2_ONLINE_BODY(FriendshipRequestNotice)
AFL2_ONLINE_BODY(LoggedInElsewhereNotice)
AFL2_ONLINE_BODY(LobbyKickedNotice)
AFL2_ONLINE_BODY(LobbyInviteNotice)
AFL2_ONLINE_BODY(RequestDatagramTokenRequest)
AFL2_ONLINE_BODY(RequestDatagramTokenAnswer)
AFL2_ONLINE_BODY(RequestPeerEndpointRequest)
AFL2_ONLINE_BODY(RequestPeerEndpointAnswer)
AFL2_ONLINE_BODY(RequestCurrentStatsRequest)
AFL2_ONLINE_BODY(RequestUserStatsRequest)
AFL2_ONLINE_BODY(UserStatsAnswer)
AFL2_ONLINE_BODY(StoreStatsRequest)
AFL2_ONLINE_BODY(FindLeaderboardRequest)
AFL2_ONLINE_BODY(FindLeaderboardAnswer)
AFL2_ONLINE_BODY(DownloadEntriesRequest)
AFL2_ONLINE_BODY(DownloadEntriesAnswer)
AFL2_ONLINE_BODY(UploadScoreRequest)
AFL2_ONLINE_BODY(UploadScoreAnswer)
AFL2_ONLINE_BODY(NumberOfCurrentPlayersRequest)
AFL2_ONLINE_BODY(NumberOfCurrentPlayersAnswer)

#undef AFL2_ONLINE_BODY

// The type of a Notice body (its first two bytes); nothing when they are missing or name no
// notice type. ReadBody of a notice struct checks the type again.
std::optional<NoticeType> ReadNoticeType(std::span<const uint8_t> bytes);

// The encoded size of a lobby's state in a body, which the service keeps within
// kMaxLobbyStateBytes so that any lobby fits one frame with room to spare.
inline constexpr size_t kMaxLobbyStateBytes = size_t{192} * 1024;
size_t LobbyStateBytes(const LobbyState& lobby);

// ReadBody of a RequestLobbyListAnswer read over `body`, whose strings and lists keep their room
// (a list read again and again takes little new memory). The same answer on true; on false
// `body` holds what was read before the fault.
bool ReadLobbyListAnswerOver(std::span<const uint8_t> bytes, RequestLobbyListAnswer& body);

// A lobby as a list's answer carries it (its members without their data), appended to `out`
// alone, so that a holder of many lobbies can keep each one's bytes from list to list. False,
// and nothing appended, where WriteBody would refuse the lobby.
bool WriteListedLobby(std::vector<uint8_t>& out, const LobbyState& lobby);

// A RequestLobbyListAnswer of lobbies each written by WriteListedLobby: the bytes WriteBody
// writes for an answer holding them. False, and nothing appended, where WriteBody would refuse
// that answer (too many lobbies, too many bytes).
bool WriteLobbyListAnswer(std::vector<uint8_t>& out,
                          std::span<const std::span<const uint8_t>> listedLobbies);
}  // namespace SteamKit::Protocol

#pragma once

// The service set: the seventeen platform services the service objects ask for platform work,
// each at a fixed position. Every platform service derives from a base whose operations give
// the answer "not supported here": no job for an operation that would start work (the job
// driver ignores an empty job, so no event follows), false or nothing for a query; a request
// object handed over with an operation is destroyed at once. BuildServiceSet builds the set of
// plain bases this program runs with until a platform fills the positions with its own
// classes. Built, pumped and used on the main thread.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shared/network/core/asyncjob.h"
#include "shared/network/core/cache.h"
#include "shared/network/core/chatevents.h"
#include "shared/network/core/loginservice.h"
#include "shared/network/core/networkmemorypool.h"
#include "shared/network/core/ratingrecord.h"
#include "shared/network/core/relationshipevents.h"
#include "shared/network/core/sessionstats.h"
#include "shared/network/internal/interfaces/automatchrecords.h"
#include "shared/network/internal/interfaces/matchinfo.h"

namespace Net
{
class AdvertisementInfo;
class CallManager;
class MatchInfo;
class InvitationInternal;
class PartyAdvertisement;
class PartyInfo;
class PartyJoinData;
struct InvitationDetails;
class PingReport;
using PeerPingInfo = PingReport;

// A record a caller builds for a request (a cache's fetch request, an account to create); the
// service that takes it keeps it inside its job.
class ServiceRequest
{
public:
    virtual ~ServiceRequest() = default;
};

using OwnedJob = std::unique_ptr<AsyncJob>;
using OwnedRequest = std::unique_ptr<ServiceRequest>;

// A cache's fetch request: the cache and the keys its job is to answer.
class CacheFetchRequest : public ServiceRequest
{
public:
    CacheFetchRequest(Cache& forCache, CacheKeyMap forKeys)
        : cache(forCache), keys(std::move(forKeys))
    {
    }

    Cache& cache;
    CacheKeyMap keys;
};

// The fetch job `job` is, taken over; null (the job deleted, traced) for another job.
CacheAsync* AdoptFetchJob(OwnedJob job, const Cache& cache);
// Asks `operation` of `service` for a fetch job over the keys; null when the service is
// missing or answers no job. A job that is not a cache's fetch job is dropped, traced.
template <class Service, class Operation>
CacheAsync* RequestFetchJob(Service* service, Operation operation, Cache& cache, CacheKeyMap keys)
{
    if (service == nullptr)
    {
        return nullptr;
    }
    OwnedJob job =
        (service->*operation)(std::make_unique<CacheFetchRequest>(cache, std::move(keys)));
    return AdoptFetchJob(std::move(job), cache);
}

// The fetch operations of the user id, user name and user status caches, and the user's files
// kept by the platform: immediate reads and writes, and the title-data jobs that end with a
// UserTitleDataEvent. The base keeps no file: reads answer 0 or false, writes fail, the jobs
// are not made.
class AccountService : public NetworkMemoryPool
{
public:
    virtual ~AccountService() = default;
    virtual OwnedJob CreateGetUserIDJob(OwnedRequest request);
    virtual OwnedJob CreateGetUserNameJob(OwnedRequest request);
    virtual OwnedJob CreateGetUserStatusJob(OwnedRequest request);
    // A job that checks a text against the online service's filter and reports it in a
    // VerifyStringEvent; no job on the base.
    virtual OwnedJob VerifyStringAsync(const std::u16string& text);

    // Bytes read, at most `size`.
    virtual uint32_t ReadUserFile(const std::u16string& name, void* buffer, uint32_t size);
    virtual OwnedJob GetUserTitleDataAsync(const std::u16string& name);
    // `success` tells whether the platform kept the data.
    virtual void WriteUserFile(const std::u16string& name, const void* data, uint32_t size,
                               bool& success);
    virtual OwnedJob SetUserTitleDataAsync(const std::u16string& name, const void* data,
                                           uint32_t size);
    virtual uint32_t GetUserFileSize(const std::u16string& name);
    virtual uint64_t GetAvailableStorage();
    virtual uint32_t GetUserFileCount();
    virtual bool GetUserFileName(uint32_t index, std::u16string& out);
    virtual bool DeleteUserFile(const std::u16string& name);
    // Seconds since 1970 by the platform's clock; 0 unknown.
    virtual uint32_t GetServerTime();
};

// Twelve job-creating operations: the account creation and the account-management requests.
class AccountManagementService : public NetworkMemoryPool
{
public:
    virtual ~AccountManagementService() = default;
    virtual OwnedJob CreateAccountJob(OwnedRequest request);
    virtual OwnedJob CreateRequestJob2(uint64_t a);
    virtual OwnedJob CreateRequestJob3(uint64_t a, uint64_t b);
    virtual OwnedJob CreateRequestJob4(uint64_t a, uint64_t b);
    virtual OwnedJob CreateRequestJob5(uint64_t a, uint64_t b, uint64_t c);
    virtual OwnedJob CreateRequestJob6(uint64_t a);
    virtual OwnedJob CreateRequestJob7(uint64_t a, uint64_t b);
    virtual OwnedJob CreateRequestJob8(uint64_t a);
    virtual OwnedJob CreateRequestJob9(uint64_t a, uint64_t b, uint64_t c);
    virtual OwnedJob CreateRequestJob10(uint64_t a);
    virtual OwnedJob CreateRequestJob11(uint64_t a);
    virtual OwnedJob CreateRequestJob12(uint64_t a, uint64_t b);
};

// The fetch operations of the advertisement and ping caches.
class AdvertisementService : public NetworkMemoryPool
{
public:
    virtual ~AdvertisementService() = default;
    // A refresh job ("GetAdvertisementsAsync", RefreshCacheAsync) that completes the request's
    // entries without data.
    virtual OwnedJob Create_FindAdvertisementsAsync(OwnedRequest request);
    virtual OwnedJob Create_GetPingAsync(OwnedRequest request);
    // Hosting: a job named "OnlineHostAsync" that creates the match's lobby and writes its
    // `matchID` and `url` into `match` (kept by the job; the caller keeps it alive).
    virtual OwnedJob Create_HostAsync(MatchInfo& match);
    // The host's lobby data from `match` ("OnlineUpdateAdvertisementAsync").
    virtual OwnedJob Create_UpdateAdvertisementAsync(MatchInfo& match);
    // The match state published, players recorded as played with ("OnlineUpdateStateAsync").
    virtual OwnedJob Create_UpdateStateAsync(MatchInfo& match);
    // Joining: a job named "OnlineJoinAsync" that enters the advertisement's lobby. It sets
    // `result` (0 joined, 1 gone, 3 failed, 4 refused, 5 full) and `url`, and may fill
    // `pings`; the three outputs belong to the caller, who outlives the job.
    virtual OwnedJob Create_JoinAsync(const AdvertisementInfo& advertisement, bool hasPassword,
                                      const std::u16string& password, int32_t& result,
                                      std::string& url, std::vector<PeerPingInfo>& pings);
    // Leaving the lobby of a match ("OnlineLeaveAdvertisementAsync").
    virtual OwnedJob Create_LeaveAsync(const AdvertisementInfo& advertisement);
    // The hosted lobby's joinable state from the advertisement.
    virtual void SetJoinable(const AdvertisementInfo& advertisement);
    // The outcome of hosting, once the host job completed.
    virtual void OnHostComplete(bool succeeded);
    // Writes the current match's lobby data again (when `fetch` is set).
    virtual void RefreshLobbyData(bool fetch);
};

// Eight operations of the automatch; the seventh takes the maps cache's fetch request.
// A search's start (AutomatchService::CreateStartPollingJob): the description its matches
// are hosted with, the party's members with their choices, and the maps.
class AutomatchStartRequest : public ServiceRequest
{
public:
    MatchInfo matchTemplate;
    std::vector<AutomatchSearchMember> members;
    std::vector<std::u16string> maps;
};

// The automatch service: a party (team) at the service, its search, and the reports of how a
// match the service chose was hosted or joined. Job names: "AutomatchCreatePartyAsync",
// "StartPollingAsync", "StopPollingAsync", "PollAutomatchAsync", "AutomatchUpdateStatusAsync",
// "AutomatchDestroyPartyAsync".
class AutomatchService : public NetworkMemoryPool
{
public:
    virtual ~AutomatchService() = default;
    virtual OwnedJob CreatePartyJob(uint64_t leaderUserID);
    // Takes an AutomatchStartRequest.
    virtual OwnedJob CreateStartPollingJob(OwnedRequest request);
    virtual OwnedJob CreateStopPollingJob(uint64_t automatchID);
    virtual OwnedJob CreatePollJob(uint64_t automatchID);
    // matchID all ones: the report of a host.
    virtual OwnedJob CreateUpdateStatusJob(uint64_t automatchID, uint64_t matchID, bool success);
    virtual OwnedJob CreateDestroyPartyJob(uint64_t teamID);
    // reason 0: the member leaves himself; 1: the leader removes him.
    virtual OwnedJob CreateRemoveMemberJob(uint64_t teamID, uint64_t userID, int32_t reason);
    virtual OwnedJob CreateJoinJob(uint64_t matchID);
    virtual OwnedJob CreateHostJob(uint64_t matchID);
    virtual OwnedJob CreateReportJob(uint64_t matchID);
    virtual OwnedJob CreateGetAutomatchMapsJob(OwnedRequest request);
    virtual OwnedJob CreateCancelJob(uint64_t partyID);
};

// No operation besides the destructor; general heap.
class QuickMatchService
{
public:
    virtual ~QuickMatchService() = default;
};

// The platform side of a party (partyservicejobs.h: the jobs): its lobby created, entered, left
// and republished, the party session's voice recipients kept in step with the stations, a host
// migration completed and the lobby's joinable flag. The base makes no job and does nothing.
class PartyService : public NetworkMemoryPool
{
public:
    virtual ~PartyService() = default;
    // "ServiceHostPartyAsync": creates the lobby of the party described by `party`, writes its
    // lobby id and the host's address into it and sets `success` (both kept by the job).
    virtual OwnedJob Create_HostPartyAsync(PartyInfo& party, bool& success);
    // "ServiceLeavePartyAsync": leaves the party's lobby.
    virtual OwnedJob Create_LeavePartyAsync(uint64_t partyID, uint64_t lobbyID);
    // "UpdatePartyAdvertisementAsync": the host's lobby data from `party` (kept by the job).
    virtual OwnedJob Create_UpdatePartyAdvertisementAsync(PartyInfo& party);
    // "ServiceJoinPartyAsync": enters the lobby of `target` (read, never written) and writes
    // the outcome into `result` (ServiceJoinPartyAsync::Result; kept by the job).
    virtual OwnedJob Create_JoinPartyAsync(const PartyAdvertisement& target, int32_t& result);
    // A station arrived in, respectively left, the party's session: its users start,
    // respectively stop, hearing this machine through it. The lobby id is not needed.
    virtual void AddPartyVoiceRecipients(uint64_t /*partyID*/, uint64_t /*lobbyID*/,
                                         const PartyJoinData& /*station*/)
    {
    }
    virtual void RemovePartyVoiceRecipients(uint64_t /*partyID*/, uint64_t /*lobbyID*/,
                                            const PartyJoinData& /*station*/)
    {
    }
    // The party's session follows the new host (its peer id in the low 16 bits of
    // `newHostPeer`) to `newHostAddress`, which becomes the party's address, republished.
    virtual void MigratePartyHost(uint64_t /*partyID*/, uint64_t /*lobbyID*/,
                                  uint32_t /*newHostPeer*/, const std::string& /*newHostAddress*/)
    {
    }
    // Whether the party's lobby lets new members in.
    virtual void SetPartyJoinable(uint64_t /*partyID*/, bool /*joinable*/) {}
};

// The platform's voice: it records the local player while there are remote talkers, hands
// the compressed voice to the network thread for the sessions, decodes the voice peers send
// (raised as voice-chat events, voiceevents.h) and tells who is talking. The base records and
// plays nothing. The network thread calls CaptureVoice with the session manager's lock held;
// the talkers change and voice is submitted under the same lock.
class VoiceService : public NetworkMemoryPool
{
public:
    virtual ~VoiceService() = default;
    // A job the voice object hands to the job driver; none on the base.
    virtual OwnedJob Initialise();
    virtual void Shutdown() {}
    // Called on every network update: ends the local player's talking after a silence.
    virtual void UpdateTalking() {}
    // Fills `out` with the compressed voice captured since the previous call; leaves it as it
    // is when there is none.
    virtual void CaptureVoice(std::vector<uint8_t>& /*out*/) {}
    // Compressed voice that the user's machine sent.
    virtual void SubmitVoiceForPlayer(uint64_t /*userId*/, const std::vector<uint8_t>& /*voice*/) {}
    virtual bool IsTalking(uint64_t /*userId*/) { return false; }
    virtual bool IsSystemMuted(uint64_t /*userId*/) { return false; }
    virtual void SetTalkerMuted(uint64_t /*userId*/, bool /*muted*/) {}
    // The users the local player talks with, in the order registered.
    virtual void GetTalkers(std::vector<uint64_t>& /*out*/) {}
    // False when the user is a talker already (or the platform has no voice).
    virtual bool RegisterTalker(uint64_t /*userId*/) { return false; }
    // False when the user is no talker.
    virtual bool UnregisterTalker(uint64_t /*userId*/) { return false; }
    // Whether the local player speaks in game, for the platform's own display.
    virtual void SetSpeaking(bool /*speaking*/) {}
};

// The platform side of the achievements (achievementinterface.h: the operations in the same
// order, ids UTF-8, a null or empty id ignored). The base answers as a platform without
// achievements: nothing is registered, every query answers false.
class AchievementService : public NetworkMemoryPool
{
public:
    virtual ~AchievementService() = default;
    virtual void BeginLoad() {}
    virtual void EndLoad() {}
    // Declares an achievement with its optional progress statistic, target and comparison mode.
    virtual void Load(const char* id, const char* progressStatistic, int32_t target, int32_t mode);
    // Load without a progress statistic.
    virtual void Load(const char* id);
    virtual bool AreStatsReady();
    virtual void RequestStats() {}
    virtual void Grant(const char* id);
    virtual void Clear(const char* id);
    // Adds `step` to the progress statistic, or grants an achievement without one for a step
    // above 0.
    virtual void IncProgress(const char* id, int32_t step);
    virtual void SetProgress(const char* id, int32_t value);
    // Whether the id is declared; `hasProgress` 1 when it has a progress statistic.
    virtual bool HasProgress(const char* id, int32_t& hasProgress);
    virtual bool IsGranted(const char* id, bool& granted);
    virtual bool GetProgress(const char* id, int32_t& value);
    virtual bool GetProgressRange(const char* id, int32_t& minimum, int32_t& maximum,
                                  int32_t& current);
    // The display texts into a wide buffer of `length` characters.
    virtual bool GetDisplayName(const char* id, char16_t* buffer, int32_t length);
    virtual bool GetDescription(const char* id, char16_t* buffer, int32_t length);
    // Raises the icon event (now or when the platform delivers the icon).
    virtual void RequestIcon(const char* id);
};

// A leaderboard and how it ranks: what an upload that may create the board describes.
struct LeaderboardDescription
{
    std::string name;
    int32_t sortMethod = 0;   // 0 none, 1 ascending, 2 descending
    int32_t displayType = 0;  // 0 none, 1 numeric, 2 seconds, 3 milliseconds
};

// The statistics and leaderboards of the platform: the jobs behind the leaderboard interface's
// requests (each ends with the leaderboard event of its request id) and the immediate reads
// and writes of the local user's statistics. The base makes no job (a request handed over is
// destroyed) and answers every read and write with false.
class LeaderboardService : public NetworkMemoryPool
{
public:
    virtual ~LeaderboardService() = default;
    // The fetch operations of the statistics caches and the generic request.
    virtual OwnedJob Create_GetUserStatsAsync(OwnedRequest request);
    virtual OwnedJob Create_GetPartyStatsAsync(OwnedRequest request);
    virtual OwnedJob Create_GetPartyStatsByUserIDAsync(OwnedRequest request);
    virtual OwnedJob Create_SubmitRequestAsync(OwnedRequest request);
    // Rows `firstRank` to `lastRank` of a board (request type 0 global, 1 around the user,
    // 2 friends) with `detailCount` details each.
    virtual OwnedJob Create_GetLeaderboardAsync(uint64_t requestId, const std::string& name,
                                                int32_t detailCount, int32_t firstRank,
                                                int32_t lastRank, int32_t requestType);
    // The queued statistic writes of the three kinds.
    virtual OwnedJob WriteStatValues(uint64_t key, uint64_t first, uint64_t second, int32_t value);
    virtual OwnedJob WriteStatText(uint64_t key, const std::u16string& text,
                                   const std::array<int32_t, 5>& values);
    virtual OwnedJob WriteStatList(uint64_t key, const std::vector<std::u16string>& texts,
                                   const std::array<int32_t, 3>& values);
    // The local user's score (upload type 0 keeps the better score, 1 replaces it): on the
    // described board, created when missing, or on the named one.
    virtual OwnedJob Create_UploadEntryAsync(uint64_t requestId,
                                             const LeaderboardDescription& board,
                                             int32_t uploadType, int32_t score,
                                             const std::vector<int32_t>& details);
    virtual OwnedJob Create_UploadEntryAsync(uint64_t requestId, const std::string& name,
                                             int32_t uploadType, int32_t score,
                                             const std::vector<int32_t>& details);
    // A user's statistics fetched; the local user's written statistics stored.
    virtual OwnedJob Create_RequestUserStatsExtAsync(uint64_t steamId, uint64_t requestId);
    virtual OwnedJob Create_StoreUserStatsExtAsync(uint64_t requestId);
    // One statistic of a user whose statistics arrived.
    virtual bool GetUserStatsExt(uint64_t steamId, const std::string& name, float& out);
    virtual bool GetUserStatsExt(uint64_t steamId, const std::string& name, int32_t& out);
    // Writes of the local user's statistics, kept until a store.
    virtual bool UpdateAvgRateStatExt(const std::string& name, float count, double sessionLength);
    virtual bool SetUserStatsExt(const std::string& name, float value);
    virtual bool SetUserStatsExt(const std::string& name, int32_t value);
};

// A rated player of the current match: who, on which team, at which rating.
struct PlayerRatingRecord
{
    uint64_t userID = 0;
    int32_t teamID = 0;
    uint32_t rating = 0;
    float reliability = 0.0f;
};

// Whose voice goes to which peer of the match session: each talker becomes (or stops being) a
// recipient of this machine's voice there. A disabled record changes nothing.
struct VoiceTalkerRecord
{
    bool disabled = false;
    std::vector<uint64_t> talkerIDs;
    uint64_t peerID = 0;  // the session peer the talkers sit at
};

// The platform's part of a match: the players' session statistics and their rating report, the
// results report, the match session's move to a new host and its voice recipients, and the
// rating model of ranked play (the local user's rating, the team ratings of the current match,
// win probabilities and the change a loss would bring). The base rates nobody: no record, no
// job, every query false and every notification nothing.
class MatchService : public NetworkMemoryPool
{
public:
    virtual ~MatchService() = default;
    // A statistics record of the user on the team with the team's result value; null when the
    // platform keeps none.
    virtual OwnedSessionStats CreateSessionStats(uint64_t userID, int32_t teamID,
                                                 int32_t resultValue);
    // The rating report of a player: the new rating and reliability are computed at once into
    // the two fields (left as the record's when they cannot be), and the job stores them when
    // the player is the platform's local user.
    virtual OwnedJob Create_ReportStatsAsync(const PlayerRatingRecord& player, uint32_t& newRating,
                                             float& newReliability);
    // The match's results report.
    virtual OwnedJob Create_ReportResultsAsync(uint64_t matchID, uint64_t userID, int32_t value);
    // The match session follows its new host (expected peer id, address text).
    virtual void MigrateMatchHost(uint16_t peerID, const std::string& newHostAddress);
    virtual void AddMatchVoiceRecipients(const VoiceTalkerRecord& talkers);
    virtual void RemoveMatchVoiceRecipients(const VoiceTalkerRecord& talkers);
    // The local user's standing in the current match type; false when it is not known.
    virtual bool GetLocalUserRating(RatingRecord& out);
    // What the team would lose (a negative change, usually) when it loses the current match.
    virtual bool GetRatingChageForLosing(int32_t teamID, float& change);
    // Takes the teams of the current match afresh (kept while the match is under way).
    virtual void BuildTeamRatings() {}
    // The team's chance against the strongest other team.
    virtual bool GetWinProbability(int32_t teamID, float& probability);
};

// The platform's invitations: the jobs that send, withdraw and answer one (each reports to the
// invitation object), and the invitation the program may have been started to accept. The
// base makes no job and finds none.
class InvitationService : public NetworkMemoryPool
{
public:
    virtual ~InvitationService() = default;
    virtual OwnedJob Create_ExtendInvitationAsync(const InvitationDetails& invitation);
    virtual OwnedJob Create_CancelInvitationAsync(const InvitationDetails& invitation);
    virtual OwnedJob Create_ReplyToInvitationAsync(const InvitationDetails& invitation,
                                                   int32_t answer);
    // Whether the program was started to accept an invitation; only the first call looks.
    virtual bool CheckForStartupInvitation() { return false; }
    // The invitation object the platform reports to (null: none now); the base keeps none.
    virtual void SetInvitationObject(InvitationInternal* /*owner*/) {}
};

// Each operation takes the fetch request of the tips, news or online-statistics cache.
class NewsService : public NetworkMemoryPool
{
public:
    virtual ~NewsService() = default;
    virtual OwnedJob CreateGetTipsJob(OwnedRequest request);
    virtual OwnedJob CreateGetNewsJob(OwnedRequest request);
    virtual OwnedJob CreateGetOnlineStatsJob(OwnedRequest request);
};

// The relationship cache's fetch operation, the requests about another user, the player's
// presence and the look-up of one relationship. The base makes no job and finds nothing.
class RelationshipService : public NetworkMemoryPool
{
public:
    virtual ~RelationshipService() = default;
    virtual OwnedJob CreateGetRelationshipJob(OwnedRequest request);
    // Offers `friendID` (or, with id 0, the user called `name`) friendship.
    virtual OwnedJob CreateAddFriendJob(uint64_t userID, uint64_t friendID,
                                        const std::u16string& name);
    // Answers the friend request of `otherID`.
    virtual OwnedJob CreateRespondFriendJob(uint64_t userID, uint64_t otherID, bool accept);
    virtual OwnedJob CreateIgnoreJob(uint64_t userID, uint64_t otherID);
    virtual OwnedJob CreateClearRelationshipJob(uint64_t userID, uint64_t otherID);
    // Publishes the user's presence; the longer forms carry the platform's extra values.
    virtual OwnedJob Create_SetPresenceAsync(uint64_t userID, int32_t value);
    virtual OwnedJob Create_SetPresenceAsync(uint64_t userID, int32_t value, int32_t extra);
    virtual OwnedJob Create_SetPresenceAsync(uint64_t userID, int32_t value, int32_t extra,
                                             int32_t extra2);
    // The relationship of `ownerID` to `otherID` as the platform knows it; false when none.
    virtual bool GetRelationship(uint64_t ownerID, uint64_t otherID, RelationshipRecord& out);
    // The user's membership of the community group as the platform knows it; false when none.
    virtual bool GetGroupMembership(uint64_t userID, uint64_t groupID, GroupMembershipRecord& out);
};

// Posting statistics reports: a job over copies of the serialised schema and of the filled
// rows (PostStatsAsync); the base makes none.
class StatsService : public NetworkMemoryPool
{
public:
    virtual ~StatsService() = default;
    virtual OwnedJob Create_PostStatsAsync(const uint8_t* schema, uint32_t schemaLength,
                                           const uint8_t* record, uint32_t recordLength,
                                           const std::string& name, uint32_t version, uint32_t crc);
};

// The platform's chat: the channel list, joins and leaves, lines and whispers, the chat ban
// list, the number of players online and the users the chat keeps an eye on. Jobs go to the
// network manager's job driver; a join job ends in CompleteChannelJoin (chatchannelinternal.h).
class ChatService : public NetworkMemoryPool
{
public:
    virtual ~ChatService();
    // A refresh job ("GetChatChannelsAsync", RefreshCacheAsync) that completes the request's
    // entries without data.
    virtual OwnedJob CreateChatChannelsAsync(OwnedRequest request);
    // Puts the list in the platform's display order; unchanged by default.
    virtual void SortChannels(std::vector<ChatChannelEntry>& channels);
    // The public channel names; the first is the default channel's name.
    virtual void SetPublicChannels(const std::vector<std::u16string>& names);
    virtual OwnedJob JoinChannelByName(const std::u16string& name);
    // `flag` is the rejoin flag the job's JoinChannelEvent carries.
    virtual OwnedJob JoinChannelByID(uint64_t channelID, uint8_t flag);
    virtual OwnedJob JoinDefaultChannel();
    virtual OwnedJob SendText(uint64_t channelID, uint8_t flag, const std::u16string& text,
                              const std::u16string& secondText);
    // A private line to a user (by id, or by name when the id is 0) carrying `tag`.
    virtual OwnedJob SendWhisper(uint64_t userID, const std::u16string& name,
                                 const std::u16string& text, const std::u16string& tag);
    virtual OwnedJob LeaveChannel(uint64_t channelID);
    // The chat ban list: a duration of 0 bans for good; each record is {banned, owner, expiry}.
    virtual void BanUser(uint64_t userID, uint32_t durationSeconds);
    virtual void UnbanUser(uint64_t userID);
    virtual void GetBanList(std::vector<ChatBanListEntry>& out);
    // The number of players online; false (nothing written) while it is not known.
    virtual bool GetNumberOfPlayers(int64_t& count);
    // Appends the platform's own channels to the chat object's list (GetChannels' tail).
    virtual void AppendChannels(std::vector<ChatChannelEntry>& channels);
    virtual void TrackUser(uint64_t userID, ChatTrackObserver* observer);
    virtual bool QueryTrackedUser(uint64_t userID);
    virtual void GetTrackedUsers(std::vector<uint64_t>& out);
    // The platform's lobby of a chat channel changed its members (the channel refreshes its
    // member list), and the channels' member counts are to be refreshed; nothing by default.
    virtual void OnLobbyMembersChanged(uint64_t /*lobbyID*/) {}
    virtual void RefreshChannelMemberCounts() {}
};

// The seventeen positions; the set owns each member and deletes it with itself.
class ServiceInterface
{
public:
    static constexpr int32_t kServiceCount = 17;

    virtual ~ServiceInterface();
    ServiceInterface(const ServiceInterface&) = delete;
    ServiceInterface& operator=(const ServiceInterface&) = delete;

    virtual void ServiceOperation1(int32_t argument) = 0;
    virtual void ServiceOperation2() = 0;
    virtual bool CheckForStartupInvitation() = 0;
    virtual bool ServiceQuery1(int32_t argument) = 0;
    virtual bool ServiceQuery2(int32_t argument) = 0;
    // Once per frame from the network manager: the platform's callbacks.
    virtual void Pump() = 0;

    CallManager* GetCallManager() const { return m_callManager; }
    AccountService* GetAccountService() const { return m_account; }
    AccountManagementService* GetAccountManagementService() const { return m_accountManagement; }
    AdvertisementService* GetAdvertisementService() const { return m_advertisement; }
    AutomatchService* GetAutomatchService() const { return m_automatch; }
    QuickMatchService* GetQuickMatchService() const { return m_quickMatch; }
    PartyService* GetPartyService() const { return m_party; }
    VoiceService* GetVoiceService() const { return m_voice; }
    AchievementService* GetAchievementService() const { return m_achievement; }
    LeaderboardService* GetLeaderboardService() const { return m_leaderboard; }
    LoginService* GetLoginService() const { return m_login; }
    MatchService* GetMatchService() const { return m_match; }
    InvitationService* GetInvitationService() const { return m_invitation; }
    NewsService* GetNewsService() const { return m_news; }
    RelationshipService* GetRelationshipService() const { return m_relationship; }
    StatsService* GetStatsService() const { return m_stats; }
    ChatService* GetChatService() const { return m_chat; }
    // How many positions hold a service.
    int32_t CountServices() const;

protected:
    ServiceInterface() = default;
    // The builder's fills: each replaces (and deletes) what the position held.
    void SetCallManager(CallManager* service);
    void SetAccountService(AccountService* service);
    void SetAccountManagementService(AccountManagementService* service);
    void SetAdvertisementService(AdvertisementService* service);
    void SetAutomatchService(AutomatchService* service);
    void SetQuickMatchService(QuickMatchService* service);
    void SetPartyService(PartyService* service);
    void SetVoiceService(VoiceService* service);
    void SetAchievementService(AchievementService* service);
    void SetLeaderboardService(LeaderboardService* service);
    void SetLoginService(LoginService* service);
    void SetMatchService(MatchService* service);
    void SetInvitationService(InvitationService* service);
    void SetNewsService(NewsService* service);
    void SetRelationshipService(RelationshipService* service);
    void SetStatsService(StatsService* service);
    void SetChatService(ChatService* service);

    friend ServiceInterface* BuildServiceSet();

private:
    CallManager* m_callManager = nullptr;
    AccountService* m_account = nullptr;
    AccountManagementService* m_accountManagement = nullptr;
    AdvertisementService* m_advertisement = nullptr;
    AutomatchService* m_automatch = nullptr;
    QuickMatchService* m_quickMatch = nullptr;
    PartyService* m_party = nullptr;
    VoiceService* m_voice = nullptr;
    AchievementService* m_achievement = nullptr;
    LeaderboardService* m_leaderboard = nullptr;
    LoginService* m_login = nullptr;
    MatchService* m_match = nullptr;
    InvitationService* m_invitation = nullptr;
    NewsService* m_news = nullptr;
    RelationshipService* m_relationship = nullptr;
    StatsService* m_stats = nullptr;
    ChatService* m_chat = nullptr;
};

// The service set of plain bases: no platform behind it, so every feature answers "not
// supported"; the forwarded operations do nothing and the queries answer false. Pump has no
// platform callbacks to run.
class BaseServiceSet : public ServiceInterface
{
public:
    BaseServiceSet() = default;
    void ServiceOperation1(int32_t) override {}
    void ServiceOperation2() override {}
    bool CheckForStartupInvitation() override;
    bool ServiceQuery1(int32_t) override { return false; }
    bool ServiceQuery2(int32_t) override { return false; }
    void Pump() override {}
};

// The new service set (general heap), owned by the caller; its positions filled in table
// order, the statistics position with the in-memory service (memorystatsservice.h) that keeps
// posted reports on this machine. A position whose allocation failed stays empty.
ServiceInterface* BuildServiceSet();

// A platform's service set builder: its own set, or null when its platform is not there.
using ServiceSetFactory = ServiceInterface* (*)();
// The builder the network manager asks first (null: none, the default). Set before the
// manager is created.
void SetPlatformServiceSetFactory(ServiceSetFactory factory);
// The platform's set when a builder is set and answers one, else BuildServiceSet's.
ServiceInterface* BuildPlatformServiceSet();
}  // namespace Net

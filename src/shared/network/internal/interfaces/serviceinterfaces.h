#pragma once

// The game's views of the network manager's service objects that the other interface headers
// do not declare (account, match, relationship, leaderboard and achievement have their own).
// An object answers here only what this program asks of it so far; the rest of each view
// grows with the service behind it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shared/network/core/chatevents.h"
#include "shared/network/core/networkmemorypool.h"
#include "shared/network/internal/interfaces/accountinterface.h"
#include "shared/network/internal/interfaces/advertisementinfo.h"
#include "shared/network/internal/interfaces/automatchrecords.h"
#include "shared/network/internal/interfaces/automatchtuning.h"
#include "shared/network/internal/interfaces/invitationdetails.h"
#include "shared/network/internal/interfaces/newsrecords.h"
#include "shared/network/internal/interfaces/party/partyadvertisement.h"
#include "shared/network/internal/interfaces/party/partyinfo.h"
#include "shared/network/internal/interfaces/party/partymemberinfo.h"
#include "shared/network/internal/interfaces/party/partystationinfo.h"
#include "shared/network/internal/interfaces/stringtriple.h"

namespace Net
{
struct DownloadRecord;      // downloadevents.h
struct DownloaderSettings;  // downloadevents.h
inline namespace files
{
class FileAccessor;
}

// Finding hosted matches, and hosting or joining one. Every host and join operation returns at
// once; its outcome arrives later as a HostEvent or JoinEvent (advertisement listeners).
class AdvertisementInterface
{
public:
    // The lists GetAdvertisements knows.
    static constexpr int32_t kListOnline = 0;
    static constexpr int32_t kListLocalNetwork = 1;

    virtual ~AdvertisementInterface() = default;
    // The local build's compatibility record, copied into every match this machine hosts and
    // into its join data; cleared until the application sets it.
    virtual void SetCompatibilityInfo(const StringTriple& info) = 0;
    virtual void GetCompatibilityInfo(StringTriple& out) const = 0;

    // The online list (false, out untouched, without a selected profile) or the local-network
    // list; any other kind answers true and leaves out as it was.
    virtual bool GetAdvertisements(int32_t listKind, std::vector<AdvertisementInfo>& out) = 0;
    // The first advertisement of the match in the online list, else in the local-network list.
    virtual bool FindAdvertisement(uint64_t matchID, AdvertisementInfo& out) = 0;
    // Lists the lobbies anew; empties the online list (both need a selected profile).
    virtual void RefreshAdvertisements() = 0;
    virtual void ClearAdvertisements() = 0;

    virtual void Join(const AdvertisementInfo& advertisement) = 0;
    virtual void JoinWithPassword(const AdvertisementInfo& advertisement,
                                  const std::u16string& password) = 0;
    // serviceType: 0 online, 1 local network. groupUserIDs: the group the host brings along,
    // its leader first.
    virtual void Host(uint32_t serviceType, const std::u16string& sessionName,
                      const std::u16string& mapName, uint32_t maxPlayerCount, int32_t matchType,
                      const std::vector<uint64_t>& groupUserIDs) = 0;
    virtual void HostPrivate(uint32_t serviceType, const std::u16string& sessionName,
                             const std::u16string& mapName, uint32_t maxPlayerCount,
                             int32_t matchType) = 0;
    virtual void HostWithPassword(uint32_t serviceType, const std::u16string& sessionName,
                                  const std::u16string& mapName, uint32_t maxPlayerCount,
                                  int32_t matchType, const std::u16string& password) = 0;
};

// The chat: the online channels with their members and recent lines, channel, match, party
// and private lines, and the word filter. Joins, leaves and lines end in chat events (kind 1,
// chatevents.h).
class ChatInterface
{
public:
    virtual ~ChatInterface() = default;
    // The channel records, then the platform's own channels; a stale list is refreshed.
    virtual bool GetChannels(std::vector<ChatChannelEntry>& out) = 0;
    virtual bool GetChannelName(uint64_t channelID, std::u16string& out) = 0;
    virtual void JoinChannelByName(const std::u16string& name) = 0;
    virtual void JoinChannel(uint64_t channelID) = 0;
    virtual void JoinDefaultChannel() = 0;
    // The newest lines of a joined channel, oldest first; false when it is not joined.
    virtual bool GetChannelMessages(uint64_t channelID, std::vector<ChatMessage>& out) = 0;
    virtual void LeaveChannel(uint64_t channelID) = 0;
    // The members of a joined channel as profiles; false (out empty) otherwise.
    virtual bool GetChannelUsers(uint64_t channelID, std::vector<ProfileInfo>& out) = 0;
    // Lines lose their leading and trailing spaces; a line with nothing left is not sent.
    virtual void SendChannelText(uint64_t channelID, uint8_t type, const std::u16string& text) = 0;
    virtual void SendMatchChatToPlayer(uint64_t userID, uint8_t flag,
                                       const std::u16string& text) = 0;
    virtual void SendMatchChatToAll(uint8_t flag, const std::u16string& text) = 0;
    virtual void SendPartyChatToPlayer(uint64_t partyID, uint64_t userID,
                                       const std::u16string& text) = 0;
    virtual void SendWhisperByName(const std::u16string& name, const std::u16string& message) = 0;
    virtual void SendWhisperByID(uint64_t userID, const std::u16string& message) = 0;
    // The word filter, which whispers pass through while it is enabled.
    virtual void SetFilterEnabled(bool enabled) = 0;
    virtual bool IsFilterEnabled() const = 0;
    // `out` is `in` with every word that equals a filtered word (ignoring case) masked by one
    // '*' a character; answers whether anything was masked.
    virtual bool FilterText(const std::u16string& in, std::u16string& out) const = 0;
    // The words the filter masks (the table "Badwords").
    virtual bool SetFilteredWords(const std::vector<std::u16string>& words) = 0;
    // The first name is the default channel's.
    virtual void SetDefaultChannelNames(const std::vector<std::u16string>& names) = 0;
    virtual void TrackUser(uint64_t userID, ChatTrackObserver* observer) = 0;
    virtual bool QueryTrackedUser(uint64_t userID) = 0;
    virtual void GetTrackedUsers(std::vector<uint64_t>& out) = 0;
    // False while the platform has not told the figure.
    virtual bool GetNumberOfCurrentPlayers(uint64_t& count) = 0;
    // The chat ban list, kept by the platform's chat service: a duration of 0 bans for good.
    virtual void BanUser(uint64_t userID, uint32_t durationSeconds) = 0;
    virtual void UnbanUser(uint64_t userID) = 0;
    virtual void GetBanList(std::vector<ChatBanListEntry>& out) = 0;
};

// Voice chat: the remote talkers the local player hears, each with three mutes, and the
// push-to-talk mode with the state of its key. Main thread, but for the talk gating, which the
// network thread reads.
class VoiceInterface
{
public:
    // Talker states (GetTalkerState).
    static constexpr int32_t kTalkerNoVoice = 0;
    static constexpr int32_t kTalkerHasVoice = 1;
    static constexpr int32_t kTalkerTalking = 2;
    static constexpr int32_t kTalkerMuted = 3;
    // Mute types (SetMuted) and mute states (GetMuteState). A system mute is the platform's,
    // set when the talker is registered; the team mute is set for an opponent, the player mute
    // when the player muted the talker.
    static constexpr int32_t kNotMuted = 0;
    static constexpr int32_t kSystemMute = 1;
    static constexpr int32_t kTeamMute = 2;
    static constexpr int32_t kPlayerMute = 3;

    virtual ~VoiceInterface() = default;
    // The platform voice's start (its job goes to the network job driver) and end.
    virtual void Initialise() = 0;
    virtual void Shutdown() = 0;
    // kTalkerMuted when muted in any way, else kTalkerTalking or kTalkerHasVoice.
    virtual int32_t GetTalkerState(uint64_t userID) = 0;
    // The local user (while connected) or a registered talker is talking.
    virtual bool IsTalking(uint64_t userID) = 0;
    virtual bool HasVoice(uint64_t userID) = 0;
    // kSystemMute, else kPlayerMute, else kTeamMute, else kNotMuted (also for a user who is no
    // registered talker).
    virtual int32_t GetMuteState(uint64_t userID) const = 0;
    // Sets or clears a team or player mute of a registered talker; the talker hears this
    // machine only while none of the three mutes is set.
    virtual void SetMuted(uint64_t userID, int32_t muteType, bool muted) = 0;
    // Push-to-talk: while on, voice goes out only while the talk key is down.
    virtual void SetPushToTalk(bool on) = 0;
    virtual bool IsPushToTalk() const = 0;
    virtual void SetTalkKeyDown(bool down) = 0;
    virtual bool IsTalkKeyDown() const = 0;
};

// The parties of this machine, each addressed by its 64-bit id (the program uses one, kPartyID).
// An operation on an id without a party does nothing and answers false, the unchanged value or
// kInvalidID. Hosting, joining and leaving return at once; their outcomes, and everything else
// that happens to a party, arrive as party events (listener kind 14, party/partyevents.h).
// Main thread.
class PartyInterface : public NetworkMemoryPool
{
public:
    static constexpr uint64_t kInvalidID = ~uint64_t{0};
    // The program's party: the letters PRTY as one number.
    static constexpr uint64_t kPartyID = 0x50525459;

    virtual ~PartyInterface() = default;
    // Adds an empty, joinable party unless one has the id.
    virtual void CreateParty(uint64_t partyID) = 0;
    // Leaves every connected party, then joins the advertised one.
    virtual void JoinParty(const PartyAdvertisement& advertisement) = 0;
    // Drops every station and the party itself.
    virtual void DestroyParty(uint64_t partyID) = 0;
    // Starts hosting; false when the party is hosted, joined or being hosted already.
    virtual bool HostParty(uint64_t partyID, uint32_t maxPlayers, bool isBastion) = 0;
    // Withdraws the party's invitations and starts leaving.
    virtual void LeaveParty(uint64_t partyID) = 0;
    // Chat to every other station, from the first local user.
    virtual void SendPartyText(uint64_t partyID, const std::u16string& text) = 0;
    virtual void SendPartyData(uint64_t partyID, const std::vector<uint8_t>& data) = 0;
    // Chat to the station of one member, from the first local user; nothing by default.
    virtual void SendChatToPlayer(uint64_t partyID, uint64_t userID, const std::u16string& text)
    {
        static_cast<void>(partyID);
        static_cast<void>(userID);
        static_cast<void>(text);
    }
    // Host only: removes a station, telling it the reason.
    virtual void KickStation(uint64_t partyID, uint64_t stationID, uint32_t reasonCode,
                             const std::string& reasonText) = 0;
    // Always kInvalidID.
    virtual uint64_t GetReservedID(uint64_t partyID) const = 0;
    // The ids of every party, in order of creation.
    virtual void GetPartyIDs(std::vector<uint64_t>& out) const = 0;
    // Copies of the party's record and its parts, with each member's slot; false (out reset)
    // without a record.
    virtual bool GetPartyInfo(uint64_t partyID, PartyInfo& out) = 0;
    virtual bool GetMembers(uint64_t partyID, std::vector<PartyMemberInfo>& out) = 0;
    virtual bool GetMember(uint64_t partyID, uint64_t userID, PartyMemberInfo& out) = 0;
    virtual bool GetStation(uint64_t partyID, uint64_t stationID, PartyStationInfo& out) = 0;
    virtual bool GetStationOfUser(uint64_t partyID, uint64_t userID, PartyStationInfo& out) = 0;
    virtual bool GetLocalStation(uint64_t partyID, PartyStationInfo& out) = 0;
    // Slots: the host changes them, members ask the host.
    virtual void SetMaxPlayers(uint64_t partyID, uint32_t count) = 0;
    // The slot's status afterwards (1 without a record or for a slot out of range).
    virtual int32_t SetSlotStatus(uint64_t partyID, int32_t slot, int32_t status, uint8_t teamID,
                                  const std::string* metaData) = 0;
    virtual void RequestSlot(uint64_t partyID, uint64_t userID, int32_t slot, uint8_t teamID,
                             const std::string& metaData) = 0;
    virtual void ReplySwapSlot(uint64_t partyID, uint32_t requestID, uint8_t answer) = 0;
    // The party's state.
    virtual bool IsIdle(uint64_t partyID) const = 0;
    virtual bool IsHostingOrJoining(uint64_t partyID) const = 0;
    virtual bool IsConnected(uint64_t partyID) const = 0;
    virtual bool IsLeaving(uint64_t partyID) const = 0;
    virtual bool IsHost(uint64_t partyID) const = 0;
    // Whether the host admits new stations (the party's lobby follows).
    virtual void SetJoinable(uint64_t partyID, bool joinable) = 0;
    // Host only: the text the party's record carries for the front end.
    virtual void SetCustomText(uint64_t partyID, const std::string& text) = 0;

    // Starts leaving every party.
    void LeaveAllParties()
    {
        std::vector<uint64_t> ids;
        GetPartyIDs(ids);
        for (const uint64_t id : ids)
        {
            LeaveParty(id);
        }
    }
    // No party is hosting, joining, connected or leaving.
    bool AllPartiesIdle() const
    {
        std::vector<uint64_t> ids;
        GetPartyIDs(ids);
        for (const uint64_t id : ids)
        {
            if (!IsIdle(id))
            {
                return false;
            }
        }
        return true;
    }
};

// One map of a quick-match search's map list, with the player's preference for it.
struct QuickMatchMap
{
    static constexpr int32_t kNeutral = 0;
    static constexpr int32_t kPreferred = 1;
    static constexpr int32_t kVetoed = 2;

    void Reset() { *this = QuickMatchMap(); }
    bool operator==(const QuickMatchMap&) const = default;

    std::u16string mapName;
    uint32_t value = 0;
    uint32_t matchTypeID = 255;
    int32_t preference = kNeutral;
};

// The automatic search for a network match of one quick-match type, led by the party leader
// (a single player is a party of one): the leader lists, scores and joins or hosts; the members
// follow its decisions. Progress arrives as quick-match events (listener kind 15).
class QuickMatchInterface
{
public:
    // The match type id of no quick-match type.
    static constexpr uint32_t kNoMatchType = 255;
    // The fixed rating of a type that has none.
    static constexpr int32_t kNoFixedRating = -1;

    virtual ~QuickMatchInterface() = default;
    // Starts a search for `playersWanted` players on the maps of `maps` that belong to the type;
    // `players` names the searching party's players.
    virtual void StartPolling(uint32_t matchTypeID, uint32_t playersWanted,
                              const std::vector<QuickMatchMap>& maps,
                              const std::vector<std::u16string>& players) = 0;
    // Any state but idle.
    virtual bool IsPolling() const = 0;
    // Ends the search (and leaves the match found, unless it is starting).
    virtual void StopPolling() = 0;
    // Whether this machine hosts the first party (or has none and so leads itself).
    virtual bool IsPartyLeader() const = 0;
    // Whether a match host job runs.
    virtual bool IsHosting() const = 0;
    // The tuning of a quick-match type and its fixed rating (kNoFixedRating: ratings change as
    // usual); replaces the type's earlier entry. Type kNoMatchType is ignored.
    virtual void SetMatchTypeTuning(uint32_t matchTypeID, const AutomatchTuning& tuning,
                                    int32_t fixedRating) = 0;
    // The tuning and fixed rating of the type being searched; false (tuning reset, rating
    // kNoFixedRating) when none is searched or it has no entry.
    virtual bool GetMatchTypeTuning(AutomatchTuning& tuning, int32_t& fixedRating) const = 0;
    // The quick-match type being searched (kept after the search; kNoMatchType: none).
    virtual uint32_t GetMatchTypeID() const = 0;
};

// Automatic matchmaking for a party of players: the leader builds a party at the automatch
// service and starts a search; the service tells machines to host or join a match, and the
// automatch seats its player on the right team and readies him. Party text and data go to the
// members as whispers. Outcomes are automatch events (listener kind 9).
class AutomatchInterface
{
public:
    virtual ~AutomatchInterface() = default;
    // A search runs or is being started or stopped.
    virtual bool IsActive() const = 0;
    virtual bool IsCreatingParty() const = 0;
    virtual bool IsDestroyingParty() const = 0;
    // Creating or destroying a party, or at least one member.
    virtual bool IsInParty() const = 0;
    virtual bool IsPartyLeader() const = 0;
    // Resets both; in a party the settings, and while active the service's report; false
    // outside a party.
    virtual bool GetAutomatchState(AutomatchSettings& settings, AutomatchInfo& info) const = 0;
    virtual bool SendPartyMessage(const std::u16string& text) = 0;
    // At most kMaxPartyDataBytes (their Base64 form fills the whisper buffer).
    virtual bool SendPartyData(const std::vector<uint8_t>& data) = 0;
    // Removes a joined member or withdraws an invitation (the leader, or the local user).
    virtual bool RemovePartyMember(uint64_t userID) = 0;
    virtual bool CreateParty() = 0;
    // The party at the service, and the party; all ones for none.
    virtual uint64_t GetTeamID() const = 0;
    virtual uint64_t GetPartyID() const = 0;
    // The members with their pings, then the users invited; false outside a party.
    virtual bool GetPartyMembers(std::vector<AutomatchPartyMember>& out) = 0;
    // The leader's search for a match type (1 to 7) with the members' choices and the maps.
    virtual bool StartPolling(uint8_t matchType, const std::vector<AutomatchSearchMember>& members,
                              const std::vector<std::u16string>& maps, const std::string& text) = 0;
    virtual void StopPolling() = 0;
    virtual void LeaveParty() = 0;
    // The automatch maps while the local user is online; empty otherwise.
    virtual void GetMaps(std::vector<AutomatchMapRecord>& out) = 0;

    static constexpr size_t kMaxPartyDataBytes = 381;
};

// An account to create. Besides the name and the offline switch the details pass unchanged to
// the platform that creates the account.
struct AccountCreationRequest
{
    bool operator==(const AccountCreationRequest&) const = default;
    // Back to the state of a new request.
    void Clear() { *this = AccountCreationRequest(); }

    std::u16string accountName;
    std::u16string text2;
    std::u16string text3;
    int32_t number = 0;
    std::u16string text4;
    std::u16string text5;
    std::u16string text6;
    std::u16string text7;
    bool flag = false;
    bool offline = false;  // created locally, without the online service
    std::vector<ProfileInfo> profiles;
    int32_t created = 0;  // 1 once created
};

// Account creation and the account requests of the platform. Each request is a job on the
// network manager's job driver; the platform service of this program makes none of them, so
// only the offline creation has an effect (a CreateAccountEvent).
class AccountManagementInterface
{
public:
    virtual ~AccountManagementInterface() = default;
    // Offline: a local job with `profiles` as the account's profiles; otherwise the platform's
    // creation job.
    virtual void CreateAccount(const AccountCreationRequest& request,
                               const std::vector<ProfileInfo>& profiles) = 0;
    // Whether the digest of `text` (DigestText) equals the login service's digest text.
    virtual bool CheckLoginDigest(const std::u16string& text) = 0;
    // The platform's further account requests, each the service operation of its number.
    virtual void ForwardRequest2(uint64_t a) = 0;
    virtual void ForwardRequest3(uint64_t a, uint64_t b) = 0;
    virtual void ForwardRequest4(uint64_t a, uint64_t b) = 0;
    virtual void ForwardRequest5(uint64_t a, uint64_t b, uint64_t c) = 0;
    virtual void ForwardRequest6(uint64_t a) = 0;
    virtual void ForwardRequest7(uint64_t a, uint64_t b) = 0;
    virtual void ForwardRequest8(uint64_t a) = 0;
};

// The news feed, the loading-screen tips and the online statistics, read from the news
// object's caches as they are at the call: a first read may answer nothing yet and starts the
// fetch; the news listeners hear when the data arrives, and the caller asks again.
class NewsInterface
{
public:
    virtual ~NewsInterface() = default;
    // Has no meaning; answers 0.
    virtual int32_t NewsReserved() = 0;
    // The feed's items and its date (valid or not); true.
    virtual bool GetNews(std::vector<NewsItem>& items, std::u16string& feedDate) = 0;
    // The tips; false when none have arrived. Fetches only while the account is connected.
    virtual bool GetTips(std::vector<std::u16string>& tips) = 0;
    // The online statistics while the account is connected (`stats` untouched otherwise);
    // true.
    virtual bool GetOnlineStats(OnlineStatsRecord& stats) = 0;
    // Where the news feed is read: host and path, such as "afl2online/news/rss.xml" (no
    // scheme); empty, nothing is fetched.
    virtual void SetNewsFeedAddress(const std::u16string& address) = 0;
};

// Building statistics reports: a named, versioned schema of tables (each top-level or nested
// under a parent table) and typed fields, then rows of values that follow the schema's
// nesting. A producer calls BeginReport, SetReportName, AddTable and AddField for the whole
// schema, FinishSchema, then for each row BeginRow, the Set operations of its fields, nested
// rows of child tables, EndRow; last EndReport. A submitted report is posted through the
// platform's statistics service. Every operation but GetServiceValue and BeginReport answers
// false (or -1 where it gives an index) without a report being built. Main thread.
class StatsInterface
{
public:
    // The field types of AddField.
    static constexpr int32_t kTypeInt = 0;
    static constexpr int32_t kTypeUnsignedInt = 1;
    static constexpr int32_t kTypeFloat = 2;
    static constexpr int32_t kTypeString = 3;
    static constexpr int32_t kTypeInt64 = 4;
    static constexpr int32_t kTypeUnsignedInt64 = 5;
    // The parent of a top-level table.
    static constexpr int32_t kTopLevel = -2;

    // What became of a submitted report.
    enum PostState : int32_t
    {
        kPostUnknown = 0,   // no such submission
        kPostQueued = 1,    // kept: no post job yet (no service, or it made none)
        kPostRunning = 2,   // its post job runs
        kPostAccepted = 3,  // the server took it
        kPostRefused = 4,   // the post failed
    };

    virtual ~StatsInterface() = default;
    // The statistics level the platform gave (0 until it gives one).
    virtual uint32_t GetServiceValue() = 0;
    // False while a report is being built; otherwise a new empty report with that id.
    virtual bool BeginReport(uint64_t reportID) = 0;
    // Only before the schema: the report's name and version; the schema is defined next.
    virtual bool SetReportName(const std::string& name, uint32_t version) = 0;
    // While defining: a new table under `parent` (kTopLevel or a table's index); its index.
    virtual int32_t AddTable(int32_t parent, const std::string& name) = 0;
    // While defining: a new field of `table` of `type` (0 to 5); its index.
    virtual int32_t AddField(int32_t table, const std::string& name, int32_t type) = 0;
    // Ends the definition: the schema's byte form and its CRC-32 (also into `crc`).
    virtual bool FinishSchema(uint32_t& crc) = 0;
    // A row of `table` inside the open row of its parent table (at top level: no row open).
    virtual bool BeginRow(int32_t table) = 0;
    // A value of the open row, once per field, of the field's type and table.
    virtual bool SetUnsignedInt64(int32_t field, uint64_t value) = 0;
    virtual bool SetInt64(int32_t field, int64_t value) = 0;
    virtual bool SetString(int32_t field, const std::string& value) = 0;
    virtual bool SetFloat(int32_t field, float value) = 0;
    virtual bool SetUnsignedInt(int32_t field, uint32_t value) = 0;
    virtual bool SetInt(int32_t field, int32_t value) = 0;
    // Closes the open row; its parent row is open again.
    virtual bool EndRow() = 0;
    // Ends the report: submitted (its schema finished) it is kept and posted, else dropped.
    virtual bool EndReport(bool submit) = 0;

    // The statistics level, from the platform's look-up.
    virtual void SetServiceValue(uint32_t value) = 0;
    // The submission id of the report EndReport submitted last (0: none yet), and what became
    // of a submission.
    virtual uint32_t GetLastSubmission() const = 0;
    virtual PostState GetPostState(uint32_t submission) = 0;
};

// Invitations into the local user's match or party: sending, withdrawing and answering them,
// and the lists of those sent and those received. Every outcome comes as an invitation event
// (listener kind 11).
class InvitationInterface
{
public:
    // Sends an invitation of `type` (1 match, 2 party, 3 a request to be invited) into
    // `group` to `recipient`; `message` is a match invitation's password.
    virtual void ExtendInvitation(int32_t type, uint64_t group, uint64_t recipient,
                                  const std::u16string& message) = 0;
    // Withdraws the sent invitation of that type to that recipient.
    virtual void CancelInvitation(int32_t type, uint64_t recipient) = 0;
    // Answers the received invitation of that type into that group.
    virtual void ReplyToInvitation(int32_t type, uint64_t group, int32_t answer) = 0;
    // Empty `out`, then fill it (in the order they came); only index 0 is a list, any other
    // answers false. The first value is not used.
    virtual bool GetSentInvitations(int32_t unused, int32_t index,
                                    std::vector<InvitationDetails>& out) const = 0;
    virtual bool GetReceivedInvitations(int32_t unused, int32_t index,
                                        std::vector<InvitationDetails>& out) const = 0;
    virtual ~InvitationInterface() = default;
};

// Files fetched over HTTP, and the link to the external downloader. Progress and completion
// arrive as download events (downloadevents.h, listener kind 13).
class DownloadInterface
{
public:
    // Empties `out` and answers true: no list of downloads is kept.
    virtual bool GetDownloads(std::vector<DownloadRecord>& out) = 0;
    // Fetches `url` into `path`, a plain file name inside the standard accessor's folder;
    // resumes a partial download unless `restart`. An `expectedChecksum` of 0 still checks a
    // file whose own checksum is not 0.
    virtual void Download(const std::string& url, const std::string& path, int64_t expectedSize,
                          uint32_t expectedChecksum, bool restart) = 0;
    // The same through the caller's accessor, which the download takes.
    virtual void DownloadWithAccessor(const std::string& url, const std::string& path,
                                      int64_t expectedSize, uint32_t expectedChecksum, bool restart,
                                      std::unique_ptr<FileAccessor> accessor) = 0;
    // The external downloader's traffic switch and peer traffic setting.
    virtual void SetTrafficDisallowed(bool disallowed) = 0;
    virtual void SetPeerTraffic(bool on) = 0;
    // False, `out` untouched, until the external downloader reported its settings.
    virtual bool GetDownloaderSettings(DownloaderSettings& out) = 0;
    // Stops every running download of exactly this path and makes the external downloader
    // forget the torrent of this name. True.
    virtual bool StopDownload(const std::string& path) = 0;
    virtual ~DownloadInterface() = default;
    // Hands a fetched torrent description to the external downloader.
    virtual void AddTorrent(const std::string& fullPath, const std::string& name) = 0;
    // A server call took that long: the external downloader is throttled while calls are slow.
    virtual void ReportCallTime(const std::string& callName, uint32_t milliseconds) = 0;
};
}  // namespace Net

#pragma once

// The Steam chat service: chat channels kept in Steam lobbies of kind "chat", in the local
// user's Steam groups, and in four built-in channels that follow the match, the party and the
// team. It keeps the list of channels it knows (steamchatchannel below), publishes it to the
// chat object, follows the match, party, advertisement and quick-match events to keep the
// built-in channels and their members current, sends and receives the lines
// (steamchatmessages.h), answers the number of players online and holds the chat ban list.
//
// Where its code lives: the list, routing, lobby data and members in steamchatservice.cpp;
// lines, received messages and ban refreshes in steamchatmessages.cpp; the channel jobs and
// the operations they need in steamchatjobs.cpp. What it asks of the rest of the network
// layer goes through SteamChatNeighbours (tests give their own). Main thread.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kits/steam/steamid.h"
#include "kits/steam/steamtypes.h"
#include "shared/network/core/asyncjob.h"
#include "shared/network/core/chatevents.h"
#include "shared/network/core/listener.h"
#include "shared/network/core/serviceinterface.h"
#include "shared/network/steam/safesteamcall.h"
#include "shared/network/steam/steamchatleaderboardasync.h"
#include "shared/network/steam/steamchatmessages.h"
#include "shared/network/steam/steamlobbyservice.h"

namespace Net
{
class ChatInternal;
class SessionChatMessageEvent;
class SteamChatNeighbours;
class SteamGetNumberOfCurrentPlayersAsync;

// The content of a chat lobby's data.
struct ChatLobbyRecord
{
    uint64_t id = ~uint64_t{0};  // the channel id (a chat lobby's id); all ones for none
    uint64_t clan = 0;           // the Steam group of the channel; 0 none
    std::u16string name;         // without instance number
    std::string url;
    int32_t instance = 0;  // 1 to 99 a numbered channel, 0 named or clan, -1 built in
    uint32_t members = 0;
};

// One channel the service knows.
struct SteamChatChannel : ChatLobbyRecord
{
    std::u16string displayName;  // FormatChannelName(name, instance)
    bool seen = false;           // the last refresh found it; unseen channels are tidied away
};

// The record the channel cache and GetChatChannelsEvent carry.
using ChatChannelInfo = ChatChannelEntry;

// What a channel id stands for.
enum ChatChannelKind : int32_t
{
    kChatChannelNone = 0,
    kChatChannelLobby = 1,    // a chat lobby's id
    kChatChannelBuiltIn = 2,  // high half 1, low half 1 to 4
    kChatChannelPending = 3,  // high half 1, low half 5 or more: a public name without lobby
    kChatChannelClan = 4,     // a Steam group's id, for which no lobby is known
};
int32_t GetChatChannelKind(uint64_t channelID);

// The type a channel info carries.
enum ChatChannelInfoType : int32_t
{
    kChatInfoNumbered = 1,  // a numbered lobby channel, or a pending one
    kChatInfoClan = 2,      // a lobby of a Steam group, or the group itself
    kChatInfoNamed = 3,     // a lobby channel without instance number
    kChatInfoBuiltIn = 4,
};

// Channel names: "name.N" for an instance N above 0, the name alone otherwise.
std::u16string FormatChannelName(const std::u16string& name, int32_t instance);
// The number after the last "." makes the instance when it is 1 to 98 (the text before the dot
// is then the name); otherwise the whole text is the name and the instance is 0.
void ParseChannelName(const std::u16string& text, std::u16string& name, int32_t& instance);

class SteamChatService : public ChatService,
                         public SteamLobbyService,
                         public AdvertisementListener,
                         public ChatListener,
                         public MatchListener,
                         public PartyListener,
                         public QuickMatchListener,
                         public ChatBanListOwner
{
public:
    static constexpr uint64_t kNoChannel = ~uint64_t{0};
    // The built-in channels' ids, and their names ("#Match", "#Party", "#Team", "#Banned").
    static constexpr uint64_t kMatchChannel = (uint64_t{1} << 32) | 1;
    static constexpr uint64_t kPartyChannel = (uint64_t{1} << 32) | 2;
    static constexpr uint64_t kTeamChannel = (uint64_t{1} << 32) | 3;
    static constexpr uint64_t kBannedChannel = (uint64_t{1} << 32) | 4;
    static constexpr uint64_t kFirstPendingChannel = (uint64_t{1} << 32) | 5;
    static constexpr int32_t kBuiltInInstance = -1;
    static constexpr int32_t kMaxInstance = 99;
    static constexpr size_t kMaxChannelNameLength = 63;
    // No local team.
    static constexpr uint8_t kNoTeam = 255;
    // The reasons a member leaves a channel (UserLeftChannelEvent).
    static constexpr int32_t kLeftChannel = 1;
    static constexpr int32_t kLeftDropped = 2;
    static constexpr int32_t kLeftTeam = 3;
    // The command-line switch that shows account ids before display names.
    static constexpr const char* kShowSteamIDsOption = "-show_steam_ids";

    // The enter calls of the joins that consolidate duplicate lobbies (the channel search
    // owns them).
    using ConsolidationJoins = std::vector<std::unique_ptr<SafeSteamCall<LobbyEnter_t>>>;

    using ChatService::operator new;
    using ChatService::operator delete;

    // Registers the Steam callbacks and the listeners; builds the ban list job and the player
    // count job and hands both to the neighbours' permanent job driver. Null neighbours: the
    // network manager's objects.
    explicit SteamChatService(SteamChatNeighbours* neighbours = nullptr);
    ~SteamChatService() override;
    SteamChatService(const SteamChatService&) = delete;
    SteamChatService& operator=(const SteamChatService&) = delete;

    // ---- ChatService ----
    // The jobs of the channel search, the joins and the leave (steamchatjobs.cpp).
    OwnedJob CreateChatChannelsAsync(OwnedRequest request) override;
    OwnedJob JoinChannelByName(const std::u16string& name) override;
    OwnedJob JoinChannelByID(uint64_t channelID, uint8_t flag) override;
    OwnedJob JoinDefaultChannel() override;
    OwnedJob LeaveChannel(uint64_t channelID) override;
    // By type, then name without regard to case, then instance.
    void SortChannels(std::vector<ChatChannelEntry>& channels) override;
    // The default channel is the first name (none for an empty list).
    void SetPublicChannels(const std::vector<std::u16string>& names) override;
    // A SteamSendTextAsyncJob; the second text is not used.
    OwnedJob SendText(uint64_t channelID, uint8_t flag, const std::u16string& text,
                      const std::u16string& secondText) override;
    // Steam has no whispers: no job.
    OwnedJob SendWhisper(uint64_t userID, const std::u16string& name, const std::u16string& text,
                         const std::u16string& tag) override;
    // The ban list job's.
    void BanUser(uint64_t userID, uint32_t durationSeconds) override;
    void UnbanUser(uint64_t userID) override;
    void GetBanList(std::vector<ChatBanListEntry>& out) override;
    // The player count job's last report; false without the job.
    bool GetNumberOfPlayers(int64_t& count) override;
    void OnLobbyMembersChanged(uint64_t lobbyID) override;
    void RefreshChannelMemberCounts() override { RefreshMemberCounts(); }

    // ---- The channel list ----
    std::vector<SteamChatChannel>& GetChannels() { return m_channels; }
    const std::vector<SteamChatChannel>& GetChannels() const { return m_channels; }
    // The channel of the id, or null.
    SteamChatChannel* FindChannel(uint64_t channelID);
    const SteamChatChannel* FindChannel(uint64_t channelID) const;
    // Removes the channel of the id; false when there was none.
    bool RemoveChannel(uint64_t channelID);
    // One above the highest pending id of the list, kFirstPendingChannel when there is none.
    uint64_t NewPendingChannelID() const;
    const std::vector<std::u16string>& GetPublicChannelNames() const { return m_publicNames; }
    const std::u16string& GetDefaultChannelName() const { return m_defaultChannelName; }
    // The built-in channel's name ("#Match"...), empty for any other id.
    static const char16_t* GetBuiltInChannelName(uint64_t channelID);
    // The record as the channel cache and the chat object list it.
    ChatChannelInfo ToChannelInfo(const SteamChatChannel& channel) const;

    // ---- Chat lobby searches (the channel search and the join by name) ----
    bool HasSearchStarted() const { return m_searchStarted; }
    int64_t GetLastSearchTime() const { return m_lastSearchTime; }
    // The search starts now.
    void MarkSearchStarted();
    void ClearSeenFlags();

    // ---- The ban list ----
    // -1 unknown (also without the ban list job), 0 not banned, 1 banned.
    int32_t GetRestrictedState() const;
    // Joins and searches need a known, clean state.
    bool IsChatAllowed() const { return GetRestrictedState() == 0; }
    // Whether an active ban of the account exists at the server time; false without the job.
    bool IsBannedAnywhere(uint32_t accountID, uint32_t serverTime) const;
    SteamChatLeaderboardAsync* GetBanListJob() const { return m_banList.get(); }
    // ChatBanListOwner: the ban state changed, the channel list follows.
    void LookUpChannelCacheEntry() override;

    // ---- Routing ----
    // The active built-in channel, kNoChannel when none is.
    uint64_t GetCurrentBuiltInChannel() const;
    // Lines of the channel travel over the match session (or nowhere for #Banned).
    bool IsSessionRoutedChannel(uint64_t channelID) const;
    // The Steam lobby of a channel; answers whether it is a chat-capable lobby id.
    bool GetChannelLobby(uint64_t channelID, CSteamID& lobby) const;
    // The team of the local user's slot in the current match; kNoTeam when there is none.
    uint8_t GetLocalTeam() const;
    // The first party, when it is connected.
    bool GetActiveParty(uint64_t& partyID) const;

    // ---- Channel list upkeep ----
    // Adds or refreshes the channel of a lobby a search found; `instance` is the refreshed
    // channel's (a new one reports 0). False for a lobby that is not a readable chat lobby.
    bool AddLobbyChannel(CSteamID lobby, int32_t& instance);
    // A lobby the local user joined or created: matched to its channel or added, pending and
    // clan channels of its name dropped, its lobby data written while the local user owns it.
    bool RegisterLobby(const ChatLobbyRecord& record);
    // Hands every channel to the chat object and looks up the channel cache's entry.
    void NotifyChannelsChanged();
    // The end of a channel search: duplicates, joined lobbies, member counts, built-in, public
    // and clan channels, then the tidy; `entryChannels` receives the seen channels.
    void RefreshChannelList(std::vector<ChatChannelEntry>& entryChannels,
                            ConsolidationJoins& joins);
    // Drops the unseen channels no join job runs for (leaving numbered lobbies).
    void RemoveInactiveChannels();
    // Adds, refreshes and drops the built-in channels; answers whether one came or went.
    bool UpdateBuiltInChannels();
    void RefreshMemberCounts();
    // Leaves every lobby channel (Steam went away) and publishes the list.
    void LeaveAllLobbyChannels();
    // The members a join reports for the channel (the list is cleared first).
    void BuildChannelMembers(uint64_t channelID, std::vector<ChatMember>& members) const;
    // Writes the channel's lobby data (a lobby channel whose lobby resolves).
    bool WriteChatLobby(const SteamChatChannel& channel) const;
    // A lobby id of a chat lobby: a valid chat id with the lobby flag.
    static bool IsChatLobbyID(CSteamID lobby);
    // Reads a chat lobby into `record` (its id becomes the lobby id): false without the
    // matchmaking interface, for a lobby of another kind, or for an id that is not a chat
    // lobby's.
    static bool ReadChatLobby(CSteamID lobby, ChatLobbyRecord& record);
    // The channel of a lobby the Steam service knows: "#Match" for a match or automatch lobby,
    // "#Party" for a party lobby, the lobby itself for a chat lobby; false for any other.
    static bool GetLobbyChannel(CSteamID lobby, uint64_t& channelID);
    // 1 to 63 characters, no leading "#" or ".", no "&", "/", "<", ">", "\", no space or
    // unprintable character, and no public channel's name in any case.
    bool IsValidChannelName(const std::u16string& name) const;
    // With "-show_steam_ids": the account id, a space and the name.
    std::u16string GetChatDisplayName(const std::u16string& name, uint64_t userID) const;
    // Channel names compare without case (ASCII and Latin-1 letters, whatever the locale).
    static bool ChannelNamesEqual(const std::u16string& a, const std::u16string& b);
    // The name as a chat lobby's "key" holds it: upper case, as ChannelNamesEqual folds.
    static std::u16string ChatLobbyKey(const std::u16string& name);

    // ---- Members ----
    // Only for a channel the chat object holds joined.
    void AddChannelMember(uint64_t channelID, uint64_t userID, const std::u16string& name);
    void RemoveChannelMember(uint64_t channelID, uint64_t userID, const std::u16string& name,
                             int32_t reason);
    // #Team follows the local team of the match.
    void UpdateTeamMembers();

    // ---- Operations of the channel jobs (steamchatjobs.cpp) ----
    // Joins a built-in channel: 0 joined, else the join's result code.
    int32_t JoinSpecialChannel(uint64_t channelID);
    bool LeaveSpecialChannel(uint64_t channelID);
    // The channel's lobby no longer exists: the channel goes and the list is published.
    void HandleChannelRemoved(uint64_t channelID);
    // The keeper of duplicate lobbies has been entered: the join completes, the others are
    // left.
    void ConsolidateDuplicateChannels(CSteamID keeperLobby);
    // Joins the keeper of each channel whose lobby duplicates an older one.
    void RethinkDuplicateChannels(ConsolidationJoins& joins);

    // ---- Lines (steamchatmessages.cpp) ----
    // A lobby text message (the text cut to its first kMaxTextCharacters); false when it was
    // not sent.
    bool SendLobbyText(CSteamID lobby, uint64_t channelID, uint8_t flag,
                       const std::u16string& text) const;
    // Delivers a line to the chat object and the chat listeners; a null name is the sender's
    // persona name.
    void DeliverChatText(const std::u16string* senderName, uint64_t senderID, uint64_t channelID,
                         uint8_t flag, const std::u16string& text);
    // Tells every chat lobby the ban list changed (account ids).
    void SendBanRefresh(const std::vector<uint32_t>& banned,
                        const std::vector<uint32_t>& unbanned) override;
    // Received lobby chat entries longer than the largest message and dropped.
    uint64_t GetOversizeMessageCount() const { return m_oversizeMessages; }

    // ---- Listeners ----
    void OnAdvertisementEvent(const AdvertisementEvent& event) override;
    void OnChatEvent(const ChatEvent& event) override;
    void OnMatchEvent(const MatchEvent& event) override;
    void OnPartyEvent(const PartyEvent& event) override;
    void OnQuickMatchEvent(const QuickMatchEvent& event) override;

    SteamChatNeighbours& GetNeighbours() const { return *m_neighbours; }
    // The network manager's chat object, or null.
    ChatInternal* GetChat() const;

private:
    class Callbacks;

    // Steam callbacks (steamchatmessages.cpp).
    void OnLobbyChatMessage(LobbyChatMsg_t* record);
    void OnPersonaStateChange(PersonaStateChange_t* record);
    void OnSessionChatMessage(const SessionChatMessageEvent& event);
    // A ban refresh another client sent: the lists go to the ban list job.
    void OnBanRefreshMessage(CSteamID sender, const std::vector<uint32_t>& banned,
                             const std::vector<uint32_t>& unbanned);
    // The channel a known lobby's messages belong to; false when none.
    bool FindLobbyChannel(CSteamID lobby, uint64_t& channelID) const;

    // UpdateBuiltInChannels, publish on change, then #Team's members.
    void RethinkBuiltInChannels();
    // Whether a "JoinChannelAsyncJob" for the id runs on the main job driver.
    bool IsJoinRunning(uint64_t channelID) const;
    // A LeaveChannelEvent (true) when the chat object holds the channel joined.
    void ReportChannelLeft(uint64_t channelID);

    std::unique_ptr<SteamChatNeighbours> m_ownNeighbours;
    SteamChatNeighbours* m_neighbours;
    std::unique_ptr<SteamGetNumberOfCurrentPlayersAsync> m_playerCount;
    std::unique_ptr<SteamChatLeaderboardAsync> m_banList;
    std::vector<SteamChatChannel> m_channels;  // in insertion order
    std::vector<std::u16string> m_publicNames;
    std::u16string m_defaultChannelName;
    bool m_searchStarted = false;
    int64_t m_lastSearchTime = 0;  // seconds of the network clock's calendar
    uint64_t m_oversizeMessages = 0;
    // One received lobby chat entry; the byte past the largest message tells a longer one.
    std::array<uint8_t, ChatLobbyMessage::kMaxMessageBytes + 1> m_receiveBuffer{};
    std::unique_ptr<Callbacks> m_callbacks;
};

// The permanent job that asks Steam for the number of players online once a minute (not while
// the local user plays a started match) and tells the chat listeners when the answer changed.
class SteamGetNumberOfCurrentPlayersAsync : public AsyncJob
{
public:
    static constexpr int64_t kIntervalSeconds = 60;

    explicit SteamGetNumberOfCurrentPlayersAsync(const SteamChatNeighbours& neighbours);
    // One step; always running.
    JobState Process() override;

    bool GetLastSuccess() const { return m_success; }
    int32_t GetLastCount() const { return m_count; }

private:
    const SteamChatNeighbours& m_neighbours;
    bool m_success = false;
    int32_t m_count = 0;
    int64_t m_requestTime;
    SafeSteamCall<NumberOfCurrentPlayers_t> m_call;
    int32_t m_step = 0;
};
}  // namespace Net

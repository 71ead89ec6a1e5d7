/*
 * Drives the chat service without a Steam client and records what it sends. Incoming lobby chat
 * takes two steps: the bytes are stored under a chat id and a callback carrying that id is queued,
 * then the service reads the bytes back by the id. Outgoing lobby chat is kept as raw bytes, while
 * match and party chat becomes lines of text in one shared list. The lobby fake and the ban boards
 * answer through the same call-result store, which belongs to the base fixture. A ban list pass is
 * not part of the set-up; a test that depends on the restricted state runs one itself.
 */
#pragma once

// The Steam chat service over the Steam fakes: lobbies with data, members and chat entries,
// a Steam service for the known lobbies, a chat object, job drivers, and neighbours whose
// match, party and quick-match state the test sets. Installed for the fixture's life.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kits/steam/steamcallbacks.h"
#include "kits/steam/steamremotestorage.h"
#include "kits/steam/steamuserstats.h"
#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/core/chatinternal.h"
#include "shared/network/internal/interfaces/matchinfo.h"
#include "shared/network/internal/interfaces/matchplayerinfo.h"
#include "shared/network/internal/interfaces/party/partymemberinfo.h"
#include "shared/network/steam/fakematchmaking.h"
#include "shared/network/steam/lobbydata.h"
#include "shared/network/steam/steamchatneighbours.h"
#include "shared/network/steam/steamchatservice.h"
#include "shared/network/steam/steamfakes.h"
#include "shared/network/steam/steamservice.h"

namespace chattest
{
// Chat entries besides the lobbies: what was sent, and the entries the test posts.
class ChatMatchmaking : public steamtest::LobbyMatchmaking
{
public:
    struct Sent
    {
        CSteamID lobby;
        std::vector<uint8_t> bytes;
    };
    struct Entry
    {
        CSteamID sender;
        std::vector<uint8_t> bytes;
    };

    // Takes a copy of the bytes, so the caller may reuse its buffer after the call. No callback is
    // posted, so a sent message is not heard back unless the test also calls Post. While
    // refuseSends is set, sends fail and leave no record.
    bool SendLobbyChatMsg(CSteamID lobby, const void* body, int size) override
    {
        if (refuseSends || body == nullptr || size < 1)
        {
            return false;
        }
        const auto* bytes = static_cast<const uint8_t*>(body);
        sent.push_back({lobby, std::vector<uint8_t>(bytes, bytes + size)});
        return true;
    }
    // The lobby argument is ignored, which works because one counter numbers the entries of all
    // lobbies. For an unknown id the type is still written, as invalid, but sender and data stay
    // untouched.
    int GetLobbyChatEntry(CSteamID, int chatID, CSteamID* sender, void* data, int size,
                          EChatEntryType* type) override
    {
        const auto found = entries.find(chatID);
        *type = found != entries.end() ? k_EChatEntryTypeChatMsg : k_EChatEntryTypeInvalid;
        if (found == entries.end())
        {
            return 0;
        }
        *sender = found->second.sender;
        // A short buffer truncates the entry: 10 stored bytes read with size 4 copy and return 4.
        // The entry is not removed, so it can be read again in full.
        const int copied = std::min(size, static_cast<int>(found->second.bytes.size()));
        std::copy_n(found->second.bytes.begin(), copied, static_cast<uint8_t*>(data));
        return copied;
    }
    // Posts an entry and its LobbyChatMsg_t; the service hears it at the next callback run.
    void Post(CSteamID lobby, CSteamID sender, std::vector<uint8_t> bytes)
    {
        const int chatID = nextChatID++;
        // Stored before the callback is posted, so that the entry can already be found when a
        // handler looks up the chat id from the record.
        entries[chatID] = {sender, std::move(bytes)};
        LobbyChatMsg_t record;
        record.m_ulSteamIDLobby = lobby.ToUint64();
        record.m_ulSteamIDUser = sender.ToUint64();
        record.m_eChatEntryType = k_EChatEntryTypeChatMsg;
        record.m_iChatID = static_cast<uint32_t>(chatID);
        SteamKit::PostCallback(record);
    }

    std::vector<Sent> sent;
    std::map<int, Entry> entries;
    int nextChatID = 1;
    bool refuseSends = false;
};

// Match, party and quick match as the test sets them; the chat object and drivers are the
// fixture's.
class FakeNeighbours : public Net::SteamChatNeighbours
{
public:
    Net::ChatInternal* GetChat() const override { return chat; }
    Net::AsyncJobDriver* GetJobDriver() const override { return jobs; }
    Net::AsyncJobDriver* GetPermanentJobDriver() const override { return permanent; }
    bool IsInConnectedMatch() const override { return inMatch; }
    // The output is overwritten even when the answer is false, so only the return value tells
    // whether there is match info.
    bool GetMatchInfo(Net::MatchInfo& out) const override
    {
        out = match;
        return hasMatchInfo;
    }
    void GetMatchPlayers(std::vector<Net::MatchPlayerInfo>& out) const override
    {
        out = inMatch ? players : std::vector<Net::MatchPlayerInfo>();
    }
    // Searches the list whatever inMatch says, unlike GetMatchPlayers, which gives an empty list
    // outside a match. The first player with the id wins, so a lookup of 0 finds the first empty
    // slot's player if there is one.
    bool GetMatchPlayer(uint64_t userID, Net::MatchPlayerInfo& out) const override
    {
        for (const Net::MatchPlayerInfo& player : players)
        {
            if (player.userID == userID)
            {
                out = player;
                return true;
            }
        }
        return false;
    }
    void BroadcastMatchChat(uint8_t flag, const std::u16string& text) override
    {
        // Flag 1 with the text "hi" gives "all 1 hi". Broadcasts, direct lines and party lines go
        // into the same list, so a test can check their order across the three.
        sessionLines.push_back("all " + std::to_string(flag) + " " + base::Utf16ToUtf8(text));
    }
    void SendMatchChat(uint64_t userID, uint8_t flag, const std::u16string& text) override
    {
        // The low 32 bits of a Steam id are its account number, so a message to account 7 with
        // flag 0 and the text "hi" reads "7 0 hi".
        sessionLines.push_back(std::to_string(userID & 0xFFFFFFFFu) + " " + std::to_string(flag) +
                               " " + base::Utf16ToUtf8(text));
    }
    bool IsQuickMatchIdle() const override { return quickMatchIdle; }
    bool GetFirstPartyID(uint64_t& partyID) const override
    {
        partyID = kParty;
        return hasParty;
    }
    bool IsPartyConnected(uint64_t) const override { return partyConnected; }
    // The party id is ignored here and in the other party calls, as there is one party at most.
    // The members are copied out even when hasParty is false.
    bool GetPartyMembers(uint64_t, std::vector<Net::PartyMemberInfo>& out) const override
    {
        out = partyMembers;
        return hasParty;
    }
    bool GetPartyLobby(uint64_t, uint64_t& lobbyID) const override
    {
        lobbyID = partyLobby;
        return hasParty;
    }
    void SendPartyText(uint64_t, const std::u16string& text) override
    {
        sessionLines.push_back("party " + base::Utf16ToUtf8(text));
    }
    bool HasOption(const char* name) const override
    {
        // Compares the characters, not the pointers, and answers true for this one option alone.
        return showSteamIDs && std::string(name) == Net::SteamChatService::kShowSteamIDsOption;
    }

    static constexpr uint64_t kParty = 0x50525459;

    Net::ChatInternal* chat = nullptr;
    Net::AsyncJobDriver* jobs = nullptr;
    Net::AsyncJobDriver* permanent = nullptr;
    bool inMatch = false;
    bool hasMatchInfo = false;
    Net::MatchInfo match;
    std::vector<Net::MatchPlayerInfo> players;
    bool quickMatchIdle = true;
    bool hasParty = false;
    bool partyConnected = false;
    std::vector<Net::PartyMemberInfo> partyMembers;
    uint64_t partyLobby = 0;
    bool showSteamIDs = false;
    std::vector<std::string> sessionLines;
};

// The chat ban boards as the ban list reads them: "Chat_1" holds one entry with the banned
// account ids (permanent bans) when any are set; every call completes at once.
class ChatBanBoards : public SteamKit::OfflineUserStats
{
public:
    explicit ChatBanBoards(SteamKit::CallResults& results) : m_results(results) {}

    SteamAPICall_t FindLeaderboard(const char* name) override
    {
        LeaderboardFindResult_t result;
        if (std::string(name) == "Chat_1" && !banned.empty())
        {
            result.m_hSteamLeaderboard = kBoard;
            result.m_bLeaderboardFound = 1;
        }
        return Complete(result);
    }
    int GetLeaderboardEntryCount(SteamLeaderboard_t handle) override
    {
        // Agrees with FindLeaderboard: once the banned list is empty, a handle found earlier also
        // reports no entries.
        return handle == kBoard && !banned.empty() ? 1 : 0;
    }
    SteamAPICall_t DownloadLeaderboardEntries(SteamLeaderboard_t handle, ELeaderboardDataRequest,
                                              int, int) override
    {
        LeaderboardScoresDownloaded_t result;
        result.m_hSteamLeaderboard = handle;
        // A fixed handle is enough, since GetDownloadedLeaderboardEntry ignores both the handle
        // and the index and builds its entry from the banned list at the time of the read.
        result.m_hSteamLeaderboardEntries = 1;
        result.m_cEntryCount = 1;
        return Complete(result);
    }
    bool GetDownloadedLeaderboardEntry(SteamLeaderboardEntries_t, int, LeaderboardEntry_t* entry,
                                       int32_t* details, int detailsMax) override
    {
        entry->m_steamIDUser = steamtest::User(50);
        // The count doubles as the write position below, so it has to start at 0.
        entry->m_cDetails = 0;
        for (const uint32_t account : banned)
        {
            // Each ban takes two details, the account and then a 0. Banned accounts 100 and 7 give
            // 100, 0, 7, 0 and a count of 4; with room for only 3 details the last 0 is dropped
            // and the count is 3.
            for (const int32_t value : {static_cast<int32_t>(account), 0})
            {
                if (entry->m_cDetails < detailsMax)
                {
                    details[entry->m_cDetails++] = value;
                }
            }
        }
        return true;
    }

    static constexpr SteamLeaderboard_t kBoard = 0x51;
    std::vector<uint32_t> banned;  // account ids

private:
    // Begins a call and completes it before the caller has the handle, so the answer is already
    // there when the caller first asks for it. The result type supplies the callback number, so
    // each Steam call needs only its filled record.
    template <class Result>
    SteamAPICall_t Complete(const Result& result)
    {
        const SteamAPICall_t call = m_results.Begin(Result::k_iCallback);
        m_results.Complete(call, &result, sizeof(result));
        return call;
    }

    SteamKit::CallResults& m_results;
};

class SteamChatFixture : public steamtest::SteamFixture
{
protected:
    // Adding this number to the banned list of the boards bans the local user, because SetUp
    // builds the user's id from it.
    static constexpr uint32_t kLocalAccount = 100;

    void SetUp() override
    {
        SteamFixture::SetUp();
        user.loggedOn = true;
        user.id = steamtest::User(kLocalAccount);
        friends.persona = "Local";
        SteamKit::SetMatchmakingForTesting(&lobbies);
        lobbies.callResults = &utils.results;
        steam = std::make_unique<Net::SteamService>();
        // The pointers are filled in before the chat service is built, so that it finds them set
        // from its constructor on.
        neighbours.chat = &chat;
        neighbours.jobs = &jobs;
        neighbours.permanent = &permanent;
        service = std::make_unique<Net::SteamChatService>(&neighbours);
    }
    void TearDown() override
    {
        SteamKit::SetUserStatsForTesting(nullptr);
        SteamKit::SetRemoteStorageForTesting(nullptr);
        // The chat service goes before the Steam service, the reverse of their creation, and the
        // lobby fake stays installed until both are gone, so their destructors can still reach it.
        service.reset();
        steam.reset();
        SteamKit::SetMatchmakingForTesting(nullptr);
        SteamFixture::TearDown();
    }

    // A chat lobby with its data, made known to the Steam service when `joined`.
    CSteamID ChatLobby(uint32_t account, const std::string& name, int32_t instance, bool joined,
                       CSteamID owner = steamtest::User(7))
    {
        const CSteamID id = steamtest::Lobby(account);
        auto lobby = lobbies.Add(id);
        lobby.owner = owner;
        lobby.members = {owner};
        if (joined && owner != user.id)
        {
            lobby.members.push_back(user.id);
        }
        lobby.data["type"] = "chat";
        lobby.data["name"] = name;
        lobby.data["instance"] = std::to_string(instance);
        if (joined)
        {
            steam->AddKnownLobby(id, Net::SteamService::kKnownLobbyChat);
        }
        return id;
    }
    // The match of the local user: connected, with its players (account, team; account 0 an
    // empty user id) in slots.
    void InMatch(uint32_t serviceType, uint32_t state,
                 const std::vector<std::pair<uint32_t, uint8_t>>& members)
    {
        // Sets both flags together; a test that needs a connected match without match info clears
        // hasMatchInfo afterwards.
        neighbours.inMatch = true;
        neighbours.hasMatchInfo = true;
        neighbours.match.serviceType = serviceType;
        neighbours.match.matchState = state;
        neighbours.match.matchID = steamtest::Lobby(900).ToUint64();
        // Both lists are emptied first, so a second call replaces the players instead of adding to
        // them.
        neighbours.match.slots.clear();
        neighbours.players.clear();
        for (const auto& [account, team] : members)
        {
            Net::MatchSlotInfo slot;
            // A Steam id also packs universe and account type above the account number, so an id
            // built from account 0 need not be 0. The literal 0 makes the slot truly empty.
            slot.userID = account != 0 ? steamtest::User(account).ToUint64() : 0;
            slot.teamID = team;
            slot.name = base::Utf8ToUtf16("P" + std::to_string(account));
            neighbours.match.slots.push_back(slot);
            // Built from the slot just made, so the two lists agree. Members {100, 1} and {0, 2}
            // give "P100" in team 1, then "P0" with user id 0 in team 2, in both lists.
            Net::MatchPlayerInfo player;
            player.userID = slot.userID;
            player.name = slot.name;
            player.slot = slot;
            neighbours.players.push_back(player);
        }
    }
    // Marks the channel joined in the chat object (listed first when it is not).
    void Joined(uint64_t channelID, std::vector<Net::ChatMember> members = {})
    {
        if (chat.FindChannel(channelID) == nullptr)
        {
            // Has the service announce its channels first, so that the chat object can pick up the
            // channel before it is marked joined. No join job runs.
            service->NotifyChannelsChanged();
        }
        chat.OnChannelJoined(channelID, members);
    }

    // Runs a pass of the ban list over `boards`; the restricted state it settled on.
    int32_t SettleBanList()
    {
        // Installed here and not in SetUp, so tests that never call this run without the ban
        // boards. They stay installed until TearDown.
        SteamKit::SetUserStatsForTesting(&boards);
        SteamKit::SetRemoteStorageForTesting(&storage);
        Net::SteamChatLeaderboardAsync* banList = service->GetBanListJob();
        // Moves the test clock on by a whole refresh interval, so that a new pass is due on each
        // call and later changes to the banned list are seen.
        clock.seconds += Net::kChatBanRefreshSeconds;
        for (int step = 0; step < 100; ++step)
        {
            permanent.Step(false);
            // The job may still be idle after the first step because its pass has not begun, so
            // idle counts only from the second step on. The limit of 100 steps keeps a job that
            // never settles from hanging the test; the state reached by then is returned.
            if (step > 0 && banList->GetState() == Net::SteamChatLeaderboardAsync::kStateIdle)
            {
                break;
            }
        }
        return service->GetRestrictedState();
    }

    ChatMatchmaking lobbies;
    // The call-result store is a base class member, so it exists before the boards take their
    // reference and outlives them.
    ChatBanBoards boards{utils.results};
    SteamKit::OfflineRemoteStorage storage;
    std::unique_ptr<Net::SteamService> steam;
    Net::ChatInternal chat;
    Net::AsyncJobDriver jobs;
    Net::AsyncJobDriver permanent;
    // Holds plain pointers to the chat object and the two drivers, which are declared above it and
    // so are destroyed after it.
    FakeNeighbours neighbours;
    std::unique_ptr<Net::SteamChatService> service;
};
}  // namespace chattest

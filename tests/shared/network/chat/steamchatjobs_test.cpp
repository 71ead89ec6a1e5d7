// The Steam chat service's channel jobs over the Steam fakes: the channel search's paging by
// instance and its consolidation of duplicate lobbies, the join by id moving through full
// lobbies to a new instance, the join by name's refusals, a second join of one channel, and the
// time-out of an unanswered create or enter call.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/base/utf.h"
#include "kits/steam/steamfriends.h"
#include "kits/steam/steamoffline.h"
#include "kits/steam/steamremotestorage.h"
#include "kits/steam/steamuserstats.h"
#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/core/chatevents.h"
#include "shared/network/core/chatinternal.h"
#include "shared/network/core/listener.h"
#include "shared/network/steam/fakematchmaking.h"
#include "shared/network/steam/lobbydata.h"
#include "shared/network/steam/steamchatjobs.h"
#include "shared/network/steam/steamchatneighbours.h"
#include "shared/network/steam/steamchatservice.h"
#include "shared/network/steam/steamfakes.h"
#include "shared/network/steam/steamservice.h"

namespace
{
using steamtest::Lobby;
using steamtest::User;

constexpr uint64_t kNone = ~uint64_t{0};
const CSteamID kLocal = User(100);

// Lobby creation and entry as calls the test answers, one pending call of each kind.
class ChatMatchmaking : public steamtest::LobbyMatchmaking
{
public:
    SteamAPICall_t CreateLobby(ELobbyType type, int maxMembers) override
    {
        calls.push_back("create " + std::to_string(type) + " " + std::to_string(maxMembers));
        created = callResults->Begin(LobbyCreated_t::k_iCallback);
        return created;
    }
    SteamAPICall_t JoinLobby(CSteamID lobby) override
    {
        calls.push_back("join " + std::to_string(lobby.GetAccountID()));
        entered = callResults->Begin(LobbyEnter_t::k_iCallback);
        enteredLobby = lobby;
        return entered;
    }
    // The pending create answers `lobby` with `result`; on success the local user owns it.
    void AnswerCreate(CSteamID lobby, EResult result = k_EResultOK)
    {
        LobbyCreated_t record;
        record.m_eResult = result;
        record.m_ulSteamIDLobby = lobby.ToUint64();
        if (result == k_EResultOK)
        {
            auto state = Add(lobby);
            state.owner = kLocal;
            state.members = {kLocal};
        }
        callResults->Complete(created, &record, sizeof(record));
    }
    // The pending enter answers `response`; on success the local user is a member.
    void AnswerEnter(uint32_t response)
    {
        LobbyEnter_t record;
        record.m_ulSteamIDLobby = enteredLobby.ToUint64();
        record.m_EChatRoomEnterResponse = response;
        if (response == k_EChatRoomEnterResponseSuccess)
        {
            Add(enteredLobby).members.push_back(kLocal);
        }
        callResults->Complete(entered, &record, sizeof(record));
    }
    // The calls of the kinds given ("join", "create", "leave", "list"...), in order.
    std::vector<std::string> Calls(const std::vector<std::string>& kinds)
    {
        std::vector<std::string> out;
        for (const std::string& call : Take())
        {
            for (const std::string& kind : kinds)
            {
                if (call.rfind(kind + " ", 0) == 0 || call == kind)
                {
                    out.push_back(call);
                }
            }
        }
        return out;
    }

    SteamAPICall_t created = k_uAPICallInvalid;
    SteamAPICall_t entered = k_uAPICallInvalid;
    CSteamID enteredLobby;
};

// No ban board exists: the ban list's first pass finds none, so the local user may chat.
class NoBoardsUserStats : public SteamKit::OfflineUserStats
{
public:
    SteamAPICall_t FindLeaderboard(const char*) override
    {
        const SteamAPICall_t call = results->Begin(LeaderboardFindResult_t::k_iCallback);
        LeaderboardFindResult_t none{};
        results->Complete(call, &none, sizeof(none));
        return call;
    }

    SteamKit::CallResults* results = nullptr;
};

class TestNeighbours : public Net::SteamChatNeighbours
{
public:
    Net::ChatInternal* GetChat() const override { return chat; }
    Net::AsyncJobDriver* GetJobDriver() const override { return jobs; }
    Net::AsyncJobDriver* GetPermanentJobDriver() const override { return permanent; }
    bool IsInConnectedMatch() const override { return false; }
    bool IsQuickMatchIdle() const override { return true; }
    bool GetFirstPartyID(uint64_t&) const override { return false; }
    bool HasOption(const char*) const override { return false; }

    Net::ChatInternal* chat = nullptr;
    Net::AsyncJobDriver* jobs = nullptr;
    Net::AsyncJobDriver* permanent = nullptr;
};

// The join and leave events heard, in order.
class ChatEventLog : public Net::ChatListener
{
public:
    struct Join
    {
        bool operator==(const Join&) const = default;
        friend void PrintTo(const Join& join, std::ostream* out)
        {
            *out << "{" << std::hex << join.requested << ", " << join.joined << std::dec << ", "
                 << join.code << "}";
        }
        uint64_t requested;
        uint64_t joined;
        int32_t code;
    };
    void OnChatEvent(const Net::ChatEvent& event) override
    {
        if (const auto* join = Net::EventAs<Net::JoinChannelEvent>(event))
        {
            joins.push_back({join->requestedID, join->channelID, join->resultCode});
        }
        if (const auto* leave = Net::EventAs<Net::LeaveChannelEvent>(event))
        {
            leaves.push_back({leave->channelID, leave->succeeded != 0});
        }
        if (Net::EventAs<Net::GetChatChannelsEvent>(event) != nullptr)
        {
            ++lists;
        }
    }

    std::vector<Join> joins;
    std::vector<std::pair<uint64_t, bool>> leaves;
    int lists = 0;
};

class SteamChatJobsTest : public steamtest::SteamFixture
{
protected:
    void SetUp() override
    {
        SteamFixture::SetUp();
        user.id = kLocal;
        user.loggedOn = true;
        SteamKit::SetMatchmakingForTesting(&lobbies);
        lobbies.callResults = &utils.results;
        stats.results = &utils.results;
        SteamKit::SetUserStatsForTesting(&stats);
        SteamKit::SetRemoteStorageForTesting(&storage);
        steam = std::make_unique<Net::SteamService>();
        neighbours.jobs = &jobs;
        neighbours.permanent = &permanent;
        service = std::make_unique<Net::SteamChatService>(&neighbours);
        chat = std::make_unique<Net::ChatInternal>(Net::ChatLinks{service.get(), &jobs});
        neighbours.chat = chat.get();
        AllowChat();
    }
    void TearDown() override
    {
        chat.reset();
        service.reset();
        steam.reset();
        SteamKit::SetUserStatsForTesting(nullptr);
        SteamKit::SetRemoteStorageForTesting(nullptr);
        SteamFixture::TearDown();
    }

    // Runs the ban list's first pass: no board, the local user is not restricted.
    void AllowChat()
    {
        for (int step = 0; step < 10 && service->GetRestrictedState() != 0; ++step)
        {
            permanent.Step(false);
        }
        ASSERT_EQ(service->GetRestrictedState(), 0);
    }

    // A chat lobby of another user with its data.
    CSteamID ChatLobby(uint32_t account, const std::string& name, int32_t instance, int members = 1)
    {
        const CSteamID id = Lobby(account);
        auto lobby = lobbies.Add(id);
        lobby.owner = User(account + 1000);
        lobby.members.assign(static_cast<size_t>(members), User(account + 1000));
        lobby.data = {{"type", "chat"},
                      {"name", name},
                      {"instance", std::to_string(instance)},
                      {"members", std::to_string(members)},
                      {"clan", "0"}};
        return id;
    }

    // A channel search job over the chat object's cache entry.
    Net::OwnedJob SearchJob()
    {
        Net::ChatChannelCache& cache = chat->GetChannelCache();
        Net::CacheKeyMap keys;
        keys[0] = cache.Find();
        return service->CreateChatChannelsAsync(
            std::make_unique<Net::CacheFetchRequest>(cache, std::move(keys)));
    }
    // Runs the search with one answered list per pass; the instance each pass started from.
    std::vector<int32_t> Search(const std::vector<std::vector<CSteamID>>& passes)
    {
        Net::OwnedJob job = SearchJob();
        std::vector<int32_t> starts;
        Net::JobState state = job->Process();
        for (const std::vector<CSteamID>& pass : passes)
        {
            if (lobbies.pendingList == k_uAPICallInvalid)
            {
                state = job->Process();
            }
            starts.push_back(
                static_cast<Net::SteamGetChatChannelsAsync&>(*job).GetLowestInstance());
            lobbies.listResult = pass;
            EXPECT_TRUE(lobbies.CompleteList());
            state = job->Process();
        }
        EXPECT_EQ(state, Net::kJobFinished);
        EXPECT_EQ(lobbies.pendingList, k_uAPICallInvalid) << "a pass more than the test gave";
        clock.seconds += Net::SteamGetChatChannelsAsync::kSearchSpacingSeconds;
        return starts;
    }
    // Steps the job until it ends (at most `steps`); its last state.
    static Net::JobState Run(Net::AsyncJob& job, int steps = 5)
    {
        Net::JobState state = Net::kJobWaiting;
        for (int step = 0; step < steps && state != Net::kJobFinished; ++step)
        {
            state = job.Process();
        }
        return state;
    }

    ChatMatchmaking lobbies;
    NoBoardsUserStats stats;
    SteamKit::OfflineRemoteStorage storage;
    Net::AsyncJobDriver permanent;  // steps the service's ban list and player count jobs
    TestNeighbours neighbours;
    ChatEventLog events;
    std::unique_ptr<Net::SteamService> steam;
    std::unique_ptr<Net::SteamChatService> service;
    std::unique_ptr<Net::ChatInternal> chat;
    Net::AsyncJobDriver jobs;  // its jobs go first
};

// A full pass (50 lobbies) starts the next one at the largest instance seen when the lobbies
// already listed spread over several, else one above its own start; a short pass ends the
// search, whose list reaches the chat object.
TEST_F(SteamChatJobsTest, SearchPagesByInstance)
{
    auto lobbiesAt = [this](uint32_t first, const std::vector<int32_t>& instances)
    {
        std::vector<CSteamID> ids;
        for (size_t at = 0; at < 50; ++at)
        {
            ids.push_back(ChatLobby(first + static_cast<uint32_t>(at), "Room",
                                    instances[at % instances.size()]));
        }
        return ids;
    };
    const std::vector<CSteamID> spread = lobbiesAt(1, {1, 2, 3});
    const std::vector<CSteamID> single = lobbiesAt(101, {2});
    struct Case
    {
        const char* what;
        std::vector<std::vector<CSteamID>> passes;
        std::vector<int32_t> starts;
    };
    const std::vector<Case> cases = {
        {"all new to the list", {spread, {}}, {1, 2}},
        {"listed, instances 1 to 3", {spread, {}}, {1, 3}},
        {"new, all of one instance", {single, {}}, {1, 2}},
        {"listed again, one instance", {single, {}}, {1, 2}},
        {"a short pass", {{spread[0]}}, {1}},
    };
    for (const Case& row : cases)
    {
        lobbies.Take();
        EXPECT_EQ(Search(row.passes), row.starts) << row.what;
        const std::vector<std::string> calls = lobbies.Take();
        EXPECT_NE(std::find(calls.begin(), calls.end(),
                            "filter instance 2 " + std::to_string(row.starts.back())),
                  calls.end())
            << row.what;
        EXPECT_NE(std::find(calls.begin(), calls.end(),
                            "near instance " + std::to_string(row.starts.back())),
                  calls.end())
            << row.what;
    }
    EXPECT_EQ(events.lists, static_cast<int>(cases.size()));
    // The last search saw one lobby: the others are gone from the chat object's records.
    ASSERT_EQ(chat->GetChannelRecords().size(), 1u);
    EXPECT_EQ(chat->GetChannelRecords()[0].name, u"Room.1");
}
// A join by id of a numbered channel whose lobby answers "full" or "closed" moves to the next
// lobby of the name, and past the last creates the lowest free instance; a lobby gone drops
// its channel and is made again at its instance; a named channel (instance 0) does not move on.
TEST_F(SteamChatJobsTest, JoinMovesThroughFullLobbiesToANewInstance)
{
    const CSteamID first = ChatLobby(11, "Room", 1);
    const CSteamID second = ChatLobby(12, "Room", 2);
    const CSteamID named = ChatLobby(13, "Lounge", 0);
    Search({{first, second, named}});
    struct Case
    {
        const char* what;
        CSteamID channel;
        std::vector<uint32_t> responses;  // the enter calls' answers, in order
        std::vector<std::string> calls;
        int32_t code;
        int32_t instanceWritten;  // the created lobby's "instance"; -1 none created
    };
    const std::vector<Case> cases = {
        {"both full", first, {4, 4}, {"join 11", "join 12", "create 3 250"}, 0, 3},
        {"full, then closed", first, {4, 3}, {"join 11", "join 12", "create 3 250"}, 0, 3},
        {"the second full", second, {4}, {"join 12", "create 3 250"}, 0, 3},
        {"gone", second, {2}, {"join 12", "create 3 250"}, 0, 2},
        {"named and full", named, {4}, {"join 13"}, 5, -1},
        {"banned", first, {6}, {"join 11"}, 5, -1},
    };
    uint32_t nextLobby = 50;
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.what);
        Search({{first, second, named}});
        lobbies.Take();
        events.joins.clear();
        Net::OwnedJob job = service->JoinChannelByID(row.channel.ToUint64(), 1);
        EXPECT_EQ(job->Process(), Net::kJobWaiting);
        for (uint32_t response : row.responses)
        {
            lobbies.AnswerEnter(response);
            job->Process();
        }
        const CSteamID made = Lobby(nextLobby++);
        if (row.instanceWritten >= 0)
        {
            lobbies.AnswerCreate(made);
        }
        EXPECT_EQ(Run(*job), Net::kJobFinished);
        EXPECT_EQ(lobbies.Calls({"join", "create"}), row.calls);
        const uint64_t joined = row.instanceWritten >= 0 ? made.ToUint64() : kNone;
        EXPECT_EQ(events.joins,
                  (std::vector<ChatEventLog::Join>{{row.channel.ToUint64(), joined, row.code}}));
        if (row.instanceWritten >= 0)
        {
            EXPECT_EQ(lobbies.Add(made).data["instance"], std::to_string(row.instanceWritten));
            EXPECT_EQ(lobbies.Add(made).data["name"], "Room");
            ASSERT_NE(service->FindChannel(made.ToUint64()), nullptr);
            EXPECT_EQ(service->FindChannel(made.ToUint64())->displayName,
                      u"Room." + base::Utf8ToUtf16(std::to_string(row.instanceWritten)));
            ASSERT_NE(chat->FindChannel(made.ToUint64()), nullptr);
            EXPECT_TRUE(chat->FindChannel(made.ToUint64())->joined);
            steam->LeaveKnownLobby(made);
            lobbies.lobbies.erase(made.ToUint64());
        }
        if (row.responses == std::vector<uint32_t>{2})
        {
            EXPECT_EQ(service->FindChannel(row.channel.ToUint64()), nullptr);
        }
    }
}

// A join by name refuses a name that carries an instance number or is no channel name (here a
// public channel's) with code 3 and no Steam call; a valid name searches for the named lobby by
// its key.
TEST_F(SteamChatJobsTest, JoinByNameRefusesNumberedAndInvalidNames)
{
    service->SetPublicChannels({u"General"});
    struct Case
    {
        std::u16string name;
        bool searches;
    };
    const std::vector<Case> cases = {
        {u"Room.5", false},  {u"Room.1", false}, {u"Room.98", false}, {u"#Room", false},
        {u"general", false}, {u"Room.99", true}, {u"Room.0", true},   {u"Room", true},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(base::Utf16ToUtf8(row.name));
        lobbies.Take();
        events.joins.clear();
        Net::OwnedJob job = service->JoinChannelByName(row.name);
        Net::JobState state = job->Process();
        const std::vector<std::string> calls = lobbies.Take();
        if (!row.searches)
        {
            EXPECT_EQ(state, Net::kJobFinished);
            EXPECT_TRUE(calls.empty()) << calls.front();
            EXPECT_EQ(events.joins, (std::vector<ChatEventLog::Join>{{kNone, kNone, 3}}));
            continue;
        }
        std::string upper = base::Utf16ToUtf8(row.name);
        for (char& c : upper)
        {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        EXPECT_NE(std::find(calls.begin(), calls.end(), "filter key 0 " + upper), calls.end());
        EXPECT_NE(std::find(calls.begin(), calls.end(), "filter instance 0 0"), calls.end());
        EXPECT_TRUE(events.joins.empty());
        // Nothing found: the named lobby is created.
        lobbies.listResult.clear();
        lobbies.CompleteList();
        job->Process();
        EXPECT_EQ(lobbies.Calls({"create"}), std::vector<std::string>{"create 3 250"});
        const CSteamID made = Lobby(60);
        lobbies.AnswerCreate(made);
        EXPECT_EQ(Run(*job), Net::kJobFinished);
        EXPECT_EQ(events.joins, (std::vector<ChatEventLog::Join>{{kNone, made.ToUint64(), 0}}));
        EXPECT_EQ(lobbies.Add(made).data["key"], upper);
        EXPECT_EQ(lobbies.Add(made).data["instance"], "0");
        steam->LeaveKnownLobby(made);
        service->RemoveChannel(made.ToUint64());
        lobbies.lobbies.erase(made.ToUint64());
    }
}

// While a join of a channel runs on the job driver, a second join of the same id answers code 1
// at once; the first goes on.
TEST_F(SteamChatJobsTest, ASecondJoinOfOneChannelAnswersBusy)
{
    const CSteamID room = ChatLobby(11, "Room", 1);
    Search({{room}});
    jobs.AddJob(service->JoinChannelByID(room.ToUint64(), 0).release());
    jobs.AddJob(service->JoinChannelByID(room.ToUint64(), 0).release());
    jobs.Step(false);
    EXPECT_EQ(events.joins, (std::vector<ChatEventLog::Join>{{room.ToUint64(), kNone, 1}}));
    EXPECT_EQ(lobbies.Calls({"join"}), std::vector<std::string>{"join 11"});
    lobbies.AnswerEnter(k_EChatRoomEnterResponseSuccess);
    jobs.Step(false);
    ASSERT_EQ(events.joins.size(), 2u);
    EXPECT_EQ(events.joins[1], (ChatEventLog::Join{room.ToUint64(), room.ToUint64(), 0}));
    EXPECT_FALSE(jobs.IsJobRunning(Net::SteamJoinChannelByIDAsyncJob::kName, nullptr));
}

// Two lobbies of one name and instance: a client in the newer (higher id) one joins the older
// and then leaves the newer; a client not in the newer one just forgets it.
TEST_F(SteamChatJobsTest, DuplicateLobbiesMergeIntoTheOlder)
{
    const CSteamID older = ChatLobby(21, "Room", 1);
    const CSteamID newer = ChatLobby(22, "room", 1);
    for (bool inNewer : {false, true})
    {
        SCOPED_TRACE(inNewer ? "in the newer lobby" : "in neither");
        events.joins.clear();
        events.leaves.clear();
        if (inNewer)
        {
            lobbies.Add(newer).members.push_back(kLocal);
            steam->AddKnownLobby(newer, Net::SteamService::kKnownLobbyChat);
        }
        lobbies.Take();
        Net::OwnedJob job = SearchJob();
        job->Process();
        lobbies.listResult = {newer, older};
        lobbies.CompleteList();
        const Net::JobState state = job->Process();
        if (!inNewer)
        {
            EXPECT_EQ(state, Net::kJobFinished);
            EXPECT_TRUE(lobbies.Calls({"join", "leave"}).empty());
            EXPECT_NE(service->FindChannel(older.ToUint64()), nullptr);
            EXPECT_EQ(service->FindChannel(newer.ToUint64()), nullptr);
            clock.seconds += Net::SteamGetChatChannelsAsync::kSearchSpacingSeconds;
            continue;
        }
        // The search waits for the consolidation join before it ends.
        EXPECT_EQ(state, Net::kJobWaiting);
        EXPECT_EQ(lobbies.Calls({"join"}), std::vector<std::string>{"join 21"});
        lobbies.AnswerEnter(k_EChatRoomEnterResponseSuccess);
        EXPECT_EQ(Run(*job), Net::kJobFinished);
        EXPECT_EQ(lobbies.Calls({"leave"}),
                  std::vector<std::string>{"leave " + std::to_string(newer.ToUint64())});
        EXPECT_EQ(events.joins, (std::vector<ChatEventLog::Join>{{kNone, older.ToUint64(), 0}}));
        EXPECT_EQ(events.leaves,
                  (std::vector<std::pair<uint64_t, bool>>{{newer.ToUint64(), true}}));
        EXPECT_TRUE(steam->IsKnownLobby(older));
        EXPECT_FALSE(steam->IsKnownLobby(newer));
    }
}

// A create or enter call Steam leaves unanswered, or a join by name's search, fails its join after
// 10 seconds with one event of code 5; an enter abandoned so is left, so that a late answer keeps
// nobody in the lobby.
TEST_F(SteamChatJobsTest, AnUnansweredCallFailsTheJoinAfterTenSeconds)
{
    service->SetPublicChannels({u"General"});
    const CSteamID room = ChatLobby(11, "Room", 1);
    Search({{room}});
    uint64_t pending = kNone;
    for (const Net::SteamChatChannel& channel : service->GetChannels())
    {
        pending =
            Net::GetChatChannelKind(channel.id) == Net::kChatChannelPending ? channel.id : pending;
    }
    ASSERT_NE(pending, kNone);
    struct Case
    {
        const char* what;
        std::function<Net::OwnedJob()> make;
        std::vector<std::string> calls;  // the call made, then what follows the time-out
        uint64_t requested;
        bool answerList = true;  // a join by name's search is answered (with nothing)
    };
    const std::vector<Case> cases = {
        {"enter",
         [&] { return service->JoinChannelByID(room.ToUint64(), 0); },
         {"join 11", "leave " + std::to_string(room.ToUint64())},
         room.ToUint64()},
        {"create", [&] { return service->JoinChannelByID(pending, 0); }, {"create 3 250"}, pending},
        {"create by name",
         [&] { return service->JoinChannelByName(u"Lounge"); },
         {"create 3 250"},
         kNone},
        {"search by name", [&] { return service->JoinChannelByName(u"Lounge"); }, {}, kNone, false},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.what);
        events.joins.clear();
        lobbies.Take();
        Net::OwnedJob job = row.make();
        job->Process();
        if (lobbies.pendingList != k_uAPICallInvalid && row.answerList)
        {
            lobbies.listResult.clear();
            lobbies.CompleteList();
            job->Process();
        }
        clock.seconds += 9;
        EXPECT_NE(job->Process(), Net::kJobFinished);
        EXPECT_TRUE(events.joins.empty());
        clock.seconds += 1;
        EXPECT_EQ(Run(*job), Net::kJobFinished);
        EXPECT_EQ(events.joins, (std::vector<ChatEventLog::Join>{{row.requested, kNone, 5}}));
        EXPECT_EQ(lobbies.Calls({"join", "create", "leave"}), row.calls);
        // Other searches may go on.
        EXPECT_FALSE(steam->IsLobbyListTurnTaken());
    }
}

// The slots' choice of job: a name or id of a clan channel searches for the group's named lobby,
// another listed name joins by id; the default channel is a known lobby channel of the default
// name when there is one, else its last lobby channel, else its pending channel, else none
// (code 5).
TEST_F(SteamChatJobsTest, TheSlotsChooseTheJoin)
{
    const CSteamID clan(77, 0, CSteamID::kAccountTypeClan, CSteamID::kUniversePublic);
    class ClanFriends : public steamtest::FakeFriends
    {
    public:
        const char* GetClanTag(CSteamID) override { return "Wolves"; }
    } clanFriends;
    clanFriends.clans = {clan};
    SteamKit::SetFriendsForTesting(&clanFriends);
    struct Case
    {
        const char* what;
        std::vector<CSteamID> lobbies;  // found by the search, in order
        std::vector<CSteamID> known;    // of those, the lobbies the local user is in
        uint64_t expected;              // the default channel; 0: the pending one
    };
    const CSteamID first = ChatLobby(31, "General", 1);
    const CSteamID second = ChatLobby(32, "General", 2);
    const CSteamID other = ChatLobby(33, "Other", 1);
    const std::vector<Case> cases = {
        {"only the pending channel", {other}, {}, 0},
        {"the last lobby channel", {first, second, other}, {}, second.ToUint64()},
        {"a known lobby channel", {first, second}, {first}, first.ToUint64()},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.what);
        service->SetPublicChannels({u"General"});
        for (CSteamID lobby : row.known)
        {
            steam->AddKnownLobby(lobby, Net::SteamService::kKnownLobbyChat);
        }
        Search({row.lobbies});
        uint64_t expected = row.expected;
        for (const Net::SteamChatChannel& channel : service->GetChannels())
        {
            if (expected == 0 && Net::GetChatChannelKind(channel.id) == Net::kChatChannelPending)
            {
                expected = channel.id;
            }
        }
        Net::OwnedJob job = service->JoinDefaultChannel();
        const auto* byID = dynamic_cast<const Net::SteamJoinChannelByIDAsyncJob*>(job.get());
        ASSERT_NE(byID, nullptr);
        EXPECT_EQ(byID->GetRequestedID(), expected);
        for (CSteamID lobby : row.known)
        {
            steam->RemoveKnownLobby(lobby);
        }
    }

    // The clan's channel by id searches for the group's named lobby; a listed name joins by id.
    ASSERT_NE(service->FindChannel(clan.ToUint64()), nullptr);
    EXPECT_NE(dynamic_cast<Net::SteamJoinChannelByNameAsyncJob*>(
                  service->JoinChannelByID(clan.ToUint64(), 1).get()),
              nullptr);
    EXPECT_NE(dynamic_cast<Net::SteamJoinChannelByIDAsyncJob*>(
                  service->JoinChannelByName(u"general.1").get()),
              nullptr);

    // No default name: the join fails at once.
    service->SetPublicChannels({});
    events.joins.clear();
    Net::OwnedJob none = service->JoinDefaultChannel();
    EXPECT_EQ(Run(*none), Net::kJobFinished);
    EXPECT_EQ(events.joins, (std::vector<ChatEventLog::Join>{{kNone, kNone, 5}}));
    SteamKit::SetFriendsForTesting(&friends);
}

// A leave: a known lobby channel's lobby is left (success, the channel marked left); a listed
// channel whose lobby the Steam service does not know, an unknown id and a built-in channel not
// joined fail; each ends with one LeaveChannelEvent.
TEST_F(SteamChatJobsTest, LeavingNeedsAKnownLobby)
{
    const CSteamID joined = ChatLobby(41, "Room", 1);
    const CSteamID listed = ChatLobby(42, "Room", 2);
    Search({{joined, listed}});
    Net::OwnedJob join = service->JoinChannelByID(joined.ToUint64(), 0);
    join->Process();
    lobbies.AnswerEnter(k_EChatRoomEnterResponseSuccess);
    ASSERT_EQ(Run(*join), Net::kJobFinished);
    ASSERT_TRUE(chat->IsChannelJoined(joined.ToUint64()));
    struct Case
    {
        uint64_t channel;
        bool success;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases = {
        {joined.ToUint64(), true, {"leave " + std::to_string(joined.ToUint64())}},
        {listed.ToUint64(), false, {}},
        {Lobby(49).ToUint64(), false, {}},
        {Net::SteamChatService::kPartyChannel, false, {}},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.channel);
        lobbies.Take();
        events.leaves.clear();
        Net::OwnedJob leave = service->LeaveChannel(row.channel);
        EXPECT_EQ(leave->Process(), Net::kJobFinished);
        EXPECT_EQ(events.leaves,
                  (std::vector<std::pair<uint64_t, bool>>{{row.channel, row.success}}));
        EXPECT_EQ(lobbies.Calls({"leave"}), row.calls);
    }
    EXPECT_FALSE(chat->IsChannelJoined(joined.ToUint64()));
    EXPECT_FALSE(steam->IsKnownLobby(joined));
}

// A join by name takes the first lobby the search finds: one the local user is in answers 2,
// one of a Steam group the user is not in answers 4, any other is entered and registered.
TEST_F(SteamChatJobsTest, JoinByNameEntersTheFoundLobby)
{
    const CSteamID group(88, 0, CSteamID::kAccountTypeClan, CSteamID::kUniversePublic);
    struct Case
    {
        const char* what;
        std::string clan;  // the lobby's "clan"
        bool known;
        std::vector<std::string> calls;
        int32_t code;
    };
    const std::vector<Case> cases = {
        {"already in it", "0", true, {}, 2},
        {"another group's", Net::LobbyData::FormatID(group.ToUint64()), false, {}, 4},
        {"found", "0", false, {"join 51"}, 0},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.what);
        const CSteamID lounge = ChatLobby(51, "Lounge", 0);
        lobbies.Add(lounge).data["clan"] = row.clan;
        if (row.known)
        {
            steam->AddKnownLobby(lounge, Net::SteamService::kKnownLobbyChat);
        }
        events.joins.clear();
        Net::OwnedJob job = service->JoinChannelByName(u"Lounge");
        job->Process();
        lobbies.Take();
        lobbies.listResult = {lounge, ChatLobby(52, "Lounge", 0)};
        lobbies.CompleteList();
        job->Process();
        if (row.code == 0)
        {
            lobbies.AnswerEnter(k_EChatRoomEnterResponseSuccess);
        }
        EXPECT_EQ(Run(*job), Net::kJobFinished);
        EXPECT_EQ(lobbies.Calls({"join", "create"}), row.calls);
        const uint64_t joined = row.code == 0 ? lounge.ToUint64() : kNone;
        EXPECT_EQ(events.joins, (std::vector<ChatEventLog::Join>{{kNone, joined, row.code}}));
        if (row.code == 0)
        {
            ASSERT_NE(service->FindChannel(lounge.ToUint64()), nullptr);
            EXPECT_EQ(service->FindChannel(lounge.ToUint64())->displayName, u"Lounge");
            EXPECT_TRUE(chat->IsChannelJoined(lounge.ToUint64()));
        }
        steam->RemoveKnownLobby(lounge);
    }
}
}  // namespace

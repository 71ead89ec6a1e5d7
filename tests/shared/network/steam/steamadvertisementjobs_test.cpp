// The Steam advertisement service's jobs and writer over the Steam fakes, where a test decides
// every Steam answer and sees every call.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fakematchmaking.h"
#include "kits/steam/steamapps.h"
#include "onlinelobbyfixture.h"
#include "shared/network/core/advertisementcaches.h"
#include "shared/network/core/onlineadvertisementjobs.h"
#include "shared/network/steam/lobbydata.h"
#include "shared/network/steam/steamadvertisementjobs.h"
#include "shared/network/steam/steamadvertisementservice.h"
#include "shared/network/steam/steamgetadvertisementsasync.h"
#include "shared/network/steam/steamservice.h"
#include "support/tracecapture.h"

namespace
{
using Net::AdvertisementInfo;
using Net::MatchInfo;
using Net::OnlineJoinAsync;
using Lines = std::vector<std::string>;

const CSteamID kLocal = steamtest::User(1001);
const CSteamID kBob = steamtest::User(1002);
const CSteamID kCarol = steamtest::User(1003);
const CSteamID kLobby = steamtest::Lobby(777);

// An object of this class is a member of the fixture, so a pure virtual added to ISteamApps needs
// an override here before any of these tests compile.
class FakeApps : public ISteamApps
{
public:
    bool BIsVACBanned() override { return banned; }
    const char* GetCurrentGameLanguage() override { return "english"; }
    bool banned = false;
};

// The lobby fakes with lobby creation and entry as calls the test answers.
class JoiningMatchmaking : public steamtest::LobbyMatchmaking
{
public:
    // The call is logged before refuseCalls is looked at, so a refused attempt shows up as well.
    // The type is logged as its enum number: a public lobby for one member reads "create 2 1", a
    // private one "create 0 1". callResults must point at a result table first, as SetUp arranges.
    SteamAPICall_t CreateLobby(ELobbyType type, int maxMembers) override
    {
        calls.push_back("create " + std::to_string(type) + " " + std::to_string(maxMembers));
        pending = refuseCalls ? k_uAPICallInvalid : callResults->Begin(LobbyCreated_t::k_iCallback);
        return pending;
    }
    SteamAPICall_t JoinLobby(CSteamID lobby) override
    {
        calls.push_back("join " + std::to_string(lobby.ToUint64()));
        // There is one handle for both kinds of call. A new create or join overwrites it, and an
        // earlier call that is still open can then no longer be answered through Answer or
        // FailCall.
        pending = refuseCalls ? k_uAPICallInvalid : callResults->Begin(LobbyEnter_t::k_iCallback);
        return pending;
    }
    // The record type must fit the call that is pending: LobbyCreated_t after CreateLobby,
    // LobbyEnter_t after JoinLobby. Answering only completes the call result; the job notices it
    // in its next Process, which is why the tests step the job once more afterwards.
    template <typename Record>
    void Answer(const Record& record)
    {
        callResults->Complete(pending, &record, sizeof(record));
    }
    // This fails the call itself, so no record arrives at all. That differs from a record carrying
    // a bad result: for hosting, a refusal clears the description while a failed call leaves it
    // alone.
    void FailCall() { callResults->Fail(pending, k_ESteamAPICallFailureNetworkFailure); }

    SteamAPICall_t pending = k_uAPICallInvalid;
    bool refuseCalls = false;  // no call can be made (the offline client)
};

// Users are kept in the order of the calls, with repeats, so comparing the whole vector also
// catches a player recorded twice or out of slot order.
class RecordingFriends : public steamtest::FakeFriends
{
public:
    void SetPlayedWith(CSteamID user) override { playedWith.push_back(user); }
    std::vector<CSteamID> playedWith;
};

class SteamAdvertisementJobsTest : public steamtest::SteamFixture
{
protected:
    // The fakes are installed before SteamService is constructed, and TearDown destroys the
    // service before it removes them, so whatever the service reaches for at either end of its
    // life is still in place.
    void SetUp() override
    {
        SteamFixture::SetUp();
        user.id = kLocal;
        user.loggedOn = true;
        SteamKit::SetMatchmakingForTesting(&lobbies);
        SteamKit::SetFriendsForTesting(&recordingFriends);
        SteamKit::SetAppsForTesting(&apps);
        // The lobby fake starts its calls in the table of the utils fake, so both speak of the
        // same handles. CreateLobby and JoinLobby go through this pointer, so it has to be set
        // before a job runs.
        lobbies.callResults = &utils.results;
        steam = std::make_unique<Net::SteamService>();
        service.SetNeighbours(&neighbours);
        neighbours.build = steamtest::TestBuild();
    }
    void TearDown() override
    {
        steam.reset();
        // The pointer refers to a member of this fixture, which is destroyed after each test; left
        // installed, it would dangle into the next one.
        SteamKit::SetAppsForTesting(nullptr);
        SteamFixture::TearDown();
    }

    // The lobby the local user hosts, as Steam and the Steam service know it.
    void HostLobby()
    {
        // Both sides have to know the lobby: the matchmaking fake holds its owner and members, and
        // SteamService holds its kind. The closing Take throws away calls logged so far, so a
        // later check sees just what the code under test did.
        auto lobby = lobbies.Add(kLobby);
        lobby.owner = kLocal;
        lobby.members = {kLocal};
        steam->AddKnownLobby(kLobby, Net::kLobbyKindMatch);
        lobbies.Take();
    }
    std::vector<std::string> Sets()
    {
        std::vector<std::string> sets;
        for (const std::string& call : lobbies.Take())
        {
            if (call.rfind("set ", 0) == 0 || call.rfind("limit ", 0) == 0)
            {
                sets.push_back(call.substr(0, call.find('=')));
            }
        }
        return sets;
    }

    JoiningMatchmaking lobbies;
    RecordingFriends recordingFriends;
    FakeApps apps;
    std::unique_ptr<Net::SteamService> steam;
    Net::SteamAdvertisementService service;
    steamtest::TestNeighbours neighbours;
};

// Every key in its order, "version" last; the same record again sends nothing.
TEST_F(SteamAdvertisementJobsTest, WriterSetsEveryKeyInOrderOnce)
{
    // The lobby must be known and hosted before the writer runs, and matchID below has to name
    // that same lobby.
    HostLobby();
    MatchInfo match = steamtest::TestMatch({0, 2}, {kLocal.ToUint64()});
    match.matchID = kLobby.ToUint64();
    match.url = "match://pub/user/1001";
    testsupport::TraceCapture traces("SetLobbyData: ");
    // The return value tells whether anything was sent: true for this first write, false for the
    // unchanged repeat further down. The neighbours hold no ratings here, hence the one trace line
    // about slot 0; slot 1 has no player and is not mentioned.
    EXPECT_TRUE(service.SetLobbyData(match));
    EXPECT_EQ(traces.Lines(),
              Lines{"SetLobbyData: unable to determine rating for slot 0 (steam://pub/user/1001)"});
    // Since Sets also keeps "limit " entries, this exact list shows that the member limit was not
    // sent again: of the slot types 0 and 2 only one counts as a place, which the lobby already
    // offers.
    EXPECT_EQ(Sets(),
              (Lines{"set url",        "set sessionName", "set mapName",    "set maxPlayerCount",
                     "set matchType",  "set matchTypeID", "set options",    "set serviceBlob",
                     "set matchState", "set modName",     "set modVersion", "set appBinaryCRC",
                     "set dataCRC",    "set modDllCRC",   "set isDevMode",  "set isVACBanned",
                     "set region",     "set slot.0",      "set slot.1",     "set version"}));
    // Add is called for an id that already exists, and has to give back the lobby with the data
    // the writer stored rather than a fresh one.
    auto lobby = lobbies.Add(kLobby);
    EXPECT_EQ(lobby.data["serviceBlob"], "0102");
    EXPECT_EQ(lobby.data["matchTypeID"], "0");
    EXPECT_EQ(lobby.memberLimit, 1);  // one member place, as it was

    // The Sets call above emptied the log, so the empty list checked next covers this second write
    // alone.
    EXPECT_FALSE(service.SetLobbyData(match));
    EXPECT_EQ(Sets(), Lines{});
    match.options.clear();
    service.SetLobbyData(match);
    // A key whose value has become empty is deleted from the lobby, not set to empty text. Take is
    // used because Sets would filter the deletion out, and the single entry shows that the other
    // keys were left alone.
    EXPECT_EQ(lobbies.Take(), Lines{"delete options"});
}

// The host's rating window while the quick-match search polls, from the tuning and the
// search's iteration.
TEST_F(SteamAdvertisementJobsTest, WriterRatingWindow)
{
    constexpr uint32_t kUnset = Net::AutomatchTuning::kUnset;
    struct Case
    {
        const char* name;
        bool polling;
        uint32_t factor;
        uint32_t windowMinimum;
        uint32_t windowMaximum;
        uint32_t iteration;
        std::string low;
        std::string high;
    };
    // The lobby rating is the mean of 1400 and 1600, so 1500, and the window reaches factor times
    // iteration to either side. 100 * 3 gives 1200 to 1800. 100 * 1 is raised to 250, giving 1250
    // to 1750. 100 * 9 is lowered to 400, giving 1100 to 1900. Without that maximum, 900 would
    // give 600 to 2400, which the rating bounds cut to 1000 and 2000. With no factor, the window
    // minimum and maximum do not matter.
    const Case cases[] = {
        {"factor times iteration", true, 100, kUnset, kUnset, 3, "1200", "1800"},
        {"raised to the minimum", true, 100, 250, kUnset, 1, "1250", "1750"},
        {"lowered to the maximum", true, 100, kUnset, 400, 9, "1100", "1900"},
        {"held by the rating bounds", true, 100, kUnset, kUnset, 9, "1000", "2000"},
        {"no factor: the bounds", true, kUnset, 250, 400, 3, "1000", "2000"},
        {"not polling: no window", false, 100, kUnset, kUnset, 3, "", ""},
    };
    neighbours.traceScoring = true;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        HostLobby();
        // The lobby is shared by all cases, so its data is emptied first; otherwise a "ratingMin"
        // written by one case could still be there when the next one is checked.
        lobbies.Add(kLobby).data.clear();
        testsupport::TraceCapture traces("SetLobbyData: slot ");
        neighbours.ratings = {{kLocal.ToUint64(), 1400}, {kBob.ToUint64(), 1600}};
        neighbours.polling = c.polling;
        neighbours.search.iteration = c.iteration;
        neighbours.hasTuning = true;
        neighbours.tuning.MinimumRating = 1000;
        neighbours.tuning.MaximumRating = 2000;
        neighbours.tuning.WindowTimeFactor = c.factor;
        neighbours.tuning.WindowMinimum = c.windowMinimum;
        neighbours.tuning.WindowMaximum = c.windowMaximum;
        // Three open slots but two players: the empty slot counts towards the member limit of 3,
        // yet neither towards the mean rating nor in the traced slots.
        MatchInfo match = steamtest::TestMatch({0, 0, 0}, {kLocal.ToUint64(), kBob.ToUint64()});
        match.matchID = kLobby.ToUint64();
        match.isRanked = true;
        service.SetLobbyData(match);
        auto lobby = lobbies.Add(kLobby);
        EXPECT_EQ(lobby.data["rating"], "1500");
        // Reading a key that is not there gives empty text, so the case without polling passes
        // when no window is published at all.
        EXPECT_EQ(lobby.data["ratingMin"], c.low);
        EXPECT_EQ(lobby.data["ratingMax"], c.high);
        EXPECT_EQ(lobby.memberLimit, 3);
        EXPECT_EQ(traces.Lines(),
                  (Lines{"SetLobbyData: slot 0 (steam://pub/user/1001) has rating=1400, "
                         "reliability=0.500000, streak=-2",
                         "SetLobbyData: slot 1 (steam://pub/user/1002) has rating=1600, "
                         "reliability=0.500000, streak=-2"}));
    }
}

// Steam's answer to the entry and the entered lobby's kind give the result; only an entered
// lobby of the wrong kind is left.
TEST_F(SteamAdvertisementJobsTest, JoinResultsAndLeaving)
{
    const std::string leave = "leave " + std::to_string(kLobby.ToUint64());
    struct Case
    {
        const char* name;
        uint32_t response;  // 0: the call fails
        const char* type;
        int32_t result;
        bool left;
    };
    // The lobby's kind matters only after a successful entry. "AutoMatch" is accepted although the
    // search tests write "automatch", so letter case must not count. A lobby without a kind gives
    // 1, the same as one that is gone, but since it was entered it must also be left. For the
    // refused entries nothing was entered, so no leave call may follow.
    const Case cases[] = {
        {"entered a match lobby", k_EChatRoomEnterResponseSuccess, "match", 0, false},
        {"entered an automatch lobby", k_EChatRoomEnterResponseSuccess, "AutoMatch", 0, false},
        {"entered a party lobby", k_EChatRoomEnterResponseSuccess, "party", 4, true},
        {"entered a chat lobby", k_EChatRoomEnterResponseSuccess, "chat", 4, true},
        {"entered a lobby without kind", k_EChatRoomEnterResponseSuccess, "", 1, true},
        {"gone", k_EChatRoomEnterResponseDoesntExist, "match", 1, false},
        {"not allowed", k_EChatRoomEnterResponseNotAllowed, "match", 4, false},
        {"full", k_EChatRoomEnterResponseFull, "match", 5, false},
        {"banned", k_EChatRoomEnterResponseBanned, "match", 3, false},
        {"error", k_EChatRoomEnterResponseError, "match", 3, false},
        {"the call failed", 0, "match", 3, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A successful case registers the lobby with SteamService. Without removing it here, the
        // IsKnownLobby check at the end of the next case would see the earlier registration.
        steam->RemoveKnownLobby(kLobby);
        auto lobby = lobbies.Add(kLobby);
        lobby.data = {{"type", c.type}};
        AdvertisementInfo advertisement;
        advertisement.matchID = kLobby.ToUint64();
        advertisement.serviceType = AdvertisementInfo::kServiceLobby;
        advertisement.url = "match://pub/user/1002";
        // A value that no case expects, so a job that never writes its result cannot pass by
        // chance.
        int32_t result = -1;
        std::string url;
        std::vector<Net::PeerPingInfo> pings;
        Net::OwnedJob join =
            service.Create_JoinAsync(advertisement, false, u"", result, url, pings);
        // Drops the calls made while setting up and creating the job, so the next Take proves that
        // the join is sent by the first Process.
        lobbies.Take();
        ASSERT_EQ(join->Process(), Net::kJobWaiting);
        EXPECT_EQ(lobbies.Take(), Lines{"join " + std::to_string(kLobby.ToUint64())});
        // Besides waiting, this step must not join again: a second "join" entry would turn up in
        // the Take after the answer and break that comparison.
        EXPECT_EQ(join->Process(), Net::kJobWaiting);  // no answer yet
        if (c.response == 0)
        {
            lobbies.FailCall();
        }
        else
        {
            LobbyEnter_t entered;
            entered.m_ulSteamIDLobby = kLobby.ToUint64();
            entered.m_EChatRoomEnterResponse = c.response;
            lobbies.Answer(entered);
        }
        EXPECT_EQ(join->Process(), Net::kJobFinished);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(lobbies.Take(), c.left ? Lines{leave} : Lines{});
        // Only a join that ends with 0 makes the lobby known. One that was entered and left again
        // for its kind must not stay registered.
        EXPECT_EQ(steam->IsKnownLobby(kLobby), c.result == 0);
    }
}

// A client that cannot make the call (offline) ends hosting and joining at once as failed:
// nothing waits for an answer that never comes.
TEST_F(SteamAdvertisementJobsTest, CallsThatCannotBeMadeEndTheJobs)
{
    // Both fake calls now return k_uAPICallInvalid, a handle for which no result can arrive. The
    // jobs have to check for it when they make the call, so a single Process is enough to finish.
    lobbies.refuseCalls = true;
    MatchInfo match = steamtest::TestMatch({0, 0});
    Net::OwnedJob host = service.Create_HostAsync(match);
    EXPECT_EQ(host->Process(), Net::kJobFinished);
    // All bits set is the id of no lobby, so the caller can tell from the description alone that
    // hosting did not succeed.
    EXPECT_EQ(match.matchID, ~uint64_t{0});
    EXPECT_EQ(match.url, "");

    AdvertisementInfo advertisement;
    advertisement.matchID = kLobby.ToUint64();
    advertisement.serviceType = AdvertisementInfo::kServiceLobby;
    int32_t result = -1;
    std::string url;
    std::vector<Net::PeerPingInfo> pings;
    Net::OwnedJob join = service.Create_JoinAsync(advertisement, false, u"", result, url, pings);
    EXPECT_EQ(join->Process(), Net::kJobFinished);
    EXPECT_EQ(result, OnlineJoinAsync::kFailed);
}

// A join given up while Steam enters the lobby leaves it again and no longer writes the
// caller's fields.
TEST_F(SteamAdvertisementJobsTest, ACancelledJoinLeavesTheLobbyItEntered)
{
    auto lobby = lobbies.Add(kLobby);
    lobby.data = {{"type", "match"}};
    AdvertisementInfo advertisement;
    advertisement.matchID = kLobby.ToUint64();
    advertisement.serviceType = AdvertisementInfo::kServiceLobby;
    int32_t result = -1;
    std::string url;
    std::vector<Net::PeerPingInfo> pings;
    Net::OwnedJob job = service.Create_JoinAsync(advertisement, false, u"", result, url, pings);
    // The service hands out the general job type, while Cancel belongs to the online join, so the
    // test has to cast. A null here would mean the service created a different kind of job.
    auto* join = dynamic_cast<OnlineJoinAsync*>(job.get());
    ASSERT_NE(join, nullptr);
    ASSERT_EQ(join->Process(), Net::kJobWaiting);
    // The request is already with Steam at this point and cancelling does not take it back, so the
    // entry still succeeds. The job must therefore be processed until it finishes, or the user
    // would stay in a lobby nobody asked for.
    join->Cancel();
    LobbyEnter_t entered;
    entered.m_ulSteamIDLobby = kLobby.ToUint64();
    entered.m_EChatRoomEnterResponse = k_EChatRoomEnterResponseSuccess;
    lobbies.Answer(entered);
    // Removes the "join" entry from the log so that the leave call is the only one left to
    // compare.
    lobbies.Take();
    EXPECT_EQ(join->Process(), Net::kJobFinished);
    EXPECT_EQ(result, OnlineJoinAsync::kFailed);  // as the job set it at creation
    EXPECT_EQ(lobbies.Take(), Lines{"leave " + std::to_string(kLobby.ToUint64())});
    EXPECT_FALSE(steam->IsKnownLobby(kLobby));
}

// A job over a description that was cancelled (the match's description went away) no longer
// touches it, whether it was cancelled by its own operation or by the job driver's mark.
TEST_F(SteamAdvertisementJobsTest, CancelledJobsLetGoOfTheDescription)
{
    HostLobby();
    // With a hosted lobby and the local user as host, the empty call log checked below can be put
    // down to the cancellation and not to there being nothing to write.
    neighbours.host = true;
    using Create = Net::OwnedJob (Net::SteamAdvertisementService::*)(MatchInfo&);
    // The casts fix the member pointer type, so a creator whose signature stops matching fails to
    // compile here. Each of the three is run with both ways of cancelling.
    for (const Create create :
         {static_cast<Create>(&Net::SteamAdvertisementService::Create_HostAsync),
          static_cast<Create>(&Net::SteamAdvertisementService::Create_UpdateAdvertisementAsync),
          static_cast<Create>(&Net::SteamAdvertisementService::Create_UpdateStateAsync)})
    {
        for (const bool driverMark : {false, true})
        {
            // The description lives on the heap so that it can be destroyed before the job runs. A
            // job that still used its reference would then touch freed memory, which memory
            // checking tools report.
            auto match = std::make_unique<MatchInfo>(steamtest::TestMatch({0, 0}));
            match->matchID = kLobby.ToUint64();
            // The in-game state is the one in which a state update goes through the seated
            // players, so an update that ignored its cancellation would have to read the destroyed
            // description.
            match->matchState = AdvertisementInfo::kStateInGame;
            Net::OwnedJob job = (service.*create)(*match);
            auto* online = dynamic_cast<Net::OnlineMatchAsync*>(job.get());
            ASSERT_NE(online, nullptr) << job->GetName();
            if (driverMark)
            {
                job->MarkCancelled();
            }
            else
            {
                online->Cancel();
            }
            // Both ways must be visible through the same query, whichever of them was used.
            EXPECT_TRUE(job->IsCancelled());
            match.reset();
            lobbies.Take();
            EXPECT_EQ(job->Process(), Net::kJobFinished) << job->GetName();
            // For the hosting job this also means that a cancellation before the first Process
            // keeps the lobby from being requested at all.
            EXPECT_EQ(lobbies.Take(), Lines{}) << job->GetName();
        }
    }
}

// Hosting: the lobby type and room asked for; any answer but OK leaves the description without
// lobby and address, a failed call leaves it as it was; a cancelled job no longer touches it.
TEST_F(SteamAdvertisementJobsTest, HostAnswers)
{
    struct Case
    {
        const char* name;
        bool isPrivate;
        bool failCall;
        EResult answer;
        CSteamID owner;
        uint64_t matchID;
        std::string url;
    };
    const uint64_t kNone = ~uint64_t{0};
    // An OK answer is not enough: when the new lobby turns out to belong to someone else, the
    // description is cleared just as for a refusal.
    const Case cases[] = {
        {"created", false, false, k_EResultOK, kLocal, kLobby.ToUint64(), "match://pub/user/1001"},
        {"created private", true, false, k_EResultOK, kLocal, kLobby.ToUint64(),
         "match://pub/user/1001"},
        {"refused", false, false, k_EResultLimitExceeded, kLocal, kNone, ""},
        {"created, someone else owns it", false, false, k_EResultOK, kBob, kNone, ""},
        {"the call failed", false, true, k_EResultOK, kLocal, 5, "old"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        steam->RemoveKnownLobby(kLobby);
        auto lobby = lobbies.Add(kLobby);
        lobby.owner = c.owner;
        lobby.data.clear();
        MatchInfo match = steamtest::TestMatch({0, 0});
        match.isPrivate = c.isPrivate;
        // The values 5 and "old" tell two outcomes apart: a cleared description ends with no lobby
        // id and empty text, an untouched one still holds these.
        match.matchID = 5;
        match.url = "old";
        Net::OwnedJob host = service.Create_HostAsync(match);
        lobbies.Take();
        ASSERT_EQ(host->Process(), Net::kJobWaiting);
        // Type 0 is a private lobby and 2 a public one. The room asked for is 1 although the
        // description has two slots.
        EXPECT_EQ(lobbies.Take(), Lines{std::string("create ") + (c.isPrivate ? "0" : "2") + " 1"});
        if (c.failCall)
        {
            lobbies.FailCall();
        }
        else
        {
            LobbyCreated_t created;
            created.m_eResult = c.answer;
            created.m_ulSteamIDLobby = kLobby.ToUint64();
            lobbies.Answer(created);
        }
        EXPECT_EQ(host->Process(), Net::kJobFinished);
        EXPECT_EQ(match.matchID, c.matchID);
        EXPECT_EQ(match.url, c.url);
        EXPECT_EQ(lobby.data["type"], c.url.rfind("match://", 0) == 0 ? "match" : "");
    }

    MatchInfo match = steamtest::TestMatch({0, 0});
    Net::OwnedJob host = service.Create_HostAsync(match);
    auto* online = dynamic_cast<Net::OnlineHostAsync*>(host.get());
    ASSERT_NE(online, nullptr);
    ASSERT_EQ(online->Process(), Net::kJobWaiting);
    // The creation is already under way, as in the cancelled join. The OK answer would normally
    // put the lobby's id into the description, so the id of no lobby at the end shows that nothing
    // was written.
    online->Cancel();
    LobbyCreated_t created;
    created.m_eResult = k_EResultOK;
    created.m_ulSteamIDLobby = kLobby.ToUint64();
    lobbies.Answer(created);
    EXPECT_EQ(online->Process(), Net::kJobFinished);
    EXPECT_EQ(match.matchID, ~uint64_t{0});
}

// Once the match started, the other seated players with individual accounts are recorded as
// played with.
TEST_F(SteamAdvertisementJobsTest, StateUpdateRecordsThePlayersPlayedWith)
{
    const CSteamID clan(55, 0, CSteamID::kAccountTypeClan, CSteamID::kUniversePublic);
    // Slot types and user ids pair up by position. Bob sits in a slot of type 0 and carol in one
    // of type 5, and both are recorded. Nothing is recorded for the local user, for 1004 in a type
    // 2 slot, for 1005 in a type 1 slot, for the clan id or for the empty seat with id 0.
    MatchInfo match = steamtest::TestMatch(
        {0, 0, 2, 5, 1, 0, 0},
        {kLocal.ToUint64(), kBob.ToUint64(), 1004, kCarol.ToUint64(), 1005, clan.ToUint64(), 0});
    // The same description goes through both states, so the state alone decides whether anybody is
    // recorded. The list is cleared each round to keep the rounds apart.
    for (const uint32_t state : {AdvertisementInfo::kStateSetup, AdvertisementInfo::kStateInGame})
    {
        recordingFriends.playedWith.clear();
        match.matchState = state;
        Net::OwnedJob update = service.Create_UpdateStateAsync(match);
        EXPECT_EQ(update->GetName(), "OnlineUpdateStateAsync");
        EXPECT_EQ(update->Process(), Net::kJobFinished);
        const std::vector<CSteamID> expected = state == AdvertisementInfo::kStateInGame
                                                   ? std::vector<CSteamID>{kBob, kCarol}
                                                   : std::vector<CSteamID>{};
        EXPECT_EQ(recordingFriends.playedWith, expected);
    }
}

// Steam matches carry no measured ping: the ping job completes its entries without data.
TEST_F(SteamAdvertisementJobsTest, PingRequestsEndWithoutData)
{
    Net::PingCache pings(&service);
    // Asking an empty cache for a key creates the entry. It belongs to the cache, which is
    // declared before the job and therefore outlives the job that refers to it.
    Net::CacheEntry* entry = pings.Find(kBob.ToUint64());
    ASSERT_NE(entry, nullptr);
    Net::OwnedJob job = service.Create_GetPingAsync(std::make_unique<Net::CacheFetchRequest>(
        pings, Net::CacheKeyMap{{kBob.ToUint64(), entry}}));
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->GetName(), "GetPingAsync");
    EXPECT_EQ(job->Process(), Net::kJobFinished);
    // The entry must end up in a definite state. Left as requested, it would look like a ping that
    // is still being measured.
    EXPECT_EQ(entry->GetState(), Net::kCacheStateFailed);
}

// The lobby search over lobbies the fakes list: the test answers each list request.
class SteamLobbySearchTest : public SteamAdvertisementJobsTest
{
protected:
    // Serves as the cache key of a search and must agree with the "matchTypeID" of "7" that
    // ListLobby writes.
    static constexpr uint64_t kMatchType = 7;

    // An automatch lobby of bob's with the rating keys given (empty: none).
    CSteamID ListLobby(uint32_t account, const std::string& rating, const std::string& low = "",
                       const std::string& high = "")
    {
        const CSteamID id = steamtest::Lobby(account);
        auto lobby = lobbies.Add(id);
        lobby.owner = kBob;
        // Apart from the rating keys all listed lobbies carry the same data, so when one is
        // ignored its rating or window is the reason.
        lobby.data = {{"type", "automatch"},
                      {"version", "17"},
                      {"url", "match://pub/user/1002"},
                      {"maxPlayerCount", "2"},
                      {"matchTypeID", "7"}};
        for (const auto& [key, value] : {std::pair{"rating", rating}, std::pair{"ratingMin", low},
                                         std::pair{"ratingMax", high}})
        {
            // An empty argument leaves the key out altogether, which is how a lobby without a
            // rating window is made.
            if (!value.empty())
            {
                lobby.data[key] = value;
            }
        }
        lobbies.listResult.push_back(id);
        return id;
    }
    // Moves the clock on by ten seconds first, so that two searches in one test do not start at
    // the same time. The entry belongs to the cache, so the cache has to outlive the returned job.
    Net::OwnedJob Search(Net::AdvertisementCache& cache, uint64_t key = kMatchType)
    {
        clock.seconds += 10;
        Net::CacheEntry* entry = static_cast<Net::Cache&>(cache).Find(key);
        return service.Create_FindAdvertisementsAsync(
            std::make_unique<Net::CacheFetchRequest>(cache, Net::CacheKeyMap{{key, entry}}));
    }
    static std::vector<uint64_t> Listed(Net::AdvertisementCache& cache, uint64_t key = kMatchType)
    {
        std::vector<uint64_t> ids;
        auto* entry =
            static_cast<Net::AdvertisementCache::Entry*>(static_cast<Net::Cache&>(cache).Find(key));
        for (const AdvertisementInfo& listed : entry->advertisements)
        {
            ids.push_back(listed.matchID);
        }
        return ids;
    }
    // The prefix "filter rating" also matches "filter ratingMin" and "filter ratingMax". Filters
    // on other keys are dropped, which keeps the rating tests independent of them.
    std::vector<std::string> Filters()
    {
        std::vector<std::string> filters;
        for (const std::string& call : lobbies.Take())
        {
            if (call.rfind("filter rating", 0) == 0 || call.rfind("near ", 0) == 0)
            {
                filters.push_back(call);
            }
        }
        return filters;
    }
};

// With a local rating the search asks for lobbies in its band whose window holds the local
// rating, and checks both again on what Steam answers.
TEST_F(SteamLobbySearchTest, RatingBandAndWindow)
{
    neighbours.polling = true;
    neighbours.hasTuning = true;
    neighbours.search.iteration = 1;
    neighbours.search.playerCount = 2;
    neighbours.tuning.MinimumRating = 1000;
    neighbours.tuning.MaximumRating = 2000;
    neighbours.tuning.WindowTimeFactor = 100;
    neighbours.hasLocalRating = true;
    neighbours.localRating = 1500;
    // Factor 100 times iteration 1 gives a band of 1400 to 1600 around the local 1500. This lobby
    // has no window keys and still counts: a missing window shuts nobody out.
    const CSteamID inside = ListLobby(1, "1500");
    ListLobby(2, "1700");                  // outside the band 1400-1600
    ListLobby(3, "1450", "1000", "1400");  // its window leaves the local rating out
    // 1550 lies in the band, and 1500 lies between 1400 and 1600, so both checks pass.
    const CSteamID window = ListLobby(4, "1550", "1400", "1600");
    Net::AdvertisementCache cache(&service, nullptr);
    Net::OwnedJob search = Search(cache);
    testsupport::TraceCapture traces("SteamGetAdvertisementsAsync::");
    ASSERT_EQ(search->Process(), Net::kJobWaiting);
    // In Steam's comparison numbers 2 means equal or greater and -2 equal or less. The lobby's
    // rating must lie in the band, its minimum must not exceed 1500 and its maximum must not fall
    // below it.
    EXPECT_EQ(Filters(),
              (Lines{"filter rating 2 1400", "filter rating -2 1600", "filter ratingMin -2 1500",
                     "filter ratingMax 2 1500", "near rating 1500"}));
    // The fake returns all four lobbies whatever filters were set, so the two unsuitable ones have
    // to be dropped by the search itself, as "ignored=2" confirms.
    ASSERT_TRUE(lobbies.CompleteList());
    EXPECT_EQ(search->Process(), Net::kJobFinished);
    EXPECT_EQ(Listed(cache), (std::vector<uint64_t>{inside.ToUint64(), window.ToUint64()}));
    EXPECT_EQ(traces.Count("EndRequest: request completed (lobbies=2,ignored=2)"), 1u);
    auto* entry = static_cast<Net::AdvertisementCache::Entry*>(
        static_cast<Net::Cache&>(cache).Find(kMatchType));
    ASSERT_EQ(entry->advertisements.size(), 2u);
    EXPECT_DOUBLE_EQ(entry->advertisements[0].quality, 1.0);  // the local rating itself
    EXPECT_LT(entry->advertisements[1].quality, 1.0);
}

// The quick-match search's map preferences: the first wanted map alone, else every unwanted
// one excluded while some map is neither; none once "MapPreferenceIterations" passed or while
// calibrating.
TEST_F(SteamLobbySearchTest, MapPreferenceFilters)
{
    using Maps = std::vector<std::pair<std::u16string, int32_t>>;
    struct Case
    {
        const char* name;
        Maps maps;
        uint32_t iteration;
        uint32_t preferenceIterations;
        uint32_t closeIterations;
        Lines filters;
    };
    const uint32_t kUnset = Net::AutomatchTuning::kUnset;
    // A preference of 1 means wanted, 2 unwanted and 0 neither; comparison 0 is equal and 3 not
    // equal. Steam combines filters with "and", so asking for both delta and fen would match
    // nothing and only the first is used. Excluding every map would rule out every lobby, so then
    // none is excluded. With a limit of 2, iteration 1 still filters and iteration 2 does not.
    // Iteration 0 with close iterations set is calibration.
    const Case cases[] = {
        {"a wanted map",
         {{u"ridge", 0}, {u"delta", 1}, {u"fen", 1}},
         1,
         kUnset,
         0,
         {"filter mapName 0 delta"}},
        {"unwanted maps",
         {{u"ridge", 2}, {u"delta", 0}, {u"fen", 2}},
         1,
         kUnset,
         0,
         {"filter mapName 3 ridge", "filter mapName 3 fen"}},
        {"every map unwanted", {{u"ridge", 2}, {u"delta", 2}}, 1, kUnset, 0, {}},
        {"within the preference iterations", {{u"ridge", 1}}, 1, 2, 0, {"filter mapName 0 ridge"}},
        {"past the preference iterations", {{u"ridge", 1}}, 2, 2, 0, {}},
        {"calibrating", {{u"ridge", 1}}, 0, kUnset, 3, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        neighbours.polling = true;
        neighbours.hasTuning = true;
        neighbours.search.iteration = c.iteration;
        neighbours.search.mapPreferences = c.maps;
        neighbours.tuning.MapPreferenceIterations = c.preferenceIterations;
        neighbours.tuning.CloseIterations = c.closeIterations;
        Net::AdvertisementCache cache(&service, nullptr);
        Net::OwnedJob search = Search(cache);
        lobbies.Take();
        ASSERT_EQ(search->Process(), Net::kJobWaiting);
        Lines filters;
        for (const std::string& call : lobbies.Take())
        {
            if (call.rfind("filter mapName", 0) == 0)
            {
                filters.push_back(call);
            }
        }
        EXPECT_EQ(filters, c.filters);
        ASSERT_TRUE(lobbies.CompleteList(0));
        // Each search is run to its end before the next case starts. The calibrating case needs a
        // second list after the empty first one, so the loop keeps answering with no lobbies until
        // the job finishes.
        while (search->Process() != Net::kJobFinished)
        {
            lobbies.CompleteList(0);
        }
    }
}

// A first iteration that finds nothing while calibrating goes on at "CloseIterations": Far, or
// Worldwide without far iterations.
TEST_F(SteamLobbySearchTest, CalibrationWithoutLobbiesSkipsTheCloseStage)
{
    // With three close iterations the search jumps from iteration 0 to 3. Two far iterations make
    // that the first Far one, none makes it the first Worldwide one.
    for (const uint32_t far : {2u, 0u})
    {
        SCOPED_TRACE(far);
        neighbours.polling = true;
        neighbours.hasTuning = true;
        neighbours.search.iteration = 0;
        neighbours.search.playerCount = 1;
        neighbours.tuning.CloseIterations = 3;
        neighbours.tuning.FarIterations = far;
        neighbours.stages.clear();
        Net::AdvertisementCache cache(&service, nullptr);
        Net::OwnedJob search = Search(cache);
        testsupport::TraceCapture traces("StartRequest: calling RequestLobbyList (");
        ASSERT_EQ(search->Process(), Net::kJobWaiting);
        ASSERT_TRUE(lobbies.CompleteList(0));
        // The job may need more than one Process between its two requests, so it is stepped until
        // the fake holds a new list call.
        while (lobbies.pendingList == k_uAPICallInvalid)
        {
            ASSERT_NE(search->Process(), Net::kJobFinished);  // the second pass starts at once
        }
        ASSERT_TRUE(lobbies.CompleteList(0));
        EXPECT_EQ(search->Process(), Net::kJobFinished);
        const Lines lines = traces.Lines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_NE(lines[0].find("(calibrating:Close, limit:50"), std::string::npos) << lines[0];
        EXPECT_NE(lines[1].find(far != 0 ? "(iteration:Far/0, " : "(iteration:Worldwide/0, "),
                  std::string::npos)
            << lines[1];
        // The iterations reported to the neighbours go from 0 straight to 3; the remaining close
        // ones, 1 and 2, never appear.
        EXPECT_EQ(neighbours.stages, (std::vector<uint32_t>{0, 3, 3}));
        lobbies.Take();
    }
}

// A list request that fails empties the list (its listeners see no matches); in calibration it
// only ends the search, leaving the list as it was.
TEST_F(SteamLobbySearchTest, AFailedListEmptiesTheEntry)
{
    for (const bool calibrating : {false, true})
    {
        SCOPED_TRACE(calibrating);
        neighbours.polling = true;
        neighbours.hasTuning = true;
        // With one close iteration, iteration 0 is calibration and iteration 1 is already an
        // ordinary search.
        neighbours.search.iteration = calibrating ? 0 : 1;
        neighbours.tuning.CloseIterations = 1;
        Net::AdvertisementCache cache(&service, nullptr);
        auto* entry = static_cast<Net::AdvertisementCache::Entry*>(
            static_cast<Net::Cache&>(cache).Find(kMatchType));
        AdvertisementInfo old;
        // An advertisement from before the search makes the difference visible: an emptied list
        // has size 0, an untouched one still has this entry.
        old.matchID = 42;
        Net::AdvertisementCache::AddOrUpdate(*entry, old);
        Net::OwnedJob search = Search(cache);
        ASSERT_EQ(search->Process(), Net::kJobWaiting);
        ASSERT_TRUE(lobbies.CompleteList(-1, true));
        // Unlike an empty answer, a failed one starts no second pass in calibration; the job
        // finishes at once.
        EXPECT_EQ(search->Process(), Net::kJobFinished);
        EXPECT_EQ(entry->advertisements.size(), calibrating ? 1u : 0u);
        // An ordinary search counts the emptied list as its valid result, while calibration marks
        // the entry as failed although the old advertisement stays.
        EXPECT_EQ(entry->GetState(), calibrating ? Net::kCacheStateFailed : Net::kCacheStateValid);
        // The turn for listing lobbies must be given back on the failure path too, or later
        // searches would find it taken.
        EXPECT_FALSE(steam->IsLobbyListTurnTaken());
        lobbies.Take();
    }
}

// The distance of each iteration, and the iteration within its stage.
TEST(SteamGetAdvertisementsAsync, IterationToDistance)
{
    struct Case
    {
        uint32_t close;
        uint32_t far;
        uint32_t iteration;
        ELobbyDistanceFilter distance;
        uint32_t stage;
    };
    // With 3 close and 2 far iterations, 0 to 2 are Close, 3 and 4 Far, and everything from 5 on
    // Worldwide. The stage counts from the start of its distance, so iteration 12 is 12 - 5 = 7. A
    // distance with no iterations is skipped.
    const Case cases[] = {
        {3, 2, 0, k_ELobbyDistanceFilterClose, 0},
        {3, 2, 2, k_ELobbyDistanceFilterClose, 2},
        {3, 2, 3, k_ELobbyDistanceFilterFar, 0},
        {3, 2, 4, k_ELobbyDistanceFilterFar, 1},
        {3, 2, 5, k_ELobbyDistanceFilterWorldwide, 0},
        {3, 2, 12, k_ELobbyDistanceFilterWorldwide, 7},
        {3, 0, 3, k_ELobbyDistanceFilterWorldwide, 0},
        {0, 2, 0, k_ELobbyDistanceFilterFar, 0},
        {0, 0, 0, k_ELobbyDistanceFilterWorldwide, 0},
    };
    for (const Case& c : cases)
    {
        Net::AutomatchTuning tuning;
        tuning.CloseIterations = c.close;
        tuning.FarIterations = c.far;
        // No case expects 99, so a call that leaves the output unset is noticed.
        uint32_t stage = 99;
        EXPECT_EQ(
            Net::SteamGetAdvertisementsAsync::DistanceForIteration(tuning, c.iteration, stage),
            c.distance)
            << c.close << "/" << c.far << " at " << c.iteration;
        EXPECT_EQ(stage, c.stage) << c.close << "/" << c.far << " at " << c.iteration;
    }
}

// Ratings are compared as positions within the tuning's bounds: 1500 of 1000 to 2000 is 0.5. Equal
// ratings give 1, and half the range apart gives only about 0.13, so quality falls off much faster
// than the distance grows.
TEST(SteamAdvertisementService, CompareRatings)
{
    Net::AutomatchTuning tuning;
    tuning.MinimumRating = 1000;
    tuning.MaximumRating = 2000;
    EXPECT_DOUBLE_EQ(Net::SteamAdvertisementService::CompareRatings(tuning, 1500, 1500), 1.0);
    // 0.5 and 1.0 normalised: 1 - sqrt(0.75).
    EXPECT_NEAR(Net::SteamAdvertisementService::CompareRatings(tuning, 1500, 2000), 0.1339746,
                1e-6);
    // Equal bounds leave no range to divide by, so the comparison gives 1 for any pair, here even
    // for ratings on either side of the bounds.
    tuning.MaximumRating = 1000;
    EXPECT_DOUBLE_EQ(Net::SteamAdvertisementService::CompareRatings(tuning, 900, 1200), 1.0);
}
}  // namespace

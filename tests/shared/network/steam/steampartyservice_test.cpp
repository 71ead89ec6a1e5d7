// The Steam party service over the Steam fakes, where a test decides every Steam answer and
// sees every call: hosting, joining, leaving and republishing a party lobby, the party lobby's
// reader, the voice recipients of the party session and the joinable flag.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "fakematchmaking.h"
#include "kits/steam/steammatchmaking.h"
#include "shared/network/core/partyservicejobs.h"
#include "shared/network/core/sessionmanager.h"
#include "shared/network/internal/interfaces/party/partyinfo.h"
#include "shared/network/internal/interfaces/party/partyjoindata.h"
#include "shared/network/steam/lobbydata.h"
#include "shared/network/steam/steamaddress.h"
#include "shared/network/steam/steampartyservice.h"
#include "shared/network/steam/steamservice.h"
#include "steamfakes.h"
#include "support/tracecapture.h"

namespace
{
using Net::PartyInfo;
using Net::ServiceJoinPartyAsync;

// Three fixed ids. Which of the two users a test names as the lobby's owner decides whether the
// service may write to it.
const CSteamID kLocal = steamtest::User(1001);
const CSteamID kBob = steamtest::User(1002);
const CSteamID kLobby = steamtest::Lobby(4242);
// The one id OneParty knows; the tests use kPartyID + 1 for a party that is unknown.
constexpr uint64_t kPartyID = 0x50525459;

// The lobby fakes with lobby creation and entry as calls the test answers.
class PartyMatchmaking : public steamtest::LobbyMatchmaking
{
public:
    // Records the call as text, "create 0 4" for a private lobby of four, and opens a call result
    // that stays unanswered until the test completes or fails it. callResults has to be set before
    // this runs.
    SteamAPICall_t CreateLobby(ELobbyType type, int maxMembers) override
    {
        calls.push_back("create " + std::to_string(type) + " " + std::to_string(maxMembers));
        pending = callResults->Begin(LobbyCreated_t::k_iCallback);
        return pending;
    }
    // Works as CreateLobby does but opens a LobbyEnter_t result, so the answer must be a record of
    // that type.
    SteamAPICall_t JoinLobby(CSteamID lobby) override
    {
        calls.push_back("join " + std::to_string(lobby.ToUint64()));
        pending = callResults->Begin(LobbyEnter_t::k_iCallback);
        return pending;
    }
    // Completes the most recent call with the raw bytes of the record. The record's type has to
    // match the call: LobbyCreated_t after CreateLobby, LobbyEnter_t after JoinLobby. The job acts
    // on the answer at its next Process.
    template <typename Record>
    void Answer(const Record& record)
    {
        callResults->Complete(pending, &record, sizeof(record));
    }

    // Each new call overwrites the handle, so just the latest one can be answered. The tests also
    // pass it to Fail to make the call itself break down.
    SteamAPICall_t pending = k_uAPICallInvalid;
};

// The voice recipient changes the service asks for.
class RecordingSessions : public Net::SessionManager
{
public:
    RecordingSessions() : SessionManager("") {}
    // This method takes the session first, while RemoveVoiceRecipient takes the user first. Both
    // are stored as sign, session, user, peer, so one list can be compared in order.
    void AddVoiceRecipient(Net::Session* session, uint64_t userId, uint64_t peerId) override
    {
        changes.emplace_back('+', session, userId, peerId);
    }
    void RemoveVoiceRecipient(uint64_t userId, Net::Session* session, uint64_t peerId) override
    {
        changes.emplace_back('-', session, userId, peerId);
    }
    std::vector<std::tuple<char, Net::Session*, uint64_t, uint64_t>> changes;
};

// One party known to the party logic, with a session stand-in (never touched but compared).
class OneParty : public Net::SteamPartyService::PartyLogic
{
public:
    // An unknown party leaves both outputs untouched.
    bool GetPartySession(uint64_t partyID, Net::SessionManager*& out,
                         Net::Session*& session) override
    {
        if (partyID != kPartyID)
        {
            return false;
        }
        out = &sessions;
        session = Session();
        return true;
    }
    // The lobby id is written even when the party is unknown, so a caller has to go by the return
    // value and not by the output.
    bool GetPartyLobby(uint64_t partyID, uint64_t& lobbyID) override
    {
        lobbyID = lobby;
        return partyID == kPartyID;
    }
    void CompleteHostMigration(uint64_t, const std::string&) override {}
    // The address of marker gives a non-null pointer that belongs to this object alone. There is
    // no Session behind it, so it must not be dereferenced.
    Net::Session* Session() { return reinterpret_cast<Net::Session*>(&marker); }

    RecordingSessions sessions;
    uint64_t lobby = kLobby.ToUint64();
    int marker = 0;
};

// The tests drive a job by hand: the first Process sends the Steam call and returns waiting, the
// test answers through the lobby fake, and the next Process takes the answer and finishes. No real
// time passes, because the timeout reads the fixture's clock.
class SteamPartyServiceTest : public steamtest::SteamFixture
{
protected:
    void SetUp() override
    {
        SteamFixture::SetUp();
        user.id = kLocal;
        user.loggedOn = true;
        SteamKit::SetMatchmakingForTesting(&lobbies);
        // The lobby fake opens its calls in the same result store that the utils fake holds, so a
        // job finds the answers there. Without this line CreateLobby would have no store to open a
        // call in.
        lobbies.callResults = &utils.results;
        steam = std::make_unique<Net::SteamService>();
        service.SetPartyLogic(&logic);
    }
    void TearDown() override
    {
        // The service goes first, while the base fixture and the lobby fake still exist.
        steam.reset();
        SteamFixture::TearDown();
    }

    static PartyInfo HostedParty(uint32_t maxPlayers)
    {
        PartyInfo party;
        party.advertisement.partyID = kPartyID;
        party.advertisement.maxPlayerCount = maxPlayers;
        party.advertisement.slots.resize(maxPlayers);
        party.advertisement.compatibility.modName = "ashfall";
        party.advertisement.compatibility.modVersion = "1.0";
        // The largest 32-bit value shows that the number is published unsigned: it must read
        // "4294967295", where a signed conversion would give "-1".
        party.advertisement.compatibility.dataCRC = 0xFFFFFFFFu;
        return party;
    }

    // The lobby the local user has entered, with its "type".
    void EnteredLobby(const char* type)
    {
        // What Add returns refers to the fake's own lobby and is no copy: changes made through it
        // reach the service, and the tests read from it what a job has written.
        auto lobby = lobbies.Add(kLobby);
        lobby.owner = kBob;
        lobby.members = {kBob, kLocal};
        // A test may set up the same lobby several times in a loop, so keys left by the case
        // before are removed. With a null type the kind is then truly absent.
        lobby.data.clear();
        if (type != nullptr)
        {
            lobby.data[Net::LobbyData::kKeyType] = type;
        }
    }

    static LobbyEnter_t Entered(uint32_t response)
    {
        LobbyEnter_t entered{};
        entered.m_ulSteamIDLobby = kLobby.ToUint64();
        entered.m_EChatRoomEnterResponse = response;
        return entered;
    }

    // Holds what a joiner knows beforehand: the party, its lobby and the host's address. The url
    // is a parameter so that a test can pass one that names no peer.
    static Net::PartyAdvertisement Target(const std::string& url)
    {
        Net::PartyAdvertisement target;
        target.partyID = kPartyID;
        target.advertisementID = kLobby.ToUint64();
        target.url = url;
        return target;
    }

    PartyMatchmaking lobbies;
    std::unique_ptr<Net::SteamService> steam;
    Net::SteamPartyService service;
    OneParty logic;
};

TEST_F(SteamPartyServiceTest, HostCreatesPrivateLobbyAndPublishesTheParty)
{
    PartyInfo party = HostedParty(4);
    party.advertisement.slots[1].userID = kBob.ToUint64();
    party.advertisement.slots[1].name = u"Bob";
    bool success = false;
    Net::OwnedJob job = service.Create_HostPartyAsync(party, success);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->GetName(), "ServiceHostPartyAsync");
    EXPECT_EQ(dynamic_cast<Net::PartyAsyncJob&>(*job).GetPartyID(), kPartyID);

    EXPECT_EQ(job->Process(), Net::kJobWaiting);
    EXPECT_EQ(lobbies.Take(), std::vector<std::string>{"create 0 4"});
    // With no answer given yet, a further pass just goes on waiting.
    EXPECT_EQ(job->Process(), Net::kJobWaiting);

    // The lobby has to exist with the local user as its owner before the answer arrives, because
    // the job checks the ownership before it publishes; the kNotOwner case below shows the
    // refusal.
    auto lobby = lobbies.Add(kLobby);
    lobby.owner = kLocal;
    lobby.members = {kLocal};
    LobbyCreated_t created{};
    created.m_eResult = k_EResultOK;
    created.m_ulSteamIDLobby = kLobby.ToUint64();
    lobbies.Answer(created);
    EXPECT_EQ(job->Process(), Net::kJobFinished);

    EXPECT_TRUE(success);
    EXPECT_EQ(party.advertisement.advertisementID, kLobby.ToUint64());
    EXPECT_EQ(party.advertisement.url,
              Net::SteamAddress(kLocal, Net::SteamAddress::kChannelParty).ToString());
    EXPECT_EQ(steam->GetKnownLobbyKind(kLobby), Net::SteamService::kKnownLobbyParty);
    EXPECT_EQ(lobby.data["type"], "party");
    EXPECT_EQ(lobby.data["version"], "9");
    EXPECT_EQ(lobby.data["partyID"], std::to_string(kPartyID));
    EXPECT_EQ(lobby.data["url"], party.advertisement.url);
    EXPECT_EQ(lobby.data["maxPlayerCount"], "4");
    EXPECT_EQ(lobby.data["dataCRC"], "4294967295");
    EXPECT_EQ(lobby.data["slot.1.name"], "Bob");
    // Slot 3 was not filled in, but its keys are published as well, here with the default team.
    EXPECT_EQ(lobby.data["slot.3.teamID"], "255");
    // The member limit set at creation stays.
    for (const std::string& call : lobbies.Take())
    {
        // Searching backwards from position 0 can match at the very start alone, so this rejects
        // calls that begin with "limit".
        EXPECT_EQ(call.rfind("limit", 0), std::string::npos) << call;
    }
}

// Four ways to fail, one outcome: the job ends, success is false, the party names no lobby and the
// lobby carries no party keys.
TEST_F(SteamPartyServiceTest, HostFailuresLeaveThePartyWithoutLobby)
{
    enum Outcome
    {
        kTimeout,
        kRefusedResult,
        kCallFailed,
        kNotOwner,
    };
    for (Outcome outcome : {kTimeout, kRefusedResult, kCallFailed, kNotOwner})
    {
        SCOPED_TRACE(outcome);
        PartyInfo party = HostedParty(2);
        // Old values are planted so that the checks below prove the job clears them: the url
        // becomes empty and the id 5 becomes all ones, the mark for no lobby.
        party.advertisement.url = "stale";
        party.advertisement.advertisementID = 5;
        bool success = true;
        Net::OwnedJob job = service.Create_HostPartyAsync(party, success);
        ASSERT_EQ(job->Process(), Net::kJobWaiting);
        LobbyCreated_t created{};
        created.m_eResult = k_EResultOK;
        created.m_ulSteamIDLobby = kLobby.ToUint64();
        auto lobby = lobbies.Add(kLobby);
        lobby.owner = kBob;  // someone else owns it: lost ownership
        switch (outcome)
        {
            case kTimeout:
                // Traces the limit of ten seconds: after 9 the job still waits, and one more
                // second ends it without an answer.
                clock.seconds += 9;
                EXPECT_EQ(job->Process(), Net::kJobWaiting);
                clock.seconds += 1;
                break;
            case kRefusedResult:
                created.m_eResult = k_EResultFail;
                lobbies.Answer(created);
                break;
            case kCallFailed:
                // Here the call itself fails and no record arrives, unlike kRefusedResult, where a
                // record arrives that carries a failure.
                utils.results.Fail(lobbies.pending, k_ESteamAPICallFailureNetworkFailure);
                break;
            case kNotOwner:
                lobbies.Answer(created);
                break;
        }
        EXPECT_EQ(job->Process(), Net::kJobFinished);
        EXPECT_FALSE(success);
        EXPECT_EQ(party.advertisement.advertisementID, ~uint64_t{0});
        EXPECT_TRUE(party.advertisement.url.empty());
        EXPECT_EQ(lobby.data.count("type"), 0u);
    }
}

TEST_F(SteamPartyServiceTest, JoinMapsEnterResponsesAndKeepsTheLobby)
{
    const std::string hostUrl =
        Net::SteamAddress(kBob, Net::SteamAddress::kChannelParty).ToString();
    const struct
    {
        uint32_t response;
        int32_t result;
    } cases[] = {
        {k_EChatRoomEnterResponseSuccess, 0},    {k_EChatRoomEnterResponseDoesntExist, 1},
        {k_EChatRoomEnterResponseNotAllowed, 4}, {k_EChatRoomEnterResponseFull, 5},
        {k_EChatRoomEnterResponseBanned, 3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.response);
        EnteredLobby("party");
        int32_t result = 6;
        Net::OwnedJob job = service.Create_JoinPartyAsync(Target(hostUrl), result);
        EXPECT_EQ(job->GetName(), "ServiceJoinPartyAsync");
        // Creating the job already replaces the 6 with 3, the general failure. A job that ends
        // early leaves that value standing. Banned maps to 3 too, so that case cannot tell a
        // written result from the preset one.
        EXPECT_EQ(result, 3);
        ASSERT_EQ(job->Process(), Net::kJobWaiting);
        EXPECT_EQ(lobbies.Take(),
                  std::vector<std::string>{"join " + std::to_string(kLobby.ToUint64())});
        lobbies.Answer(Entered(c.response));
        EXPECT_EQ(job->Process(), Net::kJobFinished);
        EXPECT_EQ(result, c.result);
        // Success alone makes the lobby known to the service; a refused entry must leave no record
        // of it.
        EXPECT_EQ(steam->IsKnownLobby(kLobby), c.result == 0);
        EXPECT_TRUE(lobbies.left.empty());
        // Forgets the lobby the successful case registered, so that the next case does not find it
        // still known.
        steam->RemoveKnownLobby(kLobby);
    }
}

TEST_F(SteamPartyServiceTest, JoinRefusesWhatIsNotAPartyOfAPeer)
{
    const std::string hostUrl =
        Net::SteamAddress(kBob, Net::SteamAddress::kChannelParty).ToString();
    {
        // An address that names no peer: refused before any Steam call.
        int32_t result = 6;
        Net::OwnedJob job = service.Create_JoinPartyAsync(Target("garbage"), result);
        EXPECT_EQ(job->Process(), Net::kJobFinished);
        EXPECT_EQ(result, 4);
        EXPECT_TRUE(lobbies.Take().empty());
    }
    // The cast is needed because the list's element type is deduced: a bare nullptr beside a
    // string literal would not compile.
    for (const char* type : {"match", static_cast<const char*>(nullptr)})
    {
        // A match lobby, or one without kind, is entered and left again.
        SCOPED_TRACE(type != nullptr ? type : "none");
        EnteredLobby(type);
        // The loop runs twice on one fake, so the first round's leave would otherwise be counted
        // in the second.
        lobbies.left.clear();
        testsupport::TraceCapture traces("SteamJoinPartyAsync::Process: ");
        int32_t result = 6;
        Net::OwnedJob job = service.Create_JoinPartyAsync(Target(hostUrl), result);
        ASSERT_EQ(job->Process(), Net::kJobWaiting);
        // Steam lets the user in both times. The refusal comes afterwards from the lobby's "type",
        // which is why the job has to leave again.
        lobbies.Answer(Entered(k_EChatRoomEnterResponseSuccess));
        EXPECT_EQ(job->Process(), Net::kJobFinished);
        // A wrong kind counts as not allowed, 4; a missing kind gives 1, the result for a lobby
        // that does not exist.
        EXPECT_EQ(result, type != nullptr ? 4 : 1);
        EXPECT_EQ(lobbies.left, std::vector<CSteamID>{kLobby});
        EXPECT_FALSE(steam->IsKnownLobby(kLobby));
        EXPECT_EQ(traces.Count(type != nullptr ? "unexpected lobby type" : "unable to determine"),
                  1u);
        EXPECT_EQ(traces.Count("left lobby"), 1u);
    }
    {
        // Without the matchmaking interface: ends at once, failed.
        SteamKit::SetMatchmakingForTesting(nullptr);
        int32_t result = 6;
        Net::OwnedJob job = service.Create_JoinPartyAsync(Target(hostUrl), result);
        EXPECT_EQ(job->Process(), Net::kJobFinished);
        EXPECT_EQ(result, 3);
    }
}

TEST_F(SteamPartyServiceTest, JoinCancelledWhileEnteringLeavesTheLobby)
{
    EnteredLobby("party");
    int32_t result = 6;
    Net::OwnedJob job = service.Create_JoinPartyAsync(
        Target(Net::SteamAddress(kBob, Net::SteamAddress::kChannelParty).ToString()), result);
    ASSERT_EQ(job->Process(), Net::kJobWaiting);
    // The entry is already under way and can still succeed, so the job must not just stop: it has
    // to take the answer and leave the lobby, or the user would stay in a party nobody asked for
    // any more.
    job->MarkCancelled();
    lobbies.Answer(Entered(k_EChatRoomEnterResponseSuccess));
    EXPECT_EQ(job->Process(), Net::kJobFinished);
    EXPECT_EQ(result, 3);  // no longer written
    EXPECT_EQ(lobbies.left, std::vector<CSteamID>{kLobby});
}

TEST_F(SteamPartyServiceTest, UpdateWritesOwnedLobbyAndNothingOnceCancelled)
{
    auto lobby = lobbies.Add(kLobby);
    // The update publishes to a lobby the local user owns; the second part hands it to Bob to
    // catch a job that still looks.
    lobby.owner = kLocal;
    lobby.members = {kLocal};
    PartyInfo party = HostedParty(2);
    party.advertisement.advertisementID = kLobby.ToUint64();
    {
        Net::OwnedJob job = service.Create_UpdatePartyAdvertisementAsync(party);
        EXPECT_EQ(job->GetName(), "UpdatePartyAdvertisementAsync");
        EXPECT_EQ(job->Process(), Net::kJobFinished);
        EXPECT_EQ(lobby.data["maxPlayerCount"], "2");
        // Empties the record of calls, so that the check at the end sees nothing from this first
        // update.
        lobbies.Take();
        // Nothing changed: nothing sent.
        EXPECT_FALSE(service.SetLobbyData(party));
    }
    {
        // Kept on the heap so that it can be destroyed before the job runs. A cancelled job must
        // finish without reading the party, since its owner may have freed it by then; the
        // cancelling therefore has to come before the reset.
        auto destroyed = std::make_unique<PartyInfo>(party);
        Net::OwnedJob job = service.Create_UpdatePartyAdvertisementAsync(*destroyed);
        job->MarkCancelled();
        destroyed.reset();
        lobby.owner = kBob;  // would trace and leave if the job looked
        EXPECT_EQ(job->Process(), Net::kJobFinished);
        EXPECT_TRUE(lobbies.Take().empty());
        EXPECT_TRUE(lobbies.left.empty());
    }
}

TEST_F(SteamPartyServiceTest, LeaveLeavesAndForgetsTheLobby)
{
    auto lobby = lobbies.Add(kLobby);
    lobby.owner = kBob;
    lobby.members = {kBob, kLocal};
    // Registered beforehand, so that the check below shows the job removing it and not merely that
    // it was absent.
    steam->AddKnownLobby(kLobby, Net::kLobbyKindParty);
    testsupport::TraceCapture traces("SteamLeavePartyAsync::Process: ");
    Net::OwnedJob job = service.Create_LeavePartyAsync(kPartyID, kLobby.ToUint64());
    EXPECT_EQ(job->GetName(), "ServiceLeavePartyAsync");
    // Leaving waits for no Steam answer, so one pass is enough.
    EXPECT_EQ(job->Process(), Net::kJobFinished);
    EXPECT_EQ(lobbies.left, std::vector<CSteamID>{kLobby});
    EXPECT_FALSE(steam->IsKnownLobby(kLobby));
    ASSERT_EQ(traces.Count(), 1u);
    EXPECT_NE(traces.Lines()[0].find("leaving party " + std::to_string(kPartyID)),
              std::string::npos);
}

TEST_F(SteamPartyServiceTest, ReaderRebuildsEverySlotFromItsKeys)
{
    auto lobby = lobbies.Add(kLobby);
    lobby.owner = kBob;
    // Keys exist for slots 0 and 2 alone. The number of slots comes from "maxPlayerCount", so
    // slots 1 and 3 have to be built with nothing to read.
    lobby.data = {{"type", "party"},
                  {"version", "9"},
                  {"url", Net::SteamAddress(kBob, Net::SteamAddress::kChannelParty).ToString()},
                  {"partyID", std::to_string(kPartyID)},
                  {"maxPlayerCount", "4"},
                  {"isBastion", "1"},
                  {"slot.0.name", "Bob"},
                  {"slot.0.userID", std::to_string(kBob.ToUint64())},
                  {"slot.2.name", "Carol"},
                  {"slot.2.status", "3"}};
    PartyInfo party;
    ASSERT_TRUE(Net::SteamPartyService::GetLobbyData(kLobby, party));
    const auto& slots = party.advertisement.slots;
    ASSERT_EQ(slots.size(), 4u);
    EXPECT_EQ(slots[0].name, u"Bob");
    EXPECT_EQ(slots[2].name, u"Carol");
    EXPECT_EQ(slots[2].status, 3);
    for (size_t at : {size_t{1}, size_t{3}})
    {
        EXPECT_TRUE(slots[at].name.empty());
        EXPECT_EQ(slots[at].status, 0);
        // The index comes from the slot's position, not from a key: slot 3 has no keys and still
        // gets index 3.
        EXPECT_EQ(slots[at].slotIndex, static_cast<int32_t>(at));
    }
    EXPECT_TRUE(party.advertisement.isBastion);
    EXPECT_EQ(party.advertisement.advertisementID, kLobby.ToUint64());

    // The host never reads its own party lobby back.
    lobby.owner = kLocal;
    // Both the owner and the address change, which is how a lobby hosted by the local user looks.
    lobby.data["url"] = Net::SteamAddress(kLocal, Net::SteamAddress::kChannelParty).ToString();
    PartyInfo own;
    EXPECT_FALSE(Net::SteamPartyService::GetLobbyData(kLobby, own));
}

TEST_F(SteamPartyServiceTest, VoiceRecipientsFollowRemoteStationsOnly)
{
    Net::PartyJoinData station;
    // The station's id becomes the peer id of its members' entries: users 11 and 12 are both
    // recorded with peer 3.
    station.station.stationID = 3;
    for (uint64_t id : {uint64_t{11}, uint64_t{12}})
    {
        Net::PartyMemberInfo member;
        member.userID = id;
        member.stationID = 3;
        station.station.members.push_back(member);
    }
    service.AddPartyVoiceRecipients(kPartyID, 0, station);
    service.RemovePartyVoiceRecipients(kPartyID, 0, station);
    service.AddPartyVoiceRecipients(kPartyID + 1, 0, station);  // unknown party: passed over
    // The same station turned local must add nothing, as the local user's own players are no
    // remote listeners.
    station.station.isLocal = true;
    service.AddPartyVoiceRecipients(kPartyID, 0, station);
    using Change = std::tuple<char, Net::Session*, uint64_t, uint64_t>;
    Net::Session* session = logic.Session();
    // Exactly four changes, in member order: two from the add and two from the remove. The unknown
    // party and the local station would show up as extra entries.
    EXPECT_EQ(logic.sessions.changes, (std::vector<Change>{{'+', session, 11, 3},
                                                           {'+', session, 12, 3},
                                                           {'-', session, 11, 3},
                                                           {'-', session, 12, 3}}));
}

TEST_F(SteamPartyServiceTest, JoinableFlagGoesToTheOwnedPartyLobby)
{
    auto lobby = lobbies.Add(kLobby);
    // The flag is sent for a lobby the local user owns, so the ownership is set before the call.
    lobby.owner = kLocal;
    lobby.members = {kLocal};
    steam->AddKnownLobby(kLobby, Net::kLobbyKindParty);
    // Drops whatever the setup recorded, so the final comparison covers the two SetPartyJoinable
    // calls alone.
    lobbies.Take();
    service.SetPartyJoinable(kPartyID, false);
    EXPECT_FALSE(lobby.joinable);
    service.SetPartyJoinable(kPartyID + 1, true);  // unknown party
    // One call in all: the known party sent its 0, and the unknown one sent nothing, although
    // OneParty had filled in a lobby id for it before returning false.
    EXPECT_EQ(lobbies.Take(), std::vector<std::string>{"joinable 0"});
}
}  // namespace

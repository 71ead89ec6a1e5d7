/*
 * Checks three layers of the Steam code against fakes: the tables that turn Steam numbers into
 * text, the wrapper that polls an asynchronous Steam call, and the service that keeps track of
 * lobbies, sessions, region and overlay. The service tests set a lobby's owner and members in the
 * fake matchmaking, then call the service or post a Steam callback and run Update, which delivers
 * it. Results are read from the service's own records, from the requests the fakes have written
 * down and from captured traces. The fake and the service hold separate pictures of a lobby, and
 * changing the first has no effect on the second until something makes the service refresh.
 */
#include "shared/network/steam/steamservice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/network/steam/safesteamcall.h"
#include "shared/network/steam/steamnames.h"
#include "steamfakes.h"
#include "support/tracecapture.h"

namespace
{
using Net::SteamService;
using steamtest::Lobby;
using steamtest::User;

// Tries values at the edges of the tables, where an index could run past the end: EResultName
// knows 60 but not 61 or -1. The answer for an unknown value differs by table, "?" in most but an
// empty string for the lobby kind. For a call failure -1 is a real value, "None". Flags are joined
// from the lowest bit up, so 0x401, which is 0x400 and 0x001, gives "Name/NameFirstSet".
TEST(SteamNames, TablesAndTheirEdges)
{
    struct Case
    {
        // Held as a string so that the comparison is by content and not by pointer.
        std::string got;
        const char* expected;
    };
    const Case cases[] = {
        {Net::EResultName(0), "0"},
        {Net::EResultName(1), "OK"},
        {Net::EResultName(6), "LoggedInElsewhere"},
        {Net::EResultName(60), "RemoteFileConflict"},
        {Net::EResultName(61), "?"},
        {Net::EResultName(-1), "?"},
        {Net::APICallFailureName(-1), "None"},
        {Net::APICallFailureName(3), "MismatchedCallback"},
        {Net::APICallFailureName(4), "?"},
        {Net::ChatRoomEnterResponseName(0), "0"},
        {Net::ChatRoomEnterResponseName(9), "CommunityBan"},
        {Net::ChatRoomEnterResponseName(10), "?"},
        {Net::PersonaStateName(4), "Snooze"},
        {Net::PersonaStateName(5), "?"},
        {Net::LobbyTypeName(3), "Invisible"},
        {Net::KnownLobbyKindName(2), "automatch"},
        {Net::KnownLobbyKindName(5), ""},
        {Net::ChannelKindName(77), "match"},
        {Net::ChannelKindName(1), "?"},
        {Net::ChatMemberStateChangeText(0), "None"},
        {Net::ChatMemberStateChangeText(0x20), "None"},  // no bit of the five
        {Net::ChatMemberStateChangeText(0x03), "Entered/Left"},
        {Net::ChatMemberStateChangeText(0x1F), "Entered/Left/Disconnected/Kicked/Banned"},
        {Net::PersonaChangeText(0), "None"},
        {Net::PersonaChangeText(0x401), "Name/NameFirstSet"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.got, c.expected);
    }
}

class SafeSteamCallTest : public steamtest::SteamFixture
{
};

// When the answer comes against the time-out decides the outcome.
TEST_F(SafeSteamCallTest, TimeOutAgainstTheAnswer)
{
    // The loop uses just the sign of answeredAt, to decide whether there is an answer; its value
    // appears in the trace message. The clock jumps once, to polledAt, and the call is polled once
    // there.
    struct Case
    {
        int32_t timeout;
        int64_t answeredAt;  // seconds after the start; -1 never
        bool failed;
        int64_t polledAt;
        Net::SteamCallState state;
        bool succeeded;
    };
    // The time-out is checked before the answer and includes its last second. With a time-out of
    // 10, an answer found by a poll at 9 is taken, but one found at 10 is lost although it is
    // there. A time-out of 0 means none: the call is still pending after 100000 seconds, and an
    // answer at 5000 counts.
    const Case cases[] = {
        {10, 10, false, 10, Net::kSteamCallTimedOut, false},  // answered as the time ran out
        {10, 9, false, 9, Net::kSteamCallFinished, true},
        {10, -1, false, 9, Net::kSteamCallPending, false},
        {10, -1, false, 11, Net::kSteamCallTimedOut, false},
        {0, -1, false, 100000, Net::kSteamCallPending, false},  // no time-out: waits on
        {0, 5000, false, 5000, Net::kSteamCallFinished, true},
        {0, 1, true, 1, Net::kSteamCallFinished, false},  // failed: finished with a reason
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "timeout " << c.timeout << " answer " << c.answeredAt);
        // The rows give times relative to this moment, and the clock is set back to it at the end,
        // so no row depends on the one before.
        const int64_t start = clock.seconds;
        Net::SafeSteamCall<LobbyCreated_t> call;
        // Set before the start, which must not reset it; the check of GetTimeout further down
        // holds the call to that.
        call.SetTimeout(c.timeout);
        // Opens a pending result in the fake and gives the handle under which it is later
        // completed or failed.
        const SteamAPICall_t handle = utils.results.Begin(LobbyCreated_t::k_iCallback);
        call.Start(handle);
        // Starting does not look for an answer; that is left to the poll.
        EXPECT_EQ(call.GetState(), Net::kSteamCallPending);
        if (c.answeredAt >= 0)
        {
            LobbyCreated_t result;
            result.m_eResult = k_EResultOK;
            result.m_ulSteamIDLobby = Lobby(7).ToUint64();
            if (c.failed)
            {
                utils.results.Fail(handle, k_ESteamAPICallFailureNetworkFailure);
            }
            else
            {
                utils.results.Complete(handle, &result, sizeof(result));
            }
        }
        clock.seconds = start + c.polledAt;
        // The single poll of the row: whatever state it leaves is the outcome.
        call.UpdateAndCheckDone();
        EXPECT_EQ(call.GetState(), c.state);
        EXPECT_EQ(call.Succeeded(), c.succeeded);
        EXPECT_EQ(call.GetTimeout(), c.timeout);  // the start keeps the owner's time-out
        if (c.succeeded)
        {
            // The result is read for a successful call alone. After a failure or a time-out there
            // is no answer in it to compare.
            EXPECT_EQ(call.GetResult().m_ulSteamIDLobby, Lobby(7).ToUint64());
        }
        if (c.failed)
        {
            // A failed call still ends as finished, so the reason is what tells it from a good
            // one.
            EXPECT_EQ(call.GetFailureReason(), k_ESteamAPICallFailureNetworkFailure);
        }
        clock.seconds = start;
    }
}

// When the Steam client goes away during a call, the call must end and not wait for an answer that
// can no longer come. It ends as finished with its own failure reason, even though no time-out was
// set.
TEST_F(SafeSteamCallTest, SteamGoneEndsTheCallAsFailedAndTraces)
{
    testsupport::TraceCapture traces("SafeSteamCall<");
    Net::SafeSteamCall<LobbyCreated_t> idle;
    EXPECT_EQ(idle.GetState(), Net::kSteamCallIdle);
    EXPECT_EQ(idle.GetFailureReason(), -1);
    idle.Update();  // idle: not polled
    EXPECT_EQ(idle.GetState(), Net::kSteamCallIdle);

    Net::SafeSteamCall<LobbyCreated_t> call;
    // The fake never issued this handle, but that does not matter, because the utils are gone
    // before the first poll. The trace prints it in hexadecimal, hence "2a".
    call.Start(0x2a);
    SteamKit::SetUtilsForTesting(nullptr);  // no client runs: SteamUtils() is null
    EXPECT_TRUE(call.UpdateAndCheckDone());
    EXPECT_EQ(call.GetState(), Net::kSteamCallFinished);
    EXPECT_EQ(call.GetFailureReason(), k_ESteamAPICallFailureSteamGone);
    EXPECT_FALSE(call.Succeeded());
    // The capture began before the idle call was updated, so a count of one also shows that
    // polling an idle call traces nothing.
    ASSERT_EQ(traces.Count(), 1u);
    EXPECT_EQ(traces.Lines()[0],
              "SafeSteamCall<struct LobbyCreated_t>::Update: Steam process disappeared (id=2a)");
}

// The Steam service with its own fakes, without the other services.
class SteamServiceTest : public steamtest::SteamFixture
{
protected:
    void SetUp() override
    {
        // The order matters: the base puts up the fakes, the user gets an id, and only then is the
        // service built, so that all it may read during construction is in place.
        SteamFixture::SetUp();
        user.id = kLocal;
        service = std::make_unique<SteamService>();
    }
    void TearDown() override
    {
        // The service goes first, so that its destructor still finds the fakes.
        service.reset();
        SteamFixture::TearDown();
    }

    // Sets what Steam would say about a lobby and creates it if needed. The service is not told:
    // it notices when the lobby is added, updated or named in a callback. Other settings of the
    // fake lobby, such as who refuses ownership, are kept.
    void SetLobby(CSteamID lobby, CSteamID owner, std::vector<CSteamID> members)
    {
        matchmaking.lobbies[lobby.ToUint64()].owner = owner;
        matchmaking.lobbies[lobby.ToUint64()].members = std::move(members);
    }

    const CSteamID kLocal = User(100);
    const CSteamID kBob = User(200);
    const CSteamID kCarol = User(300);
    // Held by pointer so that a test can end the service early or put another in its place.
    std::unique_ptr<SteamService> service;
};

// The service registers itself as the running one when built and withdraws when destroyed. The
// static questions and the address's IsLocal depend on that.
TEST_F(SteamServiceTest, IsTheRunningServiceWithTheLocalUserAndRegion)
{
    EXPECT_EQ(SteamService::Get(), service.get());
    EXPECT_EQ(service->GetRegion(), "DE");
    EXPECT_EQ(service->GetLocalAddress().GetSteamID(), kLocal);
    EXPECT_TRUE(SteamService::IsLocalSteamID(kLocal));
    EXPECT_FALSE(SteamService::IsLocalSteamID(kBob));
    EXPECT_TRUE(Net::SteamAddress(kLocal, 0).IsLocal());
    friends.clans = {CSteamID(55, 0, CSteamID::kAccountTypeClan, CSteamID::kUniversePublic)};
    EXPECT_TRUE(SteamService::IsLocalUserClan(friends.clans[0]));
    // An invalid id must not be taken for one of the user's clans.
    EXPECT_FALSE(SteamService::IsLocalUserClan(CSteamID()));
    service.reset();
    EXPECT_EQ(SteamService::Get(), nullptr);
    // The same address was local a moment ago. With no running service there is no local user to
    // compare it with, so the answer turns to false.
    EXPECT_FALSE(Net::SteamAddress(kLocal, 0).IsLocal());
}

// Follows a lobby through two adds. The first records the kind, the owner and the members; the
// second takes over the new owner and members but leaves the kind as it was.
TEST_F(SteamServiceTest, AddingRecordsOwnerAndMembersAndASecondAddKeepsTheKind)
{
    const CSteamID lobby = Lobby(1);
    SetLobby(lobby, kBob, {kBob, kLocal, kBob, CSteamID()});  // a repeat and an invalid id
    service->AddKnownLobby(lobby, SteamService::kKnownLobbyMatch);
    service->AddKnownLobby(CSteamID(), SteamService::kKnownLobbyMatch);  // ignored

    EXPECT_TRUE(service->IsKnownLobby(lobby));
    EXPECT_FALSE(service->IsKnownLobby(CSteamID()));
    CSteamID owner;
    EXPECT_TRUE(service->GetKnownLobbyOwner(lobby, owner));
    EXPECT_EQ(owner, kBob);
    // Starts with someone who is not in the lobby, to show that the call replaces the content.
    // Bob's repeat and the invalid id are dropped, which leaves two of the four members.
    std::vector<CSteamID> members = {kCarol};
    EXPECT_TRUE(service->GetKnownLobbyMembers(members, lobby));
    EXPECT_EQ(members, (std::vector<CSteamID>{kBob, kLocal}));
    EXPECT_EQ(service->GetChangedLobbies(), std::vector<CSteamID>{lobby});

    // Steam's picture changes here, and the add that follows acts as a refresh: the count falls
    // from 2 to 1 and the owner becomes the local user.
    SetLobby(lobby, kLocal, {kLocal});
    service->AddKnownLobby(lobby, SteamService::kKnownLobbyChat);
    EXPECT_EQ(service->GetKnownLobbyKind(lobby), SteamService::kKnownLobbyMatch);
    int32_t count = 0;
    EXPECT_TRUE(service->GetKnownLobbyMemberCount(lobby, count));
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(service->GetKnownLobbyOwner(lobby, owner));
    EXPECT_EQ(owner, kLocal);

    // For an unknown lobby the call fails and also empties the list, so nothing from the previous
    // lobby is left in it.
    EXPECT_FALSE(service->GetKnownLobbyMembers(members, Lobby(2)));
    EXPECT_TRUE(members.empty());
    EXPECT_EQ(service->GetKnownLobbyKind(Lobby(2)), SteamService::kKnownLobbyNone);
}

// Steam may be unable to name a lobby's owner for a while. If an owner was recorded before, that
// one is kept; if there never was one, the question fails.
TEST_F(SteamServiceTest, AnOwnerSteamCannotNameKeepsTheRecordedOneButIsNotReported)
{
    const CSteamID lobby = Lobby(1);
    SetLobby(lobby, CSteamID(), {kLocal});
    testsupport::TraceCapture traces("SteamService::UpdateKnownLobby");
    service->AddKnownLobby(lobby, SteamService::kKnownLobbyParty);
    // Starts as Bob so that the check below can tell an output set to the invalid id from one left
    // untouched.
    CSteamID owner = kBob;
    EXPECT_FALSE(service->GetKnownLobbyOwner(lobby, owner));
    EXPECT_EQ(owner, CSteamID());  // set whenever the lobby is known
    SetLobby(lobby, kBob, {kLocal, kBob});
    service->UpdateKnownLobby(lobby);
    // The owner is unknown again, but Bob was recorded by the update before, so he is still the
    // answer.
    SetLobby(lobby, CSteamID(), {kLocal, kBob});
    service->UpdateKnownLobby(lobby);
    EXPECT_TRUE(service->GetKnownLobbyOwner(lobby, owner));
    EXPECT_EQ(owner, kBob);
    const std::vector<std::string> lines = traces.Lines();
    // One line for each refresh: no owner found, the owner set to Bob, and the owner lost with the
    // old one named.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("unable to determine owner of"), std::string::npos);
    EXPECT_NE(lines[1].find("set to steam://pub/user/200"), std::string::npos);
    EXPECT_NE(lines[2].find("can no longer be determined (was steam://pub/user/200)"),
              std::string::npos);
}

// Who becomes the owner when the local user leaves a lobby.
TEST_F(SteamServiceTest, LeavingHandsOwnershipOnOnlyWhenTheLocalUserOwns)
{
    struct Case
    {
        const char* name;
        CSteamID owner;
        // Members are in the order in which Steam lists them, which is also the order in which
        // they are asked to take over.
        std::vector<CSteamID> members;
        std::vector<CSteamID> refusing;
        std::vector<CSteamID> asked;
        const char* trace;  // expected among the leave traces; null none
    };
    // In the second row Bob is asked first and refuses, then Carol is asked and accepts; the local
    // user is passed over. In the third Bob is the sole candidate and refuses, so no new owner is
    // found. When another user owns the lobby, nobody is asked.
    const Case cases[] = {
        {"owned alone", kLocal, {kLocal}, {}, {}, "unable to find new owner for"},
        {"owned with members",
         kLocal,
         {kLocal, kBob, kCarol},
         {kBob},
         {kBob, kCarol},
         "giving ownership of steam://pub/mms/1 to steam://pub/user/300"},
        {"owned, all refuse", kLocal, {kBob, kLocal}, {kBob}, {kBob}, "unable to find new owner"},
        {"owned by another", kBob, {kBob, kLocal}, {}, {}, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const CSteamID lobby = Lobby(1);
        SetLobby(lobby, c.owner, c.members);
        // Comes after SetLobby, which does not touch this list, and replaces the one from the
        // previous row.
        matchmaking.lobbies[lobby.ToUint64()].refusesOwnership = c.refusing;
        // The fake collects requests over all rows, so both lists are emptied before each.
        matchmaking.ownerRequests.clear();
        matchmaking.left.clear();
        // The same lobby can be added afresh for every row because the row before ended with
        // leaving it.
        service->AddKnownLobby(lobby, SteamService::kKnownLobbyMatch);

        testsupport::TraceCapture traces("SteamService::LeaveKnownLobby: ");
        service->LeaveKnownLobby(lobby);
        EXPECT_EQ(matchmaking.ownerRequests, c.asked);
        // The lobby is left exactly once in every case, also when no new owner was found: a failed
        // handover does not hold the user back.
        EXPECT_EQ(matchmaking.left, std::vector<CSteamID>{lobby});
        EXPECT_FALSE(service->IsKnownLobby(lobby));
        // Adding the lobby had listed it as changed. Leaving must take it off again, or the next
        // update would report a lobby that is no longer known.
        EXPECT_TRUE(service->GetChangedLobbies().empty());
        if (c.trace != nullptr)
        {
            EXPECT_EQ(traces.Count(c.trace), 1u);
        }
        EXPECT_EQ(traces.Count("left steam://pub/mms/1"), 1u);
    }
    testsupport::TraceCapture unknown("SteamService::");
    // Leaving or removing an unknown lobby is traced and does nothing else.
    service->LeaveKnownLobby(Lobby(9));
    service->RemoveKnownLobby(Lobby(9));
    EXPECT_EQ(unknown.Count("tried to leave unknown lobby"), 1u);
    EXPECT_EQ(unknown.Count("tried to remove unknown lobby"), 1u);
    EXPECT_TRUE(matchmaking.left.size() == 1u);  // the unknown lobby was not left
}

// Sharing a lobby with someone is not enough, its kind counts too. The local user is in both
// lobbies, but a chat lobby does not make its members eligible and a party lobby does.
TEST_F(SteamServiceTest, OnlyMatchAutomatchAndPartyLobbiesAdmitSessions)
{
    SetLobby(Lobby(1), kBob, {kBob, kLocal});
    SetLobby(Lobby(2), kCarol, {kCarol, kLocal});
    service->AddKnownLobby(Lobby(1), SteamService::kKnownLobbyChat);
    service->AddKnownLobby(Lobby(2), SteamService::kKnownLobbyParty);
    EXPECT_FALSE(service->IsMemberOfKnownLobby(kBob));  // in a chat lobby only
    EXPECT_TRUE(service->IsMemberOfKnownLobby(kCarol));
    EXPECT_FALSE(service->IsMemberOfKnownLobby(User(999)));
}

// A session request from a user with no suitable lobby in common is put aside, and adding such a
// lobby settles it without an Update in between.
TEST_F(SteamServiceTest, DeferredSessionsWaitForALobbyInCommon)
{
    service->DeferP2PSession(kBob);
    // Deferring twice must count once: the match lobby below has to clear the request completely.
    service->DeferP2PSession(kBob);
    EXPECT_TRUE(service->IsDeferredP2PSession(kBob));
    EXPECT_FALSE(service->IsKnownP2PSession(kBob));
    // Bob shows up in a chat lobby: still waiting; in a match lobby: the request is taken.
    SetLobby(Lobby(1), kBob, {kBob, kLocal});
    service->AddKnownLobby(Lobby(1), SteamService::kKnownLobbyChat);
    EXPECT_TRUE(service->IsDeferredP2PSession(kBob));
    SetLobby(Lobby(2), kBob, {kBob, kLocal});
    service->AddKnownLobby(Lobby(2), SteamService::kKnownLobbyMatch);
    EXPECT_FALSE(service->IsDeferredP2PSession(kBob));

    service->AddKnownP2PSession(kCarol);
    // Adding twice also counts once, so the single removal further down is enough to forget the
    // session.
    service->AddKnownP2PSession(kCarol);
    service->DeferP2PSession(kCarol);  // known: no request kept
    EXPECT_TRUE(service->IsKnownP2PSession(kCarol));
    EXPECT_FALSE(service->IsDeferredP2PSession(kCarol));
    service->RemoveKnownP2PSession(kCarol);
    EXPECT_FALSE(service->IsKnownP2PSession(kCarol));
}

// The process-wide lobby callbacks, delivered by the update.
TEST_F(SteamServiceTest, LobbyCallbacksForgetOrRefreshKnownLobbies)
{
    SetLobby(Lobby(1), kBob, {kBob, kLocal});
    SetLobby(Lobby(2), kBob, {kBob, kLocal});
    SetLobby(Lobby(3), kBob, {kBob, kLocal});
    SetLobby(Lobby(4), kBob, {kBob, kLocal});
    for (uint32_t lobby = 1; lobby <= 4; ++lobby)
    {
        service->AddKnownLobby(Lobby(lobby), SteamService::kKnownLobbyMatch);
    }
    // Lobby 1 gets two answers in turn. The limited one does not cost the user the lobby, so it
    // stays known; the full one means that entering failed, and the lobby is forgotten.
    LobbyEnter_t allowed;
    allowed.m_ulSteamIDLobby = Lobby(1).ToUint64();
    allowed.m_EChatRoomEnterResponse = k_EChatRoomEnterResponseLimited;
    LobbyEnter_t full;
    full.m_ulSteamIDLobby = Lobby(1).ToUint64();
    full.m_EChatRoomEnterResponse = k_EChatRoomEnterResponseFull;
    LobbyKicked_t kicked;
    kicked.m_ulSteamIDLobby = Lobby(2).ToUint64();
    kicked.m_ulSteamIDAdmin = kBob.ToUint64();
    LobbyDataUpdate_t memberData;
    memberData.m_ulSteamIDLobby = Lobby(3).ToUint64();
    // Naming a member and not the lobby itself marks this as data about that member, which changes
    // neither owner nor membership.
    memberData.m_ulSteamIDMember = kBob.ToUint64();
    memberData.m_bSuccess = 1;
    LobbyDataUpdate_t failedData;
    failedData.m_ulSteamIDLobby = Lobby(4).ToUint64();
    failedData.m_bSuccess = 0;

    testsupport::TraceCapture traces("SteamService::OnLobbyKicked: ");
    SteamKit::PostCallback(allowed);
    // Delivered on its own, because after the second answer it could no longer be seen whether the
    // first had kept the lobby.
    service->Update();
    EXPECT_TRUE(service->IsKnownLobby(Lobby(1)));
    SteamKit::PostCallback(full);
    SteamKit::PostCallback(kicked);
    SteamKit::PostCallback(memberData);
    SteamKit::PostCallback(failedData);
    // The count is taken before the update, so that any question about members asked while the
    // four callbacks are handled would show.
    const int queriesBefore = matchmaking.memberQueries;
    service->Update();
    EXPECT_FALSE(service->IsKnownLobby(Lobby(1)));
    EXPECT_FALSE(service->IsKnownLobby(Lobby(2)));
    EXPECT_TRUE(service->IsKnownLobby(Lobby(3)));
    EXPECT_EQ(matchmaking.memberQueries, queriesBefore);  // member data: no refresh
    // A data update that did not succeed means that the lobby cannot be read any more, so it is
    // dropped like the others.
    EXPECT_FALSE(service->IsKnownLobby(Lobby(4)));
    ASSERT_EQ(traces.Count(), 1u);
    EXPECT_EQ(traces.Lines()[0],
              "SteamService::OnLobbyKicked: lobby=steam://pub/mms/2, "
              "admin=steam://pub/user/200, disconnect=0");
}

// A lobby membership callback is traced whatever it holds, but the service asks Steam for the
// members again just when one of the known state bits is set.
TEST_F(SteamServiceTest, AMembershipChangeWithoutStateBitsChangesNothing)
{
    const CSteamID lobby = Lobby(1);
    SetLobby(lobby, kBob, {kBob, kLocal});
    service->AddKnownLobby(lobby, SteamService::kKnownLobbyMatch);
    service->Update();  // the first refresh's change goes
    // Carol is in the lobby as far as Steam is concerned, while the service still counts two
    // members.
    SetLobby(lobby, kBob, {kBob, kLocal, kCarol});

    struct Case
    {
        uint32_t state;
        const char* text;
        bool refreshed;
    };
    // 0x40 is 64, a bit outside the five known ones, so it reads as "None" and is treated like 0.
    // The row that does refresh comes last, because it brings the count up to date.
    const Case cases[] = {
        {0, "state=0/None", false},
        {0x40, "state=64/None", false},
        {k_EChatMemberStateChangeEntered, "state=1/Entered", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        LobbyChatUpdate_t update;
        update.m_ulSteamIDLobby = lobby.ToUint64();
        update.m_ulSteamIDUserChanged = kCarol.ToUint64();
        update.m_ulSteamIDMakingChange = kCarol.ToUint64();
        update.m_rgfChatMemberStateChange = c.state;
        testsupport::TraceCapture traces("SteamService::OnLobbyChatUpdate: ");
        const int queriesBefore = matchmaking.memberQueries;
        SteamKit::PostCallback(update);
        service->Update();
        ASSERT_EQ(traces.Count(), 1u);
        EXPECT_NE(traces.Lines()[0].find(c.text), std::string::npos);
        // A refresh cannot be seen directly, so it is told by whether the fake was asked for
        // members since the count was taken.
        EXPECT_EQ(matchmaking.memberQueries != queriesBefore, c.refreshed);
    }
    int32_t count = 0;
    service->GetKnownLobbyMemberCount(lobby, count);
    EXPECT_EQ(count, 3);
}

// The changed lobbies go to the chat service, once each, then the counts once.
TEST_F(SteamServiceTest, ChangedLobbiesReachTheChatServiceOnce)
{
    // Writes down which lobbies it is told about, in order, and how often the counts are
    // refreshed.
    struct CountingChat : Net::ChatService
    {
        void OnLobbyMembersChanged(uint64_t lobby) override { changed.push_back(lobby); }
        void RefreshChannelMemberCounts() override { ++counts; }
        std::vector<uint64_t> changed;
        int counts = 0;
    };
    struct ServiceWithChat : SteamService
    {
        explicit ServiceWithChat(CountingChat* chat) { SetChatService(chat); }
    };
    // The first service is destroyed before the second is built. A plain assignment would
    // construct the new one while the old still existed and run the old destructor afterwards,
    // although there is one running service at a time.
    service.reset();
    auto* chat = new CountingChat();
    service = std::make_unique<ServiceWithChat>(chat);
    service->Update();
    EXPECT_EQ(chat->counts, 0);  // nothing changed: no refresh

    SetLobby(Lobby(1), kBob, {kBob, kLocal});
    SetLobby(Lobby(2), kBob, {kBob, kLocal});
    service->AddKnownLobby(Lobby(1), SteamService::kKnownLobbyChat);
    service->AddKnownLobby(Lobby(2), SteamService::kKnownLobbyMatch);
    SetLobby(Lobby(1), kBob, {kLocal});
    service->UpdateKnownLobby(Lobby(1));  // already listed: not twice
    service->Update();
    // Lobby 1 changed twice but appears once, at the place of its first change. The counts are
    // refreshed a single time after both lobbies, and the list is then empty.
    EXPECT_EQ(chat->changed, (std::vector<uint64_t>{Lobby(1).ToUint64(), Lobby(2).ToUint64()}));
    EXPECT_EQ(chat->counts, 1);
    EXPECT_TRUE(service->GetChangedLobbies().empty());
}

// When ownership of a chat lobby passes to the local user, the service changes the lobby's type.
// While Bob owned it nothing was changed, as the single request shows.
TEST_F(SteamServiceTest, AChatLobbyHandedToTheLocalUserBecomesInvisible)
{
    const CSteamID lobby = Lobby(1);
    SetLobby(lobby, kBob, {kBob, kLocal});
    service->AddKnownLobby(lobby, SteamService::kKnownLobbyChat);
    SetLobby(lobby, kLocal, {kLocal});
    service->UpdateKnownLobby(lobby);
    ASSERT_EQ(matchmaking.typeChanges.size(), 1u);
    EXPECT_EQ(matchmaking.typeChanges[0].second, k_ELobbyTypeInvisible);
}

TEST_F(SteamServiceTest, TheRegionFollowsSteam)
{
    testsupport::TraceCapture traces("SteamService::OnRegionChanged: ");
    // The callback itself brings no country. The service asks Steam for it again, so the fake has
    // to change before the callback is handled.
    utils.country = "FR";
    SteamKit::PostCallback(IPCountry_t{});
    service->Update();
    EXPECT_EQ(service->GetRegion(), "FR");
    ASSERT_EQ(traces.Count(), 1u);
    EXPECT_EQ(traces.Lines()[0], "SteamService::OnRegionChanged: region is now FR (was DE)");
}

// Steam may report the same overlay state twice. The second report changes nothing, so listeners
// hear of it once.
TEST_F(SteamServiceTest, OverlayChangesAreToldOnce)
{
    // Created before the update so that it is listening when the event is raised.
    steamtest::AccountEventLog log;
    GameOverlayActivated_t shown;
    shown.m_bActive = 1;
    SteamKit::PostCallback(shown);
    SteamKit::PostCallback(shown);
    service->Update();
    EXPECT_TRUE(service->IsOverlayActive());
    EXPECT_EQ(log.Count(Net::kAccountEventOverlay), 1);
}

// A name that cannot be shown is replaced by the user's account id, 200 for Bob. That goes for an
// empty name, a null one and one that is not valid UTF-8.
TEST_F(SteamServiceTest, PersonaNamesFallBackToTheAccountID)
{
    struct Case
    {
        const char* name;
        std::u16string expected;
    };
    // In the second name the bytes C3 B6 are one character in UTF-8, U+00F6, so five bytes become
    // four wide characters.
    const Case cases[] = {
        {"bob", u"bob"},   {"J\xC3\xB6rg", u"J\u00F6rg"}, {"", u"200"},
        {nullptr, u"200"}, {"\xFF\xFE", u"200"},  // not UTF-8
    };
    for (const Case& c : cases)
    {
        // Starts with old text to show that every case overwrites the output, the fallback
        // included.
        std::u16string out = u"old";
        SteamService::PersonaNameToWide(out, c.name, kBob);
        EXPECT_EQ(out, c.expected);
    }
}
}  // namespace

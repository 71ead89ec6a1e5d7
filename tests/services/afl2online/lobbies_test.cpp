/*
 * Drives the lobby calls of the online service through raw protocol clients, one for each seeded
 * user a test names. A test makes a call as some user, checks the answer, then checks which
 * notices the other clients hold and what state the service reports. The service runs on its own
 * thread, so clients are synced before a test counts on a notice being there or being absent.
 * Logging in is what puts a user online, and it happens the first time a test names that user, so
 * the place of that first mention matters.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kits/steam/steamid.h"
#include "services/afl2online/inprocessservice.h"
#include "services/afl2online/rawclient.h"

namespace
{
using namespace onlinetest;

// The tests count accounts in the order of the seed's user lines: alice is 1, bob 2, carol 3 and
// dave 4. A new user placed among them in the seed would shift these numbers.
uint64_t UserId(uint32_t account)
{
    return CSteamID(account, 1, CSteamID::kAccountTypeIndividual, CSteamID::kUniversePublic)
        .ToUint64();
}

// Holds one service and its clients for each test. The clients are declared after the service and
// so are destroyed before it.
class OnlineLobbyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_service.Start(error)) << error;
    }
    // The client logged in as `name` (made on first use), its notices so far dropped.
    RawClient& User(const std::string& name)
    {
        // The map makes an empty entry for a new name, and the reference lets the new client be
        // stored straight into it. Later calls with that name return the same connection.
        std::unique_ptr<RawClient>& client = m_clients[name];
        if (!client)
        {
            client = std::make_unique<RawClient>();
            // The checks here are EXPECT because ASSERT needs a function that returns void.
            EXPECT_TRUE(client->Connect(m_service.Port()));
            const std::optional<HelloAnswer> hello = client->Login(name);
            EXPECT_TRUE(hello && hello->result == CallResult::OK) << name;
            // The sync comes first so that notices already on their way are held by the time they
            // are dropped.
            client->Sync();
            client->DropNotices();
        }
        return *client;
    }
    // Reaches just the users named so far; it logs nobody in.
    void SyncAll()
    {
        for (auto& [name, client] : m_clients)
        {
            EXPECT_TRUE(client->Sync()) << name;
        }
    }
    void DropAllNotices()
    {
        // All clients are synced before the first one is dropped, so no late notice is taken for
        // the result of the next step.
        SyncAll();
        for (auto& [name, client] : m_clients)
        {
            client->DropNotices();
        }
    }
    // The creator is the lobby's first member and takes one of the limit's places. A failed call
    // marks the test failed and returns 0, which is no lobby's id.
    uint64_t Create(const std::string& owner, LobbyType type, uint32_t limit)
    {
        const auto answer =
            User(owner).Call<LobbyAnswer>(FrameKind::CreateLobby, CreateLobbyRequest{type, limit});
        EXPECT_TRUE(answer && answer->result == CallResult::OK);
        return answer ? answer->lobby.id : 0;
    }
    // Returns the response itself, since a refusal is an expected outcome in many cases; only a
    // lacking answer fails here.
    EnterResponse Join(const std::string& user, uint64_t lobby)
    {
        const auto answer =
            User(user).Call<JoinLobbyAnswer>(FrameKind::JoinLobby, LobbyRequest{lobby});
        EXPECT_TRUE(answer.has_value());
        return answer ? answer->response : EnterResponse::Error;
    }
    // For the calls answered by a bare result. Without an answer it returns Fail, which a case may
    // expect, but the check before it has failed the test by then.
    CallResult Result(const std::string& user, FrameKind kind, const auto& request)
    {
        const auto answer = User(user).Call<ResultAnswer>(kind, request);
        EXPECT_TRUE(answer.has_value());
        return answer ? answer->result : CallResult::Fail;
    }
    // Reads the lobby as this user sees it, and what is shown depends on the user: a stranger gets
    // no member data. The lobby must exist; a test that expects it gone makes the call itself.
    LobbyState State(const std::string& user, uint64_t lobby)
    {
        const auto answer = User(user).Call<RequestLobbyDataAnswer>(FrameKind::RequestLobbyData,
                                                                    LobbyRequest{lobby});
        EXPECT_TRUE(answer && answer->found);
        return answer ? answer->lobby : LobbyState{};
    }

    InProcessService m_service;
    std::map<std::string, std::unique_ptr<RawClient>> m_clients;
};

// Runs the same story twice, with alice leaving by a call and by falling silent. The two differ
// only in how she goes and in the state bits her members are told.
TEST_F(OnlineLobbyTest, OwnershipMovesInJoinOrderOnLeaveAndOnTimeOut)
{
    for (const bool timeOut : {false, true})
    {
        SCOPED_TRACE(timeOut ? "time-out" : "leave");
        // New connections for each pass: alice's client from a time-out is closed and could not be
        // used again.
        m_clients.clear();
        const uint64_t lobby = Create("alice", LobbyType::Public, 8);
        // Carol joins before bob although her account number is higher, so an heir picked by the
        // lowest account would be bob and fail the checks below.
        ASSERT_EQ(Join("carol", lobby), EnterResponse::Success);
        ASSERT_EQ(Join("bob", lobby), EnterResponse::Success);
        // Drops the notices of the joins, so that the next one each member reads is about alice.
        DropAllNotices();

        if (timeOut)
        {
            // Bob and carol beat; alice falls silent.
            for (int second = 1; second <= 5; ++second)
            {
                // The time-out runs on the virtual clock, so five seconds of silence pass without
                // waiting. The clock moves one second at a time to let the others beat in between;
                // a single step of 5000 ms would leave bob and carol as silent as alice.
                m_service.Clock().Advance(1000);
                for (const char* name : {"bob", "carol"})
                {
                    User(name).Heartbeat();
                    // The sync makes sure the service has taken the heartbeat before the clock
                    // moves on.
                    ASSERT_TRUE(User(name).Sync());
                }
            }
            EXPECT_TRUE(User("alice").WaitClosed());
        }
        else
        {
            ASSERT_EQ(Result("alice", FrameKind::LeaveLobby, LobbyRequest{lobby}), CallResult::OK);
        }
        for (const char* name : {"bob", "carol"})
        {
            RawClient& member = User(name);
            // The order is part of the check: members hear first that alice is gone, then who owns
            // the lobby.
            const auto left = member.NextNotice<LobbyMembershipChangedNotice>();
            ASSERT_TRUE(left.has_value()) << name;
            EXPECT_EQ(left->userChanged, UserId(1)) << name;
            // A time-out sets the disconnected bit on top of the left bit, while a plain leave
            // sets the left bit alone.
            EXPECT_EQ(left->stateBits, timeOut ? kMemberLeft | kMemberDisconnected : kMemberLeft)
                << name;
            const auto owner = member.NextNotice<LobbyOwnerChangedNotice>();
            ASSERT_TRUE(owner.has_value()) << name;
            EXPECT_EQ(owner->previousOwner, UserId(1)) << name;
            EXPECT_EQ(owner->newOwner, UserId(3)) << name;  // carol joined before bob
        }
        const LobbyState state = State("bob", lobby);
        EXPECT_EQ(state.owner, UserId(3));
        ASSERT_EQ(state.members.size(), 2u);
        // Members are listed in join order, so with alice gone carol stands first and bob second.
        EXPECT_EQ(state.members[0].id, UserId(3));

        // Then bob, the last to join, owns it when carol leaves; the lobby ends with him.
        ASSERT_EQ(Result("carol", FrameKind::LeaveLobby, LobbyRequest{lobby}), CallResult::OK);
        EXPECT_EQ(State("bob", lobby).owner, UserId(2));
        ASSERT_EQ(Result("bob", FrameKind::LeaveLobby, LobbyRequest{lobby}), CallResult::OK);
        // Called directly, as State would fail the test for a lobby that isn't found.
        const auto gone = User("bob").Call<RequestLobbyDataAnswer>(FrameKind::RequestLobbyData,
                                                                   LobbyRequest{lobby});
        ASSERT_TRUE(gone.has_value());
        EXPECT_FALSE(gone->found);
    }
}

// Alice makes one lobby for each kind of refusal or admission, then bob and carol try them by id.
// Bob is her friend in the seed; carol has only asked to be.
TEST_F(OnlineLobbyTest, EnterResponses)
{
    // With a limit of 1 alice alone fills it.
    const uint64_t full = Create("alice", LobbyType::Public, 1);
    // A lobby id is a valid chat id of a matchmaking lobby (lists skip invalid ones).
    const CSteamID fullId(full);
    EXPECT_TRUE(fullId.IsValid());
    EXPECT_EQ(fullId.GetAccountType(), CSteamID::kAccountTypeChat);
    EXPECT_EQ(fullId.GetAccountInstance() & CSteamID::kChatInstanceFlags,
              CSteamID::kChatInstanceFlags);
    const uint64_t closed = Create("alice", LobbyType::Public, 4);
    ASSERT_EQ(Result("alice", FrameKind::SetLobbyJoinable, SetLobbyJoinableRequest{closed, false}),
              CallResult::OK);
    const uint64_t friendsOnly = Create("alice", LobbyType::FriendsOnly, 4);
    const uint64_t invisible = Create("alice", LobbyType::Invisible, 4);
    const uint64_t privateLobby = Create("alice", LobbyType::Private, 4);
    const uint64_t invited = Create("alice", LobbyType::Private, 4);
    // Carol has to be online before she is invited, as an invitation to a user who is offline
    // fails.
    User("carol");
    ASSERT_EQ(Result("alice", FrameKind::InviteUserToLobby, LobbyUserRequest{invited, UserId(3)}),
              CallResult::OK);
    const auto invite = User("carol").NextNotice<LobbyInviteNotice>();
    ASSERT_TRUE(invite.has_value());
    EXPECT_EQ(invite->lobbyId, invited);
    EXPECT_EQ(invite->inviterId, UserId(1));

    struct Case
    {
        const char* name;
        const char* user;
        uint64_t lobby;
        EnterResponse response;
    };
    // The cases run in order against the same lobbies, and the last one needs the one before it:
    // carol is a member by then, and joining again succeeds. An invisible lobby lets in even a
    // user who is no friend, given its id.
    const Case cases[] = {
        {"no such lobby", "bob", full + 1000, EnterResponse::DoesntExist},
        {"the nil id", "bob", 0, EnterResponse::DoesntExist},
        {"full", "bob", full, EnterResponse::Full},
        {"not joinable", "bob", closed, EnterResponse::NotAllowed},
        {"friends only, a friend", "bob", friendsOnly, EnterResponse::Success},
        {"friends only, no friend", "carol", friendsOnly, EnterResponse::NotAllowed},
        {"invisible", "carol", invisible, EnterResponse::Success},
        {"private", "bob", privateLobby, EnterResponse::NotAllowed},
        {"private, invited", "carol", invited, EnterResponse::Success},
        {"already a member", "carol", invited, EnterResponse::Success},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Join(c.user, c.lobby), c.response) << c.name;
    }
    // Alice and carol: the second join did not add carol twice.
    EXPECT_EQ(State("alice", invited).members.size(), 2u);
}

// An invitation goes only to a user online now, into a lobby the inviter is in; only such an
// invitation lets its invitee into a private lobby.
TEST_F(OnlineLobbyTest, InvitationsReachOnlineUsersIntoTheInvitersLobbies)
{
    const uint64_t lobby = Create("alice", LobbyType::Private, 4);
    // These two log in now so that they can be invited. Dave does not, which makes him the user
    // not online until he tries to join further down.
    User("bob");
    User("carol");
    struct Case
    {
        const char* name;
        const char* inviter;
        uint64_t lobby;
        uint64_t invitee;
        CallResult result;
    };
    // Bob names himself in the third case and still gets AccessDenied, not the InvalidParam alice
    // gets for the same: being outside the lobby is decided first. Account 99 is not in the seed,
    // which has five users, while dave is known there but offline, hence Fail for him.
    const Case cases[] = {
        {"an online user", "alice", lobby, UserId(3), CallResult::OK},
        {"a user not online", "alice", lobby, UserId(4), CallResult::Fail},
        {"into a lobby the inviter is not in", "bob", lobby, UserId(2), CallResult::AccessDenied},
        {"no such lobby", "alice", lobby + 1000, UserId(2), CallResult::Fail},
        {"no such user", "alice", lobby, UserId(99), CallResult::InvalidParam},
        {"the inviter himself", "alice", lobby, UserId(1), CallResult::InvalidParam},
    };
    // Clears what the logins and the new lobby caused, so that the invitations are the only
    // notices left to find.
    DropAllNotices();
    for (const Case& c : cases)
    {
        EXPECT_EQ(
            Result(c.inviter, FrameKind::InviteUserToLobby, LobbyUserRequest{c.lobby, c.invitee}),
            c.result)
            << c.name;
    }
    SyncAll();
    const auto invite = User("carol").NextNotice<LobbyInviteNotice>();
    ASSERT_TRUE(invite.has_value());
    EXPECT_EQ(invite->lobbyId, lobby);
    // Two refused invitations named bob, and neither may have reached him.
    EXPECT_EQ(User("bob").HeldNotices(), 0u);

    // Only carol's invitation opens the lobby; dave, online now, was never invited.
    EXPECT_EQ(Join("dave", lobby), EnterResponse::NotAllowed);
    // Bob is alice's friend, but friendship does not open a private lobby, and neither do the
    // refused invitations that named him.
    EXPECT_EQ(Join("bob", lobby), EnterResponse::NotAllowed);
    EXPECT_EQ(Join("carol", lobby), EnterResponse::Success);
}

// Alice owns the lobby, bob is a member and carol is online but outside, so each change can be
// tried from the three positions. Refused changes must leave no trace, neither a notice nor a
// different state.
TEST_F(OnlineLobbyTest, ChangesReachMembersOnlyAndOnlyTheirWritersMayMakeThem)
{
    const uint64_t lobby = Create("alice", LobbyType::Public, 4);
    ASSERT_EQ(Join("bob", lobby), EnterResponse::Success);
    User("carol");
    DropAllNotices();

    // The owner's data reaches both members, not carol.
    ASSERT_EQ(Result("alice", FrameKind::SetLobbyData, SetLobbyDataRequest{lobby, "mode", "duel"}),
              CallResult::OK);
    for (const char* name : {"alice", "bob"})
    {
        const auto changed = User(name).NextNotice<LobbyDataChangedNotice>();
        ASSERT_TRUE(changed.has_value()) << name;
        // The notice carries the lobby's own id here because the lobby's data changed; for a
        // member's data it carries that member's id, as checked further down for bob.
        EXPECT_EQ(changed->memberId, lobby) << name;
        ASSERT_EQ(changed->lobby.data.size(), 1u) << name;
        EXPECT_EQ(changed->lobby.data[0].value, "duel") << name;
    }
    // Without the sync, holding no notices could just mean that one had not arrived yet.
    ASSERT_TRUE(User("carol").Sync());
    EXPECT_EQ(User("carol").HeldNotices(), 0u);

    // What only the owner may do, tried by a member and by a stranger.
    struct Case
    {
        const char* user;
        FrameKind kind;
        std::vector<uint8_t> body;
        CallResult result;
    };
    // Turns requests of different types into bytes, so that one table can hold them all.
    const auto encode = [](const auto& request)
    {
        std::vector<uint8_t> body;
        WriteBody(body, request);
        return body;
    };
    // The results tell apart who asks from what is asked: carol, outside, is denied writing and
    // chatting, but leaving a lobby she is not in is a Fail. Alice may hand over the lobby, though
    // not to carol, who is no member, hence InvalidParam.
    const Case cases[] = {
        {"bob", FrameKind::SetLobbyData, encode(SetLobbyDataRequest{lobby, "mode", "x"}),
         CallResult::AccessDenied},
        {"carol", FrameKind::SetLobbyData, encode(SetLobbyDataRequest{lobby, "mode", "x"}),
         CallResult::AccessDenied},
        {"bob", FrameKind::SetLobbyOwner, encode(LobbyUserRequest{lobby, UserId(2)}),
         CallResult::AccessDenied},
        {"bob", FrameKind::SetLobbyMemberLimit, encode(SetLobbyMemberLimitRequest{lobby, 2}),
         CallResult::AccessDenied},
        {"bob", FrameKind::SetLobbyType, encode(SetLobbyTypeRequest{lobby, LobbyType::Private}),
         CallResult::AccessDenied},
        {"bob", FrameKind::SetLobbyJoinable, encode(SetLobbyJoinableRequest{lobby, false}),
         CallResult::AccessDenied},
        {"carol", FrameKind::SetLobbyMemberData, encode(SetLobbyDataRequest{lobby, "ready", "1"}),
         CallResult::AccessDenied},
        {"carol", FrameKind::SendLobbyChatMessage, encode(SendLobbyChatMessageRequest{lobby, "hi"}),
         CallResult::AccessDenied},
        {"carol", FrameKind::LeaveLobby, encode(LobbyRequest{lobby}), CallResult::Fail},
        {"alice", FrameKind::SetLobbyOwner, encode(LobbyUserRequest{lobby, UserId(3)}),
         CallResult::InvalidParam},
    };
    for (const Case& c : cases)
    {
        // The body is encoded already, so the call is sent as a raw frame and its reply is read by
        // hand instead of through Result.
        const std::optional<Frame> reply =
            User(c.user).Reply(User(c.user).SendCall(c.kind, c.body));
        ResultAnswer answer;
        ASSERT_TRUE(reply && reply->kind == FrameKind::Answer && ReadBody(reply->body, answer))
            << c.user << " " << static_cast<int>(c.kind);
        EXPECT_EQ(answer.result, c.result) << c.user << " " << static_cast<int>(c.kind);
    }
    // Covers alice too: the refused calls must not have told the owner anything either.
    SyncAll();
    for (auto& [name, client] : m_clients)
    {
        EXPECT_EQ(client->HeldNotices(), 0u) << name << ": a refused change told someone";
    }
    // Compares what the refused calls tried to change: the owner, the limit of 4 and the one key
    // with its old value.
    const LobbyState unchanged = State("alice", lobby);
    EXPECT_EQ(unchanged.owner, UserId(1));
    EXPECT_EQ(unchanged.memberLimit, 4u);
    EXPECT_EQ(unchanged.data, (std::vector<KeyValue>{{"mode", "duel"}}));

    // A member writes its own data; a chat message reaches the members, the sender too.
    ASSERT_EQ(
        Result("bob", FrameKind::SetLobbyMemberData, SetLobbyDataRequest{lobby, "ready", "1"}),
        CallResult::OK);
    const auto memberData = User("alice").NextNotice<LobbyDataChangedNotice>();
    ASSERT_TRUE(memberData.has_value());
    EXPECT_EQ(memberData->memberId, UserId(2));
    // Alice made the lobby and bob joined it next, so his entry is at index 1.
    EXPECT_EQ(memberData->lobby.members[1].data, (std::vector<KeyValue>{{"ready", "1"}}));
    ASSERT_EQ(
        Result("bob", FrameKind::SendLobbyChatMessage, SendLobbyChatMessageRequest{lobby, "gg"}),
        CallResult::OK);
    for (const char* name : {"alice", "bob"})
    {
        RawClient& member = User(name);
        // Bob is told of his own data change as well. Alice's copy was read above; his still waits
        // before the chat message and has to be taken first.
        if (std::string(name) == "bob")
        {
            ASSERT_TRUE(member.NextNotice<LobbyDataChangedNotice>().has_value());
        }
        const auto chat = member.NextNotice<LobbyChatMessageNotice>();
        ASSERT_TRUE(chat.has_value()) << name;
        EXPECT_EQ(chat->senderId, UserId(2)) << name;
        EXPECT_EQ(chat->message, "gg") << name;
    }
    // A stranger reads the lobby's data but not its members'.
    const LobbyState seen = State("carol", lobby);
    EXPECT_EQ(seen.data.size(), 1u);
    ASSERT_EQ(seen.members.size(), 2u);
    // Bob's entry holds "ready" by now, yet carol sees it empty.
    EXPECT_TRUE(seen.members[1].data.empty());

    // The lobby's key limit.
    for (size_t i = 1; i < kMaxLobbyKeys; ++i)
    {
        ASSERT_EQ(Result("alice", FrameKind::SetLobbyData,
                         SetLobbyDataRequest{lobby, "k" + std::to_string(i), "v"}),
                  CallResult::OK);
    }
    EXPECT_EQ(Result("alice", FrameKind::SetLobbyData, SetLobbyDataRequest{lobby, "one-more", "v"}),
              CallResult::LimitExceeded);
    // The refused key did not push out another one.
    EXPECT_EQ(State("alice", lobby).data.size(), kMaxLobbyKeys);
}

// Builds a fixed set of lobbies, then has bob, who is in eu, ask for lists under one condition
// after another. The expected order counts as well as the content, and without a near filter it is
// the order in which the lobbies were made.
TEST_F(OnlineLobbyTest, ListsFilterSortCountAndReachByRegion)
{
    // alice and erin in eu, carol in na (eu's close region), dave in asia (eu's far one).
    struct Made
    {
        const char* owner;
        const char* mode;
        const char* level;
    };
    // By index: 0 is eu, mode a, level 1; 1 is eu, b, 5; 2 is na, a, 9; 3 is asia, a, 4; 4 is eu,
    // b, with a level that is no number. The expected lists below rest on these rows, so a change
    // here changes many of them.
    const Made made[] = {
        {"alice", "a", "1"}, {"alice", "b", "5"}, {"carol", "a", "9"},
        {"dave", "a", "4"},  {"erin", "b", "x"},
    };
    std::vector<uint64_t> ids;
    for (const Made& m : made)
    {
        // The owner takes one of the 4 places, so each lobby has 3 free. The last two cases rest
        // on that: asking for 4 free slots finds none, asking for 3 finds all five.
        ids.push_back(Create(m.owner, LobbyType::Public, 4));
        ASSERT_EQ(Result(m.owner, FrameKind::SetLobbyData,
                         SetLobbyDataRequest{ids.back(), "mode", m.mode}),
                  CallResult::OK);
        ASSERT_EQ(Result(m.owner, FrameKind::SetLobbyData,
                         SetLobbyDataRequest{ids.back(), "level", m.level}),
                  CallResult::OK);
    }
    // Never listed: private, not joinable, full, and friends only.
    Create("alice", LobbyType::Private, 4);
    const uint64_t closed = Create("alice", LobbyType::Public, 4);
    Result("alice", FrameKind::SetLobbyJoinable, SetLobbyJoinableRequest{closed, false});
    Create("alice", LobbyType::Public, 1);
    // Bob is alice's friend and could join this one, but it is still kept out of his lists.
    Create("alice", LobbyType::FriendsOnly, 4);

    struct Case
    {
        const char* name;
        RequestLobbyListRequest request;
        // The ids are known only once the lobbies are made, so cases name them by their place in
        // `ids`.
        std::vector<size_t> expected;  // indexes into `ids`, in order
    };
    const auto request = [](LobbyDistance distance)
    {
        RequestLobbyListRequest r;
        r.distance = distance;
        return r;
    };
    // Makes a request for the distance and lets the given function add its filters or limits,
    // which keeps each case down to what differs.
    auto with = [&](LobbyDistance distance, auto change)
    {
        RequestLobbyListRequest r = request(distance);
        change(r);
        return r;
    };
    const auto worldwide = LobbyDistance::Worldwide;
    // Each distance takes in more: Close gives bob the eu lobbies alone, Default adds carol's from
    // na, and Far adds dave's from asia.
    const Case cases[] = {
        {"close", request(LobbyDistance::Close), {0, 1, 4}},
        {"default", request(LobbyDistance::Default), {0, 1, 2, 4}},
        {"far", request(LobbyDistance::Far), {0, 1, 2, 3, 4}},
        {"worldwide", request(worldwide), {0, 1, 2, 3, 4}},
        {"mode equal",
         with(worldwide,
              [](auto& r) {
                  r.stringFilters = {{"mode", "a", LobbyComparison::Equal}};
              }),
         {0, 2, 3}},
        {"mode not equal",
         with(worldwide,
              [](auto& r) {
                  r.stringFilters = {{"mode", "a", LobbyComparison::NotEqual}};
              }),
         {1, 4}},
        {"missing key equal",
         with(worldwide,
              [](auto& r) {
                  // A key the lobby doesn't have compares as an empty value, so all five match.
                  r.stringFilters = {{"none", "", LobbyComparison::Equal}};
              }),
         {0, 1, 2, 3, 4}},
        {"level < 5",
         with(worldwide,
              [](auto& r) {
                  // Levels 1 and 4 pass. Lobby 4 has "x" as its level and fails each number filter
                  // in this table, even NotEqual.
                  r.numberFilters = {{"level", 5, LobbyComparison::LessThan}};
              }),
         {0, 3}},
        {"level <= 5",
         with(worldwide,
              [](auto& r) {
                  r.numberFilters = {{"level", 5, LobbyComparison::EqualToOrLessThan}};
              }),
         {0, 1, 3}},
        {"level == 5",
         with(worldwide,
              [](auto& r) {
                  r.numberFilters = {{"level", 5, LobbyComparison::Equal}};
              }),
         {1}},
        {"level > 4",
         with(worldwide,
              [](auto& r) {
                  r.numberFilters = {{"level", 4, LobbyComparison::GreaterThan}};
              }),
         {1, 2}},
        {"level >= 4",
         with(worldwide,
              [](auto& r) {
                  r.numberFilters = {{"level", 4, LobbyComparison::EqualToOrGreaterThan}};
              }),
         {1, 2, 3}},
        {"level != 5 (no number: not listed)",
         with(worldwide,
              [](auto& r) {
                  r.numberFilters = {{"level", 5, LobbyComparison::NotEqual}};
              }),
         {0, 2, 3}},
        {"two filters",
         with(worldwide,
              [](auto& r)
              {
                  // Both filters must hold: mode a leaves 0, 2 and 3, and a level above 2 then
                  // drops 0, whose level is 1.
                  r.stringFilters = {{"mode", "a", LobbyComparison::Equal}};
                  r.numberFilters = {{"level", 2, LobbyComparison::GreaterThan}};
              }),
         {2, 3}},
        {"near 5",
         with(worldwide,
              [](auto& r) {
                  // Sorts by distance from 5 and drops nothing. Lobby 1 is 0 away, 3 is 1 away, 0
                  // and 2 are both 4 away and keep the order they were made in, and 4, without a
                  // number, comes last.
                  r.nearFilters = {{"level", 5}};
              }),
         {1, 3, 0, 2, 4}},
        {"result count 2", with(worldwide, [](auto& r) { r.resultCount = 2; }), {0, 1}},
        {"4 free slots", with(worldwide, [](auto& r) { r.slotsAvailable = 4; }), {}},
        {"3 free slots", with(worldwide, [](auto& r) { r.slotsAvailable = 3; }), {0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases)
    {
        const auto answer =
            User("bob").Call<RequestLobbyListAnswer>(FrameKind::RequestLobbyList, c.request);
        ASSERT_TRUE(answer.has_value()) << c.name;
        std::vector<uint64_t> expected;
        for (const size_t index : c.expected)
        {
            expected.push_back(ids[index]);
        }
        std::vector<uint64_t> listed;
        for (const LobbyState& lobby : answer->lobbies)
        {
            listed.push_back(lobby.id);
        }
        // Compares the vectors as they are, so a wrong order fails like a wrong lobby does.
        EXPECT_EQ(listed, expected) << c.name;
    }
}
// Takes one lobby through a chain of changes and, after each, holds the list bob gets against the
// state a member reads directly. A list that still showed the lobby as it was before the change
// would fail.
TEST_F(OnlineLobbyTest, AListAfterEveryChangeShowsTheLobbyAsItIsThen)
{
    const uint64_t lobby = Create("alice", LobbyType::Public, 4);
    // Never changed after this. Its presence proves that a list came back properly, so that a
    // lobby lacking from it was left out on purpose.
    const uint64_t other = Create("dave", LobbyType::Public, 4);
    // The listed lobby, or nothing when the list leaves it out; the other lobby always listed.
    const auto listed = [&]() -> std::optional<LobbyState>
    {
        RequestLobbyListRequest request;
        // Worldwide, so that no region keeps dave's lobby in asia from bob in eu.
        request.distance = LobbyDistance::Worldwide;
        const auto answer =
            User("bob").Call<RequestLobbyListAnswer>(FrameKind::RequestLobbyList, request);
        EXPECT_TRUE(answer.has_value());
        std::optional<LobbyState> found;
        bool sawOther = false;
        // With no answer the loop runs over an empty list, and the check on the other lobby then
        // fails too.
        for (const LobbyState& state : answer ? answer->lobbies : std::vector<LobbyState>{})
        {
            sawOther = sawOther || state.id == other;
            if (state.id == lobby)
            {
                found = state;
            }
        }
        EXPECT_TRUE(sawOther);
        return found;
    };
    // The lobby is listed once before any change, so the later lists follow one that already
    // showed it.
    ASSERT_TRUE(listed().has_value());
    ASSERT_EQ(Join("carol", lobby), EnterResponse::Success);
    // Carol joined last, so she is at the back of the members.
    const uint64_t carol = State("carol", lobby).members.back().id;
    struct Case
    {
        const char* name;
        const char* member;  // who reads the lobby's state after the change
        std::function<void()> change;
        bool listed;
    };
    // Only prepares the call; nothing is sent until the case's change runs. The request is
    // captured by copy because the one passed in is gone by then.
    const auto result = [&](const char* user, FrameKind kind, const auto& request)
    { return [=, this] { EXPECT_EQ(Result(user, kind, request), CallResult::OK); }; };
    // Each case goes on from the state the one before it left, so their order can't be changed
    // freely. Carol must own the lobby before she sets its limit, and alice must have handed it
    // over before she leaves. From the member limit on, carol reads the state, since she is the
    // one who stays to the end. Both cases that take the lobby off the list are followed by one
    // that brings it back.
    const Case cases[] = {
        {"joined", "alice", [] {}, true},
        {"data set", "alice",
         result("alice", FrameKind::SetLobbyData, SetLobbyDataRequest{lobby, "mode", "a"}), true},
        {"data changed", "alice",
         result("alice", FrameKind::SetLobbyData, SetLobbyDataRequest{lobby, "mode", "b"}), true},
        {"member data (not listed)", "alice",
         result("carol", FrameKind::SetLobbyMemberData, SetLobbyDataRequest{lobby, "ready", "1"}),
         true},
        {"owner", "alice",
         result("alice", FrameKind::SetLobbyOwner, LobbyUserRequest{lobby, carol}), true},
        {"member limit", "carol",
         result("carol", FrameKind::SetLobbyMemberLimit, SetLobbyMemberLimitRequest{lobby, 3}),
         true},
        {"left", "carol", result("alice", FrameKind::LeaveLobby, LobbyRequest{lobby}), true},
        {"not joinable", "carol",
         result("carol", FrameKind::SetLobbyJoinable, SetLobbyJoinableRequest{lobby, false}),
         false},
        {"joinable again", "carol",
         result("carol", FrameKind::SetLobbyJoinable, SetLobbyJoinableRequest{lobby, true}), true},
        {"data removed", "carol",
         result("carol", FrameKind::SetLobbyData, SetLobbyDataRequest{lobby, "mode", ""}), true},
        {"private", "carol",
         result("carol", FrameKind::SetLobbyType, SetLobbyTypeRequest{lobby, LobbyType::Private}),
         false},
        {"public again", "carol",
         result("carol", FrameKind::SetLobbyType, SetLobbyTypeRequest{lobby, LobbyType::Public}),
         true},
    };
    for (const Case& c : cases)
    {
        c.change();
        // Read after the change and by a member, who can see a lobby even while it is not listed.
        LobbyState expected = State(c.member, lobby);
        for (LobbyMember& member : expected.members)
        {
            // A member's view includes the members' data, which the list leaves out. Without this,
            // the comparison would fail from the case on in which carol sets "ready".
            member.data.clear();
        }
        const std::optional<LobbyState> found = listed();
        ASSERT_EQ(found.has_value(), c.listed) << c.name;
        if (found)
        {
            // Compares the whole state, so a single outdated field in the list is enough to fail.
            EXPECT_TRUE(*found == expected) << c.name;
        }
    }
}
}  // namespace

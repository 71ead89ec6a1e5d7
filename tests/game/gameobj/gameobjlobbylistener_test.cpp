// The session's lobby listener: account, invitation and match events mapped to end reasons,
// the join prompt and the invitation notices.
#include "game/game/src/gameobj/network/gameobjlobbylistener.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/game/src/app/gameinfo/gameinfo.h"
#include "shared/network/core/invitationevents.h"
#include "shared/network/core/messageevent.h"
#include "shared/network/internal/interfaces/match/matchevents.h"
#include "support/accounteventof.h"

namespace
{
using L = GameObjLobbyListener;

// Stands in for the session behind the listener and lets a test steer and observe it. The query
// methods answer from public fields that a test sets, and the command methods record their
// arguments, so an expectation can check both what was asked for and how many times. The queries
// read the fields at the time of the call, so a test can change one between two events of the same
// listener. Declare the session before the listener, which is built on a reference to it.
class FakeSession : public GameObjLobbyListener::Host
{
public:
    bool IsFrontEndActive() const override { return frontEnd; }
    uint32_t GetGameType() const override { return gameType; }
    bool IsMatchLoaded() const override { return loaded; }
    void GameQuitForSteam(int32_t endReason) override { quits.push_back(endReason); }
    void RequestCoopJoin(const std::u16string& name) override { joins.push_back(name); }
    void SetJoinable(bool joinable) override { joinable_.push_back(joinable); }
    bool IsMatchHost() const override { return host; }
    // Carries no argument, so a count is enough; the campaign table tells one call from two by it.
    void ResolvePendingPauseRequest() override { ++pauseResolves; }
    bool HasInGameUI() const override { return ui; }
    void ShowChatLine(const std::u16string& name, int32_t senderId, int32_t kind, int32_t channel,
                      uint32_t textId, const std::u16string& argument) override
    {
        chat.push_back({name, senderId, kind, channel, textId, argument});
    }
    // Answers from boxOpen and not from the recorded boxes: a box created through this fake does
    // not count as open for the next event.
    bool HasMessageBoxes() const override { return boxOpen; }
    void CreateSimpleMessageBox(uint32_t titleId, uint32_t textId, const std::u16string& argument,
                                int32_t button1, int32_t button2) override
    {
        boxes.push_back({titleId, textId, argument, button1, button2});
    }
    // Keeps the last value alone. It starts at kEndReasonNone, so it matches a listener that never
    // set a reason without any call here.
    void OnEndReasonChanged(int32_t endReason) override { mirrored = endReason; }

    struct Chat
    {
        std::u16string name;
        int32_t senderId, kind, channel;
        uint32_t textId;
        std::u16string argument;
        // Memberwise equality lets a test compare a whole recorded line in one expectation, so a
        // wrong value in any field fails it.
        friend bool operator==(const Chat&, const Chat&) = default;
    };
    struct Box
    {
        uint32_t titleId, textId;
        std::u16string argument;
        int32_t button1, button2;
        friend bool operator==(const Box&, const Box&) = default;
    };

    // The defaults describe a loaded multiplayer skirmish seen from a client, with its UI up and
    // no box open. A test changes just the fields its case depends on.
    bool frontEnd = false;
    uint32_t gameType = GT_MULTIPLAYER_SKIRMISH;
    bool loaded = true;
    bool host = false;
    bool ui = true;
    bool boxOpen = false;
    std::vector<int32_t> quits;
    std::vector<std::u16string> joins;
    // An empty list means SetJoinable was never called, which differs from {false}, a single call
    // that closed the match.
    std::vector<bool> joinable_;
    int pauseResolves = 0;
    std::vector<Chat> chat;
    std::vector<Box> boxes;
    int32_t mirrored = L::kEndReasonNone;
};

// The defaults give a successful event with its flag clear, so a table row spells out an argument
// where it differs from that.
testsupport::AccountEventOf Account(int32_t type, bool success = true, bool flag = false)
{
    return testsupport::AccountEventOf(type, success, flag);
}

// Builds an answered invitation; a test that needs an unanswered one clears the flag on its copy.
// The inviter's name matters because a failure picks its text by whether the name is empty.
Net::InvitationAnswerEvent Answer(int32_t kind, bool success, std::u16string inviter = u"Ana")
{
    Net::InvitationAnswerEvent event;
    event.answered = true;
    event.succeeded = success ? 1 : 0;
    event.invitationType = kind;
    // Both 32-bit halves are nonzero and different, so an id cut to 32 bits or with its halves
    // swapped would fail the comparison.
    event.invitationId = 0x1122334455667788ull;
    event.inviterName = std::move(inviter);
    return event;
}

// A player added (type 0) or removed (type 1); any other type is a bare match event.
std::unique_ptr<Net::MatchEvent> Match(int32_t type, std::u16string name = u"Bo")
{
    if (type == 0)
    {
        Net::MatchPlayerInfo player;
        player.name = std::move(name);
        return std::make_unique<Net::AddPlayerEvent>(player);
    }
    if (type == 1)
    {
        Net::DepartedPlayerInfo departure;
        departure.name = std::move(name);
        return std::make_unique<Net::RemovePlayerEvent>(departure);
    }
    // Reached with type 5 in the campaign table, where the listener has nothing but the event's
    // type to go by.
    return std::make_unique<Net::MatchEvent>(type, 1);
}

TEST(GameObjLobbyListenerTest, AccountEventsSetTheEndReasonOnce)
{
    struct Case
    {
        const char* what;
        testsupport::AccountEventOf event;
        int32_t reason;
        bool quits;
        bool notice;
    };
    // The flag chooses between the two signed-out reasons, and a log-in sets a reason when it
    // fails but not when it succeeds. The last row sets both success and flag on another kind, to
    // show that neither has an effect by itself.
    const std::vector<Case> cases = {
        {"signed out, flag set", Account(L::kAccountSignedOut, true, true),
         L::kEndReasonSignedOutFlagged, true, false},
        {"signed out, flag clear", Account(L::kAccountSignedOut), L::kEndReasonSignedOut, true,
         false},
        {"account lost", Account(L::kAccountLost), L::kEndReasonAccountLost, true, false},
        {"log-in failed", Account(L::kAccountLogIn, false), L::kEndReasonLogInFailed, true, false},
        {"log-in succeeded", Account(L::kAccountLogIn, true), L::kEndReasonNone, false, false},
        {"notice", Account(L::kAccountNotice), L::kEndReasonNone, false, true},
        {"other kind", Account(10, true, true), L::kEndReasonNone, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each row needs a fresh session and listener, because a reason that is set makes the
        // listener ignore later account events and would hide the results of the following rows.
        FakeSession session;
        GameObjLobbyListener listener(session);
        listener.OnAccountEvent(c.event);
        EXPECT_EQ(listener.GetEndReason(), c.reason);
        EXPECT_EQ(session.mirrored, c.reason);
        // Comparing the whole list checks the count too: a row that quits expects exactly one call
        // carrying its reason, and the others expect none.
        EXPECT_EQ(session.quits, c.quits ? std::vector<int32_t>{c.reason} : std::vector<int32_t>{});
        EXPECT_EQ(listener.HasAccountNotice(), c.notice);
    }
}

TEST(GameObjLobbyListenerTest, AccountEventsAreIgnoredInTheFrontEndAndOnceAReasonIsSet)
{
    FakeSession session;
    GameObjLobbyListener listener(session);
    session.frontEnd = true;
    // The same event ends a match in the table above, so the front end is the one thing that holds
    // it back here.
    listener.OnAccountEvent(Account(L::kAccountLost));
    EXPECT_EQ(listener.GetEndReason(), L::kEndReasonNone);
    session.frontEnd = false;
    listener.OnAccountEvent(Account(L::kAccountSignedOut, true, true));
    listener.OnAccountEvent(Account(L::kAccountLost));
    // A notice sets no reason of its own, yet it is dropped as well once a reason is set, which
    // the last expectation checks.
    listener.OnAccountEvent(Account(L::kAccountNotice));
    EXPECT_EQ(listener.GetEndReason(), L::kEndReasonSignedOutFlagged);
    EXPECT_EQ(session.quits, std::vector<int32_t>{L::kEndReasonSignedOutFlagged});
    EXPECT_FALSE(listener.HasAccountNotice());
}

TEST(GameObjLobbyListenerTest, AnsweredInvitationsFollowNotifyOrReportTheFailure)
{
    struct Case
    {
        const char* what;
        Net::InvitationAnswerEvent event;
        bool boxOpen;
        int32_t reason;
        size_t chatLines;
        std::vector<FakeSession::Box> boxes;
    };
    // Same kind and success as the "kind 2 followed" row, so the cleared flag alone accounts for
    // the different result.
    Net::InvitationAnswerEvent unanswered = Answer(2, true);
    unanswered.answered = false;
    // Kinds 1 and 2 set the follow reason, kind 4 writes a chat line, and 0 and 3 do nothing. A
    // failed answer asks for one box whose text depends on the name: "Ana" gives the text with a
    // name argument, an empty name the one without. With a box already open, the failure adds no
    // other.
    const std::vector<Case> cases = {
        {"kind 1 followed", Answer(1, true), false, L::kEndReasonFollowInvite, 0, {}},
        {"kind 2 followed", Answer(2, true), false, L::kEndReasonFollowInvite, 0, {}},
        {"kind 3 ignored", Answer(3, true), false, L::kEndReasonNone, 0, {}},
        {"kind 0 ignored", Answer(0, true), false, L::kEndReasonNone, 0, {}},
        {"kind 4 chat line", Answer(4, true), false, L::kEndReasonNone, 1, {}},
        {"not answered", unanswered, false, L::kEndReasonNone, 0, {}},
        {"failed, named",
         Answer(2, false),
         false,
         L::kEndReasonNone,
         0,
         {{L::kTextInviteFailedTitle, L::kTextInviteFailedFrom, u"Ana", 0, 3}}},
        {"failed, unnamed",
         Answer(2, false, u""),
         false,
         L::kEndReasonNone,
         0,
         {{L::kTextInviteFailedTitle, L::kTextInviteFailed, u"", 0, 3}}},
        {"failed, a box is open", Answer(2, false), true, L::kEndReasonNone, 0, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        FakeSession session;
        session.boxOpen = c.boxOpen;
        GameObjLobbyListener listener(session);
        listener.OnInvitationEvent(c.event);
        EXPECT_EQ(listener.GetEndReason(), c.reason);
        // Kind and id are kept just for a followed invitation. The failed rows also carry kind 2
        // and the same id, yet both getters must still return 0.
        const bool followed = c.reason == L::kEndReasonFollowInvite;
        EXPECT_EQ(listener.GetInviteKind(), followed ? c.event.invitationType : 0);
        EXPECT_EQ(listener.GetInviteId(), followed ? c.event.invitationId : 0u);
        EXPECT_TRUE(session.quits.empty());  // the lobby update leaves the match
        // ASSERT rather than EXPECT, because chat[0] is read next; a wrong count leaves the test
        // before that index is used.
        ASSERT_EQ(session.chat.size(), c.chatLines);
        if (c.chatLines != 0)
        {
            // The inviter's name is passed twice, as the name of the line and as the argument of
            // its text, with sender id 0.
            EXPECT_EQ(session.chat[0],
                      (FakeSession::Chat{u"Ana", 0, 2, 2, L::kTextInviteChat, u"Ana"}));
        }
        EXPECT_EQ(session.boxes, c.boxes);
    }
}

TEST(GameObjLobbyListenerTest, InvitationNoticesNeedTheInGameUIAndAnInvitationEvent)
{
    FakeSession session;
    // No box is open, so the missing UI is what suppresses both the chat line of kind 4 and the
    // failure box of kind 2.
    session.ui = false;
    GameObjLobbyListener listener(session);
    listener.OnInvitationEvent(Answer(4, true));
    listener.OnInvitationEvent(Answer(2, false));
    EXPECT_TRUE(session.chat.empty());
    EXPECT_TRUE(session.boxes.empty());
    // Another event of the invitation kind is not read as an answer.
    Net::ReplyToInvitationEvent reply(1, 5);
    listener.OnInvitationEvent(reply);
    EXPECT_EQ(listener.GetEndReason(), L::kEndReasonNone);
}

TEST(GameObjLobbyListenerTest, MatchEventsOfCampaignsJoinLeaveAndEnd)
{
    struct Case
    {
        const char* what;
        uint32_t gameType;
        bool loaded;
        bool host;
        // The reason set before the event is delivered; it lets a row show that a departing peer
        // does not replace an earlier one.
        int32_t startReason;
        int32_t eventType;
        int32_t reason;
        std::vector<std::u16string> joins;
        bool pendingJoin;
        std::vector<bool> joinable;
        int pauseResolves;
    };
    constexpr uint32_t kSolo = GT_SINGLEPLAYER_CAMPAIGN;
    constexpr uint32_t kCoop = GT_MULTIPLAYER_CAMPAIGN;
    constexpr int32_t kNone = L::kEndReasonNone;
    // In a coop campaign an added player closes the match to joins in both rows, but the name goes
    // to the session at once when loaded and is held as pending while loading. A departure reopens
    // the match on the host and sets the peer-lost reason on a client. Pause requests are resolved
    // twice for a coop departure and once for a solo one, even when an earlier reason is kept.
    const std::vector<Case> cases = {
        {"added while playing", kCoop, true, true, kNone, 0, kNone, {u"Bo"}, false, {false}, 0},
        {"added while loading", kCoop, false, true, kNone, 0, kNone, {}, true, {false}, 0},
        {"host: peer left", kCoop, true, true, kNone, 1, kNone, {}, false, {true}, 2},
        {"client: peer left",
         kCoop,
         true,
         false,
         kNone,
         1,
         L::kEndReasonCampaignPeerLost,
         {},
         false,
         {},
         2},
        {"client: peer left after 17",
         kCoop,
         true,
         false,
         L::kEndReasonSignedOutFlagged,
         1,
         L::kEndReasonSignedOutFlagged,
         {},
         false,
         {},
         2},
        {"coop match ended",
         kCoop,
         true,
         false,
         kNone,
         5,
         L::kEndReasonCampaignMatchEnded,
         {},
         false,
         {},
         0},
        {"solo match ended", kSolo, true, false, kNone, 5, kNone, {}, false, {}, 0},
        {"solo: peer left", kSolo, true, true, kNone, 1, kNone, {}, false, {true}, 1},
        {"skirmish: added", GT_MULTIPLAYER_SKIRMISH, true, true, kNone, 0, kNone, {}, false, {}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        FakeSession session;
        session.gameType = c.gameType;
        session.loaded = c.loaded;
        session.host = c.host;
        GameObjLobbyListener listener(session);
        listener.SetEndReason(c.startReason);
        // The event is a temporary destroyed at the end of this statement, so the pending name
        // read below has to be the listener's own copy.
        listener.OnMatchEvent(*Match(c.eventType));
        EXPECT_EQ(listener.GetEndReason(), c.reason);
        EXPECT_EQ(session.joins, c.joins);
        EXPECT_EQ(listener.IsJoinPending(), c.pendingJoin);
        EXPECT_EQ(listener.GetPendingJoinName(), c.pendingJoin ? u"Bo" : u"");
        EXPECT_EQ(session.joinable_, c.joinable);
        EXPECT_EQ(session.pauseResolves, c.pauseResolves);
    }
}

TEST(GameObjLobbyListenerTest, APeerLeavingClearsAPendingJoin)
{
    FakeSession session;
    session.gameType = GT_MULTIPLAYER_CAMPAIGN;
    session.loaded = false;
    // As host, the departure below sets no end reason, which leaves the pending join as the state
    // under test.
    session.host = true;
    GameObjLobbyListener listener(session);
    listener.OnMatchEvent(*Match(0));
    // Without this check the expectation after the departure would also pass if no join had ever
    // become pending.
    ASSERT_TRUE(listener.IsJoinPending());
    listener.OnMatchEvent(*Match(1));
    EXPECT_FALSE(listener.IsJoinPending());
    // The match is still loading, so the same added player would become pending again if the front
    // end did not stop it.
    session.frontEnd = true;
    listener.OnMatchEvent(*Match(0));
    EXPECT_FALSE(listener.IsJoinPending());
}
}  // namespace

// The match chat: who may see which line, what is sent to which machine, the sender taken
// from the transport, the cuts of long texts, the "GG" event and the observer list.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/platform/clock.h"
#include "engine/platform/time.h"
#include "game/game/src/gameobj/network/gameobjchat.h"
#include "shared/network/core/messageevent.h"

namespace
{
// Not one of the stations in FakeMatch, so the local machine never appears among the remote
// viewers.
constexpr uint64_t kLocalStation = 10;

// Players 1001 and 1002 are allies (team 0), 1003 and 1004 are enemies (team 1). Station 20
// runs 1002, 30 runs 1003, 40 an observer, 50 runs 1004.
class FakeMatch : public GameObjChat::Match
{
public:
    // An observer's station is found too, with player id 0; false means that the station has no
    // slot at all. The name is built from the last digit of the id, so 1003 becomes "P3".
    bool FindStationPerson(uint64_t station, uint32_t& playerId,
                           std::u16string& name) const override
    {
        const auto found = stations.find(station);
        if (found == stations.end())
        {
            return false;
        }
        playerId = found->second;
        name = u"P" + std::u16string(1, static_cast<char16_t>(u'0' + playerId % 10));
        return true;
    }
    std::vector<Viewer> GetRemoteViewers() const override
    {
        std::vector<Viewer> out;
        for (const auto& [station, player] : stations)
        {
            out.push_back({station, player});
        }
        return out;
    }
    uint64_t GetLocalStation() const override { return kLocalStation; }
    bool PlayerExists(uint32_t id) const override { return teams.count(id) != 0; }
    bool IsEliminated(uint32_t id) const override { return eliminated.count(id) != 0; }
    bool AreAllies(uint32_t a, uint32_t b) const override
    {
        // Both ids are checked first because at() throws for an unknown one. Observers (id 0) and
        // players missing from the world are therefore nobody's allies.
        return PlayerExists(a) && PlayerExists(b) && teams.at(a) == teams.at(b);
    }
    bool IsMuted(uint32_t id) const override { return muted.count(id) != 0; }
    bool IsConnected() const override { return connected; }
    void SendToStation(uint64_t station, const GameMsgChat& message) override
    {
        // Keeps the encoded bytes for each station, so a test can count who was sent a line and
        // decode what they got.
        sent[station].push_back(message.GetBody());
    }
    void SendGameEvent(int32_t kind) override { events.push_back(kind); }

    std::map<uint64_t, uint32_t> stations{{20, 1002}, {30, 1003}, {40, 0}, {50, 1004}};
    std::map<uint32_t, int> teams{{1001, 0}, {1002, 0}, {1003, 1}, {1004, 1}};
    std::set<uint32_t> eliminated;
    std::set<uint32_t> muted;
    bool connected = true;
    std::map<uint64_t, std::vector<std::vector<uint8_t>>> sent;
    std::vector<int32_t> events;
};

struct Seen
{
    ChatLine line;
    bool visible;
};

// Records lines the local player may not see as well: the chat reports those with visible set to
// false and leaves the hiding to the observer.
class Recorder : public AppChatInterface::Observer
{
public:
    void OnChatLine(const ChatLine& line, bool visible) override
    {
        lines.push_back({line, visible});
    }
    std::vector<Seen> lines;
};

// The station the event comes from and the sender written inside the line are set separately, so a
// test can make them disagree.
Net::MessageEvent ChatFrom(uint64_t station, const GameMsgChat::Line& line)
{
    GameMsgChat message;
    // EXPECT, not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(message.WriteLine(line));
    Net::MessageEvent event;
    event.channel = kChatChannel;
    event.sender = station;
    event.body = message.GetBody();
    return event;
}

// Sender 0 makes the line anonymous. In the cases below channel 0 is a line to all and channel 1 a
// team line.
ChatLine PlayerLine(int32_t sender, int32_t channel)
{
    ChatLine line;
    line.senderId = sender;
    line.kind = sender != 0 ? ChatLine::kPlayer : ChatLine::kAnonymous;
    line.channel = channel;
    return line;
}
}  // namespace

TEST(GameObjChatTest, VisibilityFollowsSenderViewerAndChannel)
{
    FakeMatch match;
    match.eliminated = {1004};
    // Viewer 0 stands for an observer, who may read both teams' lines.
    struct Case
    {
        const char* what;
        ChatLine line;
        std::vector<uint32_t> excluded;
        uint32_t viewer;
        bool visible;
    };
    // Shown to 1001 in the table although 1001 is on its excluded list: exclusion does not hide
    // system notices.
    ChatLine system;
    system.kind = ChatLine::kSystem;
    system.channel = 2;
    const Case cases[] = {
        {"line to all", PlayerLine(1003, 0), {}, 1001, true},
        {"ally's team line", PlayerLine(1002, 1), {}, 1001, true},
        {"enemy's team line", PlayerLine(1003, 1), {}, 1001, false},
        {"enemy's team line, observer", PlayerLine(1003, 1), {}, 0, true},
        {"enemy's team line, eliminated viewer", PlayerLine(1003, 1), {}, 1004, true},
        {"eliminated sender, living viewer", PlayerLine(1004, 0), {}, 1001, false},
        {"eliminated sender, eliminated viewer", PlayerLine(1004, 0), {}, 1004, true},
        {"eliminated sender, observer", PlayerLine(1004, 0), {}, 0, true},
        {"excluded viewer", PlayerLine(1002, 0), {1001}, 1001, false},
        {"sender missing from the world", PlayerLine(1999, 0), {}, 1001, false},
        {"anonymous line to all", PlayerLine(0, 0), {}, 1001, true},
        {"anonymous team line", PlayerLine(0, 1), {}, 1001, false},
        {"system notice", system, {1001}, 1001, true},
        {"unknown channel", PlayerLine(1002, 9), {}, 1001, false},
    };
    // Elimination works in both directions. As a viewer, the eliminated 1004 reads the team line
    // of 1003; as a sender, 1004 is hidden from the living 1001 but shown to eliminated viewers
    // and observers.
    for (const Case& c : cases)
    {
        EXPECT_EQ(GameObjChat::IsVisibleTo(c.line, c.excluded, c.viewer, match), c.visible)
            << c.what;
    }
}

TEST(GameObjChatTest, SendTrimsCutsAndReachesOnlyTheMachinesThatMayReadIt)
{
    FakeMatch match;
    GameObjChat chat(match, u"Me", 1001);
    Recorder seen;
    chat.AddObserver(&seen);

    // Nothing is left after trimming, so the line is neither sent nor shown.
    chat.Send(false, u"   ");
    EXPECT_TRUE(match.sent.empty());
    EXPECT_TRUE(seen.lines.empty());

    const std::u16string longText(120, u'a');
    // The spaces are trimmed before the cut: 124 characters become 120 in the message and 95 in
    // the local line.
    chat.Send(false, u"  " + longText + u"  ");
    ASSERT_EQ(seen.lines.size(), 1u);
    EXPECT_EQ(seen.lines[0].line.text, std::u16string(95, u'a'));
    EXPECT_TRUE(seen.lines[0].visible);
    EXPECT_EQ(match.sent.size(), 4u);  // every machine
    GameMsgChat::Line sent;
    ASSERT_TRUE(GameMsgChat(match.sent[30][0]).ReadLine(sent));
    EXPECT_EQ(sent.text, longText);  // sent whole, shown cut

    // The fake keeps adding to its record, so it is cleared before each step to count that step's
    // messages alone.
    match.sent.clear();
    chat.Send(true, u"flank left");
    // The ally and the observer; not the living enemies.
    EXPECT_EQ(match.sent.count(20), 1u);
    EXPECT_EQ(match.sent.count(40), 1u);
    EXPECT_EQ(match.sent.count(30), 0u);
    EXPECT_EQ(match.sent.count(50), 0u);

    match.sent.clear();
    match.muted = {1003};
    chat.SendFromHud(false, u"hello");
    EXPECT_EQ(match.sent.count(30), 0u);  // the muted user does not get the line
    EXPECT_EQ(match.sent.count(50), 1u);
    // The muted id also travels inside the message to the other machines, as the line's excluded
    // list.
    ASSERT_TRUE(GameMsgChat(match.sent[20][0]).ReadLine(sent));
    EXPECT_EQ(sent.excluded, (std::vector<uint32_t>{1003}));

    match.sent.clear();
    match.connected = false;
    chat.Send(false, u"offline");
    EXPECT_TRUE(match.sent.empty());
    EXPECT_EQ(seen.lines.back().line.text, u"offline");  // shown anyway
    // The chat holds a plain pointer to the recorder, which is declared later and so destroyed
    // first; it must be removed before that.
    chat.RemoveObserver(&seen);
}

TEST(GameObjChatTest, GGToEveryoneRaisesTheGameEvent)
{
    struct Case
    {
        std::u16string text;
        bool teamOnly;
        size_t events;
    };
    // The text has to begin with "gg" in upper or lower case, and more may follow, as in "gg wp".
    // Leading spaces prevent the event, and a team line never raises it.
    for (const Case& c : {Case{u"gg wp", false, 1}, Case{u"GG", false, 1}, Case{u"gG!", false, 1},
                          Case{u"gg", true, 0}, Case{u"  gg", false, 0}, Case{u"g", false, 0}})
    {
        // A new match for each case, so that events left by the one before are not counted.
        FakeMatch match;
        GameObjChat chat(match, u"Me", 1001);
        chat.Send(c.teamOnly, c.text);
        EXPECT_EQ(match.events.size(), c.events) << std::string(c.text.begin(), c.text.end());
        if (c.events != 0)
        {
            EXPECT_EQ(match.events[0], GameObjChat::kGameEventGG);
        }
    }
}

TEST(GameObjChatTest, AReceivedLineNamesTheSendingStationsPlayer)
{
    FakeMatch match;
    GameObjChat chat(match, u"Me", 1001);
    Recorder seen;
    chat.AddObserver(&seen);
    // Station 30 (player 1003) claims to be the local player's ally 1002.
    chat.OnNetworkEvent(ChatFrom(30, {1002, true, u"trust me", u"P2", {}}));
    ASSERT_EQ(seen.lines.size(), 1u);
    EXPECT_EQ(seen.lines[0].line.senderId, 1003);
    EXPECT_EQ(seen.lines[0].line.senderName, u"P3");
    EXPECT_FALSE(seen.lines[0].visible);  // an enemy's team line
    // A station of no slot, the local station itself and a broken body are dropped.
    chat.OnNetworkEvent(ChatFrom(99, {1002, false, u"ghost", u"G", {}}));
    // The local player's lines are already shown when they are sent, so one coming back from the
    // network would appear twice.
    chat.OnNetworkEvent(ChatFrom(kLocalStation, {1001, false, u"echo", u"Me", {}}));
    Net::MessageEvent cut = ChatFrom(20, {1002, false, u"cut", u"P2", {}});
    // One byte short is enough for the message to be refused as a whole.
    cut.body.resize(cut.body.size() - 1);
    chat.OnNetworkEvent(cut);
    EXPECT_EQ(seen.lines.size(), 1u);
    // A line that claims no sender still gets the player of its station, here 1002.
    chat.OnNetworkEvent(ChatFrom(20, {0, false, u"ok", u"", {}}));
    ASSERT_EQ(seen.lines.size(), 2u);
    EXPECT_EQ(seen.lines[1].line.senderId, 1002);
    EXPECT_TRUE(seen.lines[1].visible);
    chat.RemoveObserver(&seen);
}

TEST(GameObjChatTest, ObserversChangedDuringANotificationTakeEffectAfterIt)
{
    FakeMatch match;
    GameObjChat chat(match, u"Me", 1001);
    Recorder late;
    Recorder second;
    // Changes the observer list from inside its own callback, while the chat is still going
    // through that list.
    struct Changer : AppChatInterface::Observer
    {
        GameObjChat* chat = nullptr;
        AppChatInterface::Observer* add = nullptr;
        AppChatInterface::Observer* remove = nullptr;
        int calls = 0;
        void OnChatLine(const ChatLine&, bool) override
        {
            ++calls;
            chat->AddObserver(add);
            chat->RemoveObserver(remove);
        }
    } changer;
    changer.chat = &chat;
    changer.add = &late;
    changer.remove = &second;
    // The order matters: the changer has to be called before second, so that second is removed
    // while its own call is still to come.
    chat.AddObserver(&changer);
    chat.AddObserver(&second);
    chat.AddSystemLine(u"one");
    EXPECT_TRUE(second.lines.empty());  // removed during the notification, not called
    EXPECT_TRUE(late.lines.empty());    // added during it, first hears the next line
    // The callback still makes both calls for the next line, but with null it no longer changes
    // the list.
    changer.add = nullptr;
    changer.remove = nullptr;
    chat.AddSystemLine(u"two");
    // Only "two" arrived; the line during which it was added is not delivered afterwards.
    ASSERT_EQ(late.lines.size(), 1u);
    EXPECT_EQ(late.lines[0].line.kind, ChatLine::kSystem);
    EXPECT_EQ(late.lines[0].line.channel, 2);
    EXPECT_TRUE(second.lines.empty());
    EXPECT_EQ(changer.calls, 2);
    chat.AddJoinLeaveLine(u"Ann", u"left", false);
    EXPECT_EQ(late.lines.back().line.channel, 3);
    EXPECT_EQ(late.lines.back().line.senderName, u"Ann");
    chat.RemoveObserver(&late);
    chat.RemoveObserver(&changer);
}

TEST(GameObjChatTest, TheHudsChatBoxAsksTheFloodGuard)
{
    // A calendar of its own, so that lines other tests sent have aged out of the guard.
    Plat::VirtualClock clock;
    clock.SetCalendarSeconds(3000000000LL);
    // Replaces the clock for the whole process, not just for this chat.
    Plat::Time::SetClock(&clock);
    FakeMatch match;
    GameObjChat chat(match, u"Me", 1001);
    Recorder seen;
    chat.AddObserver(&seen);

    // One line longer than the guard's average refuses on its own.
    EXPECT_FALSE(chat.SendFromHud(false, std::u16string(256, u'a')));
    EXPECT_TRUE(match.sent.empty());
    // The refusal is told to the local player alone: a system line is shown and no machine is sent
    // anything.
    ASSERT_EQ(seen.lines.size(), 1u);
    EXPECT_EQ(seen.lines[0].line.kind, ChatLine::kSystem);  // the refusal notice

    // The test does not move the clock between these sends, so the guard takes all twenty as one
    // burst and refuses the twenty-first.
    for (int i = 0; i < 20; ++i)
    {
        EXPECT_TRUE(chat.SendFromHud(false, u"push mid")) << i;
    }
    // Removes what the twenty accepted lines left, so the check below covers the refused line
    // alone.
    match.sent.clear();
    EXPECT_FALSE(chat.SendFromHud(false, u"push mid"));
    EXPECT_TRUE(match.sent.empty());
    // Enough time for the guard to let the same line through again.
    clock.Advance(31 * 1000000LL);
    EXPECT_TRUE(chat.SendFromHud(false, u"push mid"));
    EXPECT_FALSE(match.sent.empty());
    chat.RemoveObserver(&seen);
    // The clock is a local object, so the global pointer to it must be reset before the test
    // returns, or later tests would read a destroyed clock.
    Plat::Time::SetClock(nullptr);
}

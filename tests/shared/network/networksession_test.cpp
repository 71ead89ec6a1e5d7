/*
 * Runs whole network sessions against each other over a loopback hub and checks membership,
 * sending, removal by the host and the holding of early messages. Each Station owns a session
 * whose events land in its seen list. A send places data on the hub, and the receiver notices it
 * only when its own session is pumped, so the tests send, pump the receivers and then read seen.
 * The first pump also brings the events of links coming up, which most tests clear before the part
 * they check.
 */
#include "shared/network/session/networksession.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/corvane/tracecapture.h"
#include "shared/network/session/networkevents.h"
#include "shared/network/session/networkmessage.h"
#include "shared/network/transport/loopbackhub.h"

namespace
{
constexpr uint32_t kChannel = 0x54455354;  // "TEST"

class TestMessage : public Net::NetworkMessage
{
public:
    explicit TestMessage(std::vector<uint8_t> body, uint32_t channel = kChannel)
        : NetworkMessage(body), m_channel(channel)
    {
    }
    uint32_t GetChannel() const override { return m_channel; }

private:
    uint32_t m_channel;
};

// One recorded event, flattened so that messages and match events share a list; body stays empty
// for match events.
struct Seen
{
    int32_t kind;
    int32_t type;
    uint64_t station;
    std::vector<uint8_t> body;
};

// The session's callback captures this, so a Station must stay at the address where it was built.
// The tests make the hub first, so it is destroyed after the stations that use it.
class Station
{
public:
    Station(Net::LoopbackHub& hub, uint64_t station, const std::vector<uint64_t>& all)
        : session(hub.AddStation(station), MakeMembers(all),
                  [this](const Net::Event& event) { Record(event); })
    {
    }
    // Derives the user id from the station as station + 100, so that the two cannot be confused in
    // a check: station 5 has user 105. It is static because the shared message object test builds
    // a session without a Station.
    static std::vector<Net::MatchPlayerInfo> MakeMembers(const std::vector<uint64_t>& all)
    {
        std::vector<Net::MatchPlayerInfo> members;
        for (const uint64_t station : all)
        {
            members.push_back({station + 100, station, u"member"});
        }
        return members;
    }
    // Events other than messages and peer events are ignored. The kicked flag stays set once an
    // event has carried it, whatever comes later.
    void Record(const Net::Event& event)
    {
        if (const Net::MessageEvent* message = Net::EventAs<Net::MessageEvent>(event))
        {
            seen.push_back({event.kind, event.type, message->sender, message->body});
        }
        else if (const Net::MatchPeerEvent* match = Net::EventAs<Net::MatchPeerEvent>(event))
        {
            seen.push_back({event.kind, event.type, match->station, {}});
            kicked = kicked || match->kicked;
        }
    }
    Net::NetworkSession session;
    std::vector<Seen> seen;
    bool kicked = false;
};

TEST(NetworkSessionTest, ChannelsAndSendingToAllOnePeerAndTheHost)
{
    Net::LoopbackHub hub;
    Station a(hub, 5, {5, 6, 7});
    Station b(hub, 6, {5, 6, 7});
    Station c(hub, 7, {5, 6, 7});
    Net::MessageInternal& messages = a.session.GetMessages();
    EXPECT_TRUE(messages.CreateChannel(kChannel, true, true));
    EXPECT_FALSE(messages.CreateChannel(kChannel, true, true));
    b.session.GetMessages().CreateChannel(kChannel, true, true);
    c.session.GetMessages().CreateChannel(kChannel, true, true);
    a.session.Pump();
    b.session.Pump();
    c.session.Pump();
    b.seen.clear();
    c.seen.clear();
    a.seen.clear();

    EXPECT_TRUE(messages.SendToMatch(TestMessage({1})));
    EXPECT_TRUE(messages.SendToMatchPeer(TestMessage({2}), 7));
    // A peer send to the sender's own station is refused, as is one to 99, which is not in the
    // member list.
    EXPECT_FALSE(messages.SendToMatchPeer(TestMessage({3}), 5));
    EXPECT_FALSE(messages.SendToMatchPeer(TestMessage({3}), 99));
    EXPECT_TRUE(c.session.GetMessages().SendToMatchHost(TestMessage({4})));
    // Goes out to b and c but must not appear in their seen lists, as neither has the channel.
    messages.SendToMatch(TestMessage({8}, 0x4F544852));  // a channel nobody registered
    a.session.Pump();
    b.session.Pump();
    c.session.Pump();
    ASSERT_EQ(b.seen.size(), 1u);
    EXPECT_EQ(b.seen[0].station, 5u);
    // c gets the message to all and then the one meant for it alone, while b gets just the first.
    ASSERT_EQ(c.seen.size(), 2u);
    EXPECT_EQ(c.seen[1].body, std::vector<uint8_t>{2});
    // Only c's message to the host is here: a send to the whole match does not come back to its
    // sender.
    ASSERT_EQ(a.seen.size(), 1u);
    EXPECT_EQ(a.seen[0].kind, Net::kListenerMessage);
    EXPECT_EQ(a.seen[0].station, 7u);  // the transport's sender

    EXPECT_TRUE(messages.DestroyChannel(kChannel));
    EXPECT_FALSE(messages.DestroyChannel(kChannel));
}

TEST(NetworkSessionTest, StrangersAreIgnoredAndALostPeerLeavesTheMembers)
{
    Net::LoopbackHub hub;
    Station a(hub, 5, {5, 6});
    Station b(hub, 6, {5, 6});
    // The stranger counts 5 among its members, so its own session lets it send to a, while a's
    // list does not contain 9.
    Station stranger(hub, 9, {5, 6, 9});
    a.session.GetMessages().CreateChannel(kChannel, true, true);
    a.session.Pump();
    ASSERT_EQ(a.seen.size(), 1u);  // b's link came up; the stranger's is not a member's
    EXPECT_EQ(a.seen[0].kind, Net::kListenerMatch);
    EXPECT_EQ(a.seen[0].type, Net::MatchEvent::MET_AddPlayer);
    a.seen.clear();

    stranger.session.GetMessages().SendToMatchPeer(TestMessage({1}), 5);
    hub.DropStation(6);
    a.session.Pump();
    // The single event is the loss of station 6; the stranger's message, sent before it, left no
    // event.
    ASSERT_EQ(a.seen.size(), 1u);
    EXPECT_EQ(a.seen[0].type, Net::MatchEvent::MET_DestroyedPeer);
    EXPECT_EQ(a.seen[0].station, 6u);
    Net::MatchPlayerInfo info;
    EXPECT_FALSE(a.session.GetMatch().GetPeerInfoByStation(6, info));
    EXPECT_TRUE(a.session.GetMatch().GetPeerInfoByStation(5, info));
    EXPECT_EQ(info.userID, 105u);
    Net::StationInfo local;
    ASSERT_TRUE(a.session.GetMatch().GetLocalPeer(local));
    EXPECT_EQ(local.stationID, 5u);

    // Losing the session is reported with the machine's own station, which tells it apart from the
    // loss of another peer, and sends fail from then on.
    a.session.LoseSession();
    EXPECT_EQ(a.seen.back().station, 5u);
    EXPECT_FALSE(a.session.GetMessages().SendToMatch(TestMessage({1})));
}

// Only the host removes a member: the member it names leaves the match (its session ends,
// marked kicked) and every other machine sees it go; a notice from another member, or a
// damaged one, changes nothing.
TEST(NetworkSessionTest, TheHostRemovesAMemberAndForgedNoticesAreDropped)
{
    Net::LoopbackHub hub;
    Station host(hub, 5, {5, 6, 7});
    Station b(hub, 6, {5, 6, 7});
    Station c(hub, 7, {5, 6, 7});
    const auto pumpAll = [&]
    {
        // One round is not enough: c is pumped last, so whatever c does in its turn can reach host
        // and b in the next round at the earliest.
        for (int round = 0; round < 3; ++round)
        {
            host.session.Pump();
            b.session.Pump();
            c.session.Pump();
        }
    };
    pumpAll();
    host.seen.clear();

    // Not the host, not a member, the host itself: refused.
    EXPECT_FALSE(b.session.GetMatch().KickMember(7, "GameObj::SimSafeOnKickOut"));
    EXPECT_FALSE(host.session.GetMatch().KickMember(9, "x"));
    EXPECT_FALSE(host.session.GetMatch().KickMember(5, "x"));
    // A notice from a member that is not the host, and a damaged one from the host.
    corvanetest::TraceCapture dropped;
    const std::vector<uint8_t> notice = {1, 0, 0, 0, 1, 1, 0, 0, 0, 'x'};
    // Both notices go straight to the transport, past the checks in KickMember, so it is c's own
    // reading that has to refuse them. This one fails by its sender alone and the next by its
    // content alone.
    b.session.GetTransport().Send(7, Net::NetworkSession::kSessionChannel, notice);
    std::vector<uint8_t> damaged = notice;
    damaged[5] = 200;  // a reason longer than the notice
    host.session.GetTransport().Send(7, Net::NetworkSession::kSessionChannel, damaged);
    pumpAll();
    // One trace line for each of the two refused notices.
    EXPECT_EQ(dropped.Count("dropped a session notice"), 2u);
    EXPECT_TRUE(c.session.GetMatch().IsConnected());

    ASSERT_TRUE(host.session.GetMatch().KickMember(7, "GameObj::SimSafeOnKickOut"));
    pumpAll();
    EXPECT_FALSE(c.session.GetMatch().IsConnected());
    EXPECT_TRUE(c.kicked);
    ASSERT_FALSE(c.seen.empty());
    EXPECT_EQ(c.seen.back().station, 7u);  // its own station: it left
    for (Station* other : {&host, &b})
    {
        EXPECT_FALSE(other->session.GetMatch().HasStation(7));
        // The flag marks only the machine that was removed; the others just see a peer go.
        EXPECT_FALSE(other->kicked);
        ASSERT_FALSE(other->seen.empty());
        EXPECT_EQ(other->seen.back().type, Net::MatchEvent::MET_DestroyedPeer);
        EXPECT_EQ(other->seen.back().station, 7u);
    }
}

// A stranger's messages are dropped: the first from each sender is traced, the rest are only
// counted, so hostile peers cannot fill the trace.
TEST(NetworkSessionTest, DroppedStrangerMessagesAreTracedOncePerSenderThenCounted)
{
    Net::LoopbackHub hub;
    // Both outsiders list station 5 as a member so that their own sessions let the sends out; the
    // refusal has to happen at a.
    Station a(hub, 5, {5, 6});
    Station stranger(hub, 9, {5, 9});
    Station other(hub, 8, {5, 8});
    a.session.GetMessages().CreateChannel(kChannel, true, true);
    a.session.Pump();
    a.seen.clear();

    corvanetest::TraceCapture trace;
    for (int i = 0; i < 50; ++i)
    {
        stranger.session.GetMessages().SendToMatchPeer(TestMessage({1}), 5);
    }
    other.session.GetMessages().SendToMatchPeer(TestMessage({2}), 5);
    a.session.Pump();
    // Comes after a pump in between, to show that a remembers a sender it has already traced: this
    // message raises the count but adds no line.
    stranger.session.GetMessages().SendToMatchPeer(TestMessage({3}), 5);
    a.session.Pump();

    EXPECT_TRUE(a.seen.empty());
    EXPECT_EQ(trace.Count("dropped a message from station"), 2u);
    EXPECT_EQ(trace.Count("dropped a message from station 9, not a member"), 1u);
    // 50 + 1 messages from station 9 and 1 from station 8 make 52, while the trace holds two
    // lines, one per sender.
    EXPECT_EQ(a.session.GetDroppedMessageCount(), 52u);
    EXPECT_EQ(a.session.GetDroppedMessageCount(9), 51u);
    EXPECT_EQ(a.session.GetDroppedMessageCount(8), 1u);
    EXPECT_EQ(a.session.GetDroppedMessageCount(6), 0u);
}

TEST(NetworkSessionTest, MessagesForAChannelNotRegisteredYetAreHeldInOrder)
{
    Net::LoopbackHub hub;
    Station a(hub, 5, {5, 6, 7});
    Station b(hub, 6, {5, 6, 7});
    Station c(hub, 7, {5, 6, 7});
    for (Station* station : {&a, &b, &c})
    {
        station->session.Pump();
        station->seen.clear();
    }
    // Sending needs no channel on the sender's side, so these reach b, which has not created the
    // channel and holds them.
    a.session.GetMessages().SendToMatchPeer(TestMessage({1}), 6);
    a.session.GetMessages().SendToMatchPeer(TestMessage({2}), 6);
    c.session.GetMessages().SendToMatchPeer(TestMessage({9}), 6);
    b.session.Pump();
    EXPECT_TRUE(b.seen.empty());
    EXPECT_EQ(b.session.GetHeldCount(), 3u);

    // c leaves before the channel exists: its held message goes with it.
    hub.DropStation(7);
    b.session.Pump();
    // Clears the event of c's loss, so only what follows the channel's creation is looked at.
    b.seen.clear();
    b.session.GetMessages().CreateChannel(kChannel, true, true);
    // Sent before b pumps again, so held and new messages meet in one pump; the held 1 and 2 must
    // still come out ahead of 3.
    a.session.GetMessages().SendToMatchPeer(TestMessage({3}), 6);
    b.session.Pump();
    std::vector<std::vector<uint8_t>> bodies;
    for (const Seen& seen : b.seen)
    {
        // Other kinds of event are passed over, as only the order of the messages counts.
        if (seen.kind == Net::kListenerMessage)
        {
            EXPECT_EQ(seen.station, 5u);
            bodies.push_back(seen.body);
        }
    }
    EXPECT_EQ(bodies, (std::vector<std::vector<uint8_t>>{{1}, {2}, {3}}));
    EXPECT_EQ(b.session.GetHeldCount(), 0u);

    // A flood for a channel nobody registers stays within the bound.
    constexpr uint32_t kOther = 0x4F544852;  // "OTHR"
    // Ten more than the bound, on a channel b never creates; the surplus must not be kept.
    for (size_t i = 0; i < Net::NetworkSession::kMaxHeldMessages + 10; ++i)
    {
        a.session.GetMessages().SendToMatchPeer(TestMessage({4}, kOther), 6);
    }
    b.session.Pump();
    EXPECT_EQ(b.session.GetHeldCount(), Net::NetworkSession::kMaxHeldMessages);
}
}  // namespace

namespace
{
// A session made with a shared message object (the network manager's) sends through it and
// its channels; when that object goes first, the session carries on with a message object of
// its own.
TEST(NetworkSessionTest, ASharedMessageObjectCarriesTheSessionsSends)
{
    Net::LoopbackHub hub;
    auto shared = std::make_unique<Net::MessageInternal>();
    ASSERT_TRUE(shared->CreateChannel(kChannel, true, true));
    // The session gets a plain pointer and does not own the shared object, which the test destroys
    // below while the session lives on. Its event callback is empty, since the outcome is read at
    // b.
    Net::NetworkSession a(hub.AddStation(5), Station::MakeMembers({5, 6}), {}, shared.get());
    Station b(hub, 6, {5, 6});
    b.session.GetMessages().CreateChannel(kChannel, true, true);
    a.Pump();
    b.session.Pump();
    b.seen.clear();

    EXPECT_EQ(&a.GetMessages(), shared.get());
    // Building the session was enough to attach it to the shared object; the test makes no attach
    // call.
    EXPECT_EQ(shared->GetMatchSession(), &a);
    EXPECT_TRUE(shared->SendToMatch(TestMessage({1})));
    b.session.Pump();
    ASSERT_EQ(b.seen.size(), 1u);
    EXPECT_EQ(b.seen[0].body, (std::vector<uint8_t>{1}));

    // A reference taken from GetMessages earlier would dangle after this, so the lines below ask
    // the session for its message object again.
    shared.reset();
    // The replacement starts without the old channels, so the channel must be created again before
    // the next send can use its flags.
    EXPECT_FALSE(a.GetMessages().HasChannel(kChannel));
    EXPECT_TRUE(a.GetMessages().CreateChannel(kChannel, true, true));
    EXPECT_TRUE(a.GetMessages().SendToMatch(TestMessage({2})));
    b.session.Pump();
    // The list was not cleared after the first message, so the second stands at index 1.
    ASSERT_EQ(b.seen.size(), 2u);
    EXPECT_EQ(b.seen[1].body, (std::vector<uint8_t>{2}));
}
}  // namespace

/*
 * Checks how the message object keeps its channels, picks a delivery mode for outgoing messages
 * and passes incoming data on. Outgoing messages go through an attached session, played here by a
 * recorder that notes channel, mode and peer. Incoming data enters through ReceiveGameData and
 * ends at a listener or at a sink, provided its channel exists. Data for a missing channel is
 * either dropped with a trace line or, when it names its session, held until the channel is
 * created and DeliverHeld is called.
 */
#include "shared/network/session/messageinternal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/network/core/listener.h"
#include "shared/network/core/messageevent.h"
#include "shared/network/internal/interfaces/messagechannelcodes.h"
#include "shared/network/session/networkmessage.h"
#include "support/tracecapture.h"

namespace
{
constexpr uint32_t kUnknown = 0x4F544852;  // "OTHR", never created

// The message object learns the channel from the message itself through GetChannel, so a test
// picks the channel when it builds the message.
class ChannelMessage : public Net::NetworkMessage
{
public:
    ChannelMessage(uint32_t channel, std::vector<uint8_t> body)
        : NetworkMessage(body), m_channel(channel)
    {
    }
    uint32_t GetChannel() const override { return m_channel; }

private:
    uint32_t m_channel;
};

// Records every send with its mode; peer 7 is the host.
class RecordingSession : public Net::MessageSession
{
public:
    struct Sent
    {
        uint32_t channel;
        int32_t mode;
        uint64_t peer;
    };
    // Always succeeds, so a send that returns false in these tests was refused before it reached
    // the session.
    bool SendData(uint32_t channel, const std::vector<uint8_t>&, int32_t mode,
                  uint64_t peer) override
    {
        sent.push_back({channel, mode, peer});
        return true;
    }
    uint64_t GetHostPeerId() const override { return 7; }
    std::vector<Sent> sent;
};

// Listens on the match channel and on the channel nobody created, so that only the message
// object decides what is raised.
class MessageCollector : public Net::MessageListener
{
public:
    // Nothing hands the collector to the message object: the channel list given to the base class
    // is what subscribes it, so it has to exist before the data is received.
    MessageCollector() : MessageListener(std::vector<uint32_t>{Net::kMatchChannel, kUnknown}) {}
    void OnMessageEvent(const Net::MessageEvent& event) override { seen.push_back(event); }
    std::vector<Net::MessageEvent> seen;
};

TEST(MessageInternalTest, AChannelIsCreatedOnceAndDestroyedOnce)
{
    Net::MessageInternal messages;
    testsupport::TraceCapture trace("MessageInternal::");
    EXPECT_TRUE(messages.CreateChannel(Net::kMatchChannel, true, true));
    EXPECT_FALSE(messages.CreateChannel(Net::kMatchChannel, true, true));
    EXPECT_TRUE(messages.DestroyChannel(Net::kMatchChannel));
    EXPECT_FALSE(messages.DestroyChannel(Net::kMatchChannel));
    // The whole list is compared, so a refused second create or destroy must leave exactly one
    // line of its own, in call order.
    EXPECT_EQ(trace.Lines(), (std::vector<std::string>{
                                 "MessageInternal::CreateChannel: Created channel GSTP",
                                 "MessageInternal::CreateChannel: Channel GSTP already exists",
                                 "MessageInternal::DestroyChannel: Destroyed channel GSTP",
                                 "MessageInternal::DestroyChannel: Channel GSTP does not exist",
                             }));
}

TEST(MessageInternalTest, TheChannelsFlagsGiveTheDeliveryMode)
{
    Net::MessageInternal messages;
    struct Case
    {
        uint32_t channel;
        bool reliable;
        bool sequenced;
        int32_t mode;
    };
    // Covers the four combinations of the two flags, each on a channel of its own because a second
    // create of the same channel would be refused.
    const Case cases[] = {
        {Net::kMatchChannel, true, true, Net::MessageInternal::kModeReliableSequenced},
        {Net::kPartyChannel, true, false, Net::MessageInternal::kModeReliable},
        {Net::kQuickMatchChannel, false, true, Net::MessageInternal::kModeSequenced},
        {Net::kModChannel, false, false, Net::MessageInternal::kModeUnreliable},
    };
    RecordingSession session;
    messages.AttachMatchSession(&session);
    for (const Case& c : cases)
    {
        ASSERT_TRUE(messages.CreateChannel(c.channel, c.reliable, c.sequenced));
        EXPECT_TRUE(messages.SendToMatch(ChannelMessage(c.channel, {1})));
        ASSERT_FALSE(session.sent.empty());
        EXPECT_EQ(session.sent.back().mode, c.mode) << c.channel;
        // Peer 0 is how a send to the whole match reaches the session; the host and single peer
        // sends below carry a real id.
        EXPECT_EQ(session.sent.back().peer, 0u);
    }
    EXPECT_TRUE(messages.SendToMatchHost(ChannelMessage(Net::kMatchChannel, {2})));
    EXPECT_EQ(session.sent.back().peer, 7u);
    EXPECT_TRUE(messages.SendToMatchPeer(ChannelMessage(Net::kMatchChannel, {3}), 9));
    EXPECT_EQ(session.sent.back().peer, 9u);
    // The party channel exists by now, but only a match session was attached, so there is nothing
    // to carry a party message.
    EXPECT_FALSE(messages.SendToParty(ChannelMessage(Net::kPartyChannel, {4}), 1));

    // A channel never created goes out with neither flag, after PrepareMessage has said so.
    testsupport::TraceCapture trace("MessageInternal::PrepareMessage: ");
    EXPECT_TRUE(messages.SendToMatch(ChannelMessage(kUnknown, {5})));
    EXPECT_EQ(session.sent.back().mode, Net::MessageInternal::kModeUnreliable);
    EXPECT_EQ(trace.Lines(),
              (std::vector<std::string>{
                  "MessageInternal::PrepareMessage: Channel 4f544852 does not exist"}));
    // Starts with every field set, so the checks can tell that a failed lookup clears the entry
    // instead of leaving the caller's old values in it.
    Net::MessageChannel entry{kUnknown, true, true};
    EXPECT_FALSE(messages.PrepareMessage(kUnknown, entry));
    EXPECT_EQ(entry.code, 0u);
    EXPECT_FALSE(entry.reliable);

    // Without a session nothing is sent.
    messages.DetachMatchSession(&session);
    EXPECT_FALSE(messages.SendToMatch(ChannelMessage(Net::kMatchChannel, {6})));
    EXPECT_FALSE(messages.SendToMatchHost(ChannelMessage(Net::kMatchChannel, {6})));
}

TEST(MessageInternalTest, ReceivedDataReachesTheListenersOfKnownChannelsOnly)
{
    Net::MessageInternal messages;
    ASSERT_TRUE(messages.CreateChannel(Net::kMatchChannel, true, true));
    MessageCollector collector;
    testsupport::TraceCapture trace("Received a message for an unknown channel");
    // The collector listens on this channel too, so its silence shows that the message object
    // itself stopped the data. No session is named here, so the data is not held either.
    messages.ReceiveGameData(5, {1, 2}, kUnknown);
    EXPECT_TRUE(collector.seen.empty());
    EXPECT_EQ(trace.Lines(),
              std::vector<std::string>{"Received a message for an unknown channel 4f544852"});
    messages.ReceiveGameData(5, {3, 4}, Net::kMatchChannel);
    ASSERT_EQ(collector.seen.size(), 1u);
    EXPECT_EQ(collector.seen[0].channel, Net::kMatchChannel);
    EXPECT_EQ(collector.seen[0].sender, 5u);
    EXPECT_EQ(collector.seen[0].body, (std::vector<uint8_t>{3, 4}));
}

// Data a session carried on a channel not made yet waits for it, each session's in arrival
// order, within the bounds; data without a session, over a bound, or of a match that ended is
// not kept.
TEST(MessageInternalTest, HeldDataWaitsForItsChannelWithinTheBounds)
{
    Net::MessageInternal messages;
    std::vector<Net::MessageEvent> seen;
    // The sink takes the events in place of a listener, which lets the test read the origin and
    // the order of delivery.
    messages.SetSink(
        [&seen](const Net::Event& event)
        {
            if (const auto* message = Net::EventAs<Net::MessageEvent>(event))
            {
                seen.push_back(*message);
            }
        });
    // Only the addresses of these two matter, as keys telling one session's data from another's;
    // their equal values play no part.
    const int session = 0;
    const int ended = 0;
    messages.ReceiveGameData(5, {1}, kUnknown, &session);
    messages.ReceiveGameData(6, {2}, kUnknown, &session);
    messages.ReceiveGameData(7, {3}, kUnknown, &ended);
    messages.ReceiveGameData(5, {4}, kUnknown);  // no session: dropped
    // Three one-byte bodies are held already, so a body of exactly kMaxHeldBytes would bring the
    // total to three bytes over the bound and is refused whole.
    messages.ReceiveGameData(5, std::vector<uint8_t>(Net::MessageInternal::kMaxHeldBytes), kUnknown,
                             &session);  // over the byte bound with what is held
    EXPECT_EQ(messages.GetHeldCount(), 3u);
    // Takes out only the body {3} of the ended session, which leaves {1} and {2}.
    messages.DropHeld(&ended);
    EXPECT_EQ(messages.DeliverHeld(), 0u);  // the channel is not there yet
    ASSERT_TRUE(messages.CreateChannel(kUnknown, true, true));
    // Creating the channel does not deliver by itself: the two bodies are still waiting and go out
    // with this call.
    EXPECT_EQ(messages.DeliverHeld(), 2u);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].sender, 5u);
    EXPECT_EQ(seen[0].body, std::vector<uint8_t>{1});
    EXPECT_EQ(seen[0].origin, &session);
    EXPECT_EQ(seen[1].sender, 6u);
    EXPECT_EQ(messages.GetHeldCount(), 0u);

    // A flood for a channel nobody makes stays within the count.
    ASSERT_TRUE(messages.DestroyChannel(kUnknown));
    for (size_t i = 0; i < Net::MessageInternal::kMaxHeldMessages + 10; ++i)
    {
        // One-byte bodies let the bound on the count be reached before the bound on bytes; the
        // last ten are refused.
        messages.ReceiveGameData(5, {9}, kUnknown, &session);
    }
    EXPECT_EQ(messages.GetHeldCount(), Net::MessageInternal::kMaxHeldMessages);
}
}  // namespace

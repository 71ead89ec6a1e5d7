/*
 * Drives a Net::PeerLink by hand and checks how it splits, numbers, stores, acknowledges and
 * resends. What the link sends lands in a fake owner's list, what it receives is built as bytes
 * and given to ReceivePacket, and finished messages come out of TakeMessages. Time moves only when
 * a test adds to the step clock, which is installed for the whole process during a test, and
 * Update is what acts on the time that has passed. The last test joins two links by a wire that
 * loses, repeats and reorders packets.
 */
#include "shared/network/session/peerlink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>

#include "shared/network/core/networkclock.h"

namespace
{
namespace SM = Net::SessionMessage;

// Time stands still between explicit steps, so limits can be tested to the millisecond. Calendar
// time follows the same counter in whole seconds: at ms = 1'000'999 it is still 1'700'001'000.
class StepClock : public Net::NetworkClock
{
public:
    uint32_t GetTimeMilliseconds() override { return ms; }
    int64_t GetCalendarSeconds() override { return 1'700'000'000 + ms / 1000; }
    uint32_t ms = 1'000'000;
};

// A capacity of 1184 less the 6-byte packet header leaves 1178 bytes of message per packet, the
// figure the fragment tests are built on. With usable cleared, SendPacket reports failure and
// records nothing.
class FakeOwner : public Net::PeerLinkOwner
{
public:
    size_t GetPacketCapacity() override { return 1184; }
    bool HasUsableRoute() override { return usable; }
    bool SendPacket(const uint8_t* data, size_t size, uint8_t) override
    {
        if (!usable)
            return false;
        // Copies the bytes, so a test can examine the packet later whatever the link does with its
        // buffer.
        sent.emplace_back(data, data + size);
        return true;
    }
    bool usable = true;
    std::vector<std::vector<uint8_t>> sent;
};

class PeerLinkTest : public ::testing::Test
{
protected:
    void SetUp() override { Net::NetworkClock::Install(&clock); }
    // The installed clock is a member of this fixture, so it has to be taken out before the
    // fixture is destroyed.
    void TearDown() override { Net::NetworkClock::Install(nullptr); }

    static SM::GameDataMessage GameData(size_t bytes, uint8_t fill = 7)
    {
        SM::GameDataMessage message;
        message.sourcePeerId = 2;
        message.channel = 1;
        message.data.assign(bytes, fill);
        return message;
    }
    // Builds what a peer would send: the header, then the payload directly after it. Sequence and
    // ack are chosen freely, so tests can play late, repeated and early packets.
    static std::vector<uint8_t> Packet(uint8_t flags, uint16_t sequence, uint16_t ack,
                                       const std::vector<uint8_t>& payload)
    {
        SM::Header header;
        header.flags = flags;
        header.sequence = sequence;
        header.ack = ack;
        std::vector<uint8_t> out;
        header.Write(out);
        out.insert(out.end(), payload.begin(), payload.end());
        return out;
    }
    static std::vector<uint8_t> Encoded(const SM::Message& message)
    {
        std::vector<uint8_t> out;
        bool compressed = false;
        EXPECT_TRUE(SM::Encode(message, false, out, compressed));
        return out;
    }
    static SM::Header HeaderOf(const std::vector<uint8_t>& packet)
    {
        SM::Header header;
        EXPECT_TRUE(header.Read(packet.data(), packet.size()));
        return header;
    }
    // Tests use the channel as a label to recognise messages and their order. Anything that is not
    // game data shows as -1, so it cannot pass unnoticed.
    static std::vector<int> ChannelsOf(std::vector<SM::MessagePtr> messages)
    {
        std::vector<int> out;
        for (const auto& message : messages)
        {
            auto* data = dynamic_cast<SM::GameDataMessage*>(message.get());
            out.push_back(data ? data->channel : -1);
        }
        return out;
    }

    StepClock clock;
    FakeOwner owner;
    // Holds a reference to owner, so owner must be declared first. The link is constructed with
    // the fixture, before SetUp installs the step clock.
    Net::PeerLink link{owner, 3};
};

TEST_F(PeerLinkTest, SplitsLargeReliableMessagesIntoFragments)
{
    // The game-data message adds 11 bytes to its data.
    const size_t kOverhead = GameData(0).GetSize();
    struct Case
    {
        size_t messageBytes;
        bool reliable;
        bool control;
        bool sent;
        std::vector<uint8_t> flags;
    };
    // 3 * 1178 + 1 = 3535 bytes need three full fragments and one of a single byte. In the
    // expected flags, fragments add 0x20, the last one also 0x40, and control messages 0x08. An
    // unreliable message is not split: 1178 bytes still go out, and 1179 make Send fail with
    // nothing sent.
    const Case cases[] = {
        {3 * 1178 + 1, true, false, true, {0x23, 0x23, 0x23, 0x63}},
        {3 * 1178 + 1, true, true, true, {0x2B, 0x2B, 0x2B, 0x6B}},
        {1178, true, false, true, {0x03}},
        {1179, true, false, true, {0x23, 0x63}},
        {1178, false, false, true, {0x00}},
        {1179, false, false, false, {}},
    };
    for (const Case& c : cases)
    {
        owner.sent.clear();
        // A new sender for each case, so numbering starts at 1 and the unacknowledged count covers
        // this case alone.
        Net::PeerLink sender(owner, 1);
        FakeOwner sink;
        Net::PeerLink receiver(sink, 2);
        // messageBytes is the encoded size, so the overhead comes off first: for 1178 the data is
        // 1167 bytes.
        const auto message = GameData(c.messageBytes - kOverhead);
        EXPECT_EQ(sender.Send(message, c.reliable, false, false, c.control, 1), c.sent)
            << c.messageBytes;
        ASSERT_EQ(owner.sent.size(), c.flags.size()) << c.messageBytes;
        for (size_t i = 0; i < c.flags.size(); ++i)
        {
            const SM::Header header = HeaderOf(owner.sent[i]);
            EXPECT_EQ(header.flags, c.flags[i]) << c.messageBytes << " fragment " << i;
            // Each fragment takes a reliable sequence number of its own, while a plain unreliable
            // packet carries 0.
            EXPECT_EQ(header.sequence, c.reliable ? i + 1 : 0);
            EXPECT_LE(owner.sent[i].size(), 1184u);
            receiver.ReceivePacket(owner.sent[i].data(), owner.sent[i].size());
        }
        const auto received = receiver.TakeMessages();
        ASSERT_EQ(received.size(), c.sent ? 1u : 0u) << c.messageBytes;
        if (c.sent)
        {
            auto* data = dynamic_cast<SM::GameDataMessage*>(received[0].get());
            ASSERT_NE(data, nullptr);
            EXPECT_EQ(data->data, message.data);
        }
        // The receiver writes to its own sink and nothing is passed back, so each reliable
        // fragment is still waiting for its acknowledgement.
        EXPECT_EQ(sender.GetUnackedCount(), c.reliable ? c.flags.size() : 0u);
    }
}

TEST_F(PeerLinkTest, SequenceNumbersWrapFrom65535ToOne)
{
    // Sets the last number sent to 65534 and the last one received in order to 65535. The next two
    // reliable sends use 65535 and then 1, since 0 is skipped.
    link.SetSequenceState(65534, 65535);
    link.Send(GameData(4), true, false, false, false, 1);
    link.Send(GameData(4), true, false, false, false, 2);
    link.Send(GameData(4), false, true, false, false, 3);
    ASSERT_EQ(owner.sent.size(), 3u);
    EXPECT_EQ(HeaderOf(owner.sent[0]).sequence, 65535);
    EXPECT_EQ(HeaderOf(owner.sent[1]).sequence, 1);
    // Unreliable sequenced packets are numbered by a counter of their own, so this is their first
    // number and not a repeat of the reliable 1.
    EXPECT_EQ(HeaderOf(owner.sent[2]).sequence, 1);
    EXPECT_EQ(HeaderOf(owner.sent[2]).flags, 0x02);

    // A receiver whose last number is 65535 takes 1 and drops a late 65535.
    const auto payload = Encoded(GameData(4));
    for (uint16_t sequence : {uint16_t{1}, uint16_t{65535}, uint16_t{1}})
    {
        const auto packet = Packet(0x03, sequence, 0, payload);
        link.ReceivePacket(packet.data(), packet.size());
    }
    EXPECT_EQ(link.TakeMessages().size(), 1u);
    EXPECT_EQ(link.GetLastInOrder(), 1);
}

TEST_F(PeerLinkTest, StoresEarlyPacketsAndDeliversThemInOrder)
{
    // The last number in order is 3, so the link waits for 4 and has to store 5 and 6.
    link.SetSequenceState(0, 3);
    auto receive = [&](uint8_t flags, uint16_t sequence, int channel)
    {
        auto message = GameData(2);
        message.channel = channel;
        const auto packet = Packet(flags, sequence, 0, Encoded(message));
        link.ReceivePacket(packet.data(), packet.size());
    };
    receive(0x03, 5, 5);
    receive(0x03, 6, 6);
    // The different channel shows which copy survives: the list below has 6 and not 66, so the
    // first one stored is kept.
    receive(0x03, 6, 66);  // duplicate of a stored number
    EXPECT_TRUE(link.TakeMessages().empty());
    EXPECT_EQ(link.GetStoredCount(), 2u);
    receive(0x03, 4, 4);
    EXPECT_EQ(ChannelsOf(link.TakeMessages()), (std::vector<int>{4, 5, 6}));
    EXPECT_EQ(link.GetStoredCount(), 0u);
    // The high-water mark stays at 2 after the store has emptied.
    EXPECT_EQ(link.GetStoredHighWater(), 2u);
    receive(0x03, 5, 55);  // old
    EXPECT_TRUE(link.TakeMessages().empty());

    // Expecting 7: 8..107 fill the store, the 101st future number is dropped.
    for (uint16_t s = 8; s <= 108; ++s) receive(0x03, s, s);
    EXPECT_EQ(link.GetStoredCount(), 100u);
    // Number 7 closes the gap and releases the 100 stored packets behind it, 101 messages in all.
    // 108 was not kept, so the last number in order stops at 107 and the peer would have to send
    // 108 again.
    receive(0x03, 7, 7);
    const auto channels = ChannelsOf(link.TakeMessages());
    ASSERT_EQ(channels.size(), 101u);
    EXPECT_EQ(channels.front(), 7);
    EXPECT_EQ(channels.back(), 107);
    EXPECT_EQ(link.GetLastInOrder(), 107);

    // Unreliable sequenced packets: only newer numbers; unsequenced always.
    receive(0x02, 10, 10);
    receive(0x02, 9, 9);
    // A repeat of the newest number counts as old, so channel 100 is missing from the result.
    receive(0x02, 10, 100);
    receive(0x00, 0, 1);
    receive(0x00, 0, 2);
    EXPECT_EQ(ChannelsOf(link.TakeMessages()), (std::vector<int>{10, 1, 2}));
}

TEST_F(PeerLinkTest, AcknowledgesResendsAndRetires)
{
    // An in-order reliable packet makes an acknowledgement due: one ack-only packet.
    const auto packet = Packet(0x03, 1, 0, Encoded(GameData(2)));
    link.ReceivePacket(packet.data(), packet.size());
    link.Update();
    ASSERT_EQ(owner.sent.size(), 1u);
    // After the leading byte come the flags 0x10, sequence 0 and ack 1, both numbers with the low
    // byte first. There is no payload.
    EXPECT_EQ(owner.sent[0], (std::vector<uint8_t>{16, 0x10, 0, 0, 1, 0}));
    link.Update();
    EXPECT_EQ(owner.sent.size(), 1u);
    // The same packet again means the peer missed that acknowledgement.
    link.ReceivePacket(packet.data(), packet.size());
    link.Update();
    ASSERT_EQ(owner.sent.size(), 2u);
    EXPECT_EQ(owner.sent[1], owner.sent[0]);
    EXPECT_EQ(link.TakeMessages().size(), 1u);

    // Sent with no usable route: nothing goes out until a route appears.
    owner.sent.clear();
    owner.usable = false;
    // False means only that nothing went out now. The reliable message is kept, and the Update
    // after the route returns sends it under number 1.
    EXPECT_FALSE(link.Send(GameData(2), true, false, false, false, 1));
    link.Update();
    EXPECT_TRUE(owner.sent.empty());
    owner.usable = true;
    link.Update();
    ASSERT_EQ(owner.sent.size(), 1u);
    EXPECT_EQ(HeaderOf(owner.sent[0]).sequence, 1);
    // Data packets carry the acknowledgement too, here for the peer's packet 1.
    EXPECT_EQ(HeaderOf(owner.sent[0]).ack, 1);

    // Resent only after 500 ms.
    clock.ms += 500;
    link.Update();
    EXPECT_EQ(owner.sent.size(), 1u);
    clock.ms += 1;
    link.Update();
    EXPECT_EQ(owner.sent.size(), 2u);

    // The peer's acknowledgement retires it.
    const auto ack = Packet(0x10, 0, 1, {});
    link.ReceivePacket(ack.data(), ack.size());
    link.Update();
    EXPECT_EQ(link.GetUnackedCount(), 0u);
    EXPECT_EQ(link.GetReceipts(), 1u);
    // Far beyond the resend time, so a packet that had not really been retired would go out again.
    clock.ms += 10'000;
    link.Update();
    EXPECT_EQ(owner.sent.size(), 2u);
}

TEST_F(PeerLinkTest, ExtendedAcksListStoredNumbersAndRetirePackets)
{
    // Number 3 arrives while 1 is still expected. The header's ack can only report what arrived in
    // order, so the stored number is listed in a separate message, sent unreliably.
    const auto early = Packet(0x03, 3, 0, Encoded(GameData(2)));
    link.ReceivePacket(early.data(), early.size());
    link.Update();
    ASSERT_EQ(owner.sent.size(), 1u);
    const SM::Header header = HeaderOf(owner.sent[0]);
    EXPECT_EQ(header.flags, 0);
    // Skips the 6-byte header to reach the message itself.
    auto parsed = SM::Parse(owner.sent[0].data() + 6, owner.sent[0].size() - 6, SM::Source::kPeer);
    auto* ack = dynamic_cast<SM::ExtendedAckMessage*>(parsed.get());
    ASSERT_NE(ack, nullptr);
    EXPECT_EQ(ack->sequenceNumbers, (std::vector<uint16_t>{3}));
    link.Update();
    EXPECT_EQ(owner.sent.size(), 1u);  // not again within 250 s
    clock.ms += 250'000;
    link.Update();
    EXPECT_EQ(owner.sent.size(), 2u);

    owner.sent.clear();
    link.Send(GameData(2), true, false, false, false, 1);
    link.Send(GameData(2), true, false, false, false, 2);
    // Retires the second packet while the first still waits. 9 was not sent, so it changes nothing
    // and adds no receipt.
    link.HandleExtendedAck(2);
    link.HandleExtendedAck(9);
    EXPECT_EQ(link.GetUnackedCount(), 1u);
    EXPECT_EQ(link.GetReceipts(), 1u);
}

TEST_F(PeerLinkTest, DropsPartialMessagesPastTheLimitAndStopsWorkingWithoutAcks)
{
    const std::vector<uint8_t> chunk(1178, 1);
    uint16_t sequence = 0;
    // 223 fragments of 1,178 bytes pass 256 KiB; the next message still arrives.
    for (int i = 0; i < 223; ++i)
    {
        // 222 fragments hold 261,516 bytes, just under the limit of 262,144, and the 223rd brings
        // them to 262,694. That one is also marked as the last, so the message is dropped at the
        // moment it would be complete.
        const auto packet = Packet(i == 222 ? 0x63 : 0x23, ++sequence, 0, chunk);
        link.ReceivePacket(packet.data(), packet.size());
    }
    EXPECT_TRUE(link.TakeMessages().empty());
    EXPECT_EQ(link.GetDroppedPartialMessages(), 1u);
    // The number after the last fragment: dropping the message must not disturb the sequence, or
    // this packet would be stored as early instead of delivered.
    const auto next = Packet(0x03, ++sequence, 0, Encoded(GameData(3)));
    link.ReceivePacket(next.data(), next.size());
    EXPECT_EQ(link.TakeMessages().size(), 1u);

    // Short or unmarked packets are ignored.
    const std::vector<uint8_t> junk[] = {{}, {16, 3, 1}, {17, 3, 226, 0, 0, 0, 9}};
    for (const auto& packet : junk) link.ReceivePacket(packet.data(), packet.size());
    EXPECT_TRUE(link.TakeMessages().empty());

    EXPECT_TRUE(link.IsWorking());
    link.Send(GameData(2), true, false, false, false, 1);
    clock.ms += 59'999;
    // This Update resends the packet, but a resend does not restart the 60 seconds, which run
    // until the peer acknowledges.
    link.Update();
    EXPECT_TRUE(link.IsWorking());
    clock.ms += 1;
    // No Update comes before this check, so IsWorking compares the time itself when called.
    EXPECT_FALSE(link.IsWorking());
    const auto ack = Packet(0x10, 0, 1, {});
    link.ReceivePacket(ack.data(), ack.size());
    link.Update();
    EXPECT_TRUE(link.IsWorking());
}
// Packets between two links: some lost, some duplicated, reordered within a window.
class LossyWire : public Net::PeerLinkOwner
{
public:
    // Both wires draw from the same generator, so one seed fixes the entire run. Distribution
    // results may differ between standard libraries, so a failing seed is sure to repeat only with
    // the same one.
    explicit LossyWire(std::mt19937& random) : m_random(random) {}
    size_t GetPacketCapacity() override { return 1184; }
    bool HasUsableRoute() override { return true; }
    bool SendPacket(const uint8_t* data, size_t size, uint8_t) override
    {
        std::uniform_int_distribution<int> percent(0, 99);
        const int roll = percent(m_random);
        // Rolls 0 to 9 lose the packet, 10 to 14 send it twice, and the rest send it once. A loss
        // still returns true, so the sender can learn of it only from the acknowledgement that
        // does not come.
        if (roll < 10)
            return true;
        inFlight.emplace_back(data, data + size);
        if (roll < 15)
            inFlight.emplace_back(data, data + size);
        return true;
    }
    void DeliverTo(Net::PeerLink& link)
    {
        while (!inFlight.empty())
        {
            // Picks among the eight oldest packets, so reordering is limited to that window while
            // the queue still drains completely.
            const size_t window = std::min<size_t>(8, inFlight.size());
            const size_t pick = std::uniform_int_distribution<size_t>(0, window - 1)(m_random);
            const std::vector<uint8_t> packet = std::move(inFlight[pick]);
            inFlight.erase(inFlight.begin() + static_cast<ptrdiff_t>(pick));
            link.ReceivePacket(packet.data(), packet.size());
        }
    }
    std::deque<std::vector<uint8_t>> inFlight;

private:
    std::mt19937& m_random;
};

TEST_F(PeerLinkTest, EveryMessageArrivesOnceAndInOrderOverALossyWire)
{
    for (uint32_t seed : {1u, 7u, 42u, 2027u})
    {
        std::mt19937 random(seed);
        LossyWire toB(random);
        LossyWire toA(random);
        Net::PeerLink a(toB, 1);
        Net::PeerLink b(toA, 2);
        constexpr int kMessages = 10'000;
        int sent = 0;
        std::vector<int> received;
        // The tick limit makes a stalled link fail the size check instead of looping forever.
        for (int tick = 0; tick < 20'000 && static_cast<int>(received.size()) < kMessages; ++tick)
        {
            // Keep the window below what the receiver can store.
            while (sent < kMessages && a.GetUnackedCount() < 48)
            {
                auto message = GameData(1 + sent % 5);
                // The channel numbers the messages from 0, which lets the final loop compare each
                // one with its index.
                message.channel = sent++;
                ASSERT_TRUE(a.Send(message, true, false, false, false, sent));
            }
            toB.DeliverTo(b);
            toA.DeliverTo(a);
            for (int channel : ChannelsOf(b.TakeMessages())) received.push_back(channel);
            a.Update();
            b.Update();
            // A resend needs more than 500 ms, so at 100 ms a tick a lost packet goes out again
            // after six ticks.
            clock.ms += 100;
        }
        // Checked before the loop, which would otherwise index past the end of a short result.
        ASSERT_EQ(received.size(), static_cast<size_t>(kMessages)) << "seed " << seed;
        for (int i = 0; i < kMessages; ++i) ASSERT_EQ(received[i], i) << "seed " << seed;
    }
}
}  // namespace

// The program's message channels over the match's peer session: what the message object sends
// to every station, to one station or to the host reaches those stations alone, each message
// named after the station the session received it from; a machine that left the match sends
// nothing more.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "shared/network/core/messageevent.h"
#include "shared/network/interfaces/matchfixture.h"
#include "shared/network/session/networkmessage.h"

namespace
{
using matchtest::Machine;

constexpr uint32_t kChannel = 0x54455354;  // "TEST"
constexpr uint32_t kUnmade = 0x4F544852;   // "OTHR": no machine makes it

class ChannelMessage : public Net::NetworkMessage
{
public:
    ChannelMessage(std::vector<uint8_t> body, uint32_t channel = kChannel)
        : NetworkMessage(body), m_channel(channel)
    {
    }
    uint32_t GetChannel() const override { return m_channel; }

private:
    uint32_t m_channel;
};

struct Heard
{
    uint64_t sender = 0;
    std::vector<uint8_t> body;
    bool operator==(const Heard&) const = default;
};

class MatchMessagingTest : public matchtest::MatchFixture
{
protected:
    // Three machines in one match, each making the test channel; every machine's message
    // events are kept under its index (its match still hears its own channel).
    void SetUp() override
    {
        Machine& host = AddMachine(101);
        AddMachine(102);
        AddMachine(103);
        heard.resize(machines.size());
        for (size_t index = 0; index < machines.size(); ++index)
        {
            Machine* machine = machines[index].get();
            machine->messages.SetSink(
                [this, index, machine](const Net::Event& event)
                {
                    const auto* message = Net::EventAs<Net::MessageEvent>(event);
                    if (message == nullptr)
                    {
                        return;
                    }
                    machine->match->OnMessageEvent(*message);
                    if (message->channel != Net::kMatchChannel)
                    {
                        heard[index].push_back({message->sender, message->body});
                    }
                });
            ASSERT_TRUE(machine->messages.CreateChannel(kChannel, true, true));
        }
        Host(host);
        Join(host, {machines[1].get(), machines[2].get()});
    }

    Net::MessageInternal& Messages(size_t index) { return machines[index]->messages; }
    uint64_t Station(size_t index) const { return machines[index]->Station(); }

    std::vector<std::vector<Heard>> heard;
};

TEST_F(MatchMessagingTest, SendsReachEveryStationOneStationOrTheHostNamedAfterTheirSender)
{
    ASSERT_TRUE(Messages(0).SendToMatch(ChannelMessage({1})));
    ASSERT_TRUE(Messages(0).SendToMatchPeer(ChannelMessage({2}), Station(2)));
    ASSERT_TRUE(Messages(2).SendToMatchHost(ChannelMessage({3})));
    ASSERT_TRUE(Messages(1).SendToMatchPeer(ChannelMessage({4}), Station(2)));
    // Nobody made that channel: the stations hold it and deliver nothing.
    ASSERT_TRUE(Messages(0).SendToMatch(ChannelMessage({5}, kUnmade)));
    // Not this machine's own station, not a station of the match.
    EXPECT_FALSE(Messages(0).SendToMatchPeer(ChannelMessage({6}), Station(0)));
    EXPECT_FALSE(Messages(0).SendToMatchPeer(ChannelMessage({6}), 99));
    EXPECT_FALSE(Messages(0).SendToMatchPeer(ChannelMessage({6}), uint64_t{1} << 20));
    Run(500);

    EXPECT_EQ(heard[0], (std::vector<Heard>{{Station(2), {3}}}));
    EXPECT_EQ(heard[1], (std::vector<Heard>{{Station(0), {1}}}));
    EXPECT_EQ(heard[2],
              (std::vector<Heard>{{Station(0), {1}}, {Station(0), {2}}, {Station(1), {4}}}));
    EXPECT_EQ(Messages(1).GetHeldCount(), 1u);
    EXPECT_EQ(Messages(2).GetHeldCount(), 1u);
}

// Voice a station sends goes to the receiver's platform voice under the sender's player.
TEST_F(MatchMessagingTest, VoiceReachesThePlatformVoiceUnderTheSendersPlayer)
{
    ASSERT_TRUE(machines[1]->Session().SendVoice(static_cast<uint16_t>(Station(0)), {7, 8, 9}));
    ASSERT_TRUE(machines[0]->Session().SendVoice(static_cast<uint16_t>(Station(2)), {4}));
    Run(500);
    using Submitted = std::vector<std::pair<uint64_t, std::vector<uint8_t>>>;
    EXPECT_EQ(machines[0]->voice.submitted, (Submitted{{102, {7, 8, 9}}}));
    EXPECT_TRUE(machines[1]->voice.submitted.empty());
    EXPECT_EQ(machines[2]->voice.submitted, (Submitted{{101, {4}}}));
}

TEST_F(MatchMessagingTest, AMachineThatLeftTheMatchSendsNothing)
{
    machines[2]->match->PeerRemoveAll();
    EXPECT_FALSE(Messages(2).SendToMatch(ChannelMessage({1})));
    EXPECT_FALSE(Messages(2).SendToMatchHost(ChannelMessage({1})));
    Run(500);
    EXPECT_TRUE(heard[0].empty());
    EXPECT_TRUE(heard[1].empty());

    // The others carry on between themselves.
    ASSERT_TRUE(Messages(1).SendToMatch(ChannelMessage({2})));
    Run(500);
    EXPECT_EQ(heard[0], (std::vector<Heard>{{Station(1), {2}}}));
    EXPECT_TRUE(heard[2].empty());
}
}  // namespace

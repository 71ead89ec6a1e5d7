// The mod message controller: the payload limits of Send, the recipient queue of Receive and
// the identities bound to the transport's sender.

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "game/game/src/gameobj/network/modmessagecontroller.h"
#include "shared/network/core/messageevent.h"

namespace
{
// Drives a ModMessageController over a fake network that keeps what the controller sends and which
// departures it reports, and that maps stations to player ids. Incoming messages are built by Data
// and wrapped by From, which sets the transport's sender apart from any sender written in the
// message; OnEvent queues them and Receive takes them out for one player. The tests play on that
// difference: the identity that counts is the station the event came from, looked up through
// FindStationPlayer.
class FakeNetwork : public ModMessageController::Network
{
public:
    void SetChannel(bool registered) override { channel = registered; }
    void SendToAll(const ModMessage& message) override { sent.push_back(message.GetBody()); }
    // On false playerId is left untouched, so the caller has to go by the result.
    bool FindStationPlayer(uint64_t station, uint32_t& playerId) const override
    {
        const auto found = players.find(station);
        if (found == players.end())
        {
            return false;
        }
        playerId = found->second;
        return true;
    }
    void OnPlayerLeaving(uint64_t station, uint8_t reason) override
    {
        leaving.emplace_back(station, reason);
    }

    bool channel = false;
    std::vector<std::vector<uint8_t>> sent;
    // Stations 20 and 30 run players 1002 and 1003; a station not listed here has no player slot.
    std::map<uint64_t, uint32_t> players{{20, 1002}, {30, 1003}};
    std::vector<std::pair<uint64_t, uint8_t>> leaving;
};

Net::MessageEvent From(uint64_t station, const ModMessage& message)
{
    Net::MessageEvent event;
    event.channel = kModChannel;
    event.sender = station;
    event.body = message.GetBody();
    return event;
}

// The single payload byte marks the message, so that a test can tell which one Receive returned.
ModMessage Data(uint32_t sender, std::vector<uint32_t> recipients, uint8_t value)
{
    ModMessage message;
    EXPECT_TRUE(message.WritePlayerData({sender, std::move(recipients), {value}}));
    return message;
}
}  // namespace

TEST(ModMessageControllerTest, SendRefusesEmptyAndOverlongPayloads)
{
    // Lives outside the inner scope, so the channel flag can still be read after the controller is
    // destroyed.
    FakeNetwork network;
    {
        ModMessageController controller(network);
        EXPECT_TRUE(network.channel);
        EXPECT_TRUE(ModMessageController::Exists());
        // One byte over the limit, so the cases of 1024 and 1025 bytes both stay inside the
        // buffer.
        const std::vector<uint8_t> payload(1025, 7);
        const uint32_t to[] = {1002};
        struct Case
        {
            const uint8_t* data;
            size_t size;
            const uint32_t* recipients;
            size_t count;
            bool sends;
        };
        for (const Case& c :
             {Case{payload.data(), 1024, to, 1, true}, Case{payload.data(), 1025, to, 1, false},
              Case{payload.data(), 0, to, 1, false}, Case{nullptr, 4, to, 1, false},
              Case{payload.data(), 4, nullptr, 1, false}, Case{payload.data(), 4, to, 0, false}})
        {
            const size_t before = network.sent.size();
            EXPECT_EQ(controller.Send(1001, c.data, c.size, c.recipients, c.count), c.sends);
            EXPECT_EQ(network.sent.size() - before, c.sends ? 1u : 0u);
        }
    }
    EXPECT_FALSE(network.channel);
    EXPECT_FALSE(ModMessageController::Exists());
}

TEST(ModMessageControllerTest, ReceiveDropsEntriesForOthersAndKeepsOrder)
{
    FakeNetwork network;
    ModMessageController controller(network);
    // Payload 1 is for 1003 alone, so the first Receive for 1001 drops it and returns 2; the
    // second returns 3.
    controller.OnEvent(From(20, Data(1002, {1003}, 1)));
    controller.OnEvent(From(20, Data(1002, {1001, 1003}, 2)));
    controller.OnEvent(From(30, Data(1003, {1001}, 3)));
    std::vector<uint8_t> payload;
    uint32_t sender = 99;
    ASSERT_TRUE(controller.Receive(1001, payload, sender));
    EXPECT_EQ(payload, std::vector<uint8_t>{2});
    EXPECT_EQ(sender, 1002u);
    ASSERT_TRUE(controller.Receive(1001, payload, sender));
    EXPECT_EQ(payload, std::vector<uint8_t>{3});
    EXPECT_FALSE(controller.Receive(1001, payload, sender));
    // A failed Receive clears both outputs, here the payload {3} and sender 1003 of the call
    // before.
    EXPECT_TRUE(payload.empty());
    EXPECT_EQ(sender, 0u);
    // A player in no entry empties the queue; later entries for it still arrive.
    controller.OnEvent(From(20, Data(1002, {1003}, 4)));
    EXPECT_FALSE(controller.Receive(1004, payload, sender));
    EXPECT_EQ(controller.GetQueuedCount(), 0u);
}

TEST(ModMessageControllerTest, HostilePeersCannotSpeakForOthers)
{
    FakeNetwork network;
    ModMessageController controller(network);
    // Station 30 claims to be player 1002; the queued sender is its own player.
    controller.OnEvent(From(30, Data(1002, {1001}, 5)));
    // A station that runs no player slot is not queued.
    controller.OnEvent(From(77, Data(1002, {1001}, 6)));
    std::vector<uint8_t> payload;
    uint32_t sender = 0;
    ASSERT_TRUE(controller.Receive(1001, payload, sender));
    EXPECT_EQ(sender, 1003u);
    EXPECT_FALSE(controller.Receive(1001, payload, sender));

    // A departure notice naming another station counts for the sender only.
    ModMessage leaving;
    leaving.WritePlayerLeaving({20, 5, 2});
    controller.OnEvent(From(30, leaving));
    ModMessage cut(std::vector<uint8_t>(leaving.GetBody().begin(), leaving.GetBody().end() - 1));
    // One byte short, 20 of 21, so it is refused and the count below stays at 1.
    controller.OnEvent(From(30, cut));
    ASSERT_EQ(network.leaving.size(), 1u);
    EXPECT_EQ(network.leaving[0], (std::pair<uint64_t, uint8_t>{30, 2}));
}

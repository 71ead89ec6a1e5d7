/*
 * Drives several stations on one simulated hub and checks what each of them receives. A check
 * sends or sets a fault, moves the hub's time on with Advance where a delay matters, then drains
 * the receiver through Take and compares the events or their first body bytes. The steps of a test
 * share one hub, so events left undrained would turn up in the next comparison.
 */
#include "shared/network/transport/loopbackhub.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
using Net::LoopbackHub;
using Net::StationLink;
using Net::StationLinkEvent;

std::vector<StationLinkEvent> Take(StationLink& endpoint)
{
    std::vector<StationLinkEvent> events;
    endpoint.Poll(events);
    return events;
}

// Keeps arrival order and duplicates, since the tests compare both. Each body needs at least one
// byte, because at(0) throws on an empty one.
std::vector<uint8_t> Bodies(const std::vector<StationLinkEvent>& events, uint64_t from)
{
    std::vector<uint8_t> bodies;
    for (const StationLinkEvent& event : events)
    {
        if (event.kind == StationLinkEvent::kMessage && event.station == from)
        {
            bodies.push_back(event.body.at(0));
        }
    }
    return bodies;
}

TEST(LoopbackHubTest, EachSendersMessagesArriveInOrderUnderJitter)
{
    LoopbackHub hub({7, 1000, 50000});
    auto a = hub.AddStation(1);
    auto b = hub.AddStation(2);
    auto c = hub.AddStation(3);
    // An id already in use yields no second endpoint, and the first one for 2 goes on working
    // below.
    EXPECT_EQ(hub.AddStation(2), nullptr);
    hub.Advance(100000);
    std::vector<StationLinkEvent> atC = Take(*c);
    ASSERT_EQ(atC.size(), 2u);
    EXPECT_EQ(atC[0].kind, StationLinkEvent::kPeerConnected);
    for (uint8_t i = 0; i < 100; ++i)
    {
        // The two senders count in opposite directions, a from 0 up to 99 and b from 200 down to
        // 101, so each order can be judged alone however the two streams interleave at c.
        ASSERT_TRUE(a->Send(3, 7, {i}));
        ASSERT_TRUE(b->Send(3, 7, {static_cast<uint8_t>(200 - i)}));
        hub.Advance(300);
    }
    EXPECT_FALSE(a->Send(9, 7, {1}));
    EXPECT_FALSE(a->Send(1, 7, {1}));
    hub.Advance(100000);
    atC = Take(*c);
    std::vector<uint8_t> fromA = Bodies(atC, 1);
    std::vector<uint8_t> fromB = Bodies(atC, 2);
    ASSERT_EQ(fromA.size(), 100u);
    ASSERT_EQ(fromB.size(), 100u);
    EXPECT_TRUE(std::is_sorted(fromA.begin(), fromA.end()));
    // Read backwards, b's falling values must rise.
    EXPECT_TRUE(std::is_sorted(fromB.rbegin(), fromB.rend()));
    EXPECT_EQ(hub.GetInFlightCount(), 0u);
}

TEST(LoopbackHubTest, FaultsPartitionStallDuplicateStopDropQuitInject)
{
    LoopbackHub hub({1, 10, 0});
    auto a = hub.AddStation(1);
    auto b = hub.AddStation(2);
    auto c = hub.AddStation(3);
    hub.Advance(1000);
    // Drains the connection events, so that the checks below see messages only.
    Take(*a);
    Take(*b);
    Take(*c);

    // A partition holds the messages until it is lifted.
    hub.SetPartition(2, 1, true);
    a->Send(2, 0, {1});
    hub.Advance(1000);
    EXPECT_TRUE(Take(*b).empty());
    // The pair is named the other way round here, yet the block is lifted, and the held message is
    // there without a further Advance.
    hub.SetPartition(1, 2, false);
    EXPECT_EQ(Bodies(Take(*b), 1), std::vector<uint8_t>{1});

    // A stall holds a sender's messages until its time.
    hub.Stall(1, hub.GetNow() + 500);
    a->Send(2, 0, {2});
    hub.Advance(100);
    EXPECT_TRUE(Take(*b).empty());
    // Together with the 100 before, this passes the stall's end at 500.
    hub.Advance(500);
    EXPECT_EQ(Bodies(Take(*b), 1), std::vector<uint8_t>{2});

    hub.DuplicateNext(1, 1);
    a->Send(2, 0, {3});
    a->Send(2, 0, {4});
    hub.Advance(100);
    // Only the next message is doubled: 3 comes twice, 4 once.
    EXPECT_EQ(Bodies(Take(*b), 1), (std::vector<uint8_t>{3, 3, 4}));

    // Injected bodies arrive in the name of the station given.
    hub.Inject(3, 2, 0, {9});
    hub.Advance(100);
    EXPECT_EQ(Bodies(Take(*b), 3), std::vector<uint8_t>{9});

    // A clean quit: what was sent arrives first, then the loss.
    c->Send(2, 0, {5});
    c->Disconnect();
    hub.Advance(100);
    std::vector<StationLinkEvent> atB = Take(*b);
    ASSERT_EQ(atB.size(), 2u);
    EXPECT_EQ(atB[0].body, std::vector<uint8_t>{5});
    EXPECT_EQ(atB[1].kind, StationLinkEvent::kPeerLost);
    EXPECT_EQ(atB[1].station, 3u);

    // A stopped station goes silent without a word; a timeout then drops it.
    hub.StopStation(1);
    EXPECT_TRUE(a->Send(2, 0, {6}));
    hub.Advance(100);
    EXPECT_TRUE(Take(*b).empty());
    hub.DropStation(1);
    // The loss shows without an Advance, and the message 6 sent while stopped never follows it.
    atB = Take(*b);
    ASSERT_EQ(atB.size(), 1u);
    EXPECT_EQ(atB[0].kind, StationLinkEvent::kPeerLost);
    EXPECT_FALSE(b->Send(1, 0, {7}));
}
}  // namespace

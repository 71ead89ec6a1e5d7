/*
 * Exercises datagram endpoints at three levels: real UDP sockets on the loopback network, a hub
 * that routes between endpoints under a virtual clock, and a wrapper that drops a seeded share of
 * sends. A test writes a number into the first bytes of each datagram, sends it, then drains the
 * receiving endpoint and compares the numbers, so loss, repetition and reordering show up as
 * differences between two lists. Delayed hub traffic arrives only once the test advances the
 * clock, which keeps timing independent of the machine. Random faults come from fixed seeds, so
 * the statistical bounds give the same verdict on each run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "kits/steam/datagram/datagramhub.h"
#include "kits/steam/datagram/lossydatagramendpoint.h"
#include "kits/steam/datagram/udpdatagramendpoint.h"

namespace
{
using SteamKit::DatagramAddress;
using SteamKit::DatagramEndpoint;
using SteamKit::DatagramHub;
using SteamKit::DatagramLinkFaults;
using SteamKit::DatagramResult;
using SteamKit::kLoopbackAddress;
using SteamKit::kLoopbackBroadcastAddress;

// Stores the number little-endian in the first four bytes and fills the rest with 0xA5. For
// example 0x0102 with size 6 gives 02 01 00 00 A5 A5. A size under 4 is raised to 4 so that the
// number fits.
std::vector<uint8_t> Numbered(uint32_t number, size_t size = 8)
{
    std::vector<uint8_t> bytes(std::max<size_t>(size, 4), 0xA5);
    for (int i = 0; i < 4; ++i)
    {
        bytes[i] = static_cast<uint8_t>(number >> (8 * i));
    }
    return bytes;
}

// The inverse of Numbered; the caller must supply at least four readable bytes. Each byte is
// widened to uint32_t before the shift, because a plain uint8_t promotes to int and a top byte of
// 0x80 or more shifted by 24 would not fit a signed int.
uint32_t NumberOf(const uint8_t* bytes)
{
    return uint32_t{bytes[0]} | (uint32_t{bytes[1]} << 8) | (uint32_t{bytes[2]} << 16) |
           (uint32_t{bytes[3]} << 24);
}

// Every datagram waiting at `endpoint`, as their numbers, in the order read.
std::vector<uint32_t> Drain(DatagramEndpoint& endpoint, DatagramAddress* lastFrom = nullptr)
{
    std::vector<uint32_t> numbers;
    uint8_t buffer[4096];
    size_t size = 0;
    DatagramAddress from;
    // Any result but Ok ends the loop, not only WouldBlock. A datagram larger than the 4096-byte
    // buffer would therefore end the drain early and leave those behind it unread.
    while (endpoint.Receive(buffer, &size, &from) == DatagramResult::Ok)
    {
        EXPECT_GE(size, 4u);
        numbers.push_back(NumberOf(buffer));
        // Overwritten on each pass, so the caller gets the source of the last datagram read; it
        // stays untouched if nothing was waiting.
        if (lastFrom != nullptr)
        {
            *lastFrom = from;
        }
    }
    return numbers;
}

// ---- UDP on the loopback network ----

TEST(UdpDatagramEndpointTest, CarriesDatagramsWithTheirSourceAndDropsOversizeOnes)
{
    // Port 0 lets the system choose a free port, so the tests don't collide with other programs.
    // The real port has to be read back with GetBoundAddress before anyone can send to it.
    auto first = SteamKit::UdpDatagramEndpoint::Open({kLoopbackAddress, 0});
    auto second = SteamKit::UdpDatagramEndpoint::Open({kLoopbackAddress, 0});
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->GetBoundAddress().ip, kLoopbackAddress);
    EXPECT_NE(first->GetBoundAddress().port, 0);
    EXPECT_NE(first->GetBoundAddress(), second->GetBoundAddress());

    uint8_t buffer[SteamKit::kMaxP2PDatagramSize];
    size_t size = 0;
    DatagramAddress from;
    // Receiving must not block: an empty socket answers at once, and Drain relies on this to know
    // when to stop.
    EXPECT_EQ(second->Receive(buffer, &size, &from), DatagramResult::WouldBlock);

    // To itself, to the other, a full-size peer-to-peer datagram, and one over the reader's
    // buffer, which is dropped without holding up the one behind it.
    const auto small = Numbered(1);
    const auto full = Numbered(2, SteamKit::kMaxP2PDatagramSize);
    const auto over = Numbered(3, SteamKit::kMaxP2PDatagramSize + 1);
    const auto after = Numbered(4);
    // Three datagrams are queued at `second` before it reads any, so the oversize one sits between
    // two that fit and its effect on the queue can be seen.
    ASSERT_EQ(first->Send(first->GetBoundAddress(), small), DatagramResult::Ok);
    ASSERT_EQ(first->Send(second->GetBoundAddress(), full), DatagramResult::Ok);
    ASSERT_EQ(first->Send(second->GetBoundAddress(), over), DatagramResult::Ok);
    ASSERT_EQ(first->Send(second->GetBoundAddress(), after), DatagramResult::Ok);

    ASSERT_EQ(first->Receive(buffer, &size, &from), DatagramResult::Ok);
    EXPECT_EQ(size, small.size());
    EXPECT_EQ(from, first->GetBoundAddress());
    ASSERT_EQ(second->Receive(buffer, &size, &from), DatagramResult::Ok);
    EXPECT_EQ(size, full.size());
    EXPECT_EQ(NumberOf(buffer), 2u);
    EXPECT_EQ(from, first->GetBoundAddress());
    // Reporting TooLarge also consumes the datagram. If it stayed at the head of the queue, the
    // next Receive would report it again instead of returning number 4.
    EXPECT_EQ(second->Receive(buffer, &size, &from), DatagramResult::TooLarge);
    ASSERT_EQ(second->Receive(buffer, &size, &from), DatagramResult::Ok);
    EXPECT_EQ(NumberOf(buffer), 4u);
    EXPECT_EQ(second->Receive(buffer, &size, &from), DatagramResult::WouldBlock);

    // The endpoint's own bound is carried whole; past it nothing is sent.
    std::vector<uint8_t> largest = Numbered(5, SteamKit::kMaxDatagramSize);
    // One byte more room than the largest datagram, so a size of exactly kMaxDatagramSize shows
    // the datagram's own length and not a cut at the end of the buffer.
    std::vector<uint8_t> big(SteamKit::kMaxDatagramSize + 1);
    ASSERT_EQ(first->Send(second->GetBoundAddress(), largest), DatagramResult::Ok);
    ASSERT_EQ(second->Receive(big, &size, &from), DatagramResult::Ok);
    EXPECT_EQ(size, SteamKit::kMaxDatagramSize);
    EXPECT_EQ(NumberOf(big.data()), 5u);
    // Now kMaxDatagramSize + 1 bytes, which the sender itself refuses; the oversize case above was
    // sent with Ok and refused only by the reader's smaller buffer.
    largest.push_back(0);
    EXPECT_EQ(first->Send(second->GetBoundAddress(), largest), DatagramResult::TooLarge);
}

TEST(UdpDatagramEndpointTest, RefusesEveryAddressButLoopbackAndItsBroadcast)
{
    for (const uint32_t ip : {0x00000000u, 0x0A000001u, 0xC0A80001u, 0x7F000002u, 0xFFFFFFFFu})
    {
        std::string error;
        const DatagramAddress bind{ip, 0};
        EXPECT_EQ(SteamKit::UdpDatagramEndpoint::Open(bind, &error), nullptr) << bind.ToString();
        // The text separates a refusal by the endpoint's own rule from a bind that the system
        // turned down, which would also return null.
        EXPECT_NE(error.find("refusing"), std::string::npos) << error;
    }
}

TEST(UdpDatagramEndpointTest, BroadcastReachesEveryBroadcastEndpointAndNoUnicastOne)
{
    std::string error;
    auto firstListener =
        SteamKit::UdpDatagramEndpoint::Open({kLoopbackBroadcastAddress, 0}, &error);
    if (firstListener == nullptr)
    {
        GTEST_SKIP() << "this machine refuses a bind to 127.255.255.255: " << error;
    }
    // The port chosen for the first listener is reused below, which makes the second bind a real
    // test of port sharing.
    const uint16_t port = firstListener->GetBoundAddress().port;
    auto secondListener =
        SteamKit::UdpDatagramEndpoint::Open({kLoopbackBroadcastAddress, port}, &error);
    ASSERT_NE(secondListener, nullptr) << error;  // shared by every instance
    // Same port but a different address, so only the address can decide who receives the
    // broadcast.
    auto unicast = SteamKit::UdpDatagramEndpoint::Open({kLoopbackAddress, port}, &error);
    ASSERT_NE(unicast, nullptr) << error;
    auto seeker = SteamKit::UdpDatagramEndpoint::Open({kLoopbackAddress, 0}, &error);
    ASSERT_NE(seeker, nullptr) << error;

    const DatagramResult sent = seeker->Send({kLoopbackBroadcastAddress, port}, Numbered(7));
    if (sent != DatagramResult::Ok)
    {
        GTEST_SKIP() << "this machine refuses a broadcast to 127.255.255.255";
    }
    // Loopback delivers at once; the datagrams are there when the send returns.
    DatagramAddress from;
    EXPECT_EQ(Drain(*firstListener, &from), std::vector<uint32_t>{7});
    EXPECT_EQ(from, seeker->GetBoundAddress());
    EXPECT_EQ(Drain(*secondListener), std::vector<uint32_t>{7});
    EXPECT_TRUE(Drain(*unicast).empty());

    // And a unicast datagram to the shared port reaches only the socket bound to 127.0.0.1.
    ASSERT_EQ(seeker->Send(unicast->GetBoundAddress(), Numbered(8)), DatagramResult::Ok);
    EXPECT_EQ(Drain(*unicast), std::vector<uint32_t>{8});
    EXPECT_TRUE(Drain(*firstListener).empty());
}

// ---- The datagram hub ----

class DatagramHubTest : public ::testing::Test
{
protected:
    // Both endpoints ask for port 0 and get distinct addresses from the hub. The seed is fixed, so
    // tests that use this hub with faults see the same faults on each run.
    DatagramHubTest()
        : hub(clock, 1234),
          sender(hub.CreateEndpoint({kLoopbackAddress, 0})),
          receiver(hub.CreateEndpoint({kLoopbackAddress, 0}))
    {
    }

    // Sends `count` numbered datagrams one millisecond apart and reads what arrives on the way
    // and for a second after.
    std::vector<uint32_t> SendAndCollect(int count, size_t size = 8)
    {
        // Numbers start at 0 and follow the send order, and with one send per millisecond a number
        // is also its send time relative to the start. Order and delay can then be judged from the
        // numbers alone.
        std::vector<uint32_t> received;
        for (int i = 0; i < count; ++i)
        {
            // Send reports Ok even when the link's faults go on to drop the datagram, as with UDP;
            // loss shows only in what is received.
            EXPECT_EQ(
                sender->Send(receiver->GetBoundAddress(), Numbered(static_cast<uint32_t>(i), size)),
                DatagramResult::Ok);
            clock.Advance(1);
            const auto arrived = Drain(*receiver);
            received.insert(received.end(), arrived.begin(), arrived.end());
        }
        // Brings in what latency or reordering still holds back. The delay on the link must stay
        // under a second, or datagrams would be missing from the result without having been lost.
        clock.Advance(1000);
        const auto arrived = Drain(*receiver);
        received.insert(received.end(), arrived.begin(), arrived.end());
        return received;
    }

    // The order of these members matters: the clock is built before the hub that takes it, and the
    // hub before its endpoints. Destruction runs in reverse, so the endpoints go first.
    SteamKit::VirtualDatagramClock clock;
    DatagramHub hub;
    std::unique_ptr<DatagramEndpoint> sender;
    std::unique_ptr<DatagramEndpoint> receiver;
};

TEST_F(DatagramHubTest, LinkFaultsDropAndRepeatAtTheirRates)
{
    struct Case
    {
        const char* name;
        DatagramLinkFaults faults;
        size_t size;
        int minimumDelivered;
        int maximumDelivered;
    };
    const int sent = 4000;
    // The bounds surround the expected count with room for chance. Losing 10% of 4000 leaves 3600,
    // with a standard deviation of about 19, so 3500 to 3700 is some five deviations wide on
    // either side. Likewise 50% loss expects 2000, and 5% duplication expects 4200.
    const Case cases[] = {
        {"clean", {}, 8, sent, sent},
        {"10% loss", {.lossRate = 0.10}, 8, 3500, 3700},
        {"50% loss", {.lossRate = 0.50}, 8, 1850, 2150},
        {"all lost", {.lossRate = 1.0}, 8, 0, 0},
        {"5% duplicated", {.duplicateRate = 0.05}, 8, 4120, 4280},
        {"at the MTU", {.mtu = 1201}, 1201, sent, sent},
        {"over the MTU", {.mtu = 1201}, 1202, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new hub per case starts its counters at zero and its random sequence at the same seed.
        // The clock is the fixture's and simply runs on from case to case.
        DatagramHub caseHub(clock, 99);
        sender = caseHub.CreateEndpoint({kLoopbackAddress, 0});
        receiver = caseHub.CreateEndpoint({kLoopbackAddress, 0});
        // Faults belong to one direction of a link, here from sender to receiver.
        caseHub.SetLinkFaults(sender->GetBoundAddress(), receiver->GetBoundAddress(), c.faults);
        const auto received = SendAndCollect(sent, c.size);
        EXPECT_GE(static_cast<int>(received.size()), c.minimumDelivered);
        EXPECT_LE(static_cast<int>(received.size()), c.maximumDelivered);

        // No datagram appears that was not sent, and none more than twice.
        std::map<uint32_t, int> copies;
        for (const uint32_t number : received)
        {
            EXPECT_LT(number, static_cast<uint32_t>(sent));
            // Without duplication a second copy is already an error; with it a datagram may be
            // repeated once, so a third copy fails.
            EXPECT_LE(++copies[number], c.faults.duplicateRate > 0 ? 2 : 1);
        }
        const auto counters = caseHub.GetCounters();
        EXPECT_EQ(counters.delivered, received.size());
        // Each send must be accounted for exactly. In the 1202-byte case 4000 sent less 4000
        // oversize leaves 0 received.
        EXPECT_EQ(counters.sent - counters.lost - counters.oversize + counters.duplicated,
                  received.size());
        EXPECT_EQ(counters.oversize, c.size > c.faults.mtu ? uint64_t{sent} : 0u);
        // The endpoints live in the fixture but belong to caseHub, so they are released before it
        // goes out of scope at the end of this pass.
        sender.reset();
        receiver.reset();
    }
}

TEST_F(DatagramHubTest, ReorderingStaysWithinItsWindowAndLatencyHoldsDatagramsBack)
{
    hub.SetLinkFaults(sender->GetBoundAddress(), receiver->GetBoundAddress(),
                      {.latencyMs = 50, .reorderWindowMs = 8});
    ASSERT_EQ(sender->Send(receiver->GetBoundAddress(), Numbered(0)), DatagramResult::Ok);
    clock.Advance(49);
    EXPECT_TRUE(Drain(*receiver).empty());  // under way for at least the latency
    // At 59 ms the datagram must have arrived whatever its random delay was, because 50 ms of
    // latency plus the 8 ms window gives 58 at the latest.
    clock.Advance(10);
    EXPECT_EQ(Drain(*receiver), std::vector<uint32_t>{0});

    // One a millisecond: a datagram is overtaken only by those sent at most 8 ms after it.
    const auto received = SendAndCollect(3000);
    ASSERT_EQ(received.size(), 3000u);
    int overtaken = 0;
    // Compares each pair, about 4.5 million for 3000 datagrams, because checking neighbours alone
    // would miss a datagram that falls far behind in several small steps.
    for (size_t i = 0; i < received.size(); ++i)
    {
        for (size_t j = i + 1; j < received.size(); ++j)
        {
            // A smaller number read later was overtaken. As sends are 1 ms apart, the difference
            // is the gap in send time: 20 read before 13 gives 7 and passes, while 20 before 11
            // gives 9 and fails. The condition also keeps the unsigned subtraction from wrapping.
            if (received[j] < received[i])
            {
                ++overtaken;
                EXPECT_LE(received[i] - received[j], 8u) << received[j] << " after " << received[i];
            }
        }
    }
    EXPECT_GT(overtaken, 300);  // the window is used, not only allowed
}

TEST_F(DatagramHubTest, SilentPeersAndPartitionsCutTrafficUntilLifted)
{
    auto third = hub.CreateEndpoint({kLoopbackAddress, 0});
    const DatagramAddress a = sender->GetBoundAddress();
    const DatagramAddress b = receiver->GetBoundAddress();
    const DatagramAddress c = third->GetBoundAddress();
    // The answers carry number + 1 from b and number + 2 from c, so a's list tells who got
    // through. The lists are returned in the order a, b, c. The clock isn't advanced here, so a
    // delayed datagram shows up in a later call.
    const auto exchange = [&](uint32_t number)
    {
        // a sends to b and c, b and c answer a; the numbers each side got back.
        EXPECT_EQ(sender->Send(b, Numbered(number)), DatagramResult::Ok);
        EXPECT_EQ(sender->Send(c, Numbered(number)), DatagramResult::Ok);
        EXPECT_EQ(receiver->Send(a, Numbered(number + 1)), DatagramResult::Ok);
        EXPECT_EQ(third->Send(a, Numbered(number + 2)), DatagramResult::Ok);
        return std::vector<std::vector<uint32_t>>{Drain(*sender), Drain(*receiver), Drain(*third)};
    };
    using Got = std::vector<std::vector<uint32_t>>;

    EXPECT_EQ(exchange(10), (Got{{11, 12}, {10}, {10}}));

    // b's own send still returns Ok, but its 21 goes nowhere; this is the one datagram counted as
    // silenced below.
    hub.SetSilent(b, true);  // b still hears, nobody hears b
    EXPECT_EQ(exchange(20), (Got{{22}, {20}, {20}}));
    hub.SetSilent(b, false);

    // a and b stay on side 0, so two datagrams are cut in the next exchange: 30 from a to c and 32
    // from c to a.
    hub.SetPartitionSide(c, 1);  // c is cut off both ways
    EXPECT_EQ(exchange(30), (Got{{31}, {30}, {}}));
    // A datagram under way when its receiver is cut off still arrives.
    hub.SetLinkFaults(a, b, {.latencyMs = 5});
    ASSERT_EQ(sender->Send(b, Numbered(50)), DatagramResult::Ok);
    // The partition is checked at the time of sending. Number 50 left while a and b were on the
    // same side, so it survives the move, while 40 and 41 are sent across the divide and are cut.
    hub.SetPartitionSide(b, 1);
    hub.SetPartitionSide(c, 0);
    EXPECT_EQ(exchange(40), (Got{{42}, {}, {40}}));
    hub.HealPartition();
    clock.Advance(5);
    // b reads 50, whose 5 ms have now passed, but not yet 60, which was just sent over the same
    // delayed link. The answer 61 arrives at once because the latency is set only from a to b.
    EXPECT_EQ(exchange(60), (Got{{61, 62}, {50}, {60}}));
    clock.Advance(5);
    EXPECT_EQ(Drain(*receiver), std::vector<uint32_t>{60});

    const auto counters = hub.GetCounters();
    EXPECT_EQ(counters.silenced, 1u);
    // Two from exchange(30) and two from exchange(40).
    EXPECT_EQ(counters.partitioned, 4u);
}

TEST_F(DatagramHubTest, TheSameSeedGivesTheSameDeliveries)
{
    const DatagramLinkFaults faults{
        .lossRate = 0.1, .duplicateRate = 0.05, .latencyMs = 3, .reorderWindowMs = 8};
    // Each run has its own hub but continues on the shared clock, so equal results also show that
    // deliveries depend on the seed and on elapsed time, not on the absolute time at the start.
    const auto run = [&](uint64_t seed)
    {
        DatagramHub seededHub(clock, seed);
        sender = seededHub.CreateEndpoint({kLoopbackAddress, 0});
        receiver = seededHub.CreateEndpoint({kLoopbackAddress, 0});
        seededHub.SetDefaultFaults(faults);
        auto received = SendAndCollect(500);
        sender.reset();
        receiver.reset();
        return received;
    };
    const auto first = run(7);
    EXPECT_EQ(run(7), first);
    EXPECT_NE(run(8), first);
}

TEST_F(DatagramHubTest, BroadcastReachesEveryEndpointBoundToItsAddressAndPort)
{
    auto listenerA = hub.CreateEndpoint({kLoopbackBroadcastAddress, 6112});
    auto listenerB = hub.CreateEndpoint({kLoopbackBroadcastAddress, 6112});  // shared
    auto otherPort = hub.CreateEndpoint({kLoopbackBroadcastAddress, 6113});
    auto unicast = hub.CreateEndpoint({kLoopbackAddress, 6112});
    ASSERT_NE(listenerA, nullptr);
    ASSERT_NE(listenerB, nullptr);
    ASSERT_NE(otherPort, nullptr);
    ASSERT_NE(unicast, nullptr);
    // A second 127.0.0.1 endpoint on a taken port, and any other address, are refused.
    EXPECT_EQ(hub.CreateEndpoint({kLoopbackAddress, 6112}), nullptr);
    EXPECT_EQ(hub.CreateEndpoint({0x0A000001, 6112}), nullptr);
    EXPECT_EQ(hub.CreateEndpoint({0, 0}), nullptr);

    ASSERT_EQ(sender->Send({kLoopbackBroadcastAddress, 6112}, Numbered(5)), DatagramResult::Ok);
    DatagramAddress from;
    EXPECT_EQ(Drain(*listenerA, &from), std::vector<uint32_t>{5});
    EXPECT_EQ(from, sender->GetBoundAddress());
    EXPECT_EQ(Drain(*listenerB), std::vector<uint32_t>{5});
    EXPECT_TRUE(Drain(*otherPort).empty());
    EXPECT_TRUE(Drain(*unicast).empty());

    // Nobody bound: counted, not an error for the sender (as with UDP).
    ASSERT_EQ(sender->Send({kLoopbackAddress, 7000}, Numbered(6)), DatagramResult::Ok);
    // Exactly 1 also shows that the broadcast above, which found listeners, was not counted here.
    EXPECT_EQ(hub.GetCounters().unroutable, 1u);
    // A closed endpoint's port is free again.
    unicast.reset();
    EXPECT_NE(hub.CreateEndpoint({kLoopbackAddress, 6112}), nullptr);
}

// ---- The loss switch ----

TEST(DatagramLossTest, SwitchTextIsARateWithAnOptionalSeed)
{
    struct Case
    {
        const char* text;
        bool valid;
        double rate;
        uint64_t seed;
    };
    // Rates from 0 to 1 inclusive are valid and the seed defaults to 1. Text left over after a
    // number, or a colon without a seed, makes the whole switch invalid. "nan" needs its own case
    // because comparisons with NaN are false, so a test for below 0 or above 1 alone would let it
    // pass.
    const Case cases[] = {
        {"0.05", true, 0.05, 1}, {"0.05:7", true, 0.05, 7}, {"1", true, 1.0, 1},
        {"0", true, 0.0, 1},     {"1.5", false, 0, 0},      {"-0.1", false, 0, 0},
        {"", false, 0, 0},       {"0.1:", false, 0, 0},     {"0.1:x", false, 0, 0},
        {"0.1x", false, 0, 0},   {":3", false, 0, 0},       {"nan", false, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const auto loss = SteamKit::ParseDatagramLoss(c.text);
        ASSERT_EQ(loss.has_value(), c.valid);
        if (c.valid)
        {
            EXPECT_EQ(loss->rate, c.rate);
            EXPECT_EQ(loss->seed, c.seed);
        }
    }
}

TEST(DatagramLossTest, DropsASeededShareOfSendsAndPassesTheRest)
{
    SteamKit::VirtualDatagramClock clock;
    DatagramHub hub(clock, 1);
    auto receiver = hub.CreateEndpoint({kLoopbackAddress, 0});
    const DatagramAddress to = receiver->GetBoundAddress();
    // The numbers that get through for a rate and seed.
    auto through = [&](double rate, uint64_t seed)
    {
        SteamKit::LossyDatagramEndpoint lossy(hub.CreateEndpoint({kLoopbackAddress, 0}),
                                              {rate, seed});
        for (uint32_t i = 0; i < 1000; ++i)
        {
            EXPECT_EQ(lossy.Send(to, Numbered(i)), DatagramResult::Ok);
        }
        std::vector<uint32_t> numbers = Drain(*receiver);
        // Received and dropped must add up to what was sent, which ties the counter to the real
        // losses.
        EXPECT_EQ(numbers.size() + lossy.GetDroppedCount(), 1000u);
        return numbers;
    };
    EXPECT_EQ(through(0.0, 1).size(), 1000u);
    EXPECT_TRUE(through(1.0, 1).empty());
    const std::vector<uint32_t> first = through(0.05, 7);
    // 5% loss of 1000 expects 950, with a standard deviation of about 7; the bounds leave 30 on
    // either side.
    EXPECT_GT(first.size(), 920u);
    EXPECT_LT(first.size(), 980u);
    EXPECT_TRUE(std::is_sorted(first.begin(), first.end()));
    EXPECT_EQ(through(0.05, 7), first);  // the same seed loses the same datagrams
    EXPECT_NE(through(0.05, 8), first);
}
}  // namespace

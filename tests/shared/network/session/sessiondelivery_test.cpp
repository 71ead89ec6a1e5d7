/*
 * Sends numbered messages both ways between two sessions over a link that loses, duplicates and
 * reorders datagrams, then compares what arrived with the plain sequence 0, 1, 2 and so on. Each
 * seed gets its own hub and pair of stations, pumped by a local step function because they are not
 * in the fixture's list. Numbered and NumberOf turn a message's number into its bytes and back, so
 * a gap, repeat or swap shows as a wrong count or value.
 */
#include <gtest/gtest.h>

#include "shared/network/session/sessionfixture.h"

namespace sessiontest
{
namespace
{
using Net::Session;
using Net::SessionEvent;

// Lowest byte first: 4999 is 0x1387 and becomes 0x87, 0x13, 0, 0.
std::vector<uint8_t> Numbered(uint32_t number)
{
    return {static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8),
            static_cast<uint8_t>(number >> 16), static_cast<uint8_t>(number >> 24)};
}

uint32_t NumberOf(const std::vector<uint8_t>& data)
{
    // A message of the wrong size becomes 0xFFFFFFFF, which no sent number equals, so it fails the
    // comparison. The top byte is widened to unsigned before the shift, which would otherwise
    // reach the sign bit of an int.
    return data.size() != 4 ? 0xFFFFFFFFu
                            : static_cast<uint32_t>(data[0] | (data[1] << 8) | (data[2] << 16) |
                                                    (static_cast<uint32_t>(data[3]) << 24));
}

// Reliable game data between two sessions over a bad link: each message arrives exactly once,
// in the order sent, whatever the seed.
class SessionDeliveryTest : public SessionFixture
{
};

TEST_F(SessionDeliveryTest, EveryMessageArrivesOnceAndInOrderOverALossyLink)
{
    constexpr uint32_t kMessagesEachWay = 5000;
    constexpr uint32_t kPerStep = 1;
    for (uint64_t seed : {1u, 2u, 3u})
    {
        // Declared before the stations so that it outlives them. Only the clock is shared between
        // seeds.
        SteamKit::DatagramHub seeded(clock, seed);
        Station host(seeded, HubTransport::Mode::kLocalNetwork);
        Station joiner(seeded, HubTransport::Mode::kLocalNetwork);
        SteamKit::DatagramLinkFaults faults;
        faults.lossRate = 0.10;
        faults.duplicateRate = 0.05;
        faults.reorderWindowMs = 50;  // about eight packets (data and acknowledgements) apart
        seeded.SetDefaultFaults(faults);

        std::vector<uint32_t> received[2];
        Station* pair[2] = {&host, &joiner};
        auto step = [&]
        {
            clock.Advance(20);
            for (int i = 0; i < 2; ++i)
            {
                Station& station = *pair[i];
                station.transport.Process();
                station.session.Update();
                station.transport.Update();
                while (Net::SessionEventPtr event = station.session.GetEvent())
                {
                    if (event->GetType() == SessionEvent::kGameDataReceived)
                    {
                        received[i].push_back(
                            NumberOf(static_cast<const Net::GameDataReceivedEvent&>(*event).data));
                    }
                }
            }
        };
        ASSERT_TRUE(host.session.Host(host.transport.LanText(), 0, {}));
        step();
        ASSERT_TRUE(joiner.session.Connect(host.transport.LanText(), 0, {}));
        // At most 1000 steps of 20 ms, or 20 virtual seconds, since the handshake crosses the
        // faulty link too.
        for (int i = 0; i < 1000 && joiner.session.GetState() != Session::STATE_CONNECTED; ++i)
        {
            step();
        }
        ASSERT_EQ(joiner.session.GetState(), Session::STATE_CONNECTED) << seed;

        for (uint32_t sent = 0; sent < kMessagesEachWay; sent += kPerStep)
        {
            for (uint32_t k = 0; k < kPerStep; ++k)
            {
                ASSERT_TRUE(
                    host.session.SendData(2, 0, Session::kReliableSequenced, Numbered(sent + k)));
                ASSERT_TRUE(
                    joiner.session.SendData(1, 0, Session::kReliableSequenced, Numbered(sent + k)));
            }
            step();
        }
        // Allows up to 40 more virtual seconds for resends of what was lost near the end, and
        // stops early once both sides have everything.
        for (int i = 0; i < 2000 && (received[0].size() < kMessagesEachWay ||
                                     received[1].size() < kMessagesEachWay);
             ++i)
        {
            step();
        }
        for (int i = 0; i < 2; ++i)
        {
            ASSERT_EQ(received[i].size(), kMessagesEachWay) << "seed " << seed << " side " << i;
            for (uint32_t n = 0; n < kMessagesEachWay; ++n)
            {
                ASSERT_EQ(received[i][n], n) << "seed " << seed << " side " << i;
            }
        }
        // Without real losses and duplicates the checks above would prove nothing about recovery.
        EXPECT_GT(seeded.GetCounters().lost, 0u);
        EXPECT_GT(seeded.GetCounters().duplicated, 0u);
    }
}
}  // namespace
}  // namespace sessiontest

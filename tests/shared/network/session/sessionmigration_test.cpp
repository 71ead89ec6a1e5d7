#include <gtest/gtest.h>

#include "shared/network/session/sessionfixture.h"
#include "support/tracecapture.h"

namespace sessiontest
{
namespace
{
namespace SM = Net::SessionMessage;
using Net::Session;
using Net::SessionEvent;
using Net::Transport;

class SessionMigrationTest : public SessionFixture
{
protected:
    // Host 1 with joiners 2 to 5, of which 4 leaves again; then the host's machine stops.
    void LoseTheHostOfTwoThreeAndFive()
    {
        Station& host = AddStation();
        for (int i = 0; i < 4; ++i)
        {
            AddStation();
        }
        HostAndJoin(host,
                    {stations[1].get(), stations[2].get(), stations[3].get(), stations[4].get()});
        stations[3]->session.Disconnect({0, "Left"});
        Run(1000);
        host.paused = true;
        hub.SetSilent(host.transport.GetSocket(), true);
        Run(15'000);
    }
};

TEST_F(SessionMigrationTest, SurvivorsOnTheLocalNetworkAllChooseTheLowestId)
{
    LoseTheHostOfTwoThreeAndFive();
    for (size_t index : {1u, 2u, 4u})
    {
        Station& survivor = *stations[index];
        const auto migrations =
            survivor.EventsOf<Net::PeerHostMigrationEvent>(SessionEvent::kPeerHostMigration);
        ASSERT_EQ(migrations.size(), 1u) << index;
        EXPECT_EQ(migrations[0]->oldHost.id, 1) << index;
        EXPECT_EQ(migrations[0]->newHost.id, 2) << index;
        EXPECT_EQ(migrations[0]->newHostAddress, stations[1]->Address()) << index;
        EXPECT_EQ(survivor.session.GetHostPeerId(), 2) << index;
        EXPECT_EQ(survivor.session.GetState(), Session::STATE_CONNECTED) << index;
    }
    EXPECT_TRUE(stations[1]->session.IsHost());

    // The session goes on under its new host, which continues the numbering.
    ASSERT_TRUE(stations[2]->session.SendData(0, 1, Session::kReliableSequenced, {7}));
    Run(500);
    for (size_t index : {1u, 4u})
    {
        EXPECT_EQ(stations[index]
                      ->EventsOf<Net::GameDataReceivedEvent>(SessionEvent::kGameDataReceived)
                      .size(),
                  1u)
            << index;
    }
    Station& late = AddStation();
    Join(*stations[1], {&late});
    EXPECT_EQ(late.session.GetLocalPeerId(), 6);
    EXPECT_EQ(late.session.GetHostPeerId(), 2);
}

TEST_F(SessionMigrationTest, MigrateChecksTheAddressItWasGiven)
{
    LoseTheHostOfTwoThreeAndFive();
    Station& third = *stations[2];
    struct Case
    {
        std::string address;
        uint16_t expectedId;
        const char* trace;
        bool sends;
    };
    const Case cases[] = {
        {"lan://127.0.0.1:1", 2, "unexpected new host address", false},
        {stations[1]->Address(), 3, "Session::Migrate is buggy", false},
        {stations[1]->Address(), 2, "Session::Migrate: new host address is", true},
    };
    for (const Case& c : cases)
    {
        size_t sent = 0;
        third.transport.onSend =
            [&](const testsupport::HubAddress&, const Transport::Buffer& packet)
        { sent += MessageTypeOf(packet) != 0 ? 1 : 0; };
        testsupport::TraceCapture trace("Session::Migrate");
        third.session.Migrate(c.address, c.expectedId);
        third.transport.Update();
        EXPECT_EQ(trace.Count(c.trace), 1u) << c.address;
        EXPECT_EQ(sent > 0, c.sends) << c.address;
        EXPECT_EQ(third.session.GetHostPeerId(), 2);
    }
    third.transport.onSend = nullptr;
}
}  // namespace
}  // namespace sessiontest

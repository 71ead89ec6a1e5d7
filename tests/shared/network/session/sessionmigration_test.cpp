/*
 * Makes a session lose its host and checks that the survivors agree on a new one and carry on. One
 * fixture works on the local network, where the survivors choose by peer id; the other sits behind
 * a platform lobby, where they look to the lobby's owner. In both, the joiners enter normally,
 * then the host is paused and silenced on the hub without a Disconnect. Peer ids follow the order
 * of joining, so stations[i] starts as peer i + 1. The tests then compare each survivor's events
 * and session state, and use captured traces to tell which branch ran.
 */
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
        // The departure of peer 4 has to reach the others while the host still runs; otherwise two
        // losses would overlap and the survivors could disagree about who is left.
        Run(1000);
        // The host says no goodbye, so the survivors have to notice the silence themselves during
        // the 15 s run.
        host.paused = true;
        hub.SetSilent(host.transport.GetSocket(), true);
        Run(15'000);
    }
};

TEST_F(SessionMigrationTest, SurvivorsOnTheLocalNetworkAllChooseTheLowestId)
{
    LoseTheHostOfTwoThreeAndFive();
    // Indexes 1, 2 and 4 are peers 2, 3 and 5; index 3 is the peer that left.
    for (size_t index : {1u, 2u, 4u})
    {
        Station& survivor = *stations[index];
        const auto migrations =
            survivor.EventsOf<Net::PeerHostMigrationEvent>(SessionEvent::kPeerHostMigration);
        // Exactly one event means that no survivor passed through an interim host. The check is an
        // ASSERT because the lines below read element 0.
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
    // Peer 3 sent to destination 0, which stands for every other peer, so both the new host and
    // peer 5 must get the message, once each.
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
    // Ids 1 to 5 have been given out, so the newcomer becomes 6. The free id 4 is not reused,
    // although the host that assigned it is gone.
    EXPECT_EQ(late.session.GetLocalPeerId(), 6);
    EXPECT_EQ(late.session.GetHostPeerId(), 2);
}

// The session already follows peer 2 here, so Migrate only has to compare its arguments with that
// choice. Of the three cases, a wrong address and a wrong id are each traced and send nothing;
// only the matching pair sends session packets. The host stays 2 throughout.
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
        // The callback holds a reference to this pass's counter, so it is replaced on each pass
        // and cleared after the loop. Packets whose message type is 0 are not counted.
        third.transport.onSend =
            [&](const testsupport::HubAddress&, const Transport::Buffer& packet)
        { sent += MessageTypeOf(packet) != 0 ? 1 : 0; };
        testsupport::TraceCapture trace("Session::Migrate");
        third.session.Migrate(c.address, c.expectedId);
        // Packets leave only when the transport is updated, so without this call the count would
        // stay 0 even in the sending case.
        third.transport.Update();
        EXPECT_EQ(trace.Count(c.trace), 1u) << c.address;
        EXPECT_EQ(sent > 0, c.sends) << c.address;
        EXPECT_EQ(third.session.GetHostPeerId(), 2);
    }
    third.transport.onSend = nullptr;
}
// Behind a platform lobby the session follows the lobby's owner.
class SessionLobbyMigrationTest : public SessionFixture
{
protected:
    static constexpr uint64_t kLobby = 500;

    // A match lobby owned by the host, with two joiners; then the host's machine stops and the
    // joiners' reliable data goes unacknowledged, which is how they notice.
    void LoseTheHost(bool lobbyMovesToSecond)
    {
        using Mode = HubTransport::Mode;
        Station& host = AddStation(Mode::kPeerToPeer);
        AddStation(Mode::kPeerToPeer);
        AddStation(Mode::kPeerToPeer);
        // Each station has a platform object of its own, so the lobby's kind and owner must be
        // entered in all of them. The transport's port serves as the owner's account.
        for (auto& station : stations)
        {
            station->platform.lobbyKinds[kLobby] = Net::SessionPlatform::kLobbyKindMatch;
            station->platform.lobbyOwners[kLobby] = host.transport.GetPort();
        }
        HostAndJoin(host, {stations[1].get(), stations[2].get()}, kLobby);
        host.paused = true;
        hub.SetSilent(host.transport.GetSocket(), true);
        // The ownership changes only after the host has gone silent. With false the host's port is
        // written again, so the lobby still names a machine that no longer answers.
        for (auto& station : stations)
        {
            station->platform.lobbyOwners[kLobby] =
                (lobbyMovesToSecond ? *stations[1] : host).transport.GetPort();
        }
        for (size_t index : {1u, 2u})
        {
            ASSERT_TRUE(stations[index]->session.SendData(1, 0, Session::kReliableSequenced, {1}));
        }
    }
};

TEST_F(SessionLobbyMigrationTest, SurvivorsFollowTheLobbysNewOwner)
{
    LoseTheHost(true);
    // Noticing the loss through unacknowledged data takes longer than on the local network, hence
    // 65 s here against 15 s there.
    Run(65'000, 100);
    // The expected address is built from the owner's port and the match channel, independently of
    // what the session reports.
    const std::string ownerAddress =
        testsupport::HubAddress::Peer(stations[1]->transport.GetPort(),
                                      Net::SessionPlatform::kChannelMatch)
            .ToString();
    for (size_t index : {1u, 2u})
    {
        Station& survivor = *stations[index];
        const auto migrations =
            survivor.EventsOf<Net::PeerHostMigrationEvent>(SessionEvent::kPeerHostMigration);
        ASSERT_EQ(migrations.size(), 1u) << index;
        EXPECT_EQ(migrations[0]->newHost.id, 2) << index;
        EXPECT_EQ(migrations[0]->newHostAddress, ownerAddress) << index;
        EXPECT_EQ(survivor.session.GetHostPeerId(), 2) << index;
    }
    EXPECT_TRUE(stations[1]->session.IsHost());
    ASSERT_TRUE(stations[2]->session.SendData(2, 3, Session::kReliableSequenced, {4}));
    Run(500);
    EXPECT_EQ(
        stations[1]->EventsOf<Net::GameDataReceivedEvent>(SessionEvent::kGameDataReceived).size(),
        1u);

    // The platform's report of the same owner is taken; another address is only traced.
    testsupport::TraceCapture trace("Session::Migrate");
    // The capture began after the migration, so the two counts below come from these two calls
    // alone: one for the matching address, one for the foreign one.
    stations[2]->session.Migrate(ownerAddress, 2);
    stations[2]->session.Migrate("p2p://1/77", 2);
    EXPECT_EQ(trace.Count("new host address is"), 1u);
    EXPECT_EQ(trace.Count("unexpected new host address"), 1u);
}

TEST_F(SessionLobbyMigrationTest, OldHostKeepingTheLobbyLeavesEachSurvivorAlone)
{
    testsupport::TraceCapture trace("Session::SelectNewSessionHost");
    LoseTheHost(false);
    Run(100'000, 100);
    // Both survivors waited: one waiting trace each, a still-owner trace every 5 s, then gave
    // up after 30 s.
    EXPECT_EQ(trace.Count("waiting for host"), 2u);
    // Each survivor contributes five of these traces, 2 x 5 = 10, before its 30 s run out.
    EXPECT_EQ(trace.Count("is still owner of"), 10u);
    EXPECT_EQ(trace.Count("appears to have retained ownership"), 2u);
    for (size_t index : {1u, 2u})
    {
        Station& survivor = *stations[index];
        // Both survivors are host at once: each continues a session of its own and stays connected
        // instead of failing.
        EXPECT_TRUE(survivor.session.IsHost()) << index;
        EXPECT_EQ(survivor.session.GetState(), Session::STATE_CONNECTED) << index;
        const auto gone =
            survivor.EventsOf<Net::PeerDisconnectionEvent>(SessionEvent::kPeerDisconnection);
        // Of three peers each survivor loses two, the old host and the other survivor, and both
        // losses carry the same reason.
        ASSERT_EQ(gone.size(), 2u) << index;
        for (const auto* event : gone)
        {
            EXPECT_EQ(event->reason.code, 2) << index;
            EXPECT_EQ(event->reason.text, "Old host retained ownership") << index;
        }
        EXPECT_EQ(survivor.platform.closedChannels,
                  std::vector<uint8_t>{Net::SessionPlatform::kChannelMatch})
            << index;
    }
}
}  // namespace
}  // namespace sessiontest

/*
 * Runs complete sessions against each other on a virtual clock and checks what an owner would see
 * on each side: states, peer ids, events and their reasons. A test adds stations, usually connects
 * them through HostAndJoin, acts on one session, then steps time with Run or RunUntil, because the
 * stations make progress only while they are pumped. Events pile up in each station's list and
 * stay there, so a count covers everything since the station was added. Tests that need fresh
 * sessions for each case clear the fixture's stations first, which also restarts the ids.
 */
#include "shared/network/session/session.h"

#include <gtest/gtest.h>

#include "shared/network/session/sessionfixture.h"
#include "support/tracecapture.h"

namespace sessiontest
{
namespace
{
using Net::Session;
using Net::SessionEvent;
using Type = Net::SessionEvent::Type;

class SessionTest : public SessionFixture
{
};

// Ids follow the order of joining: the host takes 1 for itself, the first joiner gets 2, and both
// sides then agree that 3 is next.
TEST_F(SessionTest, HostAndJoinerAgreeOnIdsAndExchangeData)
{
    Station& host = AddStation();
    Station& joiner = AddStation();
    HostAndJoin(host, {&joiner});

    EXPECT_EQ(host.session.GetState(), Session::STATE_CONNECTED);
    EXPECT_TRUE(host.session.IsHost());
    EXPECT_EQ(host.session.GetLocalPeerId(), 1);
    EXPECT_EQ(joiner.session.GetLocalPeerId(), 2);
    EXPECT_EQ(joiner.session.GetHostPeerId(), 1);
    EXPECT_FALSE(joiner.session.IsHost());
    EXPECT_EQ(host.session.GetNextPeerId(), 3);
    EXPECT_EQ(joiner.session.GetNextPeerId(), 3);

    // The host decided on its own join and on the joiner's, each with the data presented.
    EXPECT_EQ(host.callback.asked, (std::vector<std::vector<uint8_t>>{{'h'}, {'j'}}));
    // Two peers are in the session and the joiner takes two of these events, one more than there
    // are others. The connection event, by contrast, comes once.
    const auto accepted =
        joiner.EventsOf<Net::NewPeerAcceptedEventEx>(SessionEvent::kNewPeerAccepted);
    ASSERT_EQ(accepted.size(), 2u);
    const auto connected = joiner.EventsOf<Net::ConnectionEvent>(SessionEvent::kConnection);
    ASSERT_EQ(connected.size(), 1u);
    EXPECT_EQ(connected[0]->reason.code, Net::SessionReason::kSuccess);

    // The arguments are the target's peer id, the channel, the delivery type and the bytes.
    // Channels 7 and 8 differ so that a mix-up between the two directions would show.
    ASSERT_TRUE(host.session.SendData(2, 7, Session::kReliableSequenced, {1, 2, 3}));
    ASSERT_TRUE(joiner.session.SendData(1, 8, Session::kReliable, {4}));
    // Sending only hands the data over; these ten passes of 20 ms carry it across and let the
    // events be taken.
    Run(200);
    const auto atJoiner =
        joiner.EventsOf<Net::GameDataReceivedEvent>(SessionEvent::kGameDataReceived);
    ASSERT_EQ(atJoiner.size(), 1u);
    EXPECT_EQ(atJoiner[0]->source.id, 1);
    EXPECT_TRUE(atJoiner[0]->source.isHost);
    EXPECT_EQ(atJoiner[0]->channel, 7);
    EXPECT_EQ(atJoiner[0]->data, (std::vector<uint8_t>{1, 2, 3}));
    const auto atHost = host.EventsOf<Net::GameDataReceivedEvent>(SessionEvent::kGameDataReceived);
    ASSERT_EQ(atHost.size(), 1u);
    EXPECT_EQ(atHost[0]->source.id, 2);
    EXPECT_EQ(atHost[0]->channel, 8);
}

TEST_F(SessionTest, JoinersFindDirectRoutesToEachOther)
{
    Station& host = AddStation();
    Station& second = AddStation();
    Station& third = AddStation();
    HostAndJoin(host, {&second, &third});

    EXPECT_EQ(third.session.GetLocalPeerId(), 3);
    // Both directions between the joiners are used: second names peer 3 directly, while third
    // sends to id 0, which reaches every other peer but not the sender. So third ends with one
    // message, from 2, and host and second with one each, from 3.
    ASSERT_TRUE(second.session.SendData(3, 1, Session::kReliableSequenced, {9}));
    ASSERT_TRUE(third.session.SendData(0, 1, Session::kReliableSequenced, {8}));
    Run(500);
    const auto atThird =
        third.EventsOf<Net::GameDataReceivedEvent>(SessionEvent::kGameDataReceived);
    ASSERT_EQ(atThird.size(), 1u);
    EXPECT_EQ(atThird[0]->source.id, 2);
    for (Station* station : {&host, &second})
    {
        const auto got =
            station->EventsOf<Net::GameDataReceivedEvent>(SessionEvent::kGameDataReceived);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0]->source.id, 3);
    }
    // Second must hold a measured ping for the other joiner, not just for the host.
    EXPECT_GT(second.session.GetPingForPeer(3), 0u);
}

TEST_F(SessionTest, ConnectToASilentHostTimesOutOnceAfterAboutSixteenSeconds)
{
    Station& host = AddStation();
    Station& joiner = AddStation();
    ASSERT_TRUE(host.session.Host(host.Address(), 0, {}));
    // Silenced only after hosting has succeeded, so the joiner has a valid address to try but
    // hears nothing back.
    hub.SetSilent(host.transport.GetSocket(), true);
    const uint64_t start = NowMs();
    ASSERT_TRUE(joiner.session.Connect(host.Address(), 0, {}));
    // The default limit of 30,000 ms lies well beyond the 17,000 ms allowed below, so a late
    // timeout fails on the measured time rather than here. With 20 ms steps the measurement is
    // that coarse too.
    ASSERT_TRUE(RunUntil(
        [&] { return !joiner.EventsOf<Net::ConnectionEvent>(SessionEvent::kConnection).empty(); }));
    const uint64_t elapsed = NowMs() - start;
    EXPECT_GE(elapsed, 15'000u);
    EXPECT_LE(elapsed, 17'000u);
    // The state is read one pass after the event was taken, so the test does not require both to
    // change in the same pass.
    Step();
    EXPECT_EQ(joiner.session.GetState(), Session::STATE_DISCONNECTED);
    // Another 20 seconds, longer than the timeout itself, would bring out a second report if the
    // attempt were still running.
    Run(20'000, 100);
    const auto connection = joiner.EventsOf<Net::ConnectionEvent>(SessionEvent::kConnection);
    ASSERT_EQ(connection.size(), 1u);
    EXPECT_EQ(connection[0]->reason.code, Net::SessionReason::kTimeout);
    EXPECT_EQ(connection[0]->reason.text, "SessionOperationInfo::TIMEOUT");
    // Id 0 stands for no id: the host never assigned one.
    EXPECT_EQ(joiner.session.GetLocalPeerId(), 0);
}

TEST_F(SessionTest, DisconnectBeforeAnIdReportsOnceAndSendsNothing)
{
    Station& host = AddStation();
    Station& joiner = AddStation();
    ASSERT_TRUE(host.session.Host(host.Address(), 0, {}));
    hub.SetSilent(host.transport.GetSocket(), true);
    ASSERT_TRUE(joiner.session.Connect(host.Address(), 0, {}));
    // One pass lets the attempt get under way. The hook below is set after it, so the attempt's
    // own packets are not counted.
    Step();
    size_t sentAfter = 0;
    joiner.transport.onSend = [&](const testsupport::HubAddress& to, const Net::Transport::Buffer&)
    {
        // Packets to the broadcast address are left out; the count covers only those aimed at some
        // other address, such as the host's.
        if (!to.Equals(*joiner.transport.GetBroadcastAddress()))
        {
            ++sentAfter;
        }
    };
    joiner.session.Disconnect({9, "Player left"});
    // There is no step between the call and this check, so without an id the disconnect has to
    // take effect at once.
    EXPECT_EQ(joiner.session.GetState(), Session::STATE_DISCONNECTED);
    // This outlasts the connection timeout of about 16 seconds, so an attempt that was still alive
    // would add a timeout event to the one expected.
    Run(20'000, 100);
    EXPECT_EQ(sentAfter, 0u);
    const auto connection = joiner.EventsOf<Net::ConnectionEvent>(SessionEvent::kConnection);
    ASSERT_EQ(connection.size(), 1u);
    EXPECT_EQ(connection[0]->reason.code, 9);
    EXPECT_EQ(connection[0]->reason.text, "Player left");
}

TEST_F(SessionTest, SendDataToEveryPeerCountsOneMessage)
{
    Station& host = AddStation();
    Station& second = AddStation();
    Station& third = AddStation();
    HostAndJoin(host, {&second, &third});

    struct Case
    {
        uint16_t peerId;
        bool sent;
        uint64_t counted;
    };
    // Seen from the host: 0 goes to both joiners yet counts once, 2 goes to one of them, 1 is the
    // host itself and 42 is nobody. The last two are refused and must leave the counter alone.
    const Case cases[] = {{0, true, 1}, {2, true, 1}, {1, false, 0}, {42, false, 0}};
    for (const Case& c : cases)
    {
        // The counter runs on through the cases, so each one checks the difference: a successful
        // send adds 1 whether it had one receiver or two.
        const uint64_t before = host.session.GetGameDataCounter();
        EXPECT_EQ(host.session.SendData(c.peerId, 1, Session::kReliableSequenced, {1}), c.sent)
            << c.peerId;
        EXPECT_EQ(host.session.GetGameDataCounter() - before, c.counted) << c.peerId;
    }
    Run(300);
    // Second gets the message to everyone and the one addressed to it; third gets only the first
    // of these.
    EXPECT_EQ(second.EventsOf<Net::GameDataReceivedEvent>(SessionEvent::kGameDataReceived).size(),
              2u);
    EXPECT_EQ(third.EventsOf<Net::GameDataReceivedEvent>(SessionEvent::kGameDataReceived).size(),
              1u);
}

TEST_F(SessionTest, LocalPeerPingIsZeroAndTraced)
{
    Station& host = AddStation();
    Station& joiner = AddStation();
    HostAndJoin(host, {&joiner});
    // The capture starts after joining, right before the one call whose trace is counted.
    testsupport::TraceCapture trace("Session::GetPingForPeer");
    EXPECT_EQ(host.session.GetPingForPeer(1), 0u);
    EXPECT_EQ(trace.Count("the local peer's ping is infinite"), 1u);
}

TEST_F(SessionTest, DisconnectTellsTheOthersAndEndsTheSession)
{
    struct Case
    {
        bool hostLeaves;
    };
    for (const Case c : {Case{false}, Case{true}})
    {
        // Destroys the previous case's stations, so references from an earlier pass must not be
        // kept. The new host is peer 1 again and the ids checked below hold in both cases.
        stations.clear();
        Station& host = AddStation();
        Station& second = AddStation();
        Station& third = AddStation();
        HostAndJoin(host, {&second, &third});
        Station& leaver = c.hostLeaves ? host : second;
        leaver.session.Disconnect({3, "Quit"});
        Run(1000);
        EXPECT_EQ(leaver.session.GetState(), Session::STATE_DISCONNECTED) << c.hostLeaves;
        EXPECT_EQ(leaver.session.GetLocalPeerId(), 0) << c.hostLeaves;
        for (Station* other : {&host, &second, &third})
        {
            if (other == &leaver)
            {
                continue;
            }
            const auto gone =
                other->EventsOf<Net::PeerDisconnectionEvent>(SessionEvent::kPeerDisconnection);
            // Only the first event is pinned down, as it must name the leaver: 1 when the host
            // goes, 2 when second goes. Further events are tolerated here.
            ASSERT_FALSE(gone.empty()) << c.hostLeaves;
            EXPECT_EQ(gone[0]->peer.id, c.hostLeaves ? 1 : 2) << c.hostLeaves;
        }
        if (!c.hostLeaves)
        {
            // The host names the reason for everyone else.
            const auto gone =
                third.EventsOf<Net::PeerDisconnectionEvent>(SessionEvent::kPeerDisconnection);
            ASSERT_EQ(gone.size(), 1u);
            EXPECT_EQ(gone[0]->reason.text, "Dropout");
            // A joiner's leaving does not end the session for those who remain.
            EXPECT_EQ(third.session.GetState(), Session::STATE_CONNECTED);
        }
    }
}
// A joiner that stops answering is dropped by the host: on the local network once the transport
// reports it lost, between peer-to-peer addresses once the host's reliable packets stay
// unacknowledged.
TEST_F(SessionTest, HostDropsAJoinerThatStopsAnswering)
{
    using Mode = HubTransport::Mode;
    struct Case
    {
        Mode mode;
        uint64_t atLeastMs;
        uint64_t atMostMs;
    };
    // The limits are in virtual milliseconds from the moment the joiner falls silent. They do not
    // overlap, so each mode must be dropped by its own mechanism.
    const Case cases[] = {{Mode::kLocalNetwork, 8'000, 12'000},
                          {Mode::kPeerToPeer, 59'000, 62'000}};
    for (const Case& c : cases)
    {
        stations.clear();
        Station& host = AddStation(c.mode);
        Station& second = AddStation(c.mode);
        Station& third = AddStation(c.mode);
        HostAndJoin(host, {&second, &third});
        // Pausing stops the station's own pumping and the hub silences its socket, so together
        // they act like a machine that stopped. No disconnect is sent for it.
        second.paused = true;
        hub.SetSilent(second.transport.GetSocket(), true);
        const uint64_t start = NowMs();
        // Gives the host a reliable packet that will stay unacknowledged, which is what the
        // peer-to-peer case depends on.
        ASSERT_TRUE(host.session.SendData(2, 0, Session::kReliableSequenced, {1}));
        // The limit of 90,000 ms leaves room beyond the slower case's 62,000, and steps of 100 ms
        // keep the number of passes down.
        ASSERT_TRUE(RunUntil(
            [&] {
                return !host.EventsOf<Net::PeerDisconnectionEvent>(SessionEvent::kPeerDisconnection)
                            .empty();
            },
            90'000, 100));
        const uint64_t elapsed = NowMs() - start;
        EXPECT_GE(elapsed, c.atLeastMs);
        EXPECT_LE(elapsed, c.atMostMs);
        const auto gone =
            host.EventsOf<Net::PeerDisconnectionEvent>(SessionEvent::kPeerDisconnection);
        ASSERT_EQ(gone.size(), 1u);
        EXPECT_EQ(gone[0]->peer.id, 2);
        EXPECT_EQ(gone[0]->reason.text, "No longer connected to host");
        // The host has dropped the peer by now, but third learns of it only from the host, which
        // needs some more passes.
        Run(1000);
        const auto told =
            third.EventsOf<Net::PeerDisconnectionEvent>(SessionEvent::kPeerDisconnection);
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0]->peer.id, 2);
        EXPECT_EQ(third.session.GetState(), Session::STATE_CONNECTED);
    }
}

TEST_F(SessionTest, KickedPeerLeavesEverySession)
{
    Station& host = AddStation();
    Station& second = AddStation();
    Station& third = AddStation();
    HostAndJoin(host, {&second, &third});
    // No peer has id 9, so the kick is refused. It must also leave the session as it was, since
    // the checks below expect peer 3 to be the one that went.
    EXPECT_FALSE(host.session.KickOut(9, {4, "Kicked"}));
    ASSERT_TRUE(host.session.KickOut(3, {4, "Kicked"}));
    Run(1000);
    for (Station* station : {&host, &second, &third})
    {
        const auto gone =
            station->EventsOf<Net::PeerDisconnectionEvent>(SessionEvent::kPeerDisconnection);
        ASSERT_FALSE(gone.empty());
        // The last event is compared, not the first, because a station may take more than one, and
        // the kick must be what it ends on.
        EXPECT_EQ(gone.back()->peer.id, 3);
        EXPECT_EQ(gone.back()->reason.text, "Kicked");
    }
    EXPECT_EQ(third.session.GetState(), Session::STATE_DISCONNECTED);
    EXPECT_EQ(second.session.GetState(), Session::STATE_CONNECTED);
    // Second has forgotten peer 3, so a send to that id is refused at once instead of being
    // queued.
    EXPECT_FALSE(second.session.SendData(3, 0, Session::kReliableSequenced, {1}));
}
// A lost peer's event carries the reason the transport recorded, until the game's start clears
// it.
TEST_F(SessionTest, LostPeerReasonIsTheTransportsWhenItHasOne)
{
    struct Case
    {
        bool gameStartedAfter;
        int32_t code;
        const char* text;
    };
    // With the transport's reason in place the event repeats its 7 and text; once cleared, the
    // session's own code 2 and text take over.
    const Case cases[] = {{false, 7, "Timed out by platform"},
                          {true, 2, "No longer connected to host"}};
    for (const Case& c : cases)
    {
        stations.clear();
        Station& host = AddStation();
        Station& joiner = AddStation();
        HostAndJoin(host, {&joiner});
        // Has to come before the game's start, since the second case shows that start wiping what
        // was recorded here.
        host.transport.SetPeerDisconnectionReason(7, "Timed out by platform");
        if (c.gameStartedAfter)
        {
            host.session.SetHostGameStarted(true);
        }
        joiner.paused = true;
        hub.SetSilent(joiner.transport.GetSocket(), true);
        // Fifteen seconds cover the 8 to 12 that the drop test above allows for a loss on the
        // local network.
        Run(15'000, 100);
        const auto gone =
            host.EventsOf<Net::PeerDisconnectionEvent>(SessionEvent::kPeerDisconnection);
        ASSERT_EQ(gone.size(), 1u) << c.gameStartedAfter;
        EXPECT_EQ(gone[0]->reason.code, c.code);
        EXPECT_EQ(gone[0]->reason.text, c.text);
        // The event still carries the bytes the joiner presented when it connected, so the owner
        // can tell who was lost.
        EXPECT_EQ(gone[0]->customData, std::vector<uint8_t>{'j'});
    }
}
TEST_F(SessionTest, VoiceReachesThePeersItIsSentTo)
{
    Station& host = AddStation();
    Station& second = AddStation();
    Station& third = AddStation();
    HostAndJoin(host, {&second, &third});
    uint8_t voiceFlags = 0;
    second.transport.onSend =
        [&](const testsupport::HubAddress&, const Net::Transport::Buffer& packet)
    {
        // A compressed packet reads as 0xFF here, so only uncompressed voice packets match.
        if (MessageTypeOf(packet) == Net::SessionMessage::kGameVoice)
        {
            // Byte 1 of the packet's transport header holds its flags. Each voice packet
            // overwrites the value, so the last one sent is what gets checked.
            voiceFlags = packet[1];
        }
    };
    struct Case
    {
        uint16_t to;
        bool sent;
    };
    for (const Case c : {Case{0, true}, Case{3, true}, Case{8, false}})
    {
        // The second byte repeats the target, which tells the packets apart on arrival: 0 went to
        // everyone, 3 to third alone. Id 8 is unknown and refused.
        EXPECT_EQ(second.session.SendVoice(c.to, {'v', static_cast<uint8_t>(c.to)}), c.sent)
            << c.to;
    }
    Run(200);
    EXPECT_EQ(voiceFlags & 0x20, 0x20);  // the transport's voice mark
    const auto atHost =
        host.EventsOf<Net::GameVoiceReceivedEvent>(SessionEvent::kGameVoiceReceived);
    const auto atThird =
        third.EventsOf<Net::GameVoiceReceivedEvent>(SessionEvent::kGameVoiceReceived);
    ASSERT_EQ(atHost.size(), 1u);
    ASSERT_EQ(atThird.size(), 2u);
    EXPECT_EQ(atHost[0]->sender.id, 2);
    // Third got both packets, and the one addressed to it was sent second, hence index 1.
    EXPECT_EQ(atThird[1]->data, (std::vector<uint8_t>{'v', 3}));
}
}  // namespace
}  // namespace sessiontest

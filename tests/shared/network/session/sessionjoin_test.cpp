/*
 * Tests how sessions join a host, how peer ids are handed out and which messages a session refuses
 * to act on, all over a simulated datagram hub. A test adds stations, brings them together with
 * HostAndJoin or Join, moves time on with Run and then reads session state and the events each
 * station recorded. Misbehaving senders are played in two ways: a bare hub endpoint sends
 * hand-built packets, or a real member sends a false message through a peer taken from its own
 * session. Tests that loop over cases clear the stations first, so ids start again from 1 for the
 * host.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "shared/network/session/sessionfixture.h"
#include "shared/network/session/sessionpeer.h"
#include "support/tracecapture.h"

namespace Net
{
// Reaches into a session where a test must play a peer that misbehaves or a host whose
// numbering has moved on.
class SessionTestAccess
{
public:
    // Changes this one session's counter without telling the others, which learn of it only
    // through later messages.
    static void SetNextPeerId(Session& session, uint16_t id) { session.m_nextPeerId = id; }
    // The peer is one session's view of another: peer 2 found in the third station's session sends
    // from the third station to the second.
    static Session::Peer* FindPeer(Session& session, uint16_t id) { return session.FindPeer(id); }
};
}  // namespace Net

namespace sessiontest
{
namespace
{
namespace SM = Net::SessionMessage;
using Net::Session;
using Net::SessionEvent;
using Net::SessionTestAccess;
using Net::Transport;

// A session packet as a stranger's machine would put it on the wire to `to`.
std::vector<uint8_t> IntroductionPacket(uint16_t senderId, const SM::Message& message)
{
    Transport::Header transportHeader;
    transportHeader.senderId = senderId;
    std::vector<uint8_t> wire(Transport::kMaxWireHeaderSize);
    // The buffer starts at the largest header size and is cut to the length actually encoded, so
    // that no unused bytes end up between the headers.
    wire.resize(Transport::EncodeHeader(transportHeader, wire.data()));
    SM::Header header;
    header.flags = SM::Header::kReliable | SM::Header::kSequenced;
    // The first sequence number, as this is the first packet the receiver gets from the stranger.
    header.sequence = 1;
    header.Write(wire);
    std::vector<uint8_t> bytes;
    // Not an assertion, because fatal assertions return without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(message.Write(bytes));
    wire.insert(wire.end(), bytes.begin(), bytes.end());
    return wire;
}

// A host also counts itself: alone it has 1, with one joiner 2.
size_t CountAccepted(const Station& station)
{
    return station.EventsOf<Net::NewPeerAcceptedEventEx>(SessionEvent::kNewPeerAccepted).size();
}

class SessionJoinTest : public SessionFixture
{
};

// The host may see the same join request several times, either because the network doubles it or
// because the joiner asks again, and must still create only one peer.
TEST_F(SessionJoinTest, RepeatedJoinRequestMakesNoSecondPeer)
{
    struct Case
    {
        const char* name;
        SteamKit::DatagramLinkFaults toHost;
        SteamKit::DatagramLinkFaults toJoiner;
    };
    SteamKit::DatagramLinkFaults duplicated;
    // Every datagram on the link is delivered twice.
    duplicated.duplicateRate = 1.0;
    SteamKit::DatagramLinkFaults slow;
    slow.latencyMs = 1500;  // the request is resent twice before the host's answer arrives
    const Case cases[] = {{"duplicated", duplicated, {}}, {"slow answer", {}, slow}};
    for (const Case& c : cases)
    {
        stations.clear();
        Station& host = AddStation();
        Station& joiner = AddStation();
        // Faults apply to one direction only, so the two directions of the link are set
        // separately.
        hub.SetLinkFaults(joiner.transport.GetSocket(), host.transport.GetSocket(), c.toHost);
        hub.SetLinkFaults(host.transport.GetSocket(), joiner.transport.GetSocket(), c.toJoiner);
        HostAndJoin(host, {&joiner});
        Run(3000);
        EXPECT_EQ(CountAccepted(host), 2u) << c.name;
        // Host 1 and joiner 2 leave 3 as the next id; a second peer for the same joiner would have
        // used that up too.
        EXPECT_EQ(host.session.GetNextPeerId(), 3) << c.name;
        EXPECT_EQ(joiner.session.GetLocalPeerId(), 2) << c.name;
        EXPECT_EQ(joiner.session.GetState(), Session::STATE_CONNECTED) << c.name;
    }
}

// The same packet is sent twice, differing only in the session address it names. The host stays
// silent unless the address is its own.
TEST_F(SessionJoinTest, JoinRequestNamingAnotherSessionGetsNoReply)
{
    struct Case
    {
        bool ownSession;
        // Includes the host itself, so 1 means that the stranger was not accepted.
        size_t accepted;
    };
    for (const Case c : {Case{false, 1}, Case{true, 2}})
    {
        stations.clear();
        Station& host = AddStation();
        ASSERT_TRUE(host.session.Host(host.Address(), 0, {}));
        Step();
        // No port is asked for, so the address actually bound is read back below and given as the
        // joiner's address.
        auto stranger = hub.CreateEndpoint({SteamKit::kLoopbackAddress, 0});
        const std::string strangerText = "lan://" + stranger->GetBoundAddress().ToString();
        SM::RequestJoinMessage request;
        request.joinerAddress = strangerText;
        request.customData = {'s'};
        request.sessionAddress = c.ownSession ? host.Address() : "lan://127.0.0.1:1";
        ASSERT_EQ(stranger->Send(host.transport.GetSocket(), IntroductionPacket(5, request)),
                  SteamKit::DatagramResult::Ok);
        Run(200);
        EXPECT_EQ(CountAccepted(host), c.accepted) << c.ownSession;
        std::vector<uint8_t> buffer(2048);
        size_t size = 0;
        SteamKit::DatagramAddress from;
        // Receive does not wait; with nothing queued it returns something other than Ok, which
        // counts as no reply.
        const bool replied =
            stranger->Receive(buffer, &size, &from) == SteamKit::DatagramResult::Ok;
        EXPECT_EQ(replied, c.ownSession);
    }
}

// Two joiners ask the same host, which refuses one by the data it sends. The refusal must reach
// only that joiner and must not disturb the other.
TEST_F(SessionJoinTest, RefusedJoinerGetsItsDataBackAndTheReason)
{
    Station& host = AddStation();
    Station& refused = AddStation();
    Station& welcome = AddStation();
    // The callback refuses a joiner whose data equals this, so x, y is turned away and o, k gets
    // in.
    host.callback.refuseData = {'x', 'y'};
    host.callback.refusal = {5, "Session is full"};
    size_t responses = 0;
    // Counts join responses as they leave the host, so resent ones would show up as well.
    host.transport.onSend = [&](const testsupport::HubAddress&, const Transport::Buffer& packet)
    { responses += MessageTypeOf(packet) == SM::kRequestJoinResponse ? 1 : 0; };
    ASSERT_TRUE(host.session.Host(host.Address(), 0, {}));
    Step();
    ASSERT_TRUE(refused.session.Connect(host.Address(), 0, {'x', 'y'}));
    ASSERT_TRUE(welcome.session.Connect(host.Address(), 0, {'o', 'k'}));
    Run(3000);

    EXPECT_EQ(responses, 1u);
    const auto connection = refused.EventsOf<Net::ConnectionEvent>(SessionEvent::kConnection);
    // Asserted first, since the next lines index the only element.
    ASSERT_EQ(connection.size(), 1u);
    EXPECT_EQ(connection[0]->reason.code, 5);
    EXPECT_EQ(connection[0]->reason.text, "Session is full");
    EXPECT_EQ(refused.session.GetState(), Session::STATE_DISCONNECTED);
    EXPECT_EQ(welcome.session.GetState(), Session::STATE_CONNECTED);
    EXPECT_EQ(welcome.session.GetLocalPeerId(), 3);  // the refused joiner's id is not reused
}

// A joiner's id can lie above what an existing member expects next. The member has to move its own
// counter past it, or it would disagree with the host on the next free id.
TEST_F(SessionJoinTest, AddPeerAboveTheNextIdRaisesIt)
{
    Station& host = AddStation();
    Station& second = AddStation();
    Station& third = AddStation();
    HostAndJoin(host, {&second});
    EXPECT_EQ(second.session.GetNextPeerId(), 3);
    // The second station still expects 3 at this point. The third joins as 7, and both members
    // then have to expect 8.
    SessionTestAccess::SetNextPeerId(host.session, 7);
    Join(host, {&third});
    EXPECT_EQ(third.session.GetLocalPeerId(), 7);
    EXPECT_EQ(second.session.GetNextPeerId(), 8);
    EXPECT_EQ(third.session.GetNextPeerId(), 8);
}

// Membership messages count only from the station the transport delivered them from.
TEST_F(SessionJoinTest, MembershipMessagesFromTheWrongStationAreIgnored)
{
    struct Case
    {
        const char* name;
        bool fromHost;        // else from the third station
        bool addPeer;         // else a remove naming the host
        bool expectedEffect;  // the second station acts on it
    };
    // The same message is accepted or ignored depending on its sender alone: only the host may
    // announce peers, and a member cannot remove the host.
    const Case cases[] = {{"add from host", true, true, true},
                          {"add from member", false, true, false},
                          {"remove host from member", false, false, false}};
    for (const Case& c : cases)
    {
        stations.clear();
        Station& host = AddStation();
        Station& second = AddStation();
        Station& third = AddStation();
        HostAndJoin(host, {&second, &third});
        Station& sender = c.fromHost ? host : third;
        // Stations get their ids in joining order, so 2 is the second station and 3 the third.
        Session::Peer* toSecond = SessionTestAccess::FindPeer(sender.session, 2);
        ASSERT_NE(toSecond, nullptr) << c.name;
        const size_t acceptedBefore = CountAccepted(second);
        if (c.addPeer)
        {
            SM::AddPeerMessage add;
            // Well above the ids in use, so acting on it shows in the counter: 10 if the peer was
            // added, still 4 if not.
            add.peerId = 9;
            add.address = "lan://127.0.0.1:999";
            ASSERT_TRUE(toSecond->Send(add, true, true, true, true, 0)) << c.name;
        }
        else
        {
            SM::RemovePeerMessage remove;
            // Names the host, sent by a member that is not the host.
            remove.peerId = 1;
            remove.reasonCode = 2;
            remove.reasonText = "Forged";
            ASSERT_TRUE(toSecond->Send(remove, true, true, true, true, 0)) << c.name;
        }
        Run(500);
        if (c.addPeer)
        {
            EXPECT_EQ(CountAccepted(second) > acceptedBefore, c.expectedEffect) << c.name;
            EXPECT_EQ(second.session.GetNextPeerId(), c.expectedEffect ? 10 : 4) << c.name;
        }
        else
        {
            EXPECT_EQ(second.session.GetHostPeerId(), 1) << c.name;
            EXPECT_TRUE(
                second.EventsOf<Net::PeerDisconnectionEvent>(SessionEvent::kPeerDisconnection)
                    .empty())
                << c.name;
        }
    }
}

// The third station tells the host that a peer is leaving. It may speak for itself (3) but not for
// the second station (2).
TEST_F(SessionJoinTest, DropoutNamingAnotherStationIsIgnored)
{
    struct Case
    {
        uint16_t named;
        bool dropped;
    };
    for (const Case c : {Case{2, false}, Case{3, true}})
    {
        stations.clear();
        Station& host = AddStation();
        Station& second = AddStation();
        Station& third = AddStation();
        HostAndJoin(host, {&second, &third});
        SM::DropoutPeerMessage dropout;
        dropout.peerId = c.named;
        dropout.reasonText = "Bye";
        // Peer 1 in the third station's session is the host.
        ASSERT_TRUE(SessionTestAccess::FindPeer(third.session, 1)
                        ->Send(dropout, true, true, true, true, 0));
        Run(500);
        const auto gone =
            host.EventsOf<Net::PeerDisconnectionEvent>(SessionEvent::kPeerDisconnection);
        ASSERT_EQ(gone.size(), c.dropped ? 1u : 0u) << c.named;
        if (c.dropped)
        {
            EXPECT_EQ(gone[0]->peer.id, 3);
            // The event carries the host's own reason text and not the Bye that was sent.
            EXPECT_EQ(gone[0]->reason.text, "Dropout");
        }
        // The second station must survive both cases, whether it was named or not.
        EXPECT_NE(SessionTestAccess::FindPeer(host.session, 2), nullptr);
    }
}

// Two members that cannot reach each other keep testing the route, with gaps that grow by 5
// seconds up to 120 and then stay there.
TEST_F(SessionJoinTest, RouteChecksBackOffToTwoMinutes)
{
    using Mode = HubTransport::Mode;
    Station& host = AddStation(Mode::kPeerToPeer);
    Station& second = AddStation(Mode::kPeerToPeer);
    Station& third = AddStation(Mode::kPeerToPeer);
    SteamKit::DatagramLinkFaults cut;
    // Everything is lost in both directions, so the second and third stations never find a direct
    // route, while both still reach the host.
    cut.lossRate = 1.0;
    hub.SetLinkFaults(second.transport.GetSocket(), third.transport.GetSocket(), cut);
    hub.SetLinkFaults(third.transport.GetSocket(), second.transport.GetSocket(), cut);
    HostAndJoin(host, {&second});

    // A set of whole seconds, so several checks sent within the same second count as one.
    std::set<int64_t> checkSeconds;  // seconds with a route check to the third station
    // Hooked up before the third station joins, so that the very first check is recorded too.
    second.transport.onSend =
        [&](const testsupport::HubAddress& to, const Transport::Buffer& packet)
    {
        // In this hub a station's port doubles as its account.
        if (to.GetAccount() == third.transport.GetPort() &&
            MessageTypeOf(packet) == SM::kRouteCheck)
        {
            checkSeconds.insert(netClock.GetCalendarSeconds());
        }
    };
    Join(host, {&third});
    // Half an hour of simulated time. The growing gaps add up to 5 + 10 + ... + 120 = 1500
    // seconds, which leaves 300 for gaps at the limit.
    Run(1'800'000, 250);

    std::vector<int64_t> gaps;
    for (auto it = std::next(checkSeconds.begin()); it != checkSeconds.end(); ++it)
    {
        gaps.push_back(*it - *std::prev(it));
    }
    std::vector<int64_t> expected;
    // 24 gaps, from 5 to 120.
    for (int64_t gap = 5; gap <= 120; gap += 5)
    {
        expected.push_back(gap);
    }
    // Demands at least one gap beyond the growing ones, otherwise the loop that checks the limit
    // could pass without testing anything.
    ASSERT_GE(gaps.size(), expected.size() + 1);
    EXPECT_EQ(std::vector<int64_t>(gaps.begin(), gaps.begin() + expected.size()), expected);
    for (size_t i = expected.size(); i < gaps.size(); ++i)
    {
        EXPECT_EQ(gaps[i], 120) << i;
    }
    // The cut link aside, everyone is still in the session.
    EXPECT_EQ(third.session.GetState(), Session::STATE_CONNECTED);
    EXPECT_NE(SessionTestAccess::FindPeer(second.session, 3), nullptr);
}
// A route check names a peer; only the addresses announced for that peer may give it a route,
// or any machine knowing the session's address could speak as its host.
TEST_F(SessionJoinTest, RouteCheckFromAnUnannouncedAddressGivesNoRoute)
{
    Station& host = AddStation();
    Station& joiner = AddStation();
    HostAndJoin(host, {&joiner});
    Session::Peer* hostPeer = SessionTestAccess::FindPeer(joiner.session, 1);
    ASSERT_NE(hostPeer, nullptr);
    const size_t routes = hostPeer->GetRoutes().size();

    auto stranger = hub.CreateEndpoint({SteamKit::kLoopbackAddress, 0});
    SM::RouteCheckMessage check;
    // Peer id and session address are both right, so only the address it comes from can give the
    // stranger away.
    check.peerId = 1;
    check.sessionAddress = host.Address();
    Transport::Header transportHeader;
    transportHeader.senderId = 77;
    std::vector<uint8_t> wire(Transport::kMaxWireHeaderSize);
    wire.resize(Transport::EncodeHeader(transportHeader, wire.data()));
    // A default header, without the reliable and sequenced flags that IntroductionPacket sets.
    SM::Header().Write(wire);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(check.Write(bytes));
    wire.insert(wire.end(), bytes.begin(), bytes.end());
    testsupport::TraceCapture trace("not announced at");
    ASSERT_EQ(stranger->Send(joiner.transport.GetSocket(), wire), SteamKit::DatagramResult::Ok);
    Run(200);

    EXPECT_EQ(trace.Count(), 1u);
    EXPECT_EQ(hostPeer->GetRoutes().size(), routes);
    std::vector<uint8_t> buffer(2048);
    size_t size = 0;
    SteamKit::DatagramAddress from;
    // WouldBlock means that nothing has arrived for the stranger.
    EXPECT_EQ(stranger->Receive(buffer, &size, &from), SteamKit::DatagramResult::WouldBlock);
}
// Game data is the sender's: a message that names another source is not believed.
TEST_F(SessionJoinTest, GameDataNamingAnotherSourceIsDropped)
{
    struct Case
    {
        uint16_t namedSource;
        bool delivered;
    };
    for (const Case c : {Case{3, true}, Case{1, false}, Case{0, false}})
    {
        stations.clear();
        Station& host = AddStation();
        Station& second = AddStation();
        Station& third = AddStation();
        HostAndJoin(host, {&second, &third});
        SM::GameDataMessage data;
        data.sourcePeerId = c.namedSource;
        data.channel = 2;
        data.data = {'d'};
        ASSERT_TRUE(
            SessionTestAccess::FindPeer(third.session, 2)->Send(data, true, true, false, false, 2));
        Run(300);
        const auto got =
            second.EventsOf<Net::GameDataReceivedEvent>(SessionEvent::kGameDataReceived);
        // Asserted before the element is read; the two false sources must produce no event at all.
        ASSERT_EQ(got.size(), c.delivered ? 1u : 0u) << c.namedSource;
        if (c.delivered)
        {
            EXPECT_EQ(got[0]->source.id, 3);
            EXPECT_FALSE(got[0]->source.isHost);
        }
    }
}
}  // namespace
}  // namespace sessiontest

/*
 * Covers how sessions are found and which addresses they may be hosted at. A station that is not
 * connected broadcasts seeks, and a visible host with session data answers them, which the seeker
 * reports as a found event. One test forges a compressed answer byte by byte to reach the size
 * limit of the receiving side. The rest check which address texts Host and Connect accept, and
 * that joining also works over peer-to-peer addresses. Tests with several cases clear the stations
 * before each one, so that no earlier host can answer.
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

class SessionSeekTest : public SessionFixture
{
};

TEST_F(SessionSeekTest, SeeksEveryFourSecondsWhileSearchingAndNoneOnceConnected)
{
    Station& host = AddStation();
    Station& seeker = AddStation();
    std::vector<int64_t> seekSeconds;
    // A seek is recognised by its destination, the broadcast address, and by the first byte after
    // the transport header. The size is tested before that byte is read, as a packet may consist
    // of the header alone.
    seeker.transport.onSend =
        [&](const testsupport::HubAddress& to, const Transport::Buffer& packet)
    {
        if (to.Equals(*seeker.transport.GetBroadcastAddress()) &&
            packet.size() > Transport::kHeaderSize && packet[Transport::kHeaderSize] == SM::kSeek)
        {
            seekSeconds.push_back(netClock.GetCalendarSeconds());
        }
    };
    Run(20'000);
    ASSERT_GE(seekSeconds.size(), 4u);
    // Only the gaps are checked, from the second seek on, so the moment of the first one does not
    // matter.
    for (size_t i = 1; i < seekSeconds.size(); ++i)
    {
        EXPECT_EQ(seekSeconds[i] - seekSeconds[i - 1], 4) << i;
    }

    HostAndJoin(host, {&seeker});
    // Seeks may still go out while the join is under way, so the count is taken after it and must
    // then stay the same for 20 s.
    const size_t whenConnected = seekSeconds.size();
    Run(20'000);
    EXPECT_EQ(seekSeconds.size(), whenConnected);
}

TEST_F(SessionSeekTest, VisibleHostAnswersSeeksAndNeverFindsItself)
{
    struct Case
    {
        const char* name;
        bool visible;
        std::vector<uint8_t> sessionData;
        bool found;
    };
    // Being visible is not enough: the last case has a visible host without session data, and it
    // is not found either.
    const Case cases[] = {{"visible", true, {'m', 'a', 'p'}, true},
                          {"invisible", false, {'m', 'a', 'p'}, false},
                          {"no data", true, {}, false}};
    for (const Case& c : cases)
    {
        stations.clear();
        Station& host = AddStation();
        Station& seeker = AddStation();
        ASSERT_TRUE(host.session.Host(host.Address(), 0, {}));
        host.session.SetSessionData(c.sessionData);
        host.session.SetVisible(c.visible);
        // With a seek every 4 s, 10 s leave room for more than one, so several found events are
        // possible and only the first is examined.
        Run(10'000);
        const auto found = seeker.EventsOf<Net::SessionFoundEvent>(SessionEvent::kSessionFound);
        EXPECT_EQ(!found.empty(), c.found) << c.name;
        if (!found.empty())
        {
            EXPECT_EQ(found[0]->hostAddress->ToString(), host.Address());
            EXPECT_EQ(found[0]->sessionData, c.sessionData);
        }
        EXPECT_TRUE(host.EventsOf<Net::SessionFoundEvent>(SessionEvent::kSessionFound).empty())
            << c.name;
    }
}

TEST_F(SessionSeekTest, SeekResponseInflatingPastItsBufferIsIgnored)
{
    struct Case
    {
        size_t sessionDataBytes;
        bool found;
    };
    // The second size fills the buffer with session data alone; the host address in the same
    // message then pushes the inflated response past it.
    for (const Case c : {Case{1000, true}, Case{SM::kSeekResponseBufferBytes, false}})
    {
        stations.clear();
        Station& seeker = AddStation();
        Step();
        auto other = hub.CreateEndpoint({SteamKit::kLoopbackAddress, 0});
        SM::SeekResponseMessage response;
        response.hostAddress = "lan://" + other->GetBoundAddress().ToString();
        // A single repeated letter compresses very well, so the packet stays small while its
        // inflated size is large.
        response.sessionData.assign(c.sessionDataBytes, 'a');
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(response.Write(bytes));
        std::vector<uint8_t> stream;
        // The first byte, the message type, is left out of the compressed stream; the marker
        // pushed below takes its place on the wire.
        ASSERT_TRUE(SM::Compress(bytes.data() + 1, bytes.size() - 1, stream));

        std::vector<uint8_t> wire(Transport::kMaxWireHeaderSize);
        // The buffer starts at the largest header size and is cut to the length that EncodeHeader
        // returns, so the marker follows the header directly.
        wire.resize(Transport::EncodeHeader(Transport::Header{}, wire.data()));
        wire.push_back(SM::kCompressedSeekResponseMarker);
        wire.insert(wire.end(), stream.begin(), stream.end());
        ASSERT_EQ(other->Send({SteamKit::kLoopbackBroadcastAddress, testsupport::kHubBroadcastPort},
                              wire),
                  SteamKit::DatagramResult::Ok);
        Run(100);
        EXPECT_EQ(seeker.EventsOf<Net::SessionFoundEvent>(SessionEvent::kSessionFound).size(),
                  c.found ? 1u : 0u)
            << c.sessionDataBytes;
    }
}

TEST_F(SessionSeekTest, HostingOnlyAtThisMachinesOwnAddress)
{
    using Mode = HubTransport::Mode;
    struct Case
    {
        const char* name;
        Mode mode;
        bool own;  // this machine's address, else one on another port or account
        bool hosted;
        const char* trace;
    };
    // Each kind of address is tried with the station's own and with a foreign one. The null trace
    // marks cases that must succeed, for which no trace is counted.
    const Case cases[] = {
        {"own local address", Mode::kLocalNetwork, true, true, nullptr},
        {"foreign local address", Mode::kLocalNetwork, false, false,
         "unexpected local LAN address"},
        {"own peer address", Mode::kPeerToPeer, true, true, nullptr},
        {"foreign peer address", Mode::kPeerToPeer, false, false, "unexpected local P2P address"},
    };
    for (const Case& c : cases)
    {
        stations.clear();
        Station& station = AddStation(c.mode);
        testsupport::TraceCapture trace("Session::PlatformAssistant::Host");
        std::string address = station.Address();
        if (!c.own)
        {
            address = c.mode == Mode::kLocalNetwork ? "lan://127.0.0.1:1" : "p2p://1/77";
        }
        EXPECT_EQ(station.session.Host(address, 0, {}), c.hosted) << c.name;
        // Nothing runs between Host and these checks, so they show its immediate effect: an
        // accepted host is connecting and already has id 1, a refused one stays disconnected with
        // id 0.
        EXPECT_EQ(station.session.GetState(),
                  c.hosted ? Session::STATE_CONNECTING : Session::STATE_DISCONNECTED)
            << c.name;
        EXPECT_EQ(station.session.GetLocalPeerId(), c.hosted ? 1 : 0) << c.name;
        if (c.trace)
        {
            EXPECT_EQ(trace.Count(c.trace), 1u) << c.name;
        }
    }
    // Without a platform there is no peer-to-peer hosting, and text that names nothing fails.
    stations.clear();
    Station& lan = AddStation();
    // The port is the station's own, so it is the kind of address that is refused here, not a
    // foreign account.
    EXPECT_FALSE(lan.session.Host("p2p://" + std::to_string(lan.transport.GetPort()), 0, {}));
    EXPECT_FALSE(lan.session.Host("no address", 0, {}));
    EXPECT_FALSE(lan.session.Connect("no address", 0, {}));
}

TEST_F(SessionSeekTest, PeerToPeerSessionsJoinThroughThePlatformsAddresses)
{
    using Mode = HubTransport::Mode;
    Station& host = AddStation(Mode::kPeerToPeer);
    Station& second = AddStation(Mode::kPeerToPeer);
    Station& third = AddStation(Mode::kPeerToPeer);
    HostAndJoin(host, {&second, &third});
    EXPECT_EQ(third.session.GetLocalPeerId(), 3);
    // Peer 3 addresses peer 2, so the message goes between two joiners, neither of which is the
    // host.
    ASSERT_TRUE(third.session.SendData(2, 4, Session::kReliableSequenced, {5}));
    Run(300);
    EXPECT_EQ(second.EventsOf<Net::GameDataReceivedEvent>(SessionEvent::kGameDataReceived).size(),
              1u);
}
}  // namespace
}  // namespace sessiontest

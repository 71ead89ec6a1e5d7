/*
 * Drives Session::Peer directly, without a Session around it, to check how it picks, drops and
 * describes its routes. A peer is built on one transport and given routes to the addresses of two
 * others on the same hub. Messages handed to Send are kept by the peer's link, Update moves them
 * to a usable route, and the transport's own update puts them on the wire, where Sent records
 * their types.
 */
#include "shared/network/session/sessionpeer.h"

#include <gtest/gtest.h>

#include "shared/network/session/sessionfixture.h"
#include "support/tracecapture.h"

namespace sessiontest
{
namespace
{
namespace SM = Net::SessionMessage;
using Net::Session;
using Net::Transport;
using testsupport::HubAddress;

class SessionPeerTest : public SessionFixture
{
protected:
    SessionPeerTest() : transport(hub), other(hub), third(hub) {}

    // The session packets `transport` put on the wire since the last call, by message type.
    std::vector<uint8_t> Sent()
    {
        std::vector<uint8_t> types;
        // The callback writes to a local vector, so it is installed just for this update and
        // removed before returning.
        transport.onSend = [&](const HubAddress&, const Transport::Buffer& packet)
        {
            if (MessageTypeOf(packet) != 0)
            {
                types.push_back(MessageTypeOf(packet));
            }
        };
        transport.Update();
        transport.onSend = nullptr;
        return types;
    }

    // The peers under test send through this transport; the other two only lend their addresses
    // and are never updated by the tests.
    HubTransport transport;
    HubTransport other;
    HubTransport third;
};

TEST_F(SessionPeerTest, ReliableMessageWaitsForARouteAndGoesOutWhenOneAppears)
{
    struct Case
    {
        const char* name;
        bool closedRouteFirst;
    };
    for (const Case& c : {Case{"no route", false}, Case{"closed route", true}})
    {
        Session::Peer peer(transport, 3, false, false, {}, 0);
        if (c.closedRouteFirst)
        {
            Session::Peer::Route* route = peer.AddRoute(*HubAddress::Parse(third.LanText()), false);
            ASSERT_NE(route, nullptr);
            // Closing the connection leaves the route in the peer's list but unusable, so this
            // case must behave exactly like having no route.
            transport.Close(route->GetConnectionId());
            ASSERT_FALSE(route->IsUsable());
        }
        SM::GameDataMessage data;
        data.sourcePeerId = 1;
        data.data = {1, 2, 3};
        // False means that nothing could be sent now, not that the message is lost: it goes out
        // below without a second Send.
        EXPECT_FALSE(peer.Send(data, true, true, false, false, 1)) << c.name;
        peer.Update();
        EXPECT_TRUE(Sent().empty()) << c.name;

        ASSERT_NE(peer.AddRoute(*HubAddress::Parse(other.LanText()), false), nullptr);
        peer.Update();
        EXPECT_EQ(Sent(), std::vector<uint8_t>{SM::kGameData}) << c.name;
        // Sending does not release a reliable message. It stays in the link until acknowledged,
        // and nobody acknowledges it here.
        EXPECT_EQ(peer.GetLink().GetUnackedCount(), 1u) << c.name;
        peer.Update();
        EXPECT_TRUE(Sent().empty()) << c.name;  // the next try waits its 500 ms
    }
}

TEST_F(SessionPeerTest, DeadRoutesGoButThePeerKeepsOne)
{
    struct Case
    {
        bool closeBoth;
        size_t routesLeft;
    };
    for (const Case c : {Case{false, 1}, Case{true, 1}})
    {
        testsupport::TraceCapture trace("Closed connection for PeerID 4");
        Session::Peer peer(transport, 4, false, false, {}, 0);
        Session::Peer::Route* first = peer.AddRoute(*HubAddress::Parse(other.LanText()), false);
        Session::Peer::Route* second = peer.AddRoute(*HubAddress::Parse(third.LanText()), false);
        ASSERT_TRUE(first && second);
        const uint16_t firstId = first->GetConnectionId();
        transport.Close(firstId);
        if (c.closeBoth)
        {
            transport.Close(second->GetConnectionId());
        }
        peer.Update();
        // With one of two routes closed, the dead one is removed. With both closed, one dead route
        // is still kept, so the expected size is 1 either way.
        ASSERT_EQ(peer.GetRoutes().size(), c.routesLeft) << c.closeBoth;
        if (!c.closeBoth)
        {
            EXPECT_EQ(peer.GetRoutes().front()->GetAddress().ToString(), third.LanText());
            EXPECT_TRUE(peer.HasUsableRoute());
        }
        // The trace counts closed connections, not removed routes: with both closed there are two
        // traces although one route remains.
        EXPECT_EQ(trace.Count(), c.closeBoth ? 2u : 1u) << c.closeBoth;
        EXPECT_FALSE(peer.HasWorkingRoute());  // OPEN is usable, not working
    }
}

TEST_F(SessionPeerTest, TraceRoutesListsEveryRouteAndTheFigures)
{
    Session::Peer peer(transport, 6, false, false, {}, 0);
    Session::Peer::Route* open = peer.AddRoute(*HubAddress::Parse(other.LanText()), false);
    Session::Peer::Route* connected = peer.AddRoute(*HubAddress::Parse(third.LanText()), false);
    ASSERT_TRUE(open && connected);
    // Marks the route by hand, with no handshake, so that the trace shows one route in each state.
    connected->MarkConnected(40);
    SM::NudgeMessage nudge;
    // This unacknowledged message is the 1 in "1 messages pending receipt" below.
    ASSERT_TRUE(peer.Send(nudge, true, true, false, false, 0));
    testsupport::TraceCapture trace("PeerID 6 (");
    peer.TraceRoutes();
    // Connection ids and addresses are assigned at run time, so the text is assembled from the
    // routes, in the order they were added.
    const std::string expected =
        "PeerID 6 (" + std::to_string(open->GetConnectionId()) + "," + other.LanText() + ",OPEN " +
        std::to_string(connected->GetConnectionId()) + "," + third.LanText() +
        ",CONNECTED) has 0 message receipts and 1 messages pending receipt, highwater out of "
        "sequence is 0, avg compression is 0 percent, avg packet size is 0";
    ASSERT_EQ(trace.Lines().size(), 1u);
    EXPECT_EQ(trace.Lines()[0], expected);
    EXPECT_EQ(peer.GetAddressText(), other.LanText() + ";" + third.LanText());
}
}  // namespace
}  // namespace sessiontest

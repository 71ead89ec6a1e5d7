// Fuzz target: a datagram reaching a session, from a member or from a stranger. A host and a
// joiner are set up over the datagram hub; the input's first byte chooses the way in and the
// side, the rest is the packet:
//   way 0: a raw datagram (transport header included) from a stranger's socket;
//   way 1: session bytes sent by the other station's transport on its route to the target, so
//          they pass the route and reach the reliable link and the message handlers;
//   way 2: session bytes framed as an introduction from a stranger's socket;
//   way 3: the raw datagram to the broadcast address.
// Bit 2 of the first byte sends to the joiner instead of the host. The sessions are then
// pumped for a while and every event taken: nothing may crash, leak or read past a buffer.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/platform/recursivemutex.h"
#include "shared/network/session/session.h"
#include "shared/network/session/sessionpeer.h"
#include "support/hubtransport.h"

namespace Net
{
class SessionTestAccess
{
public:
    static Session::Peer* FindPeer(Session& session, uint16_t id) { return session.FindPeer(id); }
};
}  // namespace Net

namespace
{
using testsupport::HubTransport;

struct Station
{
    explicit Station(SteamKit::DatagramHub& hub)
        : transport(hub), session(Net::SessionContext{&transport, &lock, nullptr})
    {
        session.Reset(Net::SessionReason::Success());
        session.Initialize(nullptr);
    }
    void Pump()
    {
        transport.Process();
        session.Update();
        transport.Update();
        while (Net::SessionEventPtr event = session.GetEvent())
        {
        }
    }
    HubTransport transport;
    Plat::RecursiveMutex lock;
    Net::Session session;
};

std::vector<uint8_t> Framed(uint16_t senderId, uint16_t receiverId, const uint8_t* data,
                            size_t size)
{
    Net::Transport::Header header;
    header.senderId = senderId;
    header.receiverId = receiverId;
    std::vector<uint8_t> wire(Net::Transport::kMaxWireHeaderSize);
    wire.resize(Net::Transport::EncodeHeader(header, wire.data()));
    wire.insert(wire.end(), data, data + size);
    return wire;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > SteamKit::kMaxDatagramSize)
    {
        return 0;
    }
    SteamKit::VirtualDatagramClock clock;
    testsupport::HubClock netClock(clock);
    Net::NetworkClock::Install(&netClock);
    {
        SteamKit::DatagramHub hub(clock, 1);
        Station host(hub);
        Station joiner(hub);
        auto pump = [&](int passes)
        {
            for (int i = 0; i < passes; ++i)
            {
                clock.Advance(20);
                host.Pump();
                joiner.Pump();
            }
        };
        host.session.Host(host.transport.LanText(), 0, {});
        pump(1);
        joiner.session.Connect(host.transport.LanText(), 0, {});
        pump(10);
        if (joiner.session.GetState() != Net::Session::STATE_CONNECTED ||
            joiner.session.GetLocalPeerId() != 2)
        {
            std::abort();  // the set-up itself failed: nothing below would reach a member
        }

        const int way = data[0] & 3;
        const bool toJoiner = (data[0] & 4) != 0;
        Station& target = toJoiner ? joiner : host;
        Station& from = toJoiner ? host : joiner;
        auto socket = hub.CreateEndpoint({SteamKit::kLoopbackAddress, 0});
        const uint8_t* body = data + 1;
        const size_t bodySize = size - 1;
        if (way == 0)
        {
            socket->Send(target.transport.GetSocket(), std::vector<uint8_t>(body, body + bodySize));
        }
        else if (way == 1)
        {
            // The other station's own transport frames the bytes for its route to the target,
            // so they arrive from the right socket with the ids the target knows.
            Net::Session::Peer* back =
                Net::SessionTestAccess::FindPeer(from.session, toJoiner ? 2 : 1);
            if (back && !back->GetRoutes().empty())
            {
                from.transport.SendToInternal(back->GetRoutes().front()->GetConnectionId(),
                                              Net::Transport::Buffer(body, body + bodySize), 0);
                from.transport.Update();
            }
        }
        else if (way == 2)
        {
            socket->Send(target.transport.GetSocket(), Framed(9, 0, body, bodySize));
        }
        else
        {
            socket->Send({SteamKit::kLoopbackBroadcastAddress, testsupport::kHubBroadcastPort},
                         Framed(0, 0, body, bodySize));
        }
        pump(40);
        host.session.Disconnect({0, "done"});
        pump(2);
    }
    Net::NetworkClock::Install(nullptr);
    return 0;
}

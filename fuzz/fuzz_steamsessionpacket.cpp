// Fuzz target: datagrams arriving at a session member from one of its peers and from a
// stranger, over the Steam transport (fuzz_sessionpacket drives whole sessions over the hub's
// transport), down the whole receive path: the local-network socket (a datagram hub's endpoint),
// the Steam transport's channel byte, the transport's compact header and connection ids, a
// listening route of the peer, the peer's reliable link (order, stored packets, fragments,
// acknowledgements, inflation) and the message parser. Between datagrams the station takes a 20 ms
// pass as the session thread would, so acknowledgements, resends and keep-alives go out too. Input:
// fuzzdatagrams.h's records (sender 0: the peer's socket, 1: a stranger's).
//
// What must hold: every message delivered or introduced is one its source may send and no
// larger than the largest legal message; the link keeps no more than its bound of early
// packets.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "fuzzcheck.h"
#include "fuzzdatagrams.h"
#include "kits/steam/datagram/datagramhub.h"
#include "shared/network/session/sessionpeer.h"
#include "shared/network/steam/steamservice.h"
#include "shared/network/steam/steamtransport.h"
#include "support/hubtransport.h"

namespace
{
using fuzzsupport::Check;
namespace SM = Net::SessionMessage;

constexpr uint16_t kStationPort = 50000;
constexpr uint16_t kPeerPort = 50001;
constexpr uint16_t kStrangerPort = 50002;
// The id the transport gives the route (after its own broadcast connection); the seeds address
// their packets to it.
constexpr uint16_t kRouteId = 2;

bool PeerMayDeliver(uint8_t type)
{
    switch (type)
    {
        case SM::kIntegrityCheck:
        case SM::kRequestJoinResponse:
        case SM::kAddPeer:
        case SM::kRemovePeer:
        case SM::kDropoutPeer:
        case SM::kGameData:
        case SM::kGameVoice:
        case SM::kPeerVerification:
        case SM::kExtendedAck:
            return true;
        default:
            return false;
    }
}

// The station: a transport over the hub and, as a host sees a joining machine, a peer with one
// listening route to the peer's socket.
struct Station
{
    Station() : hub(clock, 1), netClock(clock)
    {
        Net::NetworkClock::Install(&netClock);
        transport = std::make_unique<Net::SteamTransport>(
            nullptr, std::make_unique<Net::SteamService::SocketInterface>(
                         hub.CreateEndpoint({SteamKit::kLoopbackAddress, kStationPort}),
                         hub.CreateEndpoint(
                             {SteamKit::kLoopbackBroadcastAddress, testsupport::kHubBroadcastPort}),
                         testsupport::kHubBroadcastPort));
        peer = std::make_unique<Net::Session::Peer>(*transport, 2, false, false,
                                                    std::vector<uint8_t>{}, 0);
        peer->SetHost(true);
        const std::unique_ptr<Net::Address> address =
            transport->CreateAddress("lan://127.0.0.1:" + std::to_string(kPeerPort));
        Check(address != nullptr);
        const Net::Session::Peer::Route* route = peer->AddRoute(*address, true);
        Check(route != nullptr && route->GetConnectionId() == kRouteId);
        senders[0] = hub.CreateEndpoint({SteamKit::kLoopbackAddress, kPeerPort});
        senders[1] = hub.CreateEndpoint({SteamKit::kLoopbackAddress, kStrangerPort});
    }
    ~Station()
    {
        peer.reset();
        transport.reset();
        Net::NetworkClock::Install(nullptr);
    }

    void Pass()
    {
        clock.Advance(20);
        transport->Process();
        peer->Update();
        for (const SM::MessagePtr& message : peer->TakeMessages())
        {
            // Null: bytes that decoded to no message, which the session skips.
            if (message)
            {
                Check(PeerMayDeliver(message->GetType()));
                Check(!message->IsValid() || message->GetSize() <= SM::kMaxMessageBytes);
            }
        }
        for (const Net::Session::Peer::Introduction& introduction : peer->TakeIntroductions())
        {
            const uint8_t type = introduction.message->GetType();
            Check(type == SM::kRequestJoin || type == SM::kRouteCheck);
            Check(introduction.source != nullptr);
        }
        Check(peer->GetLink().GetStoredCount() <= Net::PeerLink::kMaxStored);
        transport->Update();
        // Whatever the station answered is read and forgotten.
        std::vector<uint8_t> buffer(SteamKit::kMaxDatagramSize);
        size_t size = 0;
        SteamKit::DatagramAddress from;
        for (auto& sender : senders)
        {
            while (sender->Receive(buffer, &size, &from) != SteamKit::DatagramResult::WouldBlock)
            {
            }
        }
    }

    SteamKit::VirtualDatagramClock clock;
    SteamKit::DatagramHub hub;
    testsupport::HubClock netClock;
    std::unique_ptr<Net::SteamTransport> transport;
    std::unique_ptr<Net::Session::Peer> peer;
    std::unique_ptr<SteamKit::DatagramEndpoint> senders[2];
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Station station;
    for (const fuzzsupport::DatagramRecord& record : fuzzsupport::SplitDatagramRecords(data, size))
    {
        station.senders[record.sender & 1]->Send({SteamKit::kLoopbackAddress, kStationPort},
                                                 record.bytes);
        station.Pass();
    }
    // Long enough for a resend and a keep-alive.
    for (int pass = 0; pass < 30; ++pass)
    {
        station.Pass();
    }
    return 0;
}

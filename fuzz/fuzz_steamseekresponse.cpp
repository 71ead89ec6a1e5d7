// Fuzz target: what the local-network broadcast listener hears over the Steam transport
// (fuzz_seekresponse hands it packets directly). Each record of the input (fuzzdatagrams.h;
// sender 0 or 1: two other machines) is broadcast to the shared broadcast port and read by a
// station's Steam transport, whose broadcast connection hands it to the listener as an
// unconnected packet, as a session's is.
//
// What must hold: a seek is seen exactly when the datagram is a valid seek; a found session is
// reported exactly when the datagram is a seek response whose compressed form reads back and
// names an address, and then with that address and its session data.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "fuzzcheck.h"
#include "fuzzdatagrams.h"
#include "shared/network/session/broadcastlistener.h"
#include "shared/network/session/sessionmessage.h"
#include "shared/network/steam/steamservice.h"
#include "shared/network/steam/steamtransport.h"
#include "support/hubtransport.h"

namespace
{
using fuzzsupport::Check;
namespace SM = Net::SessionMessage;

constexpr uint16_t kStationPort = 50000;
constexpr uint16_t kOtherPorts[2] = {50001, 50002};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SteamKit::VirtualDatagramClock clock;
    SteamKit::DatagramHub hub(clock, 1);
    testsupport::HubClock netClock(clock);
    Net::NetworkClock::Install(&netClock);
    {
        Net::SteamTransport transport(
            nullptr, std::make_unique<Net::SteamService::SocketInterface>(
                         hub.CreateEndpoint({SteamKit::kLoopbackAddress, kStationPort}),
                         hub.CreateEndpoint(
                             {SteamKit::kLoopbackBroadcastAddress, testsupport::kHubBroadcastPort}),
                         testsupport::kHubBroadcastPort));
        Net::BroadcastListener listener(transport);
        Check(transport.GetBroadcastAddress() != nullptr);
        Check(transport.Connection(&listener, *transport.GetBroadcastAddress()) != 0);
        std::unique_ptr<SteamKit::DatagramEndpoint> others[2] = {
            hub.CreateEndpoint({SteamKit::kLoopbackAddress, kOtherPorts[0]}),
            hub.CreateEndpoint({SteamKit::kLoopbackAddress, kOtherPorts[1]})};
        const SteamKit::DatagramAddress broadcast{SteamKit::kLoopbackBroadcastAddress,
                                                  testsupport::kHubBroadcastPort};

        for (const fuzzsupport::DatagramRecord& record :
             fuzzsupport::SplitDatagramRecords(data, size))
        {
            // The bytes as the listener gets them: behind the transport's own channel byte and a
            // broadcast transport header.
            Net::Transport::Header header;
            uint8_t wire[Net::Transport::kMaxWireHeaderSize];
            std::vector<uint8_t> datagram{Net::Transport::kDefaultChannel};
            datagram.insert(datagram.end(), wire,
                            wire + Net::Transport::EncodeHeader(header, wire));
            datagram.insert(datagram.end(), record.bytes.begin(), record.bytes.end());
            others[record.sender & 1]->Send(broadcast, datagram);
            clock.Advance(20);
            transport.Process();
            transport.Update();

            const std::vector<uint8_t>& bytes = record.bytes;
            SM::SeekMessage seek;
            seek.Read(bytes.data(), bytes.size());
            Check(listener.TakeSeekSeen() ==
                  (!bytes.empty() && bytes[0] == SM::kSeek && seek.IsValid()));

            SM::SeekResponseMessage response;
            const bool read = SM::ReadCompressedSeekResponse(bytes.data(), bytes.size(), response);
            Check(!read || response.sessionData.size() <= SM::kSeekResponseBufferBytes);
            const std::unique_ptr<Net::Address> host =
                read ? transport.CreateAddress(response.hostAddress) : nullptr;
            std::vector<Net::SessionEventPtr> found = listener.TakeFoundEvents();
            Check(found.size() == (host ? 1u : 0u));
            if (host)
            {
                const auto& event = static_cast<const Net::SessionFoundEvent&>(*found.front());
                Check(event.hostAddress && event.hostAddress->Equals(*host));
                Check(event.sessionData == response.sessionData);
            }
        }
        transport.Close(listener.GetConnectionId());
    }
    Net::NetworkClock::Install(nullptr);
    return 0;
}

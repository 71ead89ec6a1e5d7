// Fuzz target: what reaches the Steam transport from outside: a peer-to-peer packet from a
// known peer (on the match or the party channel) or a local-network datagram. The first byte
// chooses the path, the rest is the packet. Whatever arrives, the transport processes it
// without fault, and its next update sends or drops everything it queued.

#include <arpa/inet.h>
#include <cstddef>

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "fuzzcheck.h"
#include "kits/steam/datagram/datagramhub.h"
#include "kits/steam/steamnetworking.h"
#include "kits/steam/steamoffline.h"
#include "shared/network/steam/steamservice.h"
#include "shared/network/steam/steamtransport.h"

using fuzzsupport::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
const CSteamID kPeer(200, 1, 1, 1);

// Holds the one packet of the input; every send succeeds, every session is up.
class OnePacketNetworking : public SteamKit::OfflineNetworking
{
public:
    bool SendP2PPacket(CSteamID, const void*, uint32_t, EP2PSend, int) override { return true; }
    bool GetP2PSessionState(CSteamID, P2PSessionState_t* state) override
    {
        *state = P2PSessionState_t{};
        return true;
    }
    bool IsP2PPacketAvailable(uint32_t* size, int channel) override
    {
        *size = channel == m_channel && !m_packets.empty()
                    ? static_cast<uint32_t>(m_packets.front().size())
                    : 0;
        return channel == m_channel && !m_packets.empty();
    }
    bool ReadP2PPacket(void* destination, uint32_t destinationSize, uint32_t* size,
                       CSteamID* remote, int channel) override
    {
        if (channel != m_channel || m_packets.empty() || m_packets.front().size() > destinationSize)
        {
            return false;
        }
        auto* out = static_cast<uint8_t*>(destination);
        for (size_t i = 0; i < m_packets.front().size(); ++i)
        {
            out[i] = m_packets.front()[i];
        }
        *size = static_cast<uint32_t>(m_packets.front().size());
        *remote = kPeer;
        m_packets.pop_front();
        return true;
    }
    void Queue(int channel, std::vector<uint8_t> packet)
    {
        m_channel = channel;
        m_packets.push_back(std::move(packet));
    }

private:
    int m_channel = 0;
    std::deque<std::vector<uint8_t>> m_packets;
};

class NoHandler : public Net::Transport::EventHandler
{
public:
    void OnDataPacket(uint16_t, uint16_t, const Net::Transport::Buffer&) override {}
    void OnPlatformPacket(const Net::Address&, const Net::Transport::Buffer&) override {}
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
    {
        return 0;
    }
    // Made once: the service opens sockets of its own, which the target does not use.
    static OnePacketNetworking networking;
    static Net::SteamService* service = []
    {
        SteamKit::SetNetworkingForTesting(&networking);
        auto* made = new Net::SteamService();
        made->SetSocketInterface(nullptr);
        return made;
    }();
    service->AddKnownP2PSession(kPeer);
    {
        SteamKit::VirtualDatagramClock clock;
        SteamKit::DatagramHub hub(clock, 1);
        auto sockets = std::make_unique<Net::SteamService::SocketInterface>(
            hub.CreateEndpoint({SteamKit::kLoopbackAddress, 0}), nullptr, 6112);
        const SteamKit::DatagramAddress local =
            sockets->GetLocalAddress() != nullptr
                ? SteamKit::DatagramAddress{SteamKit::kLoopbackAddress,
                                            ntohs(sockets->GetLocalAddress()
                                                      ->GetSocketAddress()
                                                      .sin_port)}
                : SteamKit::DatagramAddress{};
        NoHandler handler;
        Net::SteamTransport transport(&handler, std::move(sockets));

        const std::vector<uint8_t> packet(data + 1, data + size);
        if (data[0] & 1)
        {
            auto sender = hub.CreateEndpoint({SteamKit::kLoopbackAddress, 0});
            sender->Send(local, packet);
        }
        else
        {
            networking.Queue(data[0] & 2 ? Net::SteamTransport::kPartyChannel
                                         : Net::SteamTransport::kMatchChannel,
                             packet);
        }
        transport.Process();
        transport.Update();
        Check(transport.GetUnsentCount() == 0);
        Check(transport.GetCounters().oversizeReceived ==
              ((data[0] & 1) == 0 && (packet.empty() || packet.size() > 1200) ? 1u : 0u));
    }
    return 0;
}

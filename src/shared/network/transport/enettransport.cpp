/*
 * Links stations on one machine over ENet, with a host bound to 127.0.0.1. Once connected, both
 * ends send a greeting with their station number; until it arrives, a peer stands in m_byPeer with
 * station 0 and cannot be reached through Send. An accepted greeting enters it in m_byStation as
 * well, and from then on its packets become message events. Service pumps ENet and fills m_events,
 * which Poll hands to the caller, so Poll must be called regularly for links to progress. The maps
 * and the queue have no lock, so calls must not overlap.
 */
#include "shared/network/transport/enettransport.h"

#include <enet/enet.h>

#include <chrono>
#include <mutex>
#include <span>

#include "engine/base/bytereader.h"
#include "engine/base/bytewriter.h"
#include "engine/debug/trace.h"

namespace Net
{
namespace
{
constexpr uint32_t kGreeting = 0x48454C4F;  // "HELO"
constexpr size_t kHeaderSize = 4;
constexpr size_t kGreetingSize = kHeaderSize + 8;

// The program's channels in the order of their ENet channels (1 and up); others share 0.
constexpr uint32_t kKnownChannels[] = {
    0x53594E43,  // SYNC
    0x4D4F444D,  // MODM
    0x474D4343,  // GMCC
    0x474F424A,  // GOBJ
    0x534D5347,  // SMSG
    0x4D4D4667,  // MMFg
    0x424E4D4D,  // BNMM
    0x444F4E45,  // DONE (test programs)
};
// Eight known channels plus the shared channel 0 make nine; a new entry in the table needs a
// matching kENetChannelCount.
static_assert(std::size(kKnownChannels) + 1 == ENetTransport::kENetChannelCount);

bool InitialiseENet()
{
    // ENet is set up once per process. The result is kept, so a failed start is not tried again
    // and later calls return false too.
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] { ok = enet_initialize() == 0; });
    return ok;
}

bool SendPacket(ENetPeer* peer, uint8_t channel, const std::vector<uint8_t>& bytes)
{
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
    if (packet == nullptr)
    {
        return false;
    }
    if (enet_peer_send(peer, channel, packet) != 0)
    {
        // ENet takes ownership of a packet only when the send succeeds; after a failure it must be
        // destroyed here or it leaks.
        enet_packet_destroy(packet);
        return false;
    }
    return true;
}
}  // namespace

// ENet orders packets per channel, so a lost packet on one does not hold up the others. 0x474D4343
// stands at index 2 and gets channel 3; a code not in the table gets 0, which the greeting uses
// too.
uint8_t ENetTransport::GetENetChannel(uint32_t channel)
{
    for (size_t i = 0; i < std::size(kKnownChannels); ++i)
    {
        if (kKnownChannels[i] == channel)
        {
            return static_cast<uint8_t>(i + 1);
        }
    }
    return 0;
}

std::unique_ptr<ENetTransport> ENetTransport::Create(const Settings& settings)
{
    if (!InitialiseENet())
    {
        dbTracef("NET -- ENetTransport: ENet could not be initialised");
        return nullptr;
    }
    ENetAddress address{};
    enet_address_set_host(&address, "127.0.0.1");
    address.port = settings.port;
    ENetHost* host = enet_host_create(&address, settings.maxPeers, kENetChannelCount, 0, 0);
    if (host == nullptr)
    {
        dbTracef("NET -- ENetTransport: no host on 127.0.0.1:%u",
                 static_cast<unsigned>(settings.port));
        return nullptr;
    }
    // Reads back the port actually bound: with settings.port 0 the system picks one, and m_port
    // must hold that choice.
    ENetAddress bound{};
    if (enet_socket_get_address(host->socket, &bound) != 0)
    {
        enet_host_destroy(host);
        return nullptr;
    }
    return std::unique_ptr<ENetTransport>(new ENetTransport(settings, host, bound.port));
}

ENetTransport::ENetTransport(const Settings& settings, ENetHost* host, uint16_t port)
    : m_settings(settings), m_host(host), m_port(port)
{
}

ENetTransport::~ENetTransport()
{
    for (auto& [peer, station] : m_byPeer)
    {
        // A reset drops the link without telling the other side; call Disconnect first for an
        // orderly close.
        enet_peer_reset(peer);
    }
    enet_host_destroy(m_host);
}

// True means only that the attempt has begun. The link is usable once Poll delivers
// kPeerConnected, after the other side's greeting.
bool ENetTransport::Connect(uint16_t port)
{
    ENetAddress address{};
    enet_address_set_host(&address, "127.0.0.1");
    address.port = port;
    ENetPeer* peer = enet_host_connect(m_host, &address, kENetChannelCount, 0);
    if (peer == nullptr)
    {
        return false;
    }
    enet_peer_timeout(peer, 0, m_settings.timeoutMillis, m_settings.timeoutMillis);
    m_byPeer[peer] = 0;
    m_outgoing.insert(peer);
    return true;
}

// False for a station that has not greeted yet, even if Connect opened its link, because the
// lookup goes through m_byStation.
bool ENetTransport::IsOutgoingLink(uint64_t station) const
{
    const auto found = m_byStation.find(station);
    return found != m_byStation.end() && m_outgoing.count(found->second) != 0;
}

void ENetTransport::Service(uint32_t waitMillis)
{
    ENetEvent event;
    uint32_t wait = waitMillis;
    while (enet_host_service(m_host, &event, wait) > 0)
    {
        // Only the first call may wait; the rest drain what is already there, so a steady stream
        // does not add a wait per event.
        wait = 0;
        switch (event.type)
        {
            case ENET_EVENT_TYPE_CONNECT:
            {
                enet_peer_timeout(event.peer, 0, m_settings.timeoutMillis,
                                  m_settings.timeoutMillis);
                // Adds a peer that connected to us; for one opened by Connect the entry exists and
                // is kept.
                m_byPeer.try_emplace(event.peer, 0);
                std::vector<uint8_t> greeting;
                base::ByteWriter writer(greeting);
                writer.WriteU32(kGreeting);
                writer.WriteU64(m_settings.localStation);
                SendPacket(event.peer, 0, greeting);
                break;
            }
            case ENET_EVENT_TYPE_RECEIVE:
                OnReceive(event.peer, event.packet->data, event.packet->dataLength);
                enet_packet_destroy(event.packet);
                break;
            case ENET_EVENT_TYPE_DISCONNECT:
                OnLost(event.peer);
                break;
            case ENET_EVENT_TYPE_NONE:
                break;
        }
    }
}

void ENetTransport::OnReceive(ENetPeer* peer, const uint8_t* data, size_t size)
{
    const auto found = m_byPeer.find(peer);
    base::ByteReader reader({data, size});
    uint32_t code = 0;
    if (found == m_byPeer.end() || !reader.ReadU32(code))
    {
        return;
    }
    if (found->second == 0)
    {
        // Only the greeting is accepted before the peer is known.
        uint64_t station = 0;
        // A greeting is exactly 12 bytes, the 4-byte code and the 8-byte station. Anything else is
        // ignored and the peer stays unknown.
        if (code != kGreeting || size != kGreetingSize || !reader.ReadU64(station))
        {
            return;
        }
        // Station 0 is the mark for "not greeted", our own number would be a link to ourselves,
        // and a number in use would overwrite the existing peer in m_byStation.
        if (station == 0 || station == m_settings.localStation || m_byStation.count(station) != 0)
        {
            dbTracef("NET -- ENetTransport: refused a link greeting as station %I64x", station);
            enet_peer_disconnect_now(peer, 0);
            // enet_peer_disconnect_now raises no disconnect event on this side, so OnLost will not
            // remove the entry.
            m_byPeer.erase(found);
            return;
        }
        found->second = station;
        m_byStation[station] = peer;
        m_events.push_back({StationLinkEvent::kPeerConnected, station, 0, {}});
        return;
    }
    std::span<const uint8_t> body;
    reader.Take(reader.GetRemaining(), body);
    StationLinkEvent event{StationLinkEvent::kMessage, found->second, code, {}};
    // Copied, because Service destroys the ENet packet as soon as this method returns.
    event.body.assign(body.begin(), body.end());
    m_events.push_back(std::move(event));
}

void ENetTransport::OnLost(ENetPeer* peer)
{
    const auto found = m_byPeer.find(peer);
    if (found == m_byPeer.end())
    {
        return;
    }
    // A peer lost before its greeting was never announced, so it raises no kPeerLost.
    if (found->second != 0)
    {
        m_byStation.erase(found->second);
        m_events.push_back({StationLinkEvent::kPeerLost, found->second, 0, {}});
    }
    m_byPeer.erase(found);
    m_outgoing.erase(peer);
}

// The packet is the 4-byte channel code, then the body: 100 bytes travel as 104. The receiver
// takes the channel from that code, as several may share ENet channel 0. True means handed to
// ENet, not delivered.
bool ENetTransport::Send(uint64_t station, uint32_t channel, const std::vector<uint8_t>& body)
{
    const auto found = m_byStation.find(station);
    if (found == m_byStation.end())
    {
        return false;
    }
    std::vector<uint8_t> bytes;
    bytes.reserve(kHeaderSize + body.size());
    base::ByteWriter writer(bytes);
    writer.WriteU32(channel);
    writer.WriteBytes(body);
    if (!SendPacket(found->second, GetENetChannel(channel), bytes))
    {
        return false;
    }
    // Lock-step waits on every frame: out at once rather than at the next service.
    enet_host_flush(m_host);
    return true;
}

// Appends to `out` and keeps what it already holds; it does not wait for traffic.
void ENetTransport::Poll(std::vector<StationLinkEvent>& out)
{
    Service(0);
    for (StationLinkEvent& event : m_events)
    {
        out.push_back(std::move(event));
    }
    m_events.clear();
}

// 0 also stands for a station without a link, so it does not prove a fast one.
uint32_t ENetTransport::GetRoundTripMs(uint64_t station) const
{
    const auto found = m_byStation.find(station);
    return found != m_byStation.end() && found->second != nullptr ? found->second->roundTripTime
                                                                  : 0;
}

void ENetTransport::Disconnect()
{
    for (auto& [peer, station] : m_byPeer)
    {
        // Lets packets already queued go out before the link closes.
        enet_peer_disconnect_later(peer, 0);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    // Each disconnect event reaches OnLost, which removes the peer from m_byPeer and so ends the
    // loop early. A peer that does not answer holds the caller for about three seconds, then is
    // reset below.
    while (!m_byPeer.empty() && std::chrono::steady_clock::now() < deadline)
    {
        Service(20);
    }
    for (auto& [peer, station] : m_byPeer)
    {
        enet_peer_reset(peer);
    }
    m_byPeer.clear();
    m_byStation.clear();
    m_outgoing.clear();
}
}  // namespace Net

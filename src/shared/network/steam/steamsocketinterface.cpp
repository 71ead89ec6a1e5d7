// The local-network sockets of the Steam service set.

#include <arpa/inet.h>

#include <charconv>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/debug/trace.h"
#include "kits/steam/datagram/lossydatagramendpoint.h"
#include "kits/steam/datagram/udpdatagramendpoint.h"
#include "shared/network/steam/steamservice.h"

namespace Net
{
namespace
{
using SteamKit::DatagramAddress;
using SteamKit::DatagramResult;

using SteamKit::ToDatagramAddress;
using SteamKit::ToSocketAddress;

// Names a result for traces. Error leaves the switch, so it shares the final text with any value
// outside the enumeration.
const char* ResultName(DatagramResult result)
{
    switch (result)
    {
        case DatagramResult::Ok:
            return "ok";
        case DatagramResult::WouldBlock:
            return "would block";
        case DatagramResult::TooLarge:
            return "too large";
        case DatagramResult::Error:
            break;
    }
    return "socket error";
}
}  // namespace

// Reads the port from the environment on each call. An unset variable falls back to the default
// silently, an unusable one with a trace.
uint16_t SteamService::SocketInterface::DefaultBroadcastPort()
{
    const char* value = std::getenv(kBroadcastPortVariable);
    if (value == nullptr)
    {
        return kDefaultBroadcastPort;
    }
    const std::string_view text(value);
    uint32_t port = 0;
    const auto read = std::from_chars(text.data(), text.data() + text.size(), port);
    // The whole text must be a number from 1 to 65535. "27015x" stops before the end, "70000"
    // parses into 32 bits but fails the range, and an empty value gives an error code.
    if (read.ec != std::errc() || read.ptr != text.data() + text.size() || port == 0 ||
        port > 65535)
    {
        dbTracef("SteamService::SocketInterface: %s=%s is not a port; using %u",
                 kBroadcastPortVariable, value, static_cast<unsigned>(kDefaultBroadcastPort));
        return kDefaultBroadcastPort;
    }
    return static_cast<uint16_t>(port);
}

// The two sockets fail independently: a missing one is traced and passed on as null, and an object
// is still returned. Callers therefore never get null here, but sends and receives on a missing
// socket yield nothing.
std::unique_ptr<SteamService::SocketInterface> SteamService::SocketInterface::OpenUdp(
    uint16_t broadcastPort, uint16_t localPort)
{
    std::string error;
    auto broadcast = SteamKit::OpenUdpDatagramEndpoint(
        {SteamKit::kLoopbackBroadcastAddress, broadcastPort}, &error);
    if (broadcast == nullptr)
    {
        dbTracef(
            "SteamService::SocketInterface: unable to create broadcast socket (%s); broadcasts "
            "unavailable",
            error.c_str());
    }
    // Emptied so that the second trace cannot show the text of the first failure.
    error.clear();
    auto local = SteamKit::OpenUdpDatagramEndpoint({SteamKit::kLoopbackAddress, localPort}, &error);
    if (local == nullptr)
    {
        dbTracef(
            "SteamService::SocketInterface: failed to create local socket (%s); network "
            "unavailable",
            error.c_str());
    }
    return std::make_unique<SocketInterface>(std::move(local), std::move(broadcast), broadcastPort);
}

// The local address is taken from m_local, since the parameter is empty once moved from; this
// relies on m_local being declared before m_localAddress. The broadcast address is built from the
// port alone and exists even when the broadcast socket does not.
SteamService::SocketInterface::SocketInterface(
    std::unique_ptr<SteamKit::DatagramEndpoint> local,
    std::unique_ptr<SteamKit::DatagramEndpoint> broadcast, uint16_t broadcastPort)
    : m_local(std::move(local)),
      m_broadcast(std::move(broadcast)),
      m_localAddress(
          ToSocketAddress(m_local != nullptr ? m_local->GetBoundAddress() : DatagramAddress{})),
      m_broadcastAddress(
          ToSocketAddress(DatagramAddress{SteamKit::kLoopbackBroadcastAddress, broadcastPort}))
{
}

SteamService::SocketInterface::~SocketInterface() = default;

const SteamAddress* SteamService::SocketInterface::GetLocalAddress() const
{
    // Without a local socket m_localAddress still holds a blank address, so null is what tells
    // callers there is none.
    return m_local != nullptr ? &m_localAddress : nullptr;
}

// Opens the new socket before giving up the old one, so a failed move leaves the current socket
// and address working. Moving to the port already bound succeeds without reopening.
bool SteamService::SocketInterface::MoveLocalSocket(uint16_t port)
{
    if (m_local != nullptr && m_local->GetBoundAddress().port == port)
    {
        return true;
    }
    std::string error;
    auto local = SteamKit::OpenUdpDatagramEndpoint({SteamKit::kLoopbackAddress, port}, &error);
    if (local == nullptr)
    {
        dbTracef("SteamService::SocketInterface: unable to move the local socket to port %u (%s)",
                 static_cast<unsigned>(port), error.c_str());
        return false;
    }
    // The assignment destroys the old socket. The address must follow it, because GetLocalAddress
    // hands out a pointer to m_localAddress and its holders then read the new port.
    m_local = std::move(local);
    m_localAddress = SteamAddress(ToSocketAddress(m_local->GetBoundAddress()));
    return true;
}

// Returns the size of the next non-empty datagram, or 0 when nothing waits, the read fails or the
// socket is absent. The buffer must hold kMaxDatagramSize bytes, as no length is passed in. The
// sender is written only along with a positive size.
int32_t SteamService::SocketInterface::ReceivePacket(SteamAddress& from, uint8_t* buffer,
                                                     int32_t socket)
{
    SteamKit::DatagramEndpoint* endpoint = socket == kBroadcastSocket ? m_broadcast.get()
                                           : socket == kLocalSocket   ? m_local.get()
                                                                      : nullptr;
    if (endpoint == nullptr || buffer == nullptr)
    {
        return 0;
    }
    for (;;)
    {
        size_t size = 0;
        DatagramAddress source;
        const DatagramResult result =
            endpoint->Receive({buffer, static_cast<size_t>(kMaxDatagramSize)}, &size, &source);
        if (result == DatagramResult::TooLarge)
        {
            ++m_oversize;  // dropped whole by the endpoint; the next one may be fine
            continue;
        }
        if (result == DatagramResult::Error)
        {
            dbTracef("SteamService::ReceivePacket: error receiving packet (%s)",
                     ResultName(result));
            return 0;
        }
        // What is left here is WouldBlock: the queue is empty, which is the normal end and is not
        // traced.
        if (result != DatagramResult::Ok)
        {
            return 0;
        }
        if (size == 0)
        {
            continue;  // carries nothing; stopping here would hold up the datagrams behind it
        }
        from = SteamAddress(ToSocketAddress(source));
        return static_cast<int32_t>(size);
    }
}

// Packets leave from the local socket, those to the broadcast address included; the broadcast
// socket is only read. False with wouldBlock set means the same packet may be tried again, false
// without it means the packet is lost.
bool SteamService::SocketInterface::SendPacket(int32_t length, const SteamAddress& to,
                                               const uint8_t* data, bool& wouldBlock)
{
    // Cleared before the argument checks, so a rejected packet never looks like one worth
    // retrying.
    wouldBlock = false;
    if (m_local == nullptr || length <= 0 || length > kMaxDatagramSize || data == nullptr ||
        to.GetKind() != SteamAddress::kKindSocket)
    {
        return false;
    }
    const DatagramResult result = m_local->Send(ToDatagramAddress(to.GetSocketAddress()),
                                                {data, static_cast<size_t>(length)});
    if (result == DatagramResult::Ok)
    {
        return true;
    }
    if (result == DatagramResult::WouldBlock)
    {
        wouldBlock = true;
        dbTracef("SteamService::SendPacket: blocked sending packet to %s - will retry",
                 to.ToString().c_str());
        return false;
    }
    dbTracef("SteamService::SendPacket: failed to send packet to %s (%s)", to.ToString().c_str(),
             ResultName(result));
    return false;
}
}  // namespace Net

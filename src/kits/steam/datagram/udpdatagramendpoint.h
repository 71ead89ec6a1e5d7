#pragma once

// The datagram endpoint over a non-blocking UDP socket. It binds only 127.0.0.1 (each
// instance at a port of its own) or 127.255.255.255 (shared by every instance on the machine
// through SO_REUSEADDR; it receives what is broadcast there, which a socket bound to 127.0.0.1
// does not). Every socket may send to the broadcast address (SO_BROADCAST).

#include <netinet/in.h>

#include <memory>
#include <string>

#include "kits/steam/datagram/datagramendpoint.h"

namespace SteamKit
{
// The socket form of an address (family AF_INET, network byte order) and back.
sockaddr_in ToSocketAddress(const DatagramAddress& address);
DatagramAddress ToDatagramAddress(const sockaddr_in& address);

class UdpDatagramEndpoint final : public DatagramEndpoint
{
public:
    // Opens a socket bound to `bind` (port 0: one the system picks). Null, with the reason in
    // `*error` when given, when the address is not one of the two above or the bind fails.
    static std::unique_ptr<UdpDatagramEndpoint> Open(const DatagramAddress& bind,
                                                     std::string* error = nullptr);
    ~UdpDatagramEndpoint() override;
    UdpDatagramEndpoint(const UdpDatagramEndpoint&) = delete;
    UdpDatagramEndpoint& operator=(const UdpDatagramEndpoint&) = delete;

    DatagramResult Send(const DatagramAddress& to, std::span<const uint8_t> bytes) override;
    DatagramResult Receive(std::span<uint8_t> buffer, size_t* size, DatagramAddress* from) override;
    DatagramAddress GetBoundAddress() const override { return m_bound; }

    // The socket, for a caller that waits until it is readable (poll).
    int GetDescriptor() const { return m_fd; }

private:
    UdpDatagramEndpoint(int fd, const DatagramAddress& bound) : m_fd(fd), m_bound(bound) {}

    int m_fd = -1;
    DatagramAddress m_bound;
};
}  // namespace SteamKit

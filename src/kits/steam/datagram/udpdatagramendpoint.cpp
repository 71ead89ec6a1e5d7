#include "kits/steam/datagram/udpdatagramendpoint.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace SteamKit
{
sockaddr_in ToSocketAddress(const DatagramAddress& address)
{
    sockaddr_in out{};
    out.sin_family = AF_INET;
    out.sin_addr.s_addr = htonl(address.ip);
    out.sin_port = htons(address.port);
    return out;
}

DatagramAddress ToDatagramAddress(const sockaddr_in& address)
{
    return DatagramAddress{ntohl(address.sin_addr.s_addr), ntohs(address.sin_port)};
}

namespace
{

void SetError(std::string* error, const std::string& text)
{
    if (error != nullptr)
    {
        *error = text;
    }
}

bool SetOption(int fd, int option)
{
    const int on = 1;
    return setsockopt(fd, SOL_SOCKET, option, &on, sizeof(on)) == 0;
}
}  // namespace

std::unique_ptr<UdpDatagramEndpoint> UdpDatagramEndpoint::Open(const DatagramAddress& bind,
                                                               std::string* error)
{
    if (!IsBindableDatagramAddress(bind.ip))
    {
        SetError(error, "refusing to bind " + bind.ToString() +
                            ": only 127.0.0.1 and 127.255.255.255 are allowed");
        return nullptr;
    }
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
    {
        SetError(error, std::string("socket: ") + std::strerror(errno));
        return nullptr;
    }
    const bool shared = bind.ip == kLoopbackBroadcastAddress;
    if (!SetOption(fd, SO_BROADCAST) || (shared && !SetOption(fd, SO_REUSEADDR)))
    {
        SetError(error, std::string("setsockopt: ") + std::strerror(errno));
        close(fd);
        return nullptr;
    }
    sockaddr_in address = ToSocketAddress(bind);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
    {
        SetError(error, "bind " + bind.ToString() + ": " + std::strerror(errno));
        close(fd);
        return nullptr;
    }
    socklen_t length = sizeof(address);
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    {
        SetError(error, std::string("getsockname: ") + std::strerror(errno));
        close(fd);
        return nullptr;
    }
    const DatagramAddress bound = ToDatagramAddress(address);
    return std::unique_ptr<UdpDatagramEndpoint>(new UdpDatagramEndpoint(fd, bound));
}

UdpDatagramEndpoint::~UdpDatagramEndpoint()
{
    if (m_fd >= 0)
    {
        close(m_fd);
    }
}

DatagramResult UdpDatagramEndpoint::Send(const DatagramAddress& to, std::span<const uint8_t> bytes)
{
    if (bytes.size() > kMaxDatagramSize)
    {
        return DatagramResult::TooLarge;
    }
    const sockaddr_in address = ToSocketAddress(to);
    for (;;)
    {
        const ssize_t sent = sendto(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL,
                                    reinterpret_cast<const sockaddr*>(&address), sizeof(address));
        if (sent >= 0)
        {
            return static_cast<size_t>(sent) == bytes.size() ? DatagramResult::Ok
                                                             : DatagramResult::Error;
        }
        if (errno == EINTR)
        {
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS)
        {
            return DatagramResult::WouldBlock;
        }
        if (errno == EMSGSIZE)
        {
            return DatagramResult::TooLarge;
        }
        return DatagramResult::Error;
    }
}

DatagramResult UdpDatagramEndpoint::Receive(std::span<uint8_t> buffer, size_t* size,
                                            DatagramAddress* from)
{
    for (;;)
    {
        sockaddr_in source{};
        socklen_t length = sizeof(source);
        // MSG_TRUNC answers the datagram's whole length, so one that did not fit is known and
        // dropped rather than delivered cut short.
        const ssize_t received = recvfrom(m_fd, buffer.data(), buffer.size(), MSG_TRUNC,
                                          reinterpret_cast<sockaddr*>(&source), &length);
        if (received < 0)
        {
            if (errno == EINTR)
            {
                continue;
            }
            // A refused earlier send (ICMP port unreachable) reports here; it is no datagram.
            if (errno == ECONNREFUSED)
            {
                continue;
            }
            return errno == EAGAIN || errno == EWOULDBLOCK ? DatagramResult::WouldBlock
                                                           : DatagramResult::Error;
        }
        if (static_cast<size_t>(received) > buffer.size())
        {
            return DatagramResult::TooLarge;
        }
        if (size != nullptr)
        {
            *size = static_cast<size_t>(received);
        }
        if (from != nullptr)
        {
            *from = ToDatagramAddress(source);
        }
        return DatagramResult::Ok;
    }
}
}  // namespace SteamKit

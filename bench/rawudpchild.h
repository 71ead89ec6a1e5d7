// A forked child with a bare UDP socket on 127.0.0.1: the raw reference the two-process network
// benchmarks measure their stacks against.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <span>
#include <vector>

#include "kits/steam/datagram/udpdatagramendpoint.h"

// The child's process, ended when this goes.
struct RawUdpChild
{
    pid_t pid = -1;
    SteamKit::DatagramAddress address;

    RawUdpChild() = default;
    RawUdpChild(const RawUdpChild&) = delete;
    RawUdpChild& operator=(const RawUdpChild&) = delete;
    ~RawUdpChild()
    {
        if (pid > 0)
        {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

// Forks the child: it opens its socket, passes the port to the parent through a pipe and then
// calls `answer(socket, from, datagram)` for every datagram it receives until it is killed.
// False when the child gave no port.
template <class Answer>
bool StartRawUdpChild(RawUdpChild& child, Answer answer)
{
    int ports[2];
    if (pipe(ports) != 0)
    {
        return false;
    }
    child.pid = fork();
    if (child.pid == 0)
    {
        close(ports[0]);
        auto socket = SteamKit::UdpDatagramEndpoint::Open({SteamKit::kLoopbackAddress, 0});
        const uint16_t port = socket != nullptr ? socket->GetBoundAddress().port : 0;
        if (write(ports[1], &port, sizeof(port)) != sizeof(port) || socket == nullptr)
        {
            _exit(1);
        }
        std::vector<uint8_t> buffer(SteamKit::kMaxDatagramSize);
        for (;;)
        {
            pollfd waiting{socket->GetDescriptor(), POLLIN, 0};
            poll(&waiting, 1, 100);
            size_t size = 0;
            SteamKit::DatagramAddress from;
            while (socket->Receive(buffer, &size, &from) == SteamKit::DatagramResult::Ok)
            {
                answer(*socket, from, std::span<const uint8_t>(buffer.data(), size));
            }
        }
    }
    close(ports[1]);
    uint16_t port = 0;
    const bool read = ::read(ports[0], &port, sizeof(port)) == sizeof(port);
    close(ports[0]);
    child.address = {SteamKit::kLoopbackAddress, port};
    return read && port != 0;
}

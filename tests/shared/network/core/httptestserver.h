#pragma once

// Test support for the HTTP request job: a cpp-httplib server on 127.0.0.1 at a free port,
// run on a thread of its own for the test's life; a listening socket that accepts and never
// answers; a virtual network clock; and stepping a job until it finishes (bounded by wall
// time, since the local server answers in real time).

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "shared/network/core/asyncjob.h"
#include "shared/network/core/networkclock.h"

namespace httptest
{
class TestServer
{
public:
    // Set the routes on `server` before Start.
    httplib::Server server;

    void Start()
    {
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        // Stopping works once the server runs; it hears connections from the bind on.
        while (!server.is_running())
        {
            std::this_thread::yield();
        }
    }
    ~TestServer()
    {
        server.stop();
        if (thread.joinable())
        {
            thread.join();
        }
    }
    std::string HostPort() const { return "127.0.0.1:" + std::to_string(port); }

    int port = 0;
    std::thread thread;
};

// Accepts connections (the kernel's backlog) and never reads or answers.
class SilentServer
{
public:
    SilentServer()
    {
        socketFd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        listen(socketFd, 4);
        socklen_t length = sizeof(address);
        getsockname(socketFd, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
    }
    ~SilentServer() { close(socketFd); }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;
    std::string HostPort() const { return "127.0.0.1:" + std::to_string(port); }

    int socketFd = -1;
    int port = 0;
};

class VirtualClock : public Net::NetworkClock
{
public:
    VirtualClock() { Install(this); }
    ~VirtualClock() override { Install(nullptr); }
    VirtualClock(const VirtualClock&) = delete;
    VirtualClock& operator=(const VirtualClock&) = delete;
    uint32_t GetTimeMilliseconds() override { return now; }
    uint32_t now = 5000;
};

// Steps `step` until it answers finished or `until` holds; false when neither happened
// within a few seconds of wall time.
inline bool StepUntil(
    const std::function<Net::JobState()>& step,
    const std::function<bool()>& until = [] { return false; })
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (step() == Net::kJobFinished || until())
        {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}
}  // namespace httptest

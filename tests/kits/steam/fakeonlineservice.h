#pragma once

// A small stand-in for the online service in the test's own thread: a listening socket on
// 127.0.0.1 (a free port), pumped by the test; it lets known users in, answers heartbeats with
// its own, and can fall silent, go away, come back on the same port or send any frame.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kits/steam/protocol/frame.h"
#include "kits/steam/protocol/framereader.h"
#include "kits/steam/steamclient.h"

namespace SteamKitTest
{
class VirtualClock : public SteamKit::Clock
{
public:
    int64_t NowMs() override { return now; }
    int64_t now = 1'000'000;
};

class FakeOnlineService
{
public:
    struct Connection
    {
        int fd = -1;
        SteamKit::Protocol::FrameReader reader;
        std::string user;  // empty until its Hello was answered
    };

    FakeOnlineService();
    ~FakeOnlineService();

    uint16_t GetPort() const { return m_port; }
    // Known users: name -> account id.
    void AddUser(const std::string& name, uint32_t accountID) { m_users[name] = accountID; }
    // The HTTP port its Hello answers announce (0: none).
    void SetHttpPort(uint16_t port) { m_httpPort = port; }

    // Answers calls of `kind` with the body the handler makes; a handler answering false sends
    // no answer.
    using Handler =
        std::function<bool(const SteamKit::Protocol::Frame& call, std::vector<uint8_t>& answer)>;
    void SetHandler(SteamKit::Protocol::FrameKind kind, Handler handler)
    {
        m_handlers[kind] = std::move(handler);
    }

    // Accepts, reads and answers; sends a heartbeat to each connection unless silent.
    void Pump();
    void SetSilent(bool silent) { m_silent = silent; }
    // Deaf: goes on sending heartbeats but reads nothing more.
    void SetDeaf(bool deaf) { m_deaf = deaf; }
    // Closes the listener and every connection; Listen opens it again on the same port.
    void GoAway();
    void Listen();

    // Sends a frame to every logged-in connection.
    void SendToAll(SteamKit::Protocol::FrameKind kind, uint32_t callID,
                   const std::vector<uint8_t>& body);
    void SendRawToAll(const std::vector<uint8_t>& bytes);

    int GetHelloCount() const { return m_hellos; }
    size_t GetConnectionCount() const { return m_connections.size(); }
    // Every frame received (heartbeats left out).
    const std::vector<SteamKit::Protocol::Frame>& GetReceived() const { return m_received; }
    size_t CountReceived(SteamKit::Protocol::FrameKind kind) const;

private:
    void Answer(Connection& connection, const SteamKit::Protocol::Frame& frame);
    void Write(Connection& connection, const std::vector<uint8_t>& bytes);

    int m_listener = -1;
    uint16_t m_port = 0;
    bool m_silent = false;
    bool m_deaf = false;
    int m_hellos = 0;
    uint16_t m_httpPort = 0;
    std::map<std::string, uint32_t> m_users;
    std::map<SteamKit::Protocol::FrameKind, Handler> m_handlers;
    std::vector<Connection> m_connections;
    std::vector<SteamKit::Protocol::Frame> m_received;
};
}  // namespace SteamKitTest

#pragma once

// One non-blocking TCP connection to the online service, IPv4 only. Nothing here waits: a
// connect is started and then checked by Poll; sends are queued and written as the socket
// takes them; reads take what has arrived.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace SteamKit::Online
{
class OnlineSocket
{
public:
    enum class State
    {
        Closed,
        Connecting,
        Connected,
    };

    OnlineSocket() = default;
    ~OnlineSocket();
    OnlineSocket(const OnlineSocket&) = delete;
    OnlineSocket& operator=(const OnlineSocket&) = delete;

    // Starts connecting to `host` (a dotted IPv4 address or "localhost") and `port`; false when
    // the address is not one or no socket could be made (the socket is then Closed).
    bool Connect(const std::string& host, uint16_t port);
    void Close();

    // Moves a connect on: Connected once the service took it; Closed when it was refused.
    State Poll();
    State GetState() const { return m_state; }

    // Queues bytes and writes what the socket takes now; false when the connection broke
    // (then Closed).
    bool Send(std::span<const uint8_t> bytes);
    bool Flush();
    // Appends what has arrived to `out`; false when the peer closed or the connection broke
    // (then Closed; what arrived before is still appended).
    bool Receive(std::vector<uint8_t>& out);

    // Waits at most `timeoutMs` for bytes to read (or the connect to end).
    void WaitReadable(int timeoutMs) const;
    size_t GetQueuedBytes() const { return m_output.size() - m_outputStart; }

private:
    int m_fd = -1;
    State m_state = State::Closed;
    std::vector<uint8_t> m_output;
    size_t m_outputStart = 0;
};
}  // namespace SteamKit::Online

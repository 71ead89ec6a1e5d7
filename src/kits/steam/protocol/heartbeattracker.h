#pragma once

// The liveness rule of a connection, on a clock the owner passes in (milliseconds; tests use a
// virtual one): a heartbeat goes out every second, and a peer from which nothing arrived for
// 5 s is dropped. The service drops the connection and logs its user off; the kit's client,
// built with Reconnect::Every2s, then tries to connect again every 2 s until it is back.
// Any frame from the peer counts as hearing from it.

#include <cstdint>

namespace SteamKit::Protocol
{
enum class LinkAction
{
    None,
    SendHeartbeat,
    Drop,       // the peer fell silent: close the connection (once per connection)
    Reconnect,  // try to connect again (the kit's client only)
};

class HeartbeatTracker
{
public:
    static constexpr int64_t kHeartbeatIntervalMs = 1000;
    static constexpr int64_t kSilenceLimitMs = 5000;
    static constexpr int64_t kReconnectIntervalMs = 2000;

    enum class Reconnect
    {
        Never,    // the service
        Every2s,  // the kit's client
    };

    explicit HeartbeatTracker(Reconnect reconnect) : m_reconnect(reconnect) {}

    // A connection was made (or made again).
    void OnConnected(int64_t nowMs);
    // The connection ended some other way (closed by the peer, a connect attempt failed); the
    // client tries again 2 s later.
    void OnDisconnected(int64_t nowMs);
    // A frame arrived from the peer.
    void OnHeard(int64_t nowMs);

    // What is due at `nowMs`: at most one action a call, a drop before a heartbeat.
    LinkAction Tick(int64_t nowMs);

    bool IsConnected() const { return m_connected; }

private:
    Reconnect m_reconnect;
    bool m_connected = false;
    bool m_reconnectPending = false;
    int64_t m_lastHeardMs = 0;
    int64_t m_nextHeartbeatMs = 0;
    int64_t m_nextReconnectMs = 0;
};
}  // namespace SteamKit::Protocol

#include "kits/steam/protocol/heartbeattracker.h"

namespace SteamKit::Protocol
{
void HeartbeatTracker::OnConnected(int64_t nowMs)
{
    m_connected = true;
    m_reconnectPending = false;
    m_lastHeardMs = nowMs;
    m_nextHeartbeatMs = nowMs + kHeartbeatIntervalMs;
}

void HeartbeatTracker::OnDisconnected(int64_t nowMs)
{
    m_connected = false;
    m_reconnectPending = m_reconnect == Reconnect::Every2s;
    m_nextReconnectMs = nowMs + kReconnectIntervalMs;
}

void HeartbeatTracker::OnHeard(int64_t nowMs)
{
    if (m_connected && nowMs > m_lastHeardMs)
    {
        m_lastHeardMs = nowMs;
    }
}

LinkAction HeartbeatTracker::Tick(int64_t nowMs)
{
    if (m_connected)
    {
        if (nowMs - m_lastHeardMs >= kSilenceLimitMs)
        {
            OnDisconnected(nowMs);
            return LinkAction::Drop;
        }
        if (nowMs >= m_nextHeartbeatMs)
        {
            // A late tick sends one heartbeat, not the ones it missed.
            m_nextHeartbeatMs = nowMs + kHeartbeatIntervalMs;
            return LinkAction::SendHeartbeat;
        }
        return LinkAction::None;
    }
    if (m_reconnectPending && nowMs >= m_nextReconnectMs)
    {
        // The attempt's outcome arrives through OnConnected or OnDisconnected; until then the
        // next one stays 2 s away.
        m_nextReconnectMs = nowMs + kReconnectIntervalMs;
        return LinkAction::Reconnect;
    }
    return LinkAction::None;
}
}  // namespace SteamKit::Protocol

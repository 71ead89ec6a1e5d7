#include "shared/network/session/messageinternal.h"

#include <algorithm>
#include <mutex>

#include "engine/debug/trace.h"
#include "shared/network/session/matchsession.h"
#include "shared/network/session/networkmessage.h"
#include "shared/network/transport/stationlink.h"

namespace Net
{
MessageInternal::MessageInternal(StationLink& transport, MatchSession& match)
    : m_transport(transport), m_match(match)
{
}

MessageInternal::~MessageInternal() = default;

void MessageInternal::FormatChannel(uint32_t channel, char (&text)[5])
{
    for (int i = 0; i < 4; ++i)
    {
        const char c = static_cast<char>((channel >> (24 - 8 * i)) & 0xFF);
        text[i] = (c >= 0x20 && c < 0x7F) ? c : '?';
    }
    text[4] = '\0';
}

bool MessageInternal::CreateChannel(uint32_t channel, bool, bool)
{
    std::lock_guard lock(m_mutex);
    char name[5];
    FormatChannel(channel, name);
    if (HasChannel(channel))
    {
        dbTracef("MessageInternal::CreateChannel: Channel %s already exists", name);
        return false;
    }
    m_channels.push_back(channel);
    dbTracef("MessageInternal::CreateChannel: Created channel %s", name);
    return true;
}

bool MessageInternal::DestroyChannel(uint32_t channel)
{
    std::lock_guard lock(m_mutex);
    const auto found = std::find(m_channels.begin(), m_channels.end(), channel);
    if (found == m_channels.end())
    {
        char name[5];
        FormatChannel(channel, name);
        dbTracef("MessageInternal::DestroyChannel: Channel %s does not exist", name);
        return false;
    }
    m_channels.erase(found);
    return true;
}

bool MessageInternal::HasChannel(uint32_t channel) const
{
    std::lock_guard lock(m_mutex);
    return std::find(m_channels.begin(), m_channels.end(), channel) != m_channels.end();
}

bool MessageInternal::SendToAll(const NetworkMessage& message)
{
    std::lock_guard lock(m_mutex);
    if (!m_match.IsConnected())
    {
        return false;
    }
    for (const uint64_t station : m_match.GetRemoteStations())
    {
        m_transport.Send(station, message.GetChannel(), message.GetBody());
    }
    return true;
}

bool MessageInternal::SendToPeer(uint64_t station, const NetworkMessage& message)
{
    std::lock_guard lock(m_mutex);
    if (!m_match.IsConnected() || station == m_match.GetLocalStationID() ||
        !m_match.HasStation(station))
    {
        return false;
    }
    return m_transport.Send(station, message.GetChannel(), message.GetBody());
}

bool MessageInternal::SendToHost(const NetworkMessage& message)
{
    return SendToPeer(m_match.GetHostStation(), message);
}
}  // namespace Net

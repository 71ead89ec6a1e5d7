#pragma once

// The message interface of a match session: message channels by four-character code, and
// sending a message's body on its channel to every other member of the match (never to this
// machine), to one station or to the host. Channels and sends are guarded by the interface's
// critical section.

#include <cstdint>
#include <vector>

#include "engine/platform/recursivemutex.h"

namespace Net
{
class MatchSession;
class NetworkMessage;
class StationLink;

class MessageInternal
{
public:
    MessageInternal(StationLink& transport, MatchSession& match);
    ~MessageInternal();
    MessageInternal(const MessageInternal&) = delete;
    MessageInternal& operator=(const MessageInternal&) = delete;

    // False (traced) when the channel exists already / does not exist.
    bool CreateChannel(uint32_t channel, bool flag1, bool flag2);
    bool DestroyChannel(uint32_t channel);
    bool HasChannel(uint32_t channel) const;

    // True when the session accepted the message: it is connected, and for one station that
    // station is another member of the match.
    bool SendToAll(const NetworkMessage& message);
    bool SendToPeer(uint64_t station, const NetworkMessage& message);
    bool SendToHost(const NetworkMessage& message);

    // The channel code as its four characters, '?' for those that are not printable.
    static void FormatChannel(uint32_t channel, char (&text)[5]);

private:
    StationLink& m_transport;
    MatchSession& m_match;
    std::vector<uint32_t> m_channels;
    mutable Plat::RecursiveMutex m_mutex;  // guards m_channels and every send
};
}  // namespace Net

#pragma once

// The events of a match session: the messages of its channels (message events) and the
// arrival and loss of its members (match peer events of types MET_AddPlayer and
// MET_DestroyedPeer).

#include <cstdint>
#include <string>

#include "shared/network/core/event.h"
#include "shared/network/core/messageevent.h"

namespace Net
{
// A station joined the match or left it.
class MatchPeerEvent : public MatchEvent
{
public:
    explicit MatchPeerEvent(int32_t eventType) : MatchEvent(eventType, 1) {}

    uint64_t station = 0;
    std::u16string name;
    bool kicked = false;  // the local station was removed from the match by its host
};
}  // namespace Net

#pragma once

// The events of a match session. The session is the only source of listener kinds 5 and 6, and
// it always delivers them as these types, so a listener of those kinds may read the event as
// one (AsMessageEvent, AsMatchEvent).

#include <cstdint>
#include <string>
#include <vector>

#include "shared/network/core/listener.h"

namespace Net
{
// Listener kind 6: a message of a registered channel from another station.
struct MessageEvent : Event
{
    MessageEvent()
    {
        listenerKind = kListenerMessage;
        success = true;
    }

    uint32_t channel = 0;
    uint64_t sender = 0;  // the station the transport received it from
    std::vector<uint8_t> body;
};

// Listener kind 5: a change of the match's members.
struct MatchEvent : Event
{
    enum Type : int32_t
    {
        MET_AddPlayer = 0,
        MET_DestroyedPeer = 1,
    };

    explicit MatchEvent(Type eventType)
    {
        listenerKind = kListenerMatch;
        type = eventType;
        success = true;
    }

    uint64_t station = 0;
    std::u16string name;
    bool kicked = false;  // the local station was removed from the match by its host
};

inline const MessageEvent* AsMessageEvent(const Event& event)
{
    return event.listenerKind == kListenerMessage ? static_cast<const MessageEvent*>(&event)
                                                  : nullptr;
}

inline const MatchEvent* AsMatchEvent(const Event& event)
{
    return event.listenerKind == kListenerMatch ? static_cast<const MatchEvent*>(&event) : nullptr;
}
}  // namespace Net

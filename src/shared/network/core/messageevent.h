#pragma once

// A message that arrived on a message channel (listener kind 6). The message listeners whose
// channel list holds its channel hear it; listeners of every kind hear all of them.

#include <cstdint>
#include <vector>

#include "shared/network/core/event.h"

namespace Net
{
class MessageEvent : public Event
{
public:
    static constexpr int32_t kKind = kListenerMessage;
    static constexpr int32_t kType = 0;

    MessageEvent() : Event(kListenerMessage, kType, 1) {}

    uint32_t channel = 0;  // the channel's four-letter code
    bool reliable = true;  // the channel's flags
    bool sequenced = true;
    uint64_t sender = 0;  // the sending station
    std::vector<uint8_t> body;
    // The session that carried it when the deliverer knows (null: unknown), so that an owner of
    // one session among several in a process hears its own.
    const void* origin = nullptr;
};
}  // namespace Net

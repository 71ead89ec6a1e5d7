#pragma once

// The chat events (listener kind 1) the caches raise, and the platform's channel entry.

#include <cstdint>
#include <string>
#include <vector>

#include "shared/network/core/event.h"

namespace Net
{
// One channel as the platform lists it.
struct ChatChannelEntry
{
    bool operator==(const ChatChannelEntry&) const = default;

    uint64_t channelID = 0;
    int32_t channelType = 0;
    std::u16string name;
    bool joined = false;
    int32_t memberCount = 0;
};

inline constexpr int32_t kChatEventGetChannels = 5;

// Type 5: the platform's channel list arrived.
class GetChatChannelsEvent : public ChatEvent
{
public:
    explicit GetChatChannelsEvent(std::vector<ChatChannelEntry> list)
        : ChatEvent(kChatEventGetChannels, 1), channels(std::move(list))
    {
    }

    std::vector<ChatChannelEntry> channels;
};
}  // namespace Net

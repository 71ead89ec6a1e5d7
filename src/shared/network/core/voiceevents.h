#pragma once

// The voice-chat events (listener kind 16), raised by the platform voice service: a remote
// talker left, or voice arrived from one, decoded to 16-bit mono PCM at `sampleRate`.

#include <cstdint>
#include <vector>

#include "shared/network/core/event.h"

namespace Net
{
// Type 0: the user is no talker any more.
class VoicePlayerLeftEvent : public VoiceChatEvent
{
public:
    static constexpr int32_t kType = 0;

    explicit VoicePlayerLeftEvent(uint64_t user) : VoiceChatEvent(kType, 1), userId(user) {}

    uint64_t userId;
};

// Type 1: voice a user's machine sent. Without success (the voice did not decode) there are
// no samples.
class VoiceReceivedEvent : public VoiceChatEvent
{
public:
    static constexpr int32_t kType = 1;

    VoiceReceivedEvent(bool decoded, uint64_t user)
        : VoiceChatEvent(kType, decoded ? 1 : 0), userId(user)
    {
    }

    uint64_t userId;
    uint32_t sampleRate = 0;
    std::vector<int16_t> pcm;
};
}  // namespace Net

#pragma once

// What a connection does with a frame it refused, on either side: each one gets an Error frame
// answer and changes nothing; the third one on a connection closes it, and so does a refused
// length at once (the stream can no longer be read).

#include <cstdint>

#include "kits/steam/protocol/frame.h"

namespace SteamKit::Protocol
{
enum class BadFrameAction
{
    AnswerError,          // send an Error frame and go on
    AnswerErrorAndClose,  // send an Error frame, then close the connection
};

class BadFrameCounter
{
public:
    static constexpr uint32_t kCloseAfter = 3;

    // Counts one refused frame (`error` is not None).
    BadFrameAction Record(FrameError error);
    uint32_t GetCount() const { return m_count; }

private:
    uint32_t m_count = 0;
};
}  // namespace SteamKit::Protocol

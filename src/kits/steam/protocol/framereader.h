#pragma once

// Cuts the frames out of a TCP stream as its bytes arrive: a read may end inside a frame or hold
// several. Append what each read gave, then call Next until it answers NeedMore (or Refused);
// the reader keeps at most the bytes not yet taken.
//
// A frame whose length is under the header or over kMaxFrameBytes loses the stream (the next
// frame's start is unknown): Next answers Refused from then on and takes no further byte, and
// the connection is closed. A frame of an unknown kind is refused once it has fully arrived and
// is skipped whole, so that the stream goes on; GetRefusedCallId() names it for the error answer.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "kits/steam/protocol/frame.h"

namespace SteamKit::Protocol
{
enum class FrameStatus
{
    Frame,     // `frame` holds the next frame
    NeedMore,  // the next frame has not fully arrived
    Refused,   // GetError() says why
};

class FrameReader
{
public:
    void Append(std::span<const uint8_t> bytes);
    // The same, leaving `bytes` empty: with nothing pending its vector is taken whole (no
    // copy of a large read) and `bytes` gets the room of the one given back.
    void AppendTaking(std::vector<uint8_t>& bytes);
    FrameStatus Next(Frame& frame);

    // The last refusal (None while nothing was refused) and the call id of the frame refused
    // (0 when its header could not be trusted).
    FrameError GetError() const { return m_error; }
    uint32_t GetRefusedCallId() const { return m_refusedCallId; }
    // Whether the stream is lost (a refused length): nothing more will be read.
    bool IsStreamLost() const { return !KeepsStream(m_error); }
    // Bytes taken from the stream so far: frames given and frames skipped.
    uint64_t GetConsumedBytes() const { return m_consumed; }
    size_t GetBufferedBytes() const { return m_buffer.size() - m_start; }

private:
    std::vector<uint8_t> m_buffer;
    size_t m_start = 0;  // the first byte of m_buffer not yet taken
    uint64_t m_consumed = 0;
    FrameError m_error = FrameError::None;
    uint32_t m_refusedCallId = 0;
};
}  // namespace SteamKit::Protocol

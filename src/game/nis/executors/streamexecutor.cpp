/*
 * Turns times into frame numbers and snapped frame times by rounding half up, and runs the event
 * window search for playback steps and for seeks.
 */
#include "game/nis/executors/streamexecutor.h"

#include <cmath>

#include "game/nis/stream.h"

namespace NIS
{
uint32_t FrameIndexAt(float t, float rate)
{
    // Negated so that a NaN rate also ends here.
    if (!(rate > 0.0f))
    {
        return 0;
    }
    const float n = std::floor(t * rate + 0.5f);
    if (!(n > 0.0f))
    {
        return 0;
    }
    // 4294967040 is the largest float below 2^32, and converting 2^32 or more to uint32_t is
    // undefined, so frames from here on saturate.
    return n >= 4294967040.0f ? UINT32_MAX : static_cast<uint32_t>(n);
}

float SnapToFrame(float t, float rate)
{
    return rate > 0.0f ? std::floor(t * rate + 0.5f) / rate : t;
}

bool FindStepEvents(const Channel& channel, const UpdateInfo& info, int32_t& cursor, int32_t& first,
                    int32_t& last)
{
    first = -1;
    last = -1;
    if (!info.newFrame)
    {
        return false;
    }
    return FindEventsInWindow(channel, info.frameRate, info.previousFrameTime, info.frameTime,
                              cursor, first, last);
}

bool FindRestartedEvents(const Channel& channel, float rate, float from, float to, int32_t& cursor,
                         int32_t& first, int32_t& last)
{
    cursor = -1;
    return FindEventsInWindow(channel, rate, from, to, cursor, first, last);
}
}  // namespace NIS

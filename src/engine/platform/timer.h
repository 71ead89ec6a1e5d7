#pragma once

// A stopwatch on the installed clock, in seconds.

#include <cstdint>

namespace Plat
{
class Timer
{
public:
    Timer();  // starts at once

    // Restarts the elapsed time and the delta mark.
    void Reset();
    // Seconds since the last Reset or GetDeltaTime; moves the mark to now.
    float GetDeltaTime();
    // Seconds since the last Reset or GetDeltaTime; leaves the mark.
    float PeekDeltaTime() const;
    // Seconds since the last Reset.
    float GetElapsed() const;

private:
    int64_t m_start = 0;  // clock microseconds
    int64_t m_mark = 0;
};
}  // namespace Plat

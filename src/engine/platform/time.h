#pragma once

// Time queries and sleeping, all through the installed clock (clock.h).

#include <cstdint>

#include "engine/platform/clock.h"

namespace Plat::Time
{
// Local calendar date and time.
struct DateTime
{
    int32_t year = 0;
    int32_t month = 0;  // 1..12
    int32_t day = 0;    // 1..31
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
};

// Milliseconds on the clock, wrapping at 2^32 (about 49.7 days).
uint32_t GetTimeMilliseconds();
// Milliseconds on the clock as a 64-bit count, which does not wrap.
int64_t GetTimeMilliseconds64();
// The current local date and time.
DateTime TimeNow();
// The clock's cycle counter (time-stamp counter on the real clock).
uint64_t GetCycle();

// nullptr restores the real clock. The clock must outlive its installation.
void SetClock(Clock* clock);
Clock& GetClock();
}  // namespace Plat::Time

namespace Plat
{
// Sleeps through the installed clock; 0 or less only yields.
void Sleep(int milliseconds);
}  // namespace Plat

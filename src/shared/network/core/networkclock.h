#pragma once

// The one clock the network core reads its time from: the platform's milliseconds and calendar
// seconds unless a test installs its own, so that clamps, lifetimes and retries run on virtual
// time.

#include <cstdint>

namespace Net
{
class NetworkClock
{
public:
    virtual ~NetworkClock() = default;

    // Milliseconds from an arbitrary origin, wrapping at 2^32.
    virtual uint32_t GetTimeMilliseconds() = 0;
    // Calendar time, seconds since 1970-01-01 UTC; by default the platform clock's.
    virtual int64_t GetCalendarSeconds();

    // The installed clock; by default one that reads Plat::Time::GetTimeMilliseconds.
    static NetworkClock& Instance();
    // Null restores the default clock. The clock must outlive its installation.
    static void Install(NetworkClock* clock);
    // Instance().GetTimeMilliseconds().
    static uint32_t Now() { return Instance().GetTimeMilliseconds(); }
    // Instance().GetCalendarSeconds().
    static int64_t CalendarNow() { return Instance().GetCalendarSeconds(); }
};
}  // namespace Net

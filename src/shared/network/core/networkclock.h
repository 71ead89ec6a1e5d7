#pragma once

// The one clock the network core reads its time from: the platform's milliseconds unless a
// test installs its own, so that clamps, lifetimes and retries run on virtual time.

#include <cstdint>

namespace Net
{
class NetworkClock
{
public:
    virtual ~NetworkClock() = default;

    // Milliseconds from an arbitrary origin, wrapping at 2^32.
    virtual uint32_t GetTimeMilliseconds() = 0;

    // The installed clock; by default one that reads Plat::Time::GetTimeMilliseconds.
    static NetworkClock& Instance();
    // Null restores the default clock. The clock must outlive its installation.
    static void Install(NetworkClock* clock);
    // Instance().GetTimeMilliseconds().
    static uint32_t Now() { return Instance().GetTimeMilliseconds(); }
};
}  // namespace Net

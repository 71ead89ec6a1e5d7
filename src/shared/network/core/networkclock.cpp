/*
 * Supplies the network core's time from an installed clock, or from a static platform clock when
 * the installed pointer is null.
 */
#include "shared/network/core/networkclock.h"

#include <atomic>

#include "engine/platform/time.h"

namespace Net
{
namespace
{
class PlatformNetworkClock : public NetworkClock
{
public:
    uint32_t GetTimeMilliseconds() override { return Plat::Time::GetTimeMilliseconds(); }
};

PlatformNetworkClock s_platformClock;
// Read by the main thread and the network thread.
std::atomic<NetworkClock*> s_installed{nullptr};
}  // namespace

int64_t NetworkClock::GetCalendarSeconds()
{
    return Plat::Time::GetClock().CalendarSeconds();
}

NetworkClock& NetworkClock::Instance()
{
    // Acquire pairs with the release in Install: a thread that sees a new clock also sees its
    // construction.
    NetworkClock* clock = s_installed.load(std::memory_order_acquire);
    return clock != nullptr ? *clock : s_platformClock;
}

void NetworkClock::Install(NetworkClock* clock)
{
    s_installed.store(clock, std::memory_order_release);
}
}  // namespace Net

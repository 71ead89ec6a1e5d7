/*
 * Routes time queries and sleeping through one replaceable clock. Each call looks the clock up
 * afresh with GetClock, so a SetClock takes effect from the next call on.
 */
#include "engine/platform/time.h"

#include <atomic>
#include <ctime>

namespace Plat::Time
{
namespace
{
std::atomic<Clock*> g_clock{nullptr};  // nullptr: the steady clock
}  // namespace

uint32_t GetTimeMilliseconds()
{
    // Keeps the low 32 bits of the count: 4294967297 ms reads as 1. Differences between two
    // readings should therefore be taken in unsigned arithmetic.
    return static_cast<uint32_t>(static_cast<uint64_t>(GetClock().NowMicroseconds() / 1000));
}

int64_t GetTimeMilliseconds64()
{
    return GetClock().NowMicroseconds() / 1000;
}

DateTime TimeNow()
{
    const std::time_t now = static_cast<std::time_t>(GetClock().CalendarSeconds());
    std::tm local{};
    DateTime result;
    // When the conversion fails, the result keeps its zeros, and month 0 marks it as no real date.
    if (localtime_r(&now, &local) != nullptr)
    {
        // std::tm counts years from 1900 and months from 0.
        result.year = local.tm_year + 1900;
        result.month = local.tm_mon + 1;
        result.day = local.tm_mday;
        result.hour = local.tm_hour;
        result.minute = local.tm_min;
        result.second = local.tm_sec;
    }
    return result;
}

uint64_t GetCycle()
{
    return GetClock().CycleCount();
}

void SetClock(Clock* clock)
{
    g_clock.store(clock);
}

Clock& GetClock()
{
    // Made on first use: static initialisers of the program read the clock too.
    static SteadyClock steadyClock;
    Clock* clock = g_clock.load();
    return clock != nullptr ? *clock : steadyClock;
}
}  // namespace Plat::Time

namespace Plat
{
void Sleep(int milliseconds)
{
    Time::GetClock().SleepMilliseconds(milliseconds);
}
}  // namespace Plat

/*
 * Provides a steady clock that reads and sleeps in real time, and a virtual clock whose sleeps
 * return at once and just add to its stored time. Advance moves that time too, without counting as
 * a sleep.
 */
#include "engine/platform/clock.h"

#include <chrono>
#include <ctime>
#include <thread>

#if !defined(__x86_64__)
#error "The platform layer supports x86-64 only"
#endif
#include <x86intrin.h>

namespace Plat
{
uint64_t Clock::CycleCount()
{
    return static_cast<uint64_t>(NowMicroseconds());
}

int64_t Clock::CalendarSeconds()
{
    return static_cast<int64_t>(std::time(nullptr));
}

int64_t SteadyClock::NowMicroseconds()
{
    // Fixed on the first call and set before the second reading is taken, so results count up from
    // about zero.
    static const std::chrono::steady_clock::time_point origin = std::chrono::steady_clock::now();
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                 origin)
        .count();
}

void SteadyClock::SleepMilliseconds(int milliseconds)
{
    if (milliseconds <= 0)
    {
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

uint64_t SteadyClock::CycleCount()
{
    return __rdtsc();
}

VirtualClock::VirtualClock(int64_t startMicroseconds)
    : m_start(startMicroseconds), m_now(startMicroseconds)
{
}

int64_t VirtualClock::NowMicroseconds()
{
    return m_now.load();
}

void VirtualClock::SleepMilliseconds(int milliseconds)
{
    // A zero or negative request adds no time but still raises the sleep count.
    const int64_t slept = milliseconds > 0 ? milliseconds : 0;
    m_sleptMilliseconds += slept;
    ++m_sleepCount;
    m_now += slept * 1000;
}

uint64_t VirtualClock::CycleCount()
{
    return static_cast<uint64_t>(m_now.load());
}

int64_t VirtualClock::CalendarSeconds()
{
    // Only whole seconds since the start are added: 2,500,000 microseconds elapsed give 2.
    return m_calendarAtStart.load() + (m_now.load() - m_start) / 1000000;
}

void VirtualClock::Advance(int64_t microseconds)
{
    m_now += microseconds;
}

void VirtualClock::SetCalendarSeconds(int64_t secondsAtStart)
{
    // This is the calendar time at the clock's start, so time already elapsed is added on top.
    m_calendarAtStart = secondsAtStart;
}

int VirtualClock::GetSleepCount() const
{
    return m_sleepCount.load();
}

int64_t VirtualClock::GetSleptMilliseconds() const
{
    return m_sleptMilliseconds.load();
}
}  // namespace Plat

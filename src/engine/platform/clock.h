#pragma once

// The clock behind every platform time query, sleep and timer. The real clock reads the
// steady clock and the processor's cycle counter; tests install a VirtualClock instead
// (Plat::Time::SetClock).

#include <atomic>
#include <cstdint>

namespace Plat
{
class Clock
{
public:
    virtual ~Clock() = default;

    // Monotonic microseconds from an arbitrary origin.
    virtual int64_t NowMicroseconds() = 0;
    virtual void SleepMilliseconds(int milliseconds) = 0;
    // A fast-running counter for seeds and fine measurements; its rate is unspecified.
    virtual uint64_t CycleCount();
    // Calendar time: seconds since 1970-01-01 UTC.
    virtual int64_t CalendarSeconds();
};

// The real clock: steady-clock microseconds since its first use, the time-stamp counter.
class SteadyClock : public Clock
{
public:
    int64_t NowMicroseconds() override;
    void SleepMilliseconds(int milliseconds) override;
    uint64_t CycleCount() override;
};

// Time that moves only when told to. Sleeping advances it at once and is counted.
// Thread-safe.
class VirtualClock : public Clock
{
public:
    explicit VirtualClock(int64_t startMicroseconds = 0);

    int64_t NowMicroseconds() override;
    void SleepMilliseconds(int milliseconds) override;  // negative counts as 0
    uint64_t CycleCount() override;                     // the virtual microseconds
    int64_t CalendarSeconds() override;  // the set calendar time plus the elapsed seconds

    void Advance(int64_t microseconds);
    void SetCalendarSeconds(int64_t secondsAtStart);

    int GetSleepCount() const;
    int64_t GetSleptMilliseconds() const;

private:
    const int64_t m_start;
    std::atomic<int64_t> m_now;
    std::atomic<int64_t> m_calendarAtStart{0};
    std::atomic<int> m_sleepCount{0};
    std::atomic<int64_t> m_sleptMilliseconds{0};
};
}  // namespace Plat

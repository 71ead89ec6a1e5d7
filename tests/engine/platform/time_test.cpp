/*
 * Drives the time functions and the timer with a virtual clock that moves only through Advance and
 * Sleep, so results can be compared exactly; the last test returns to the real clock. The clock in
 * use is global state, which is why the fixture installs its own before each test and withdraws it
 * afterwards.
 */
#include "engine/platform/time.h"

#include <gtest/gtest.h>

#include <ctime>

#include "engine/platform/testsupport.h"
#include "engine/platform/timer.h"

namespace
{
class VirtualTime : public ::testing::Test
{
protected:
    void SetUp() override { Plat::Time::SetClock(&m_clock); }
    void TearDown() override { Plat::Time::SetClock(nullptr); }

    Plat::VirtualClock m_clock;
};

TEST_F(VirtualTime, MillisecondsFollowTheClockAndWrap)
{
    EXPECT_EQ(Plat::Time::GetTimeMilliseconds(), 0u);
    m_clock.Advance(1999);
    // Microseconds are cut and not rounded: 1999 of them make 1 ms.
    EXPECT_EQ(Plat::Time::GetTimeMilliseconds(), 1u);
    EXPECT_EQ(Plat::Time::GetCycle(), 1999u);

    // This is 2^32 + 5 milliseconds; the 32-bit result wraps and keeps 5.
    Plat::VirtualClock late((int64_t{1} << 32) * 1000 + 5000);
    Plat::Time::SetClock(&late);
    EXPECT_EQ(Plat::Time::GetTimeMilliseconds(), 5u);
}

TEST_F(VirtualTime, SleepAdvancesVirtualTimeAndIsCounted)
{
    Plat::Sleep(50);
    Plat::Sleep(50);
    // A negative sleep still counts as a call but adds no time, hence 3 sleeps and 100 ms.
    Plat::Sleep(-3);
    EXPECT_EQ(m_clock.GetSleepCount(), 3);
    EXPECT_EQ(m_clock.GetSleptMilliseconds(), 100);
    EXPECT_EQ(Plat::Time::GetTimeMilliseconds(), 100u);
}

TEST_F(VirtualTime, TimerDeltaPeekAndElapsed)
{
    Plat::Timer timer;
    m_clock.Advance(500000);
    EXPECT_FLOAT_EQ(timer.PeekDeltaTime(), 0.5f);
    EXPECT_FLOAT_EQ(timer.GetDeltaTime(), 0.5f);
    m_clock.Advance(250000);
    // Peeking leaves the mark that GetDeltaTime moves, while GetElapsed counts from the start: 0.5
    // + 0.25 = 0.75.
    EXPECT_FLOAT_EQ(timer.PeekDeltaTime(), 0.25f);
    EXPECT_FLOAT_EQ(timer.GetElapsed(), 0.75f);
    EXPECT_FLOAT_EQ(timer.GetDeltaTime(), 0.25f);
    EXPECT_FLOAT_EQ(timer.GetDeltaTime(), 0.0f);

    timer.Reset();
    m_clock.Advance(100000);
    EXPECT_FLOAT_EQ(timer.GetElapsed(), 0.1f);

    // A clock that reads earlier than the timer's start reads as no time, not negative.
    Plat::VirtualClock earlier;
    Plat::Time::SetClock(&earlier);
    EXPECT_FLOAT_EQ(timer.GetDeltaTime(), 0.0f);
    EXPECT_FLOAT_EQ(timer.GetElapsed(), 0.0f);
}

TEST_F(VirtualTime, TimeNowIsTheLocalCalendarTime)
{
    plattest::ScopedEnv tz("TZ", std::string("UTC0"));
    tzset();
    m_clock.SetCalendarSeconds(1700000000);  // 2023-11-14 22:13:20 UTC
    // 41.5 seconds after 22:13:20 is 22:14:01.5, and the half second is dropped.
    m_clock.Advance(41500000);
    const Plat::Time::DateTime now = Plat::Time::TimeNow();
    EXPECT_EQ(now.year, 2023);
    EXPECT_EQ(now.month, 11);
    EXPECT_EQ(now.day, 14);
    EXPECT_EQ(now.hour, 22);
    EXPECT_EQ(now.minute, 14);
    EXPECT_EQ(now.second, 1);
}

TEST(RealTime, NullClockRestoresTheSteadyClock)
{
    Plat::VirtualClock clock(int64_t{1} << 50);
    Plat::Time::SetClock(&clock);
    EXPECT_EQ(&Plat::Time::GetClock(), &clock);
    Plat::Time::SetClock(nullptr);
    EXPECT_NE(&Plat::Time::GetClock(), &clock);
    const int64_t before = Plat::Time::GetClock().NowMicroseconds();
    Plat::Sleep(1);
    EXPECT_GE(Plat::Time::GetClock().NowMicroseconds(), before + 1000);
}
}  // namespace

/*
 * Checks where NetworkClock takes its time from: the platform by default, an installed clock while
 * there is one, and the platform again after Install(nullptr). Each test sets its own virtual
 * platform clock before the first reading and unsets it at the end, because that clock lives on
 * the test's stack.
 */
#include "shared/network/core/networkclock.h"

#include <gtest/gtest.h>

#include "engine/platform/clock.h"
#include "engine/platform/time.h"

namespace
{
class FixedClock : public Net::NetworkClock
{
public:
    uint32_t GetTimeMilliseconds() override { return now; }
    uint32_t now = 0;
};

TEST(NetworkClockTest, FollowsThePlatformClockUntilAnotherIsInstalled)
{
    Plat::VirtualClock platform(5'000'000);
    Plat::Time::SetClock(&platform);
    const uint32_t start = Net::NetworkClock::Now();
    platform.Advance(2'500'000);
    // The platform clock counts microseconds, so 2'500'000 is 2500 ms.
    EXPECT_EQ(Net::NetworkClock::Now() - start, 2500u);

    FixedClock fixed;
    fixed.now = 7;
    Net::NetworkClock::Install(&fixed);
    EXPECT_EQ(Net::NetworkClock::Now(), 7u);
    platform.Advance(1'000'000);
    EXPECT_EQ(Net::NetworkClock::Now(), 7u);

    Net::NetworkClock::Install(nullptr);
    // The 1'000'000 microseconds that passed behind the fixed clock count too: 2500 + 1000.
    EXPECT_EQ(Net::NetworkClock::Now() - start, 3500u);
    Plat::Time::SetClock(nullptr);
}
}  // namespace

namespace
{
class CalendarClock : public Net::NetworkClock
{
public:
    uint32_t GetTimeMilliseconds() override { return 0; }
    int64_t GetCalendarSeconds() override { return 99; }
};

TEST(NetworkClockTest, CalendarSecondsFollowThePlatformUntilAnotherClockIsInstalled)
{
    Plat::VirtualClock platform(0);
    platform.SetCalendarSeconds(1'700'000'000);
    Plat::Time::SetClock(&platform);
    platform.Advance(3'000'000);
    // Three seconds of advance also move the calendar.
    EXPECT_EQ(Net::NetworkClock::CalendarNow(), 1'700'000'003);

    CalendarClock installed;
    Net::NetworkClock::Install(&installed);
    EXPECT_EQ(Net::NetworkClock::CalendarNow(), 99);
    Net::NetworkClock::Install(nullptr);
    EXPECT_EQ(Net::NetworkClock::CalendarNow(), 1'700'000'003);
    Plat::Time::SetClock(nullptr);
}
}  // namespace

#include "engine/platform/timer.h"

#include "engine/platform/time.h"

namespace Plat
{
namespace
{
int64_t Now()
{
    return Time::GetClock().NowMicroseconds();
}

// A clock swapped under a running timer may go back; that reads as no time.
float SecondsSince(int64_t then, int64_t now)
{
    return now > then ? static_cast<float>(static_cast<double>(now - then) * 1e-6) : 0.0f;
}
}  // namespace

Timer::Timer()
{
    Reset();
}

void Timer::Reset()
{
    m_start = Now();
    m_mark = m_start;
}

float Timer::GetDeltaTime()
{
    const int64_t now = Now();
    const float delta = SecondsSince(m_mark, now);
    m_mark = now;
    return delta;
}

float Timer::PeekDeltaTime() const
{
    return SecondsSince(m_mark, Now());
}

float Timer::GetElapsed() const
{
    return SecondsSince(m_start, Now());
}
}  // namespace Plat

/*
 * Moves two times forward by the same scaled amount each frame, one held inside the last simulated
 * step and the other left unbounded.
 */
#include "game/game/src/app/visualclock.h"

#include <algorithm>
#include <cmath>

VisualClock::Step VisualClock::Advance(float dt, float speed, float ticksPerSecond)
{
    Step step;
    if (!(ticksPerSecond > 0.0f) || !std::isfinite(ticksPerSecond))
    {
        return step;
    }
    const float s = 1.0f / ticksPerSecond;
    const float a = dt * speed * s;
    float visual = m_visual + a;
    const float free = m_free + a;
    // At 8 ticks a second with n = 4 the window is 0.375 to 0.5: 0.55 becomes 0.5, fraction 1.
    const float upper = static_cast<float>(m_ticks) * s;
    const float lower = upper - s;
    if (visual > upper)
    {
        visual = upper;
    }
    else if (visual < lower)
    {
        visual = lower;
    }
    step.clamped = visual - m_visual;
    step.free = free - m_free;
    step.fraction = std::clamp((visual - lower) / s, 0.0f, 1.0f);
    m_visual = visual;
    m_free = free;
    return step;
}

#pragma once

// The clock of the game's visual side: visual time follows the lock-step simulation, never
// passing the time of the last simulated tick (n x s, s the step length) nor falling more
// than one step behind it, while a free-running time advances by every frame's scaled time.
// Before the world is loaded the tick rate is 0: a step then advances nothing and its
// fraction is 0.

#include <cstdint>

class VisualClock
{
public:
    struct Step
    {
        float fraction = 0.0f;  // where the visual time stands within the last step, 0..1
        float clamped = 0.0f;   // the visual time's advance
        float free = 0.0f;      // the free-running time's advance
    };

    // Advances by `dt` x `speed` x the step length of `ticksPerSecond` ticks a second.
    Step Advance(float dt, float speed, float ticksPerSecond);

    // The number of simulated ticks (n).
    void SetTickCount(int32_t ticks) { m_ticks = ticks; }
    int32_t GetTickCount() const { return m_ticks; }
    float GetVisualTime() const { return m_visual; }
    float GetFreeTime() const { return m_free; }

private:
    float m_visual = 0.0f;
    float m_free = 0.0f;
    int32_t m_ticks = 0;
};

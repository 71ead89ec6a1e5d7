// The visual clock: it follows the simulation's ticks, never passing the last one nor
// falling more than a tick behind, keeps a free-running time, and stands still with a fraction
// of 0 while the tick rate is 0.

#include <gtest/gtest.h>

#include <cmath>

#include "game/game/src/app/visualclock.h"

TEST(VisualClockTest, FollowsTheTicksWithinOneStep)
{
    // 8 ticks a second at rate 8 (so s = 0.125 s and a frame of dt advances dt seconds).
    const struct
    {
        int32_t ticks;
        float dt;
        float visual;  // after the step
        float fraction;
        float clamped;
    } frames[] = {
        {1, 0.05f, 0.05f, 0.4f, 0.05f},    // within the first step
        {1, 0.10f, 0.125f, 1.0f, 0.075f},  // stopped at n x s
        {1, 0.10f, 0.125f, 1.0f, 0.0f},    // paused simulation: no clamped advance
        {2, 0.05f, 0.175f, 0.4f, 0.05f},
        {10, 0.01f, 1.125f, 0.0f, 0.95f},  // far behind: pulled up to one step behind
        {10, 0.0625f, 1.1875f, 0.5f, 0.0625f},
    };
    VisualClock clock;
    float free = 0.0f;
    for (const auto& frame : frames)
    {
        SCOPED_TRACE(testing::Message() << "ticks " << frame.ticks << " dt " << frame.dt);
        clock.SetTickCount(frame.ticks);
        const VisualClock::Step step = clock.Advance(frame.dt, 8.0f, 8.0f);
        free += frame.dt;
        EXPECT_NEAR(clock.GetVisualTime(), frame.visual, 1e-5f);
        EXPECT_NEAR(step.fraction, frame.fraction, 1e-4f);
        EXPECT_NEAR(step.clamped, frame.clamped, 1e-5f);
        EXPECT_NEAR(step.free, frame.dt, 1e-6f);
        EXPECT_NEAR(clock.GetFreeTime(), free, 1e-5f);
        const float upper = static_cast<float>(frame.ticks) * 0.125f;
        EXPECT_LE(clock.GetVisualTime(), upper + 1e-6f);
        EXPECT_GE(clock.GetVisualTime(), upper - 0.125f - 1e-6f);
    }
}

TEST(VisualClockTest, ATickRateOfZeroAdvancesNothing)
{
    for (const float rate : {0.0f, -1.0f, INFINITY, NAN})
    {
        VisualClock clock;
        clock.SetTickCount(3);
        const VisualClock::Step step = clock.Advance(0.1f, 8.0f, rate);
        EXPECT_EQ(step.fraction, 0.0f) << rate;
        EXPECT_EQ(step.clamped, 0.0f);
        EXPECT_EQ(step.free, 0.0f);
        EXPECT_EQ(clock.GetVisualTime(), 0.0f);
    }
}

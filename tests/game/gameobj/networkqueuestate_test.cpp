#include "game/game/src/gameobj/sync/networkqueuestate.h"

#include <gtest/gtest.h>

namespace
{
constexpr int32_t kNone = 2147483647;

TEST(NetworkQueueStateTest, PeriodCases)
{
    struct Case
    {
        int32_t remote;
        int32_t local;
        float period;
    };
    const Case cases[] = {
        {3, 3, 0.1f},       // on target
        {1, 3, 0.1015f},    // two short: (2 * 0.03 + 1) * 0.1 = 0.106, a quarter of the way
        {6, 6, 0.09f},      // three long: 0.08, half way
        {20, 20, 0.08f},    // far too long: 0.055 held at 0.08
        {0, 0, 0.10225f},   // dry: 0.109, a quarter of the way
        {kNone, 6, 0.09f},  // no remote station in normal state: the local queue decides
        {kNone, kNone, 0.08f},
    };
    for (const Case& c : cases)
    {
        NetworkQueueState state;
        EXPECT_NEAR(state.AdjustFrameTime(0.1f, 2, c.remote, c.local), c.period, 1e-6f)
            << c.remote << " / " << c.local;
        EXPECT_EQ(state.GetTargetQueue(), 3);
    }
    // Limits for a nominal period far off the base one.
    NetworkQueueState slow;
    EXPECT_FLOAT_EQ(slow.AdjustFrameTime(0.5f, 2, 3, 3), 0.125f);
}

TEST(NetworkQueueStateTest, ASingleStationTargetsOneFrame)
{
    NetworkQueueState state;
    EXPECT_FLOAT_EQ(state.AdjustFrameTime(0.1f, 1, kNone, 1), 0.1f);
    EXPECT_EQ(state.GetTargetQueue(), 1);
    EXPECT_EQ(state.GetSamples(), 0);
}

TEST(NetworkQueueStateTest, ADryQueueRaisesTheTargetOnlyAfterSixSamples)
{
    NetworkQueueState state;
    for (int i = 0; i < 5; ++i)
    {
        state.AdjustFrameTime(0.1f, 2, 3, 3);
    }
    state.AdjustFrameTime(0.1f, 2, 0, 3);
    EXPECT_EQ(state.GetTargetQueue(), 3);
    EXPECT_EQ(state.GetSamples(), 5);
    state.AdjustFrameTime(0.1f, 2, 3, 3);
    state.AdjustFrameTime(0.1f, 2, 0, 3);
    EXPECT_EQ(state.GetTargetQueue(), 4);
    EXPECT_EQ(state.GetSamples(), 1);
    EXPECT_EQ(state.GetWindowMin(), 0);
    // Up to five at most.
    for (int raise = 0; raise < 4; ++raise)
    {
        for (int i = 0; i < 5; ++i)
        {
            state.AdjustFrameTime(0.1f, 2, 3, 3);
        }
        state.AdjustFrameTime(0.1f, 2, 0, 3);
    }
    EXPECT_EQ(state.GetTargetQueue(), 5);
}

TEST(NetworkQueueStateTest, AFullWindowLowersTheTargetDownToTwo)
{
    NetworkQueueState state;
    for (int i = 0; i < 50; ++i)
    {
        state.AdjustFrameTime(0.1f, 2, 2, 3);
    }
    EXPECT_EQ(state.GetTargetQueue(), 2);
    EXPECT_EQ(state.GetSamples(), 1);
    for (int i = 0; i < 49; ++i)
    {
        state.AdjustFrameTime(0.1f, 2, 2, 3);
    }
    EXPECT_EQ(state.GetTargetQueue(), 2);
    // A window whose smallest queue was 1 keeps the target.
    NetworkQueueState low;
    low.AdjustFrameTime(0.1f, 2, 1, 3);
    for (int i = 0; i < 49; ++i)
    {
        low.AdjustFrameTime(0.1f, 2, 4, 3);
    }
    EXPECT_EQ(low.GetTargetQueue(), 3);
}
}  // namespace

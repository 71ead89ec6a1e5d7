/*
 * Checks the conversions from authored units to simulation units at ten ticks a second, with most
 * results compared exactly.
 */
#include "engine/corvane/simconversions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace
{
// The last two rows straddle the upper limit: 214748352 times ten is 2147483520, the largest float
// below 2^31, while the next float's product rounds to 2^31 and is clamped.
TEST(SimConversionsTest, SecondsToTicksTruncatesTheSinglePrecisionProductAndClamps)
{
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const struct
    {
        float seconds;
        int32_t ticks;
    } cases[] = {
        {0.05f, 0},
        {0.15f, 1},
        {1.25f, 12},
        {-1.0f, -10},
        {kNaN, 0},
        {1e10f, INT32_MAX},
        {-1e10f, INT32_MIN},
        {kInf, INT32_MAX},
        {-0.15f, -1},
        {0.0f, 0},
        {214748352.0f, 2147483520},
        {214748368.0f, INT32_MAX},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(SecondsToTicks()(c.seconds), c.ticks) << c.seconds;
    }
}

TEST(SimConversionsTest, RatesAnglesAndChances)
{
    EXPECT_EQ(TicksToSeconds()(12), 1.2f);
    EXPECT_EQ(PerSecondToPerTick()(5.0f), 0.5f);
    EXPECT_EQ(DegreesToRadians()(180.0f), 180.0f * 0.017453292f);
    EXPECT_EQ(DegreesPerSecToRadiansPerSec()(90.0f), DegreesToRadians()(90.0f));
    EXPECT_EQ(PercentageToProbability()(25.0f), 0.25f);
    // The slope is the tangent of the angle, so 45 degrees gives 1 up to rounding.
    EXPECT_NEAR(DegreesToSlope()(45.0f), 1.0f, 1e-6f);
    EXPECT_EQ(DegreesToSlope()(0.0f), 0.0f);
}
}  // namespace

#include "shared/fx/timevarying.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
TimeVaryingFloat MakeFloat(uint8_t mode, const std::vector<float>& times,
                           const std::vector<float>& values)
{
    TimeVaryingFloat curve;
    curve.mode = mode;
    curve.BuildCurve(times.size(), times.data(), values.data());
    return curve;
}

struct BuildCase
{
    std::vector<float> times;
    std::vector<float> values;
    std::vector<float> wantTimes;
    std::vector<float> wantValues;
};

TEST(TimeVarying, BuildCurveKeepsRisingTimesAndClosesAtOne)
{
    const BuildCase cases[] = {
        // Equal values: a constant.
        {{0.0f, 1.0f}, {5.0f, 5.0f}, {0.0f}, {5.0f}},
        // A middle key earlier than the last kept is dropped; the input's last time is unused.
        {{0.0f, 0.7f, 0.4f, 1.0f},
         {1.0f, 2.0f, 3.0f, 4.0f},
         {0.0f, 0.7f, 1.0f},
         {1.0f, 2.0f, 4.0f}},
        // A middle key past 1 ends the curve there.
        {{0.0f, 1.2f, 0.5f}, {1.0f, 2.0f, 3.0f}, {0.0f, 1.2f}, {1.0f, 2.0f}},
        // Key 0 is at time 0 whatever the input says.
        {{0.3f, 0.5f, 0.9f}, {1.0f, 2.0f, 3.0f}, {0.0f, 0.5f, 1.0f}, {1.0f, 2.0f, 3.0f}},
    };
    for (const BuildCase& c : cases)
    {
        const TimeVaryingFloat curve = MakeFloat(0, c.times, c.values);
        EXPECT_EQ(curve.times, c.wantTimes);
        EXPECT_EQ(curve.values, c.wantValues);
    }
}

TEST(TimeVarying, FloatModesEvaluate)
{
    const TimeVaryingFloat linear = MakeFloat(0, {0.0f, 0.5f, 1.0f}, {1.0f, 2.0f, 3.0f});
    EXPECT_FLOAT_EQ(linear.Evaluate(0.25f), 1.5f);
    EXPECT_FLOAT_EQ(linear.Evaluate(0.75f), 2.5f);
    EXPECT_FLOAT_EQ(linear.Evaluate(-1.0f), 1.0f);
    EXPECT_FLOAT_EQ(linear.Evaluate(2.0f), 3.0f);

    const TimeVaryingFloat two = MakeFloat(0, {0.0f, 1.0f}, {2.0f, 4.0f});
    EXPECT_FLOAT_EQ(two.Evaluate(0.5f), 3.0f);
    EXPECT_FLOAT_EQ(two.Evaluate(-1.0f), 2.0f);
    EXPECT_FLOAT_EQ(two.Evaluate(2.0f), 4.0f);

    // Smooth: half way is half way, a quarter is 0.15625 of the rise.
    const TimeVaryingFloat smooth = MakeFloat(1, {0.0f, 1.0f}, {0.0f, 1.0f});
    EXPECT_FLOAT_EQ(smooth.Evaluate(0.5f), 0.5f);
    EXPECT_FLOAT_EQ(smooth.Evaluate(0.25f), 0.15625f);

    // Bezier over four keys with evenly spaced control times: x(m) = m, so the result is the
    // cubic of the values at u.
    const TimeVaryingFloat bezier =
        MakeFloat(2, {0.0f, 1.0f / 3.0f, 2.0f / 3.0f, 1.0f}, {0.0f, 1.0f, 1.0f, 0.0f});
    EXPECT_NEAR(bezier.Evaluate(0.5f), 0.75f, 1e-5f);
    EXPECT_NEAR(bezier.Evaluate(0.0f), 0.0f, 1e-6f);
    EXPECT_NEAR(bezier.Evaluate(1.0f), 0.0f, 1e-6f);

    const TimeVaryingFloat unknownMode = MakeFloat(3, {0.0f, 0.5f, 1.0f}, {1.0f, 2.0f, 3.0f});
    EXPECT_EQ(unknownMode.Evaluate(0.5f), 0.0f);
}

TEST(TimeVarying, ConstantCurveAnswersItsValue)
{
    const TimeVaryingFloat constant = MakeFloat(2, {0.0f, 1.0f}, {7.0f, 7.0f});
    ASSERT_EQ(constant.GetCount(), 1u);
    for (float t : {-1.0f, 0.0f, 0.5f, 3.0f}) EXPECT_EQ(constant.Evaluate(t), 7.0f);
    EXPECT_EQ(TimeVaryingFloat{}.Evaluate(0.5f), 0.0f);
}

TEST(TimeVarying, VectorAndColourBlendLinearly)
{
    TimeVaryingVector vector;
    const float times[3] = {0.0f, 0.5f, 1.0f};
    const Math::Vector3f points[3] = {{0, 0, 0}, {2, 4, 6}, {2, 4, 10}};
    vector.mode = 1;  // no smoothing for vectors
    vector.BuildCurve(3, times, points);
    const Math::Vector3f quarter = vector.Evaluate(0.25f);
    EXPECT_FLOAT_EQ(quarter.x, 1.0f);
    EXPECT_FLOAT_EQ(quarter.y, 2.0f);
    EXPECT_FLOAT_EQ(quarter.z, 3.0f);

    TimeVaryingColour colour;
    colour.SetDefault(0x00000000u, 0xFF64C8FFu);
    // Each byte truncated: 255/2 = 127.5 -> 127, 100/2 = 50, 200/2 = 100.
    EXPECT_EQ(colour.Evaluate(0.5f), 0x7F32647Fu);
    EXPECT_EQ(colour.Evaluate(5.0f), 0xFF64C8FFu);
}
}  // namespace

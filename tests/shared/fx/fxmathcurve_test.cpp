// The curve helpers of the effect math: the phase advance and the holding of curve values.
#include <gtest/gtest.h>

#include "shared/fx/fxmath.h"

namespace
{
// Two keys at times 0 and 1; equal values make the curve constant.
TimeVaryingFloat Curve(float first, float last)
{
    TimeVaryingFloat curve;
    const float times[2] = {0.0f, 1.0f};
    const float values[2] = {first, last};
    curve.BuildCurve(2, times, values);
    return curve;
}

TEST(FXMathCurve, AdvancePhase)
{
    struct Case
    {
        const char* what;
        TimeVaryingFloat curve;
        float phase;
        float t;
        float step;
        float span;
        float want;
    };
    // A constant curve gives the fraction of value x t: 0.25 x 6 = 1.5, so 0.5. The others add
    // their value at t times step / span, capped at 0.9999: 0.25 + 0.5 x 0.9999 = 0.74995. The
    // whole part is dropped but the sign stays: -0.5 - 0.8 = -1.3 becomes -0.3.
    const Case cases[] = {
        {"constant ignores the phase", Curve(0.25f, 0.25f), 0.3f, 6.0f, 0.1f, 1.0f, 0.5f},
        {"a blend adds its share", Curve(0.0f, 1.0f), 0.5f, 0.5f, 0.5f, 1.0f, 0.75f},
        {"the share is capped", Curve(0.0f, 1.0f), 0.25f, 0.5f, 4.0f, 1.0f, 0.74995f},
        {"a zero span counts as the cap", Curve(0.0f, 1.0f), 0.25f, 0.5f, 1.0f, 0.0f, 0.74995f},
        {"the sign of the sum is kept", Curve(0.0f, -1.0f), -0.5f, 1.0f, 0.8f, 1.0f, -0.3f},
    };
    for (const Case& c : cases)
    {
        float phase = c.phase;
        AdvancePhase(c.curve, phase, c.t, c.step, c.span);
        EXPECT_NEAR(phase, c.want, 1e-5f) << c.what;
    }
    float phase = 0.4f;
    // A curve without keys leaves the phase exactly as it was.
    AdvancePhase(TimeVaryingFloat{}, phase, 0.5f, 0.1f, 1.0f);
    EXPECT_EQ(phase, 0.4f);
}

TEST(FXMathCurve, HeldCurvesAreCopiesAndDestroyEmpties)
{
    FXVarValue value;
    DestroyFXValue(value);
    EXPECT_EQ(value.GetType(), VarType::Empty);

    TimeVaryingFloat curve = Curve(1.0f, 2.0f);
    // The value starts out holding a string, so holding a curve must also replace what was there.
    value.SetString("text");
    HoldTimeVaryingFloat(curve, value);
    // Changing the source afterwards shows that the value has its own copy: its first key still
    // reads 1.
    curve.values[0] = 9.0f;
    ASSERT_EQ(value.GetType(), VarType::VaryingFloat);
    ASSERT_NE(value.GetTimeVaryingFloat(), nullptr);
    EXPECT_EQ(value.GetTimeVaryingFloat()->values[0], 1.0f);
    // Asking for the wrong kind gives an empty string here but null from the curve getters, so
    // their callers must check the pointer.
    EXPECT_STREQ(value.GetString(), "");
    EXPECT_EQ(value.GetTimeVaryingColour(), nullptr);

    TimeVaryingColour colour;
    colour.SetDefault(1u, 2u);
    HoldTimeVaryingColour(colour, value);
    EXPECT_EQ(value.GetType(), VarType::VaryingColour);
    EXPECT_EQ(value.GetTimeVaryingFloat(), nullptr);

    DestroyFXValue(value);
    EXPECT_EQ(value.GetType(), VarType::Empty);
    EXPECT_EQ(value.GetTimeVaryingColour(), nullptr);
}

TEST(FXMathCurve, MappedCurvePropertyTakesOnlyItsKind)
{
    FXVariantMetaProperty meta{"Size", ""};
    TimeVaryingVector member;
    member.SetDefault({1, 1, 1}, {2, 2, 2});
    // The property works through the member's address, so the member must outlive it. SetValue
    // writes there, or returns false and changes nothing when the value holds another kind.
    FXMappedProperty<TimeVaryingVector> property(&meta, &member);

    FXVarValue value;
    HoldTimeVaryingFloat(Curve(0.0f, 1.0f), value);
    EXPECT_FALSE(property.SetValue(value));
    EXPECT_EQ(member.values[1], (Math::Vector3f{2, 2, 2}));

    TimeVaryingVector other;
    other.SetDefault({0, 0, 0}, {4, 5, 6});
    HoldTimeVaryingVector(other, value);
    EXPECT_TRUE(property.SetValue(value));
    EXPECT_EQ(member.values[1], (Math::Vector3f{4, 5, 6}));

    FXVarValue out;
    property.GetValue(out);
    ASSERT_NE(out.GetTimeVaryingVector(), nullptr);
    EXPECT_EQ(out.GetTimeVaryingVector()->values, member.values);
}
}  // namespace

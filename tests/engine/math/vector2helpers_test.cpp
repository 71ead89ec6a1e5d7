/*
 * Checks the 2D direction helpers: normalising with a fallback, angles measured in either sense,
 * and turning one heading towards another by a limited step. The first tests use tables of
 * hand-computed cases, while the last compares the turning helper with a plain angle comparison
 * over 20000 generated headings. Angles are in radians and grow counter-clockwise from +X.
 */
#include "engine/math/vector2helpers.h"

#include <gtest/gtest.h>

#include "engine/math/mathtesthelpers.h"

namespace
{
using Math::Vector2f;

TEST(Vector2Helpers, NormalizeSafe)
{
    // Vectors too short to have a usable direction fall back to (0, 1); the others keep their
    // direction, as (3, 4) of length 5 becomes (0.6, 0.8).
    const struct
    {
        Vector2f source;
        Vector2f expected;
    } cases[] = {
        {{0.0f, 0.0f}, {0.0f, 1.0f}},
        {{0.0005f, 0.0f}, {0.0f, 1.0f}},  // squared length 2.5e-7, below 1e-6
        {{3.0f, 4.0f}, {0.6f, 0.8f}},
        {{0.0f, -2.0f}, {0.0f, -1.0f}},
    };
    for (const auto& c : cases)
    {
        // The output starts at a value that no case expects, so a call that left it untouched
        // would fail.
        Vector2f out{9.0f, 9.0f};
        EXPECT_EQ(&Math::Vector2NormalizeSafe(c.source, out), &out);
        mathtest::ExpectNear(out, c.expected, 1e-7f);
        Vector2f other;
        Math::Vector2NormalizeSafeTo(other, c.source);
        // The two forms must agree exactly, not just within a tolerance.
        EXPECT_EQ(other, out);
    }
}

TEST(Vector2Helpers, AnglesClockwiseAndCounterClockwise)
{
    const Vector2f east{1.0f, 0.0f};
    const Vector2f north{0.0f, 1.0f};
    // The two senses differ at equal headings: counter-clockwise gives 0, clockwise gives a full
    // turn. Elsewhere they add up to a full turn, as with a quarter and three quarters for east to
    // north.
    const struct
    {
        const char* what;
        float got;
        float expected;
    } cases[] = {
        {"CCW east to north", Math::Vector2AngleCCW(east, north), Math::kHalfPi},
        {"CCW north to east", Math::Vector2AngleCCW(north, east), 3.0f * Math::kHalfPi},
        {"CCW to itself", Math::Vector2AngleCCW(north, north), 0.0f},
        {"CW to itself", Math::Vector2AngleCW(north, north), Math::kTwoPi},
        {"CW east to north", Math::Vector2AngleCW(east, north), 3.0f * Math::kHalfPi},
        {"CW north to east", Math::Vector2AngleCW(north, east), Math::kHalfPi},
        {"angle", Math::Vector2Angle(east, {-1.0f, 0.0f}), Math::kPi},
        // A dot product just above 1 from rounding is clamped, not NaN.
        {"clamped", Math::Vector2Angle({1.0000001f, 0.0f}, east), 0.0f},
    };
    for (const auto& c : cases)
    {
        // Floats near three quarters of a turn, 4.71, are about 4.8e-7 apart, so the tolerance
        // allows roughly four steps.
        EXPECT_NEAR(c.got, c.expected, 2e-6f) << c.what;
    }
}

TEST(Vector2Helpers, RotateTowardsTurnsByAtMostTheMaximum)
{
    // The calls below pass the target first and the current heading third; the result is true once
    // the target is reached.
    Vector2f out;
    // The target lies counter-clockwise: turn counter-clockwise by 0.1.
    EXPECT_FALSE(Math::Vector2RotateTowards({0.0f, 1.0f}, out, {1.0f, 0.0f}, 0.1f));
    mathtest::ExpectNear(out, {Math::CosF(0.1f), Math::SinF(0.1f)}, 1e-7f);
    // Clockwise.
    EXPECT_FALSE(Math::Vector2RotateTowards({0.0f, -1.0f}, out, {1.0f, 0.0f}, 0.1f));
    mathtest::ExpectNear(out, {Math::CosF(0.1f), -Math::SinF(0.1f)}, 1e-7f);
    // Within the maximum: the target itself.
    const Vector2f near{Math::CosF(0.05f), Math::SinF(0.05f)};
    EXPECT_TRUE(Math::Vector2RotateTowards(near, out, {1.0f, 0.0f}, 0.1f));
    // The comparison is exact because a reached target is handed back as given, not rebuilt by a
    // rotation.
    EXPECT_EQ(out, near);
}

// The nearly-aligned shortcut gives exactly what the angle test gives, over headings close to
// and far from the target and turn limits from 0 to past a half turn.
TEST(Vector2Helpers, RotateTowardsAgreesWithTheAngleTest)
{
    uint32_t state = 99;
    const auto next = [&state](float low, float high)
    {
        state = state * 1664525u + 1013904223u;
        // The shift leaves 24 bits, which a float holds exactly. Dividing by 2^24 gives a fraction
        // from 0 to just below 1.
        return low + (high - low) * static_cast<float>(state >> 8) / 16777216.0f;
    };
    for (int i = 0; i < 20000; ++i)
    {
        const float a = next(-3.2f, 3.2f);
        // Even rounds stay within 0.001 of the target, where the shortcut matters; odd rounds
        // spread beyond half a turn either way.
        const float spread = i % 2 == 0 ? 1e-3f : 3.2f;
        const float b = a + next(-spread, spread);
        // Every seventh limit is 0, where only a measured angle of 0 counts as reached. Limits
        // above pi reach any heading.
        const float limit = i % 7 == 0 ? 0.0f : next(0.0f, i % 3 == 0 ? 0.05f : 4.0f);
        const Vector2f target{Math::CosF(a), Math::SinF(a)};
        const Vector2f current{Math::CosF(b), Math::SinF(b)};
        const bool reached = Math::Vector2Angle(target, current) <= limit;
        Vector2f out;
        // The round number in the message identifies the failing inputs, since the constant start
        // state repeats the sequence.
        ASSERT_EQ(Math::Vector2RotateTowards(target, out, current, limit), reached) << i;
        if (reached)
        {
            ASSERT_EQ(out, target) << i;
        }
    }
}
}  // namespace

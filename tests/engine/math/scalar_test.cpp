#include "engine/math/scalar.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "engine/math/mathtesthelpers.h"

namespace
{
uint32_t Bits(float x)
{
    return std::bit_cast<uint32_t>(x);
}

// The scalar functions reach the deterministic library: these bits are those of its pinned
// table, and FastInverseSqrt's are plain float arithmetic that must never change.
TEST(ScalarFunctions, GiveThePinnedBits)
{
    const struct
    {
        const char* what;
        float got;
        uint32_t expected;
    } cases[] = {
        {"SqrtF(2)", Math::SqrtF(2.0f), 0x3FB504F3u},
        {"SinF(1)", Math::SinF(1.0f), 0x3F576AA4u},
        {"CosF(1)", Math::CosF(1.0f), 0x3F0A5140u},
        {"ACosF(0.5)", Math::ACosF(0.5f), 0x3F860A92u},
        {"FloorF(-0.5)", Math::FloorF(-0.5f), 0xBF800000u},
        {"CeilF(-0.5)", Math::CeilF(-0.5f), 0x80000000u},
        {"FabsF(-2.5)", Math::FabsF(-2.5f), 0x40200000u},
        {"TruncF(-2.5)", Math::TruncF(-2.5f), 0xC0000000u},
        {"FastInverseSqrt(4)", Math::FastInverseSqrt(4.0f), 0x3EFFFFB7u},
        {"FastInverseSqrt(1)", Math::FastInverseSqrt(1.0f), 0x3F7FFFB7u},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Bits(c.got), c.expected) << c.what << " = " << c.got;
    }
}

TEST(ScalarFunctions, FastInverseSqrtIsCloseAndReportsNonPositiveInput)
{
    EXPECT_NEAR(Math::FastInverseSqrt(4.0f), 0.5f, 0.0001f);
    EXPECT_NEAR(Math::FastInverseSqrt(1.0f), 1.0f, 0.00001f);
    EXPECT_NEAR(Math::FastInverseSqrt(100.0f), 0.1f, 0.00001f);

    mathtest::TraceCapture trace;
    // The Part's result is kept (a meaningless number), but a debug build says so.
    Math::FastInverseSqrt(0.0f);
    Math::FastInverseSqrt(-4.0f);
#ifndef NDEBUG
    EXPECT_EQ(trace.Count("MATH -- FastInverseSqrt"), 2u);
#endif
    Math::FastInverseSqrt(2.0f);
#ifndef NDEBUG
    EXPECT_EQ(trace.Count("MATH -- FastInverseSqrt"), 2u);
#endif
}

TEST(ScalarFunctions, ClampTakesTheLowBoundFirst)
{
    const struct
    {
        float value, low, high, expected;
    } cases[] = {
        {0.5f, 0.0f, 1.0f, 0.5f}, {-1.0f, 0.0f, 1.0f, 0.0f}, {2.0f, 0.0f, 1.0f, 1.0f},
        {0.5f, 1.0f, 0.0f, 1.0f},  // inverted bounds: below the low bound wins
        {1.0f, 0.0f, 1.0f, 1.0f},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Math::ClampF(c.value, c.low, c.high), c.expected)
            << c.value << " in [" << c.low << ", " << c.high << "]";
    }
}
}  // namespace

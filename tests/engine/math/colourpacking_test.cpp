#include "engine/math/colourpacking.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace
{
using Math::Colour;

TEST(ColourPacking, MakeColourTruncatesAndClamps)
{
    const Colour c = Math::MakeColour(1.0f, 0.5f, 0.0f, -1.0f);
    uint8_t bytes[4];
    std::memcpy(bytes, &c, 4);
    // In memory: blue, green, red, alpha.
    EXPECT_EQ(bytes[0], 0x00);
    EXPECT_EQ(bytes[1], 0x7F);
    EXPECT_EQ(bytes[2], 0xFF);
    EXPECT_EQ(bytes[3], 0x00);
    EXPECT_EQ(c.Packed(), 0x00FF7F00u);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Out-of-range and non-numeric channels clamp without an out-of-range conversion.
    EXPECT_EQ(Math::MakeColour(nan, inf, -inf, 1e30f), (Colour{0, 255, 0, 255}));
    EXPECT_EQ(Math::MakeColour(0.0039f, 0.004f, 0.996f, 0.9961f).Packed(), 0xFE0001FEu);
}

TEST(ColourPacking, WeightsAddUpTo255)
{
    const struct
    {
        float w[4];
        uint8_t expected[4];  // weights 0 to 3
    } cases[] = {
        {{0.5f, 0.5f, 0.0f, 0.0f}, {128, 127, 0, 0}},   // 254: one more to weight 0
        {{1.0f, 1.0f, 0.0f, 0.0f}, {255, 0, 0, 0}},     // 510: the excess from 3, 2, 1
        {{0.0f, 0.0f, 0.0f, 0.0f}, {255, 0, 0, 0}},     // nothing set
        {{0.0f, 0.3f, 0.3f, 0.3f}, {0, 103, 76, 76}},   // 228: the rest to weight 1
        {{0.4f, 0.4f, 0.4f, 0.0f}, {102, 102, 51, 0}},  // 306: 51 from weight 2
        {{0.25f, 0.25f, 0.25f, 0.25f}, {66, 63, 63, 63}},
    };
    for (const auto& c : cases)
    {
        const Colour packed = Math::PackWeights255(c.w[0], c.w[1], c.w[2], c.w[3]);
        const uint8_t got[4] = {packed.red, packed.green, packed.blue, packed.alpha};
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(got[i], c.expected[i]) << "weight " << i << " of " << c.w[0] << ", " << c.w[1]
                                             << ", " << c.w[2] << ", " << c.w[3];
        }
        EXPECT_EQ(got[0] + got[1] + got[2] + got[3], 255);
    }
}

TEST(ColourPacking, RoundToDecimalsRoundsHalvesAwayFromZero)
{
    const struct
    {
        float x;
        int decimals;
        float expected;
    } cases[] = {
        {2.449f, 1, 2.4f},    {1.25f, 1, 1.3f}, {-1.25f, 1, -1.3f}, {0.0f, 2, 0.0f},
        {3.14159f, 2, 3.14f}, {2.5f, 0, 3.0f},  {-2.5f, 0, -3.0f},  {1234.5678f, 3, 1234.568f},
    };
    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ(Math::RoundToDecimals(c.x, c.decimals), c.expected)
            << c.x << " to " << c.decimals;
    }
}

TEST(ColourPacking, HueRampStaysBetweenQuarterAndThreeQuarters)
{
    const struct
    {
        float hue;
        float red, green, blue;
    } cases[] = {
        {0.0f, 0.75f, 0.25f, 0.25f},        {1.0f / 3.0f, 0.25f, 0.75f, 0.25f},
        {2.0f / 3.0f, 0.25f, 0.25f, 0.75f}, {0.5f, 0.25f, 0.75f, 0.75f},
        {1.0f / 12.0f, 0.75f, 0.5f, 0.25f},
    };
    for (const auto& c : cases)
    {
        float r = 0.0f;
        float g = 0.0f;
        float b = 0.0f;
        Math::HueToColour(c.hue, r, g, b);
        EXPECT_NEAR(r, c.red, 1e-6f) << c.hue;
        EXPECT_NEAR(g, c.green, 1e-6f) << c.hue;
        EXPECT_NEAR(b, c.blue, 1e-6f) << c.hue;
    }
}
}  // namespace

/*
 * Turns floats into bytes and rounded decimals with plain arithmetic and no shared state.
 * PackWeights255 starts from MakeColour's bytes and then repairs their sum, while HueToColour
 * samples one periodic ramp at three points a third of a turn apart.
 */
#include "engine/math/colourpacking.h"

#include <cstdint>

#include "engine/math/scalar.h"

namespace Math
{
namespace
{
uint8_t PackChannel(float x)
{
    const float scaled = x * 255.99f;
    // The range tests come first so that no float outside the int range is converted.
    if (scaled >= 255.0f)
    {
        return 255;
    }
    // The negated form also catches NaN, which fails both comparisons.
    if (!(scaled >= 1.0f))
    {
        return 0;
    }
    return static_cast<uint8_t>(static_cast<int32_t>(scaled));
}

float PowerOfTen(int exponent)
{
    float p = 1.0f;
    for (int i = 0; i < exponent; ++i)
    {
        p *= 10.0f;
    }
    return p;
}

float HueChannel(float t)
{
    // One wrap is enough: a hue in 0 to 1 shifted by a third stays between -1/3 and 4/3.
    if (t > 1.0f)
    {
        t -= 1.0f;
    }
    else if (t < 0.0f)
    {
        t += 1.0f;
    }
    constexpr float kSixth = 1.0f / 6.0f;
    constexpr float kHalf = 0.5f;
    constexpr float kTwoThirds = 2.0f / 3.0f;
    if (t < kSixth)
    {
        return 0.25f + 3.0f * t;
    }
    if (t < kHalf)
    {
        return 0.75f;
    }
    if (t < kTwoThirds)
    {
        return 0.25f + 3.0f * (kTwoThirds - t);
    }
    return 0.25f;
}
}  // namespace

Colour MakeColour(float red, float green, float blue, float alpha)
{
    Colour c;
    c.red = PackChannel(red);
    c.green = PackChannel(green);
    c.blue = PackChannel(blue);
    c.alpha = PackChannel(alpha);
    return c;
}

Colour PackWeights255(float w0, float w1, float w2, float w3)
{
    const Colour packed = MakeColour(w0, w1, w2, w3);
    uint8_t bytes[4] = {packed.red, packed.green, packed.blue, packed.alpha};
    int sum = bytes[0] + bytes[1] + bytes[2] + bytes[3];
    if (sum == 0)
    {
        bytes[0] = 255;
    }
    else if (sum < 255)
    {
        for (uint8_t& b : bytes)
        {
            if (b != 0)
            {
                // Cannot overflow, since b is at most sum. Weights 0.5, 0.5, 0, 0 pack to 127 +
                // 127 = 254, so the first becomes 128.
                b = static_cast<uint8_t>(b + (255 - sum));
                break;
            }
        }
    }
    else
    {
        for (int i = 3; i >= 0 && sum > 255; --i)
        {
            // No byte gives more than it holds. Weights 1, 1, 0, 0 sum to 510; bytes 3 and 2 give
            // nothing, byte 1 gives 255, and byte 0 keeps its 255.
            const int take = sum - 255 < bytes[i] ? sum - 255 : bytes[i];
            bytes[i] = static_cast<uint8_t>(bytes[i] - take);
            sum -= take;
        }
    }
    Colour c;
    c.red = bytes[0];
    c.green = bytes[1];
    c.blue = bytes[2];
    c.alpha = bytes[3];
    return c;
}

float RoundToDecimals(float x, int decimals)
{
    float y = x * PowerOfTen(decimals + 1);
    // One extra digit is kept for rounding: 1.25 at one decimal is 125 here, then 130, then 13,
    // and finally 1.3.
    y = y >= 0.0f ? y + 5.0f : y - 5.0f;
    y = y * 0.1f;
    return TruncF(y) / PowerOfTen(decimals);
}

void HueToColour(float hue, float& red, float& green, float& blue)
{
    constexpr float kThird = 1.0f / 3.0f;
    red = HueChannel(hue + kThird);
    green = HueChannel(hue);
    blue = HueChannel(hue - kThird);
}
}  // namespace Math

#pragma once

// Hues of the pixel tests' pictures: a pixel's (0xAARRGGBB) hue in degrees and how far apart
// two hues lie on the colour wheel.

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace pixeltest
{
// Hue in degrees, 0..360 (0 for a grey).
inline float Hue(uint32_t argb)
{
    const float r = static_cast<float>((argb >> 16) & 0xFF) / 255.0f;
    const float g = static_cast<float>((argb >> 8) & 0xFF) / 255.0f;
    const float b = static_cast<float>(argb & 0xFF) / 255.0f;
    const float high = std::max({r, g, b});
    const float span = high - std::min({r, g, b});
    if (span <= 0.0f)
    {
        return 0.0f;
    }
    float hue = high == r   ? (g - b) / span
                : high == g ? 2.0f + (b - r) / span
                            : 4.0f + (r - g) / span;
    hue *= 60.0f;
    return hue < 0.0f ? hue + 360.0f : hue;
}

// Saturation (colour span over the brightest channel), 0..1.
inline float Saturation(uint32_t argb)
{
    const int32_t r = static_cast<int32_t>((argb >> 16) & 0xFF);
    const int32_t g = static_cast<int32_t>((argb >> 8) & 0xFF);
    const int32_t b = static_cast<int32_t>(argb & 0xFF);
    const int32_t high = std::max({r, g, b});
    return high > 0 ? static_cast<float>(high - std::min({r, g, b})) / static_cast<float>(high)
                    : 0.0f;
}

inline float HueDistance(float a, float b)
{
    const float d = std::fabs(a - b);
    return std::min(d, 360.0f - d);
}
}  // namespace pixeltest

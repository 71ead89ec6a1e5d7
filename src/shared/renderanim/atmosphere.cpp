/*
 * Sets the starting ambient light and fills the two light-scatter pictures row by row from the fog
 * gradient.
 */
#include "shared/renderanim/atmosphere.h"

AmbientLighting::AmbientLighting() : flag(true), value(1.0f)
{
    coefficients.resize(9, Math::Vector3f{0.0f, 0.0f, 0.0f});
    coefficients[0] = Math::Vector3f{1.0f, 1.0f, 1.0f};
}

void BuildLightScatterTextures(Atmosphere& atmosphere)
{
    constexpr uint32_t kSize = Atmosphere::kScatterSize;
    for (uint32_t row = 0; row < kSize; ++row)
    {
        // Dividing by 31 rather than 32 makes the last row land exactly on position 1.
        const float position = static_cast<float>(row) / static_cast<float>(kSize - 1);
        uint32_t colour = ra::SampleColourRamp(atmosphere.fogGradient, position);
        if (atmosphere.fogPremultipliedAlpha)
        {
            const uint32_t alpha = colour >> 24;
            // With alpha 64 and a channel of 200, the channel becomes 200 * 64 / 255 = 50 and the
            // stored alpha 191.
            uint32_t premultiplied = (255u - alpha) << 24;
            for (int shift = 0; shift < 24; shift += 8)
            {
                const uint32_t channel = (colour >> shift) & 0xFFu;
                premultiplied |= (channel * alpha / 255u) << shift;
            }
            colour = premultiplied;
        }
        for (uint32_t column = 0; column < kSize; ++column)
        {
            atmosphere.m_scatterOn[row * kSize + column] = colour;
            atmosphere.m_scatterOff[row * kSize + column] = colour & 0x00FFFFFFu;
        }
    }
    ++atmosphere.m_scatterBuilds;
}

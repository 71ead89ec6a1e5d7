#pragma once

// The conversions blueprint readers apply to what the files say: times in seconds are kept in
// ticks of 0.1 s, rates per second per tick, angles in degrees in radians, percentages as
// probabilities. Every conversion to an integer saturates (NaN gives 0).

#include <cstdint>

#include "engine/base/saturate.h"

struct SecondsToTicks
{
    static constexpr float kTicksPerSecond = 10.0f;
    // Truncated toward zero.
    int32_t operator()(float seconds) const
    {
        return base::SaturateToInt32(static_cast<double>(seconds * kTicksPerSecond));
    }
};

struct PerSecondToPerTick
{
    float operator()(float perSecond) const { return perSecond / SecondsToTicks::kTicksPerSecond; }
};

struct DegreesToRadians
{
    float operator()(float degrees) const { return degrees * (3.14159265358979f / 180.0f); }
};

struct DegreesPerSecToRadiansPerSec
{
    float operator()(float degreesPerSecond) const { return DegreesToRadians()(degreesPerSecond); }
};

struct PercentageToProbability
{
    float operator()(float percentage) const { return percentage / 100.0f; }
};

#pragma once

// The conversions from blueprint units to simulation units, as function objects. Simulation time
// runs in ticks of 0.1 s (32-bit signed), rates per tick, angles in radians, chances as
// probabilities 0..1. Every formula is single precision and gives the same bits everywhere.

#include <cstdint>

// Seconds to ticks: the float product seconds * 10.0f truncated toward zero; NaN gives 0 and a
// product beyond the int32 range gives the nearest int32 bound, so no out-of-range float is
// ever converted.
struct SecondsToTicks
{
    int32_t operator()(float seconds) const;
};

// Ticks to seconds: ticks / 10.0f.
struct TicksToSeconds
{
    float operator()(int32_t ticks) const;
};

// A rate per second to a rate per tick: rate / 10.0f.
struct PerSecondToPerTick
{
    float operator()(float perSecond) const;
};

// Degrees to radians: degrees * 0.017453292f.
struct DegreesToRadians
{
    float operator()(float degrees) const;
};

// A turn rate in degrees per second to radians per second (the same factor).
struct DegreesPerSecToRadiansPerSec
{
    float operator()(float degreesPerSecond) const;
};

// A percentage to a probability: percentage / 100.0f.
struct PercentageToProbability
{
    float operator()(float percentage) const;
};

// A slope angle in degrees to its gradient: the tangent of the angle (deterministic math).
struct DegreesToSlope
{
    float operator()(float degrees) const;
};

// The float to int32 conversion of the simulation: NaN gives 0, values beyond the int32 range
// the nearest bound, others are truncated toward zero.
int32_t FloatToInt32Clamped(float value);

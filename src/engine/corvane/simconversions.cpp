/*
 * Single-precision conversions between blueprint and simulation units, without state; the
 * time-based ones share the simulation manager's tick rate, and seconds reach whole ticks through
 * the clamping cast here.
 */
#include "engine/corvane/simconversions.h"

#include <limits>

#include "engine/corvane/simmanager.h"
#include "engine/math/scalartrig.h"

namespace
{
constexpr float kDegreesToRadians = 0.017453292f;
}  // namespace

int32_t FloatToInt32Clamped(float value)
{
    // 2^31 is exactly representable; every float below it and above -2^31 converts in range.
    constexpr float kTwoPow31 = 2147483648.0f;
    // NaN is the one value unequal to itself. It is caught first because it fails both range tests
    // below and would reach the cast, which is undefined for it.
    if (!(value == value))
    {
        return 0;
    }
    if (value >= kTwoPow31)
    {
        return std::numeric_limits<int32_t>::max();
    }
    if (value <= -kTwoPow31)
    {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(value);
}

int32_t SecondsToTicks::operator()(float seconds) const
{
    // 1.25 s gives 12.5 and so 12 ticks; -0.05 s gives about -0.5 and so 0.
    return FloatToInt32Clamped(seconds * SimManager::kTickRate);
}

float TicksToSeconds::operator()(int32_t ticks) const
{
    return static_cast<float>(ticks) / SimManager::kTickRate;
}

float PerSecondToPerTick::operator()(float perSecond) const
{
    return perSecond / SimManager::kTickRate;
}

float DegreesToRadians::operator()(float degrees) const
{
    return degrees * kDegreesToRadians;
}

float DegreesPerSecToRadiansPerSec::operator()(float degreesPerSecond) const
{
    return degreesPerSecond * kDegreesToRadians;
}

float PercentageToProbability::operator()(float percentage) const
{
    return percentage / 100.0f;
}

float DegreesToSlope::operator()(float degrees) const
{
    return Math::TanF(degrees * kDegreesToRadians);
}

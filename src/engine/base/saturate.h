#pragma once

// Float-to-integer conversions that are defined for every input: values beyond the target's
// range give its nearest limit, NaN gives 0 (a plain cast is undefined behaviour for both).
// The narrowing to float keeps NaN and the infinities and gives a finite value beyond the
// float range its nearest limit.

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

namespace base
{
// Truncates toward zero.
inline int32_t SaturateToInt32(double value)
{
    if (std::isnan(value))
    {
        return 0;
    }
    if (value >= 2147483647.0)
    {
        return std::numeric_limits<int32_t>::max();
    }
    if (value <= -2147483648.0)
    {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(value);
}

// Truncates toward zero.
inline int64_t SaturateToInt64(double value)
{
    if (std::isnan(value))
    {
        return 0;
    }
    // 2^63 is the first double beyond the range; -2^63 is in it.
    if (value >= 9223372036854775808.0)
    {
        return std::numeric_limits<int64_t>::max();
    }
    if (value <= -9223372036854775808.0)
    {
        return std::numeric_limits<int64_t>::min();
    }
    return static_cast<int64_t>(value);
}

// Truncates toward zero.
inline uint32_t SaturateToUInt32(double value)
{
    if (std::isnan(value) || value <= 0.0)
    {
        return 0;
    }
    if (value >= 4294967295.0)
    {
        return std::numeric_limits<uint32_t>::max();
    }
    return static_cast<uint32_t>(value);
}

inline float SaturateToFloat(double value)
{
    if (!std::isfinite(value))
    {
        return static_cast<float>(value);
    }
    if (value > static_cast<double>(FLT_MAX))
    {
        return FLT_MAX;
    }
    if (value < -static_cast<double>(FLT_MAX))
    {
        return -FLT_MAX;
    }
    return static_cast<float>(value);
}
}  // namespace base

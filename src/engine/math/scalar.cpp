/*
 * Forwards the scalar functions to Numbrel; only truncation, clamping and the positivity check
 * before the inverse square root add steps of their own.
 */
#include "engine/math/scalar.h"

#include "engine/math/debugcheck.h"
#include "engine/numbrel/detmath.h"

namespace Math
{
float SqrtF(float x)
{
    return Numbrel::Sqrt(x);
}

float FloorF(float x)
{
    return Numbrel::Floor(x);
}

float CeilF(float x)
{
    return Numbrel::Ceil(x);
}

float FabsF(float x)
{
    return Numbrel::Fabs(x);
}

float CosF(float x)
{
    return Numbrel::Cos(x);
}

float SinF(float x)
{
    return Numbrel::Sin(x);
}

float ACosF(float x)
{
    return Numbrel::Acos(x);
}

float TruncF(float x)
{
    // Rounding up below zero makes -2.7 give -2, where Floor would give -3.
    return x < 0.0f ? Numbrel::Ceil(x) : Numbrel::Floor(x);
}

float ClampF(const float& value, const float& low, const float& high)
{
    // A NaN value fails both comparisons and is returned as it is.
    if (value < low)
    {
        return low;
    }
    if (value > high)
    {
        return high;
    }
    return value;
}

float FastInverseSqrt(float x)
{
    Internal::DebugCheck(x > 0.0f, "FastInverseSqrt of a value that is not positive", x);
    return FastInverseSqrtPositive(x);
}
}  // namespace Math

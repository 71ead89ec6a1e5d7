#include "engine/math/scalar.h"

#include <bit>
#include <cstdint>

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
    return x < 0.0f ? Numbrel::Ceil(x) : Numbrel::Floor(x);
}

float ClampF(const float& value, const float& low, const float& high)
{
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
    const int32_t bits = std::bit_cast<int32_t>(x);
    // C++20 defines >> of a negative value as the arithmetic shift; the subtraction wraps as
    // 32-bit two's complement (a negative x would overflow a signed subtraction).
    const uint32_t guess = 0x5F3759DFu - static_cast<uint32_t>(bits >> 1);
    float y = std::bit_cast<float>(guess);
    const float half = 0.5f * x;
    y = y * (1.5f - (y * y) * half);
    y = y * (1.5f - (y * y) * half);
    return y;
}
}  // namespace Math

#pragma once

// Scalar functions of the math library, each on 32-bit floats. Every machine computes the same
// bits: SqrtF, FloorF, CeilF and FabsF are exact, SinF, CosF and ACosF come from the
// deterministic library (numbrel), never from the C library.

#include <bit>
#include <cstdint>

namespace Math
{
inline constexpr float kPi = 3.14159265f;
// The float nearest to 2 pi.
inline constexpr float kTwoPi = 6.2831855f;
inline constexpr float kHalfPi = 1.57079633f;
// The largest float, the start of every minimum search.
inline constexpr float kMaxFloat = 3.4028235e38f;

float SqrtF(float x);
float FloorF(float x);
float CeilF(float x);
float FabsF(float x);
float CosF(float x);
float SinF(float x);
// Callers clamp the argument to [-1, 1] first.
float ACosF(float x);
// The integral part, towards zero.
float TruncF(float x);

// The low bound when the value is below it, else the high bound when the value is above it,
// else the value.
float ClampF(const float& value, const float& low, const float& high);

// An approximate 1/sqrt(x) for the effects code: the bit trick with the constant 0x5F3759DF and
// two Newton steps (about 2e-6 relative error). Meaningless for x <= 0, which a debug build
// reports.
float FastInverseSqrt(float x);
// The same for callers that know x > 0, inline for the height queries.
inline float FastInverseSqrtPositive(float x)
{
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

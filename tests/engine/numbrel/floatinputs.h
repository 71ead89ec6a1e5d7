#pragma once

// Input sets for the float function tests: sweeps and fixed-seed random floats.

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <vector>

namespace numbreltest
{
inline float FloatFromBits(uint32_t bits)
{
    return std::bit_cast<float>(bits);
}

inline uint32_t BitsOfFloat(float x)
{
    return std::bit_cast<uint32_t>(x);
}

inline bool IsFiniteBits(uint32_t bits)
{
    return (bits & 0x7F800000u) != 0x7F800000u;
}

// count evenly spaced values from lo to hi.
inline std::vector<float> LinearSweep(double lo, double hi, int count)
{
    std::vector<float> values;
    values.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        values.push_back(static_cast<float>(lo + (hi - lo) * i / (count - 1)));
    }
    return values;
}

// count consecutive floats from first upwards (towards +inf for positive first).
inline std::vector<float> ConsecutiveFloats(float first, int count)
{
    std::vector<float> values;
    uint32_t bits = BitsOfFloat(first);
    for (int i = 0; i < count && IsFiniteBits(bits); ++i, ++bits)
    {
        values.push_back(FloatFromBits(bits));
    }
    return values;
}

// Every finite float whose bit pattern is a multiple of stride, of both signs: a sweep over all
// exponents, denormals included.
inline std::vector<float> AllExponentsSweep(uint32_t stride)
{
    std::vector<float> values;
    for (uint64_t bits = 0; bits < 0x7F800000u; bits += stride)
    {
        values.push_back(FloatFromBits(static_cast<uint32_t>(bits)));
        values.push_back(FloatFromBits(static_cast<uint32_t>(bits) | 0x80000000u));
    }
    return values;
}

// count finite floats with uniformly random bit patterns.
inline std::vector<float> RandomFiniteFloats(uint32_t seed, int count)
{
    std::mt19937 random(seed);
    std::vector<float> values;
    while (static_cast<int>(values.size()) < count)
    {
        const uint32_t bits = static_cast<uint32_t>(random());
        if (IsFiniteBits(bits))
        {
            values.push_back(FloatFromBits(bits));
        }
    }
    return values;
}

// count floats drawn uniformly from [lo, hi]. Computed from integer draws so that the values are
// the same with every standard library.
inline std::vector<float> RandomUniformFloats(uint32_t seed, double lo, double hi, int count)
{
    std::mt19937 random(seed);
    std::vector<float> values;
    values.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        const double unit = static_cast<double>(random()) / 4294967295.0;
        values.push_back(static_cast<float>(lo + (hi - lo) * unit));
    }
    return values;
}

// The floats nearest to k pi/2 for k = 1..count, with their two neighbours: the hardest inputs
// for the argument reduction of sin, cos and tan.
inline std::vector<float> NearMultiplesOfHalfPi(int count)
{
    std::vector<float> values;
    for (int k = 1; k <= count; ++k)
    {
        const uint32_t bits = BitsOfFloat(static_cast<float>(k * 1.5707963267948966));
        values.push_back(FloatFromBits(bits - 1));
        values.push_back(FloatFromBits(bits));
        values.push_back(FloatFromBits(bits + 1));
    }
    return values;
}

inline std::vector<float> Concatenated(std::initializer_list<std::vector<float>> parts)
{
    std::vector<float> all;
    for (const std::vector<float>& part : parts)
    {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}
}  // namespace numbreltest

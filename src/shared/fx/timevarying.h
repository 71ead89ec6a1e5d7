#pragma once

// Values that change over an effect's normalised age (0 at birth, 1 at the end of its life): a
// mode and a curve of keys, each a time and a value. Mode 0 blends linearly between keys, mode 1
// smoothly (floats only), mode 2 runs cubic Bezier segments through groups of three keys (floats
// only); vectors and colours blend linearly in modes 0 to 2. Any higher mode evaluates to zero.
// Evaluation is read-only and may run on any thread that updates effect objects.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/math/vector.h"

// The most keys a curve read from an effect file may hold.
inline constexpr size_t kMaxTimeVaryingKeys = 256;

template <class Value>
class TimeVarying
{
public:
    uint8_t mode = 0;
    std::vector<float> times;
    std::vector<Value> values;

    size_t GetCount() const { return times.size(); }

    // Keeps key 0 at time 0, then every middle key whose time is later than the last one kept,
    // and closes with (1, the last value) unless a middle key already reached 1. Two keys of
    // equal value become a constant. `count` keys are taken from both inputs (count >= 2).
    void BuildCurve(size_t count, const float* inputTimes, const Value* inputValues);
    // Mode 0, two keys: `first` at time 0 and `last` at time 1.
    void SetDefault(const Value& first, const Value& last);

protected:
    // The keys around t and the position u (0 to 1) between them (the curve has keys).
    struct Span
    {
        size_t lo = 0;
        size_t hi = 0;
        size_t step = 1;
        float u = 0.0f;
        float inverse = 0.0f;
    };
    Span FindSpan(float t) const;
};

class TimeVaryingFloat : public TimeVarying<float>
{
public:
    float Evaluate(float t) const;
    // The area under the keys between the times a and b by the trapezoid rule, the keys joined
    // by straight lines whatever the mode. b < a is the window that wraps past the end of a
    // cycle: [a, 1] then [0, b]. Outside the keys' times the nearest key's value holds; no keys
    // give 0.
    float Integrate(float a, float b) const;
};

class TimeVaryingVector : public TimeVarying<Math::Vector3f>
{
public:
    Math::Vector3f Evaluate(float t) const;
};

// Colours packed with alpha in bits 24-31, red 16-23, green 8-15, blue 0-7.
class TimeVaryingColour : public TimeVarying<uint32_t>
{
public:
    uint32_t Evaluate(float t) const;
};

extern template class TimeVarying<float>;
extern template class TimeVarying<Math::Vector3f>;
extern template class TimeVarying<uint32_t>;

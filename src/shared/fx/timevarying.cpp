/*
 * Builds, samples and integrates curves of keys, each a time with a float, vector or packed colour
 * value. BuildCurve or SetDefault fills the parallel arrays times and values; Evaluate answers the
 * simple cases itself and otherwise has FindSpan pick the two keys around t and the position u
 * between them. The mode selects the shape for floats: 0 straight, 1 eased, 2 cubic Bezier with
 * two control keys between end keys. Integrate works on the straight lines between keys whatever
 * the mode.
 */
#include "shared/fx/timevarying.h"

#include <algorithm>

namespace
{
bool SameValue(float a, float b)
{
    return a == b;
}
bool SameValue(const Math::Vector3f& a, const Math::Vector3f& b)
{
    return a == b;
}
bool SameValue(uint32_t a, uint32_t b)
{
    return a == b;
}

// Needs a count of at least 1, since count - 1 would wrap round at 0; the Evaluate methods return
// early for an empty curve.
size_t ClampIndex(size_t index, size_t count)
{
    return std::min(index, count - 1);
}

float Blend(float a, float b, float u)
{
    return a * (1.0f - u) + b * u;
}

Math::Vector3f Blend(const Math::Vector3f& a, const Math::Vector3f& b, float u)
{
    return Math::Vector3f{Blend(a.x, b.x, u), Blend(a.y, b.y, u), Blend(a.z, b.z, u)};
}

// Blends each byte on its own so that no channel carries into the next. The cast cuts the fraction
// off: 0 and 255 at u = 0.5 give 127. u must lie in 0 to 1 to keep each result within a byte.
uint32_t Blend(uint32_t a, uint32_t b, float u)
{
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
        const float low = static_cast<float>((a >> shift) & 0xFFu);
        const float high = static_cast<float>((b >> shift) & 0xFFu);
        const auto byte = static_cast<uint32_t>(Blend(low, high, u));
        result |= (byte & 0xFFu) << shift;
    }
    return result;
}

// The Bezier parameter whose time is u, read off the time curve through its points at
// m = 0, 0.25, 0.5, 0.75 and 1 (control times c1 and c2 normalised into the span).
float BezierParameter(float u, float c1, float c2)
{
    // The inner entries are the cubic's weights at m = 0.25, 0.5 and 0.75. With c1 = c2 = 0 the
    // times are 0, 0.015625, 0.125, 0.421875 and 1, so u = 0.5 falls in the last piece and gives m
    // of about 0.78, where the exact cubic has 0.794.
    const float x[5] = {0.0f, 0.421875f * c1 + 0.140625f * c2 + 0.015625f,
                        0.375f * (c1 + c2) + 0.125f, 0.140625f * c1 + 0.421875f * c2 + 0.421875f,
                        1.0f};
    for (int i = 0; i < 4; ++i)
    {
        if (u <= x[i + 1] || i == 3)
        {
            const float width = x[i + 1] - x[i];
            const float along = width > 0.0f ? std::clamp((u - x[i]) / width, 0.0f, 1.0f) : 0.0f;
            return 0.25f * (static_cast<float>(i) + along);
        }
    }
    return 1.0f;
}
}  // namespace

// The first key always lands at time 0, whatever inputTimes[0] holds, and inner keys must rise
// strictly or they are dropped. Times 0.2, 0.5, 0.5, 0.9 become 0, 0.5, 1 with values 0, 1 and 3.
// The inputs must not point into this curve's own arrays, which are emptied first.
template <class Value>
void TimeVarying<Value>::BuildCurve(size_t count, const float* inputTimes, const Value* inputValues)
{
    times.clear();
    values.clear();
    if (count == 0)
        return;
    if (count == 2 && SameValue(inputValues[0], inputValues[1]))
    {
        times.push_back(0.0f);
        values.push_back(inputValues[0]);
        return;
    }
    times.reserve(count + 1);
    values.reserve(count + 1);
    times.push_back(0.0f);
    values.push_back(inputValues[0]);
    float last = 0.0f;
    for (size_t i = 1; i + 1 < count; ++i)
    {
        if (inputTimes[i] > last)
        {
            times.push_back(inputTimes[i]);
            values.push_back(inputValues[i]);
            last = inputTimes[i];
        }
    }
    // The last input's value goes to time 1, not to its own time. It is left out when an inner key
    // already reached 1, which keeps the times rising. A single input ends up as two equal keys,
    // at 0 and 1.
    if (last < 1.0f)
    {
        times.push_back(1.0f);
        values.push_back(inputValues[count - 1]);
    }
}

template <class Value>
void TimeVarying<Value>::SetDefault(const Value& first, const Value& last)
{
    mode = 0;
    times = {0.0f, 1.0f};
    values = {first, last};
}

// Needs at least one key. A t equal to a key's time belongs to the span that ends there, with u =
// 1.
template <class Value>
typename TimeVarying<Value>::Span TimeVarying<Value>::FindSpan(float t) const
{
    Span span;
    const size_t count = GetCount();
    span.step = mode == 2 ? 3 : 1;
    // e walks over span ends only: with 7 keys in mode 2 it visits 3 and 6, so a t in the second
    // segment gives lo = 3 and hi = 6. Past the last key, lo and hi both become that key.
    size_t e = span.step;
    while (e < count && t > times[e]) e += span.step;
    span.hi = ClampIndex(e, count);
    span.lo = std::min(e - span.step, span.hi);
    const float width = times[span.hi] - times[span.lo];
    // Keys of equal time (the end of the curve) give no span to divide by: u stays 0.
    if ((mode == 2 || span.hi > 0) && width > 0.0f)
        span.inverse = 1.0f / width;
    span.u = std::clamp((t - times[span.lo]) * span.inverse, 0.0f, 1.0f);
    return span;
}

template class TimeVarying<float>;
template class TimeVarying<Math::Vector3f>;
template class TimeVarying<uint32_t>;

namespace
{
// The index of the first key from index 1 whose time is at least t (the last key when none).
size_t FirstKeyNotBefore(const std::vector<float>& times, float t)
{
    size_t i = 1;
    while (i + 1 < times.size() && times[i] < t) ++i;
    return i;
}

// The straight line between keys i - 1 and i at t (the earlier value for keys at one time).
float LineValue(const TimeVaryingFloat& curve, size_t i, float t)
{
    const float span = curve.times[i] - curve.times[i - 1];
    const float f = span > 0.0f ? std::clamp((t - curve.times[i - 1]) / span, 0.0f, 1.0f) : 0.0f;
    return (1.0f - f) * curve.values[i - 1] + f * curve.values[i];
}
}  // namespace

float TimeVaryingFloat::Integrate(float a, float b) const
{
    const size_t count = std::min(times.size(), values.size());
    if (count == 0)
        return 0.0f;
    // A range that wraps past the end: a = 0.8, b = 0.2 covers 0.8 to 1 and 0 to 0.2. With b at
    // least 0 and a at most 1, both parts run forward and the recursion stops after one level.
    if (a > b)
        return Integrate(0.0f, b) + Integrate(a, 1.0f);
    if (count == 1)
        return (b - a) * values[0];
    // Before the first key and after the last one the end values hold.
    float outside = 0.0f;
    if (a < times[0])
    {
        outside += (std::min(b, times[0]) - a) * values[0];
        // Moving a up to the first key keeps the part just counted out of the trapezoids; a range
        // wholly before that key shrinks to zero width.
        a = std::min(b, times[0]);
    }
    if (b > times[count - 1])
    {
        outside += (b - std::max(a, times[count - 1])) * values[count - 1];
        b = std::max(a, times[count - 1]);
    }
    const size_t i = FirstKeyNotBefore(times, a);
    const size_t j = FirstKeyNotBefore(times, b);
    const float va = LineValue(*this, i, a);
    const float vb = LineValue(*this, j, b);
    if (i == j)
        return outside + (va + vb) * (b - a) * 0.5f;
    // The first partial segment never counts below 0.
    const float first = std::max(0.0f, (times[i] - a) * (values[i] + va) * 0.5f);
    float middle = 0.0f;
    // Whole segments only, from key i to key j - 1; the partial ones at either side are first and
    // last.
    for (size_t m = i; m + 1 < j; ++m)
        middle += (times[m + 1] - times[m]) * (values[m + 1] + values[m]) * 0.5f;
    const float last = (b - times[j - 1]) * (values[j - 1] + vb) * 0.5f;
    return outside + first + middle + last;
}

float TimeVaryingFloat::Evaluate(float t) const
{
    const size_t count = GetCount();
    if (count == 0 || mode > 2)
        return 0.0f;
    if (count == 1)
        return values[0];
    // Takes t itself as the blend factor without reading the times, which fits keys at 0 and 1 as
    // SetDefault places them.
    if (mode == 0 && count == 2)
        return Blend(values[0], values[1], std::clamp(t, 0.0f, 1.0f));
    const Span span = FindSpan(t);
    const float u = span.u;
    if (mode == 0)
        return Blend(values[span.lo], values[span.hi], u);
    if (mode == 1)
    {
        // Cubic easing with zero slope at both keys: u = 0.25 gives the later key a weight of
        // 0.15625.
        const float u2 = u * u;
        const float u3 = u2 * u;
        return values[span.lo] * (2.0f * u3 - 3.0f * u2 + 1.0f) +
               values[span.hi] * (3.0f * u2 - 2.0f * u3);
    }
    // The control keys are the two before the segment's end. In an incomplete last segment the
    // clamping puts missing ones on the last key.
    const size_t end = span.lo + span.step;  // e of the search
    const size_t k1 = ClampIndex(end >= 2 ? end - 2 : 0, count);
    const size_t k2 = ClampIndex(end - 1, count);
    const float c1 = (times[k1] - times[span.lo]) * span.inverse;
    const float c2 = (times[k2] - times[span.lo]) * span.inverse;
    const float m = BezierParameter(u, c1, c2);
    const float n = 1.0f - m;
    return n * n * n * values[span.lo] + 3.0f * n * n * m * values[k1] +
           3.0f * n * m * m * values[k2] + m * m * m * values[span.hi];
}

// Modes 1 and 2 blend in straight lines here too, but mode 2 still steps three keys at a time, so
// the keys between segment ends do not affect the result.
Math::Vector3f TimeVaryingVector::Evaluate(float t) const
{
    const size_t count = GetCount();
    if (count == 0 || mode > 2)
        return Math::Vector3f{0.0f, 0.0f, 0.0f};
    if (count == 1)
        return values[0];
    if (mode == 0 && count == 2)
        return Blend(values[0], values[1], std::clamp(t, 0.0f, 1.0f));
    const Span span = FindSpan(t);
    return Blend(values[span.lo], values[span.hi], span.u);
}

// Follows the same path as the vector curve, with the blend done per byte; an empty curve or a
// mode above 2 gives 0 in all four bytes.
uint32_t TimeVaryingColour::Evaluate(float t) const
{
    const size_t count = GetCount();
    if (count == 0 || mode > 2)
        return 0;
    if (count == 1)
        return values[0];
    if (mode == 0 && count == 2)
        return Blend(values[0], values[1], std::clamp(t, 0.0f, 1.0f));
    const Span span = FindSpan(t);
    return Blend(values[span.lo], values[span.hi], span.u);
}

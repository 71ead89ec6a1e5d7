#pragma once

// Evaluation of a curve channel at a time: clamping and extrapolation at the ends, and per
// segment either a two-dimensional Bezier whose time axis is solved for the parameter, or a
// Hermite cubic in time. A `CurveSegment` caches the segment last used, so evaluating at
// nearby times does no search and no preparation; it rebuilds when the channel changes.

#include <cstdint>

#include "engine/math/vector.h"

namespace NIS
{
class CurveChannel;

struct CurveSegment
{
    explicit CurveSegment(const CurveChannel& channel) : channel(&channel) {}

    const CurveChannel* channel;
    int32_t cachedKeyIndex = -1;
    int32_t cachedSegmentIndex = -1;  // -1: no segment built
    uint32_t channelRevision = 0;     // the channel's revision the cache was built at
    bool constantSegment = false;     // the start key holds its value over the segment
    bool hermite = false;             // the form the segment was built in
    bool linearTime = false;          // Bezier: the parameter is the normalised time
    float t0 = 0.0f;
    float t1 = 0.0f;
    float a[4] = {};  // Bezier: time cubic; Hermite: a[1..3] are c3, c2, c1
    float b[4] = {};  // Bezier: value cubic; Hermite: b[0] is c0
};

// The channel's value at `time` (and, when `tangent` is given, the tangent pair (dt, dv)).
float EvaluateCurve(CurveSegment& segment, float time, Math::Vector2f* tangent = nullptr);

// The channel at `time` with a fresh cache.
float EvaluateCurve(const CurveChannel& channel, float time, Math::Vector2f* tangent = nullptr);

// Real roots of c[0] + c[1] x + ... + c[degree] x^degree in [lo, hi] (each end included when
// asked), written to `roots` in increasing order (room for `degree` values): the count, -1
// when the polynomial is zero to working precision, 0 for coefficients that are not finite.
// Degrees up to kMaxRootDegree.
inline constexpr int32_t kMaxRootDegree = 8;
int32_t FindPolynomialRoots(const float* c, int32_t degree, float lo, bool includeLo, float hi,
                            bool includeHi, float* roots);
}  // namespace NIS

/*
 * Evaluates a curve channel at a time and finds the roots of small polynomials within an interval.
 * EvaluateCurve answers empty channels, times outside the keys and exact key hits directly;
 * otherwise it finds the key before the time, builds that segment's cubic and reuses it from the
 * CurveSegment while the index and the channel's revision stay the same. A Hermite segment is a
 * cubic in time and is evaluated outright; a Bezier segment is a cubic in a parameter, which
 * FindPolynomialRoots must first recover from the time. Evaluation writes to the CurveSegment, so
 * threads must not share one without locking.
 */
#include "game/nis/curvesegment.h"

#include <algorithm>
#include <cmath>

#include "game/nis/curvechannel.h"

namespace NIS
{
namespace
{
// The spacing of single-precision floats at 1.0.
constexpr float kEps = 1.1920929e-7f;
// The slope of a handle with no time extent.
constexpr float kVerticalSlope = 5729578.0f;
// At a start handle of 4/3 the two roots in PrepareBezier meet (r is 0) and the one end handle
// left is 1/3.
constexpr float kFourThirds = 1.3333334f;
constexpr float kOneThird = 0.33333334f;

float Horner(const float* c, int32_t degree, float x)
{
    // Coefficients run from the constant upward: {1, 2, 3} at x = 2 goes 3, 8, 17.
    float p = c[degree];
    for (int32_t i = degree - 1; i >= 0; --i)
    {
        p = p * x + c[i];
    }
    return p;
}

// Brent's method on [a, b], where p(a) and p(b) have opposite signs.
float SolveBracketed(const float* c, int32_t degree, float a, float b, float fa, float fb)
{
    if (std::fabs(fa) < kEps)
    {
        return a;
    }
    if (std::fabs(fb) < kEps)
    {
        return b;
    }
    // From here b is the best estimate, a the one before it and cc a point where p has the
    // opposite sign to b, so a root stays between b and cc. d is the current step and e the one
    // before.
    float cc = a;
    float fc = fa;
    float d = b - a;
    float e = d;
    for (int iteration = 0; iteration < 100; ++iteration)
    {
        // The last step crossed the root: a now has the opposite sign and takes over as cc.
        if ((fb > 0.0f) == (fc > 0.0f))
        {
            cc = a;
            fc = fa;
            d = b - a;
            e = d;
        }
        // Keeps the smaller residual at b, which is the value returned.
        if (std::fabs(fc) < std::fabs(fb))
        {
            a = b;
            b = cc;
            cc = a;
            fa = fb;
            fb = fc;
            fc = fa;
        }
        // The floor keeps the steps going near 0, where 2 eps |x| vanishes.
        const float tol = 2.0f * kEps * std::fabs(b) + 1e-12f;
        const float m = 0.5f * (cc - b);
        if (std::fabs(m) <= tol || fb == 0.0f)
        {
            return b;
        }
        // Interpolation is tried only while steps are still sizeable and the residual shrinks;
        // otherwise the bracket is halved.
        if (std::fabs(e) >= tol && std::fabs(fa) > std::fabs(fb))
        {
            const float s = fb / fa;
            float p = 0.0f;
            float q = 0.0f;
            // With two distinct points only a straight line can be fitted; with three, an inverse
            // quadratic.
            if (a == cc)
            {
                p = 2.0f * m * s;  // secant
                q = 1.0f - s;
            }
            else
            {
                const float qa = fa / fc;
                const float r = fb / fc;
                p = s * (2.0f * m * qa * (qa - r) - (b - a) * (r - 1.0f));
                q = (qa - 1.0f) * (r - 1.0f) * (s - 1.0f);
            }
            // Moves the sign into q, so that p is not negative and the step is still p / q.
            if (p > 0.0f)
            {
                q = -q;
            }
            else
            {
                p = -p;
            }
            // The step is accepted if it stays within three quarters of the way to cc and is under
            // half the step before last; otherwise the bracket is halved, which guarantees
            // progress.
            if (2.0f * p < std::min(3.0f * m * q - std::fabs(tol * q), std::fabs(e * q)))
            {
                e = d;
                d = p / q;
            }
            else
            {
                d = m;
                e = m;
            }
        }
        else
        {
            d = m;
            e = m;
        }
        a = b;
        fa = fb;
        // Moves by at least tol, toward cc, so that b cannot stall beside the root.
        b += std::fabs(d) > tol ? d : (m > 0.0f ? tol : -tol);
        fb = Horner(c, degree, b);
    }
    return b;
}

float Clamped(const CurveChannel& channel, float v)
{
    if (v < channel.minimum)
    {
        return channel.minimum;
    }
    if (v > channel.maximum)
    {
        return channel.maximum;
    }
    return v;
}

bool AllFinite(const float* v, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (!std::isfinite(v[i]))
        {
            return false;
        }
    }
    return true;
}

void PrepareBezier(CurveSegment& segment, Math::Vector2f p0, Math::Vector2f p1, Math::Vector2f p2,
                   Math::Vector2f p3)
{
    // Handle times become fractions of the segment. BuildSegment has already ruled out a span of
    // 0.
    const float span = p3.x - p0.x;
    const float old1 = (p1.x - p0.x) / span;
    const float old2 = (p2.x - p0.x) / span;
    // Handles at one and two thirds reduce the time cubic to s itself (coefficients 0, 1, 0, 0),
    // so EvaluateCurve can skip the root search.
    segment.linearTime = old1 == kOneThird && old2 == 0.6666667f;
    float e1 = std::max(old1, 0.0f);
    float e2 = std::min(old2, 1.0f);
    // With both handles inside the segment the time curve rises everywhere; a handle beyond
    // it may fold the curve back, and the pair is then moved onto the edge of the region where
    // it rises.
    float g = std::max(1.0f - e2, 0.0f);
    // g is the end handle's reach back from the end key, the mirror of e1. With e1 = g = 1.2 the
    // expression is 0.52, so the pair lies outside the region; the roots below are about 0.746 and
    // 0.054, g drops to 0.746 and e2 becomes 0.254.
    if ((e1 > 1.0f || g > 1.0f) && (e1 - 2.0f + g) * e1 + (g - 2.0f) * g + 1.0f + kEps > 0.0f)
    {
        // Beyond 4/3 no end handle keeps the time rising, so both are set just inside the region's
        // outermost point.
        if (e1 + kEps >= kFourThirds)
        {
            e1 = kFourThirds - kEps;
            g = kOneThird - kEps;
        }
        else
        {
            const float d = e1 - 2.0f;
            const float r = std::sqrt(std::max(d * d - 4.0f * (e1 - 1.0f) * (e1 - 1.0f), 0.0f));
            const float upper = (r - d) * 0.5f;
            const float lower = (-d - r) * 0.5f;
            if (g + kEps > upper)
            {
                g = upper - kEps;
            }
            else if (g < lower + kEps)
            {
                g = lower + kEps;
            }
        }
        e2 = 1.0f - g;
    }
    if (e1 != old1)
    {
        // The value offset shrinks by the same ratio as the time offset, which keeps the handle's
        // slope: cutting e1 from 2 to 1 halves the offset. A handle that pointed backward
        // collapses onto its key.
        p1.x = p0.x + e1 * span;
        if (old1 != 0.0f)
        {
            p1.y = p0.y + (p1.y - p0.y) * e1 / old1;
        }
    }
    if (e2 != old2)
    {
        p2.x = p0.x + e2 * span;
        if (old2 != 1.0f)
        {
            p2.y = p3.y - (p3.y - p2.y) * (1.0f - e2) / (1.0f - old2);
        }
    }
    // Power form in s from 0 to 1: a[] gives the time fraction, b[] the value. The a[] terms add
    // up to 1 and the b[] terms to p3.y, so both end keys are met.
    segment.a[0] = 0.0f;
    segment.a[1] = 3.0f * e1;
    segment.a[2] = 3.0f * (e2 - 2.0f * e1);
    segment.a[3] = 1.0f + 3.0f * e1 - 3.0f * e2;
    segment.b[0] = p0.y;
    segment.b[1] = 3.0f * (p1.y - p0.y);
    segment.b[2] = 3.0f * (p2.y - 2.0f * p1.y + p0.y);
    segment.b[3] = p3.y - 3.0f * p2.y + 3.0f * p1.y - p0.y;
}

void PrepareHermite(CurveSegment& segment, Math::Vector2f p0, Math::Vector2f p1, Math::Vector2f p2,
                    Math::Vector2f p3)
{
    // Only the slopes of the handles matter here, not their lengths.
    const float f = p1.x != p0.x ? (p1.y - p0.y) / (p1.x - p0.x) : kVerticalSlope;
    const float g = p3.x != p2.x ? (p3.y - p2.y) / (p3.x - p2.x) : kVerticalSlope;
    const float a = segment.t1 - segment.t0;
    const float h = 1.0f / (a * a);
    const float rise = p3.y - p0.y;
    // The slots differ from the Bezier layout: a[1] to a[3] run from the cube down. From (0, 0) to
    // (2, 4) with flat handles, c3 = -1, c2 = 3 and c1 = 0, which gives 2 at time 1 and 4 at time
    // 2.
    segment.a[1] = (g * a + f * a - 2.0f * rise) / a * h;     // c3
    segment.a[2] = (3.0f * rise - 2.0f * f * a - g * a) * h;  // c2
    segment.a[3] = f;                                         // c1
    segment.b[0] = p0.y;                                      // c0
}

// Builds the segment from key `i` to key i + 1.
void BuildSegment(CurveSegment& segment, int32_t i)
{
    // Key i + 1 must exist; EvaluateCurve answers the last key before it gets here.
    const CurveChannel& channel = *segment.channel;
    const EventCurveKey& start = channel.CurveKeyAt(static_cast<size_t>(i));
    const EventCurveKey& end = channel.CurveKeyAt(static_cast<size_t>(i) + 1);
    segment.cachedSegmentIndex = i;
    segment.t0 = start.GetTime();
    segment.t1 = end.GetTime();
    segment.hermite = !channel.bezierMode;
    segment.linearTime = false;
    // A step key holds its value; so does a segment of no length (equal key times), whose
    // cubic would divide by zero.
    segment.constantSegment = (start.outTangent.x == 0.0f && start.outTangent.y == 0.0f) ||
                              !(segment.t1 - segment.t0 > 0.0f);
    if (segment.constantSegment)
    {
        return;
    }
    const Math::Vector2f p0{segment.t0, start.value};
    const Math::Vector2f p3{segment.t1, end.value};
    // A tangent is three times the Bezier handle: a linear segment from (0, 0) to (3, 6) has the
    // tangent (3, 6) and its inner points at (1, 2) and (2, 4).
    const Math::Vector2f p1{p0.x + start.outTangent.x / 3.0f, p0.y + start.outTangent.y / 3.0f};
    // The in-handle points backward in time from the end key.
    const Math::Vector2f p2{p3.x + end.inTangent.x / 3.0f, p3.y + end.inTangent.y / 3.0f};
    if (channel.bezierMode)
    {
        PrepareBezier(segment, p0, p1, p2, p3);
    }
    else
    {
        PrepareHermite(segment, p0, p1, p2, p3);
    }
    // Handles so extreme that the cubic overflows: the segment holds the start value.
    if (!AllFinite(segment.a, 4) || !AllFinite(segment.b, 4))
    {
        segment.constantSegment = true;
    }
}

// The index of the last key whose time is not above `time` (keys[0].time <= time).
int32_t FindSegmentStart(CurveSegment& segment, float time)
{
    const CurveChannel& channel = *segment.channel;
    const int32_t count = static_cast<int32_t>(channel.GetKeyCount());
    auto timeOf = [&](int32_t i) { return channel.KeyAt(static_cast<size_t>(i)).GetTime(); };
    // Tries the key found last time, then the one after it, so steady forward playback needs no
    // search.
    const int32_t cached = segment.cachedKeyIndex;
    if (cached >= 0 && cached < count && timeOf(cached) <= time &&
        (cached + 1 == count || timeOf(cached + 1) > time))
    {
        return cached;
    }
    if (cached >= 0 && cached + 1 < count && timeOf(cached + 1) <= time &&
        (cached + 2 == count || timeOf(cached + 2) > time))
    {
        return cached + 1;
    }
    // Needs keys in time order. Among keys at one time the last wins: for times 0, 1, 1, 2 and
    // time 1, mid is 2, then 3, and the answer is index 2.
    int32_t lo = 0;  // time(lo) <= time
    int32_t hi = count;
    while (hi - lo > 1)
    {
        const int32_t mid = lo + (hi - lo) / 2;
        if (timeOf(mid) <= time)
        {
            lo = mid;
        }
        else
        {
            hi = mid;
        }
    }
    return lo;
}
}  // namespace

int32_t FindPolynomialRoots(const float* c, int32_t degree, float lo, bool includeLo, float hi,
                            bool includeHi, float* roots)
{
    // The result is the number of roots, written to `roots` in rising order, or -1 when the
    // polynomial cannot be told from zero. Input that is not finite, or a degree out of range,
    // gives 0.
    if (degree < 0 || degree > kMaxRootDegree || !AllFinite(c, degree + 1) || !std::isfinite(lo) ||
        !std::isfinite(hi))
    {
        return 0;
    }
    float sum = 0.0f;
    for (int32_t i = 0; i <= degree; ++i)
    {
        sum += std::fabs(c[i]);
    }
    const float tol = (std::fabs(lo) + std::fabs(hi)) * static_cast<float>(degree + 1) * kEps;
    if (tol >= sum)
    {
        return -1;
    }
    float p[kMaxRootDegree + 1];
    for (int32_t i = 0; i <= degree; ++i)
    {
        // Scaling so that the absolute coefficients add up to 1 leaves the roots alone and makes
        // tol mean the same for large and small polynomials.
        p[i] = c[i] / sum;
    }
    // Drops negligible leading terms, so that a near-straight cubic is solved at its real degree
    // and the division below never meets a tiny p[1].
    while (degree > 0 && std::fabs(p[degree]) < tol)
    {
        --degree;
    }
    if (degree == 0)
    {
        return 0;
    }
    if (degree == 1)
    {
        const float x = -p[0] / p[1];
        // An end that counts is widened by tol and one that does not is narrowed; a root accepted
        // just outside is then put on the end.
        const bool aboveLo = includeLo ? lo < x + tol : lo < x - tol;
        const bool belowHi = includeHi ? hi > x - tol : hi > x + tol;
        if (!aboveLo || !belowHi)
        {
            return 0;
        }
        roots[0] = (includeLo && x < lo) ? lo : (includeHi && x > hi) ? hi : x;
        return 1;
    }

    // The derivative's roots split [lo, hi] into pieces on which p is monotonic.
    float derivative[kMaxRootDegree];
    for (int32_t i = 0; i < degree; ++i)
    {
        derivative[i] = static_cast<float>(i + 1) * p[i + 1];
    }
    float ends[kMaxRootDegree + 1];
    // Results go in from ends[1], leaving ends[0] for lo. There are at most degree - 1 of them, so
    // hi still fits.
    const int32_t turns =
        FindPolynomialRoots(derivative, degree - 1, lo, false, hi, false, ends + 1);
    // A -1 (flat derivative) counts as no turning point.
    const int32_t pieces = std::max(turns, 0) + 1;
    ends[0] = lo;
    ends[pieces] = hi;

    int32_t count = 0;
    auto add = [&](float x)
    {
        // Roots closer than tol merge into their mean, and the count never passes the degree,
        // which bounds what the caller's array must hold.
        if (count > 0 && std::fabs(x - roots[count - 1]) <= tol)
        {
            roots[count - 1] = 0.5f * (x + roots[count - 1]);
        }
        else if (count < degree)
        {
            roots[count++] = x;
        }
    };
    float fa = Horner(p, degree, lo);
    if (includeLo && std::fabs(fa) <= tol)
    {
        add(lo);
    }
    for (int32_t j = 0; j < pieces; ++j)
    {
        const float a = ends[j];
        const float b = ends[j + 1];
        const float fb = Horner(p, degree, b);
        const bool startIsRoot = std::fabs(fa) <= tol;
        const bool endIsRoot = std::fabs(fb) <= tol;
        // p is monotonic on the piece, so a change of sign means exactly one root inside it.
        if (!startIsRoot && !endIsRoot && (fa > 0.0f) != (fb > 0.0f))
        {
            add(SolveBracketed(p, degree, a, b, fa, fb));
        }
        // A root on a shared border is added once, as the end of the earlier piece; hi counts only
        // when included.
        if (endIsRoot && (j + 1 < pieces || includeHi))
        {
            add(b);
        }
        fa = fb;
    }
    return count;
}

float EvaluateCurve(CurveSegment& segment, float time, Math::Vector2f* tangent)
{
    const CurveChannel& channel = *segment.channel;
    // The keys changed since the last call, so the remembered indices and cubic no longer apply.
    if (segment.channelRevision != channel.GetRevision())
    {
        segment.channelRevision = channel.GetRevision();
        segment.cachedKeyIndex = -1;
        segment.cachedSegmentIndex = -1;
    }
    // The answer for an empty channel and for clipped times: the minimum with a zero tangent.
    float value = channel.minimum;
    Math::Vector2f slope{0.0f, 0.0f};
    auto answer = [&]()
    {
        if (tangent != nullptr)
        {
            *tangent = slope;
        }
        return value;
    };
    auto keyAnswer = [&](const EventCurveKey& key)
    {
        value = Clamped(channel, key.value);
        slope = key.outTangent;
        return answer();
    };

    const size_t count = channel.GetKeyCount();
    if (count == 0)
    {
        return answer();
    }
    const EventCurveKey& first = channel.CurveKeyAt(0);
    const EventCurveKey& last = channel.CurveKeyAt(count - 1);
    // A NaN would fail both range tests below and reach the key search, so it is answered as the
    // first key's time.
    if (std::isnan(time))
    {
        time = first.GetTime();
    }
    if (time < first.GetTime())
    {
        return channel.clipBefore != 0 ? answer() : keyAnswer(first);
    }
    if (time > last.GetTime())
    {
        return channel.clipAfter != 0 ? answer() : keyAnswer(last);
    }
    // Applies only between the first and last key; the clip settings above still decide outside
    // them.
    if (channel.constant)
    {
        return keyAnswer(first);
    }

    const int32_t i = FindSegmentStart(segment, time);
    segment.cachedKeyIndex = i;
    const EventCurveKey& start = channel.CurveKeyAt(static_cast<size_t>(i));
    if (start.GetTime() == time || static_cast<size_t>(i) + 1 == count)
    {
        return keyAnswer(start);
    }
    if (segment.cachedSegmentIndex != i)
    {
        BuildSegment(segment, i);
    }
    if (segment.constantSegment)
    {
        return keyAnswer(start);
    }
    if (segment.hermite)
    {
        const float e = time - segment.t0;
        const float c3 = segment.a[1];
        const float c2 = segment.a[2];
        const float c1 = segment.a[3];
        value = Clamped(channel, ((c3 * e + c2) * e + c1) * e + segment.b[0]);
        // The slope is the cubic's own, even where the value was limited.
        slope = {1.0f, (3.0f * c3 * e + 2.0f * c2) * e + c1};
        return answer();
    }
    const float u = (time - segment.t0) / (segment.t1 - segment.t0);
    float s = u;
    if (!segment.linearTime)
    {
        // Subtracting u turns "time fraction equals u" into a root search: for keys at 2 and 6 and
        // time 3, u is 0.25. Unless exactly one root is found, s is 0 and the start value is used.
        const float cubic[4] = {segment.a[0] - u, segment.a[1], segment.a[2], segment.a[3]};
        float roots[3];
        s = FindPolynomialRoots(cubic, 3, 0.0f, true, 1.0f, true, roots) == 1 ? roots[0] : 0.0f;
    }
    value =
        Clamped(channel, ((segment.b[3] * s + segment.b[2]) * s + segment.b[1]) * s + segment.b[0]);
    slope = {1.0f, 0.0f};
    return answer();
}

float EvaluateCurve(const CurveChannel& channel, float time, Math::Vector2f* tangent)
{
    // The cache lasts for this call only, so the segment is built afresh each time; repeated
    // lookups are cheaper with a CurveSegment the caller keeps.
    CurveSegment segment(channel);
    return EvaluateCurve(segment, time, tangent);
}
}  // namespace NIS

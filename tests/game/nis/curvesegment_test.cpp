// Curve evaluation: the Hermite form against a plain cubic Hermite written here, the Bezier
// form with its time solved against a bisection written here, the ends (clamp, clip,
// extrapolation), degenerate segments, and the root finder near the ends of its interval.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "game/nis/curvechannel.h"
#include "game/nis/curvesegment.h"
#include "nistestutil.h"

namespace
{
using nistest::KeySpec;
using nistest::MakeCurve;

// The cubic Hermite through (t0, y0) with slope m0 and (t1, y1) with slope m1.
double Hermite(double t0, double y0, double m0, double t1, double y1, double m1, double t)
{
    const double a = t1 - t0;
    const double s = (t - t0) / a;
    const double h00 = 2 * s * s * s - 3 * s * s + 1;
    const double h10 = s * s * s - 2 * s * s + s;
    const double h01 = -2 * s * s * s + 3 * s * s;
    const double h11 = s * s * s - s * s;
    return h00 * y0 + h10 * a * m0 + h01 * y1 + h11 * a * m1;
}

double D(float f)
{
    return static_cast<double>(f);
}

double Slope(float dt, float dv)
{
    return D(dv) / D(dt);
}

TEST(CurveSegment, HermiteSegmentsMatchAPlainCubicHermite)
{
    const std::vector<std::vector<KeySpec>> curves = {
        {{0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 2.0f}, {1.0f, 1.0f, -0.5f, -0.5f, 1.0f, 0.0f}},
        {{-2.0f, 3.0f, -1.0f, 0.0f, 0.3f, -0.9f},
         {0.5f, -1.0f, -0.2f, 0.4f, 0.7f, 0.1f},
         {4.0f, 2.5f, -1.0f, -3.0f, 1.0f, 0.0f}},
        {{10.0f, 100.0f, -1.0f, 0.0f, 2.0f, -50.0f}, {10.25f, 90.0f, -0.1f, 1.0f, 1.0f, 0.0f}},
    };
    for (const auto& keys : curves)
    {
        auto channel = std::make_unique<NIS::CurveChannel>(-1.0e6f, 1.0e6f);
        for (const KeySpec& k : keys)
        {
            channel->AddKey(nistest::MakeKey(k));
        }
        for (size_t i = 0; i < keys.size(); ++i)
        {
            channel->GetCurveKey(i)->inTangent = {keys[i].inDt, keys[i].inDv};
            channel->GetCurveKey(i)->outTangent = {keys[i].outDt, keys[i].outDv};
        }
        NIS::CurveSegment segment(*channel);
        for (size_t i = 0; i + 1 < keys.size(); ++i)
        {
            const KeySpec& a = keys[i];
            const KeySpec& b = keys[i + 1];
            for (int step = 0; step <= 16; ++step)
            {
                const double t = D(a.time) + D(b.time - a.time) * step / 16.0;
                const double expected = Hermite(D(a.time), D(a.value), Slope(a.outDt, a.outDv),
                                                D(b.time), D(b.value), Slope(b.inDt, b.inDv), t);
                const float got = NIS::EvaluateCurve(segment, static_cast<float>(t));
                EXPECT_NEAR(got, expected, 1e-5 * std::max(1.0, std::fabs(expected)))
                    << "segment " << i << " t " << t;
            }
        }
    }
}

// The Bezier of control points P0..P3 in (time, value), solved for the time by bisection.
double BezierAt(const double (&x)[4], const double (&y)[4], double t)
{
    auto point = [](const double(&c)[4], double s)
    {
        const double r = 1 - s;
        return r * r * r * c[0] + 3 * r * r * s * c[1] + 3 * r * s * s * c[2] + s * s * s * c[3];
    };
    double lo = 0;
    double hi = 1;
    for (int i = 0; i < 80; ++i)
    {
        const double mid = 0.5 * (lo + hi);
        (point(x, mid) < t ? lo : hi) = mid;
    }
    return point(y, 0.5 * (lo + hi));
}

TEST(CurveSegment, BezierSegmentsSolveTheirTimeAxis)
{
    struct Case
    {
        KeySpec a;
        KeySpec b;
    };
    const Case cases[] = {
        // Handles at one and two thirds: the parameter is the normalised time.
        {{0.0f, 0.0f, -1.0f, 0.0f, 3.0f, 3.0f}, {3.0f, 2.0f, -3.0f, -1.5f, 1.0f, 0.0f}},
        // Uneven handles inside the segment.
        {{0.0f, 1.0f, -1.0f, 0.0f, 0.3f, 0.9f}, {2.0f, -1.0f, -1.5f, 0.6f, 1.0f, 0.0f}},
        {{1.0f, 5.0f, -1.0f, 0.0f, 2.4f, -1.0f}, {3.0f, 5.0f, -0.3f, -2.0f, 1.0f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        auto channel = MakeCurve({c.a, c.b});
        channel->bezierMode = true;
        const double x[4] = {D(c.a.time), D(c.a.time) + D(c.a.outDt) / 3.0,
                             D(c.b.time) + D(c.b.inDt) / 3.0, D(c.b.time)};
        const double y[4] = {D(c.a.value), D(c.a.value) + D(c.a.outDv) / 3.0,
                             D(c.b.value) + D(c.b.inDv) / 3.0, D(c.b.value)};
        NIS::CurveSegment segment(*channel);
        for (int step = 0; step <= 20; ++step)
        {
            const double t = D(c.a.time) + D(c.b.time - c.a.time) * step / 20.0;
            EXPECT_NEAR(NIS::EvaluateCurve(segment, static_cast<float>(t)), BezierAt(x, y, t), 2e-5)
                << "t " << t;
        }
        EXPECT_EQ(segment.linearTime, &c == &cases[0]);
    }
}

TEST(CurveSegment, FoldingHandlesArePulledBackSoTheCurveStaysAFunctionOfTime)
{
    // The out-handle reaches past the segment's end and the in-handle past its start.
    auto channel =
        MakeCurve({{0.0f, 0.0f, -1.0f, 0.0f, 4.5f, 3.0f}, {1.0f, 1.0f, -4.5f, -1.0f, 1.0f, 0.0f}});
    channel->bezierMode = true;
    NIS::CurveSegment segment(*channel);
    float previous = NIS::EvaluateCurve(segment, 0.0f);
    for (int step = 1; step < 100; ++step)
    {
        const float t = static_cast<float>(step) / 100.0f;
        const float v = NIS::EvaluateCurve(segment, t);
        ASSERT_TRUE(std::isfinite(v));
        // No jump back to the start value, which a failed time solve would give.
        EXPECT_LT(std::fabs(v - previous), 0.2f) << t;
        previous = v;
    }
}

TEST(CurveSegment, EndsClampAndClip)
{
    struct Case
    {
        uint32_t clipBefore;
        uint32_t clipAfter;
        float time;
        float expected;
    };
    // Keys (1, 5) and (2, -5) on a range [-2, 3]: the ends clamp to the range.
    const Case cases[] = {
        {0, 0, 0.0f, 3.0f},  {1, 0, 0.0f, -2.0f}, {0, 0, 9.0f, -2.0f},
        {0, 1, 9.0f, -2.0f}, {0, 0, 1.0f, 3.0f},  {0, 0, 2.0f, -2.0f},
    };
    for (const Case& c : cases)
    {
        auto channel = MakeCurve({{1.0f, 5.0f}, {2.0f, -5.0f}}, -2.0f, 3.0f);
        channel->clipBefore = c.clipBefore;
        channel->clipAfter = c.clipAfter;
        Math::Vector2f tangent{9.0f, 9.0f};
        EXPECT_EQ(NIS::EvaluateCurve(*channel, c.time, &tangent), c.expected) << c.time;
    }
    // One key: its value everywhere, the minimum outside it when clipped.
    auto one = MakeCurve({{1.0f, 0.5f}}, 0.0f, 1.0f);
    for (const float t : {-5.0f, 1.0f, 7.0f})
    {
        EXPECT_EQ(NIS::EvaluateCurve(*one, t), 0.5f) << t;
    }
    one->clipBefore = 1;
    one->clipAfter = 1;
    EXPECT_EQ(NIS::EvaluateCurve(*one, -5.0f), 0.0f);
    EXPECT_EQ(NIS::EvaluateCurve(*one, 7.0f), 0.0f);
    EXPECT_EQ(NIS::EvaluateCurve(*one, 1.0f), 0.5f);
    // No keys: the minimum; constant: the first key's value.
    const NIS::CurveChannel none(-4.0f, 4.0f);
    EXPECT_EQ(NIS::EvaluateCurve(none, 1.0f), -4.0f);
    auto constant = MakeCurve({{0.0f, 1.0f}, {1.0f, 2.0f}});
    constant->constant = true;
    EXPECT_EQ(NIS::EvaluateCurve(*constant, 0.5f), 1.0f);
}

TEST(CurveSegment, DegenerateSegmentsHoldTheLeftKeysValue)
{
    const float inf = std::numeric_limits<float>::infinity();
    for (const bool bezier : {false, true})
    {
        // A zero out-handle holds the start value over the segment.
        auto step = MakeCurve({{0.0f, 1.0f, -1.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 2.0f}});
        step->bezierMode = bezier;
        for (const float t : {0.001f, 0.5f, 0.999f})
        {
            EXPECT_EQ(NIS::EvaluateCurve(*step, t), 1.0f) << t;
        }
        // Equal key times: the last key of that time answers there, never a division by 0
        // (the later-added key of a time goes in front, so the key of value 2 is last).
        auto same = MakeCurve({{0.0f, 1.0f}, {1.0f, 2.0f}, {1.0f, 3.0f}, {2.0f, 4.0f}});
        same->bezierMode = bezier;
        NIS::CurveSegment segment(*same);
        for (const float t : {0.5f, 1.0f, 1.5f, 0.9999f})
        {
            EXPECT_TRUE(std::isfinite(NIS::EvaluateCurve(segment, t))) << t;
        }
        EXPECT_EQ(NIS::EvaluateCurve(segment, 1.0f), 2.0f);
        // Two keys a denormal apart: a value between theirs, never one the overflowing cubic
        // would give.
        const float tiny = std::numeric_limits<float>::denorm_min();
        auto close = MakeCurve({{0.0f, 1.0f}, {2 * tiny, 2.0f}});
        close->bezierMode = bezier;
        const float between = NIS::EvaluateCurve(*close, tiny);
        EXPECT_GE(between, 1.0f);
        EXPECT_LE(between, 2.0f);
        // Vertical handles and huge slopes stay finite.
        auto steep = MakeCurve(
            {{0.0f, 0.0f, -1.0f, 0.0f, 0.0f, 1.0e30f}, {1.0f, 1.0f, 0.0f, 1.0e30f, 1.0f, 0.0f}});
        steep->bezierMode = bezier;
        for (const float t : {0.25f, 0.75f})
        {
            EXPECT_TRUE(std::isfinite(NIS::EvaluateCurve(*steep, t))) << t;
        }
        EXPECT_EQ(NIS::EvaluateCurve(*steep, inf), 1.0f);
        EXPECT_EQ(NIS::EvaluateCurve(*steep, std::numeric_limits<float>::quiet_NaN()), 0.0f);
    }
}

TEST(CurveSegment, AnEditRebuildsTheCachedSegment)
{
    auto channel = MakeCurve({{0.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 2.0f}});
    NIS::CurveSegment segment(*channel);
    EXPECT_EQ(NIS::EvaluateCurve(segment, 0.5f), 0.0f);
    NIS::EventCurveKey changed(0, 0.0f);
    changed.value = 1.0f;
    changed.outMode = NIS::TangentStep;
    changed.outTangent = {0.0f, 0.0f};
    channel->SetKeyValue(0, changed);
    EXPECT_EQ(NIS::EvaluateCurve(segment, 0.5f), 1.0f);
}

struct RootCase
{
    std::vector<float> c;
    float lo;
    bool includeLo;
    float hi;
    bool includeHi;
    std::vector<float> roots;  // expected, within 1e-5
    int32_t count;
};

TEST(FindPolynomialRoots, Cases)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const RootCase cases[] = {
        {{-1.0f, 2.0f}, 0.0f, true, 1.0f, true, {0.5f}, 1},
        {{1.0f, 0.0f, 1.0f}, 0.0f, true, 1.0f, true, {}, 0},
        {{0.0f, 0.0f, 0.0f, 0.0f}, 0.0f, true, 1.0f, true, {}, -1},
        {{nan, 1.0f, 0.0f, 1.0f}, 0.0f, true, 1.0f, true, {}, 0},
        // Roots at and near the ends.
        {{0.0f, 1.0f, 0.0f, 1.0f}, 0.0f, true, 1.0f, true, {0.0f}, 1},
        {{0.0f, 1.0f, 0.0f, 1.0f}, 0.0f, false, 1.0f, true, {}, 0},
        {{-1.0f, 0.0f, 0.0f, 1.0f}, 0.0f, true, 1.0f, true, {1.0f}, 1},
        {{-1.0f, 0.0f, 0.0f, 1.0f}, 0.0f, true, 1.0f, false, {}, 0},
        {{-1.0e-6f, 1.0f, 0.0f, 0.0f}, 0.0f, true, 1.0f, true, {1.0e-6f}, 1},
        {{-0.999999f, 1.0f, 0.0f, 0.0f}, 0.0f, true, 1.0f, true, {0.999999f}, 1},
        {{-0.99999f, 0.0f, 0.0f, 1.0f}, 0.0f, true, 1.0f, true, {0.9999967f}, 1},
        // (x - 0.2)(x - 0.5)(x - 0.9): three roots in order.
        {{-0.09f, 0.73f, -1.6f, 1.0f}, 0.0f, true, 1.0f, true, {0.2f, 0.5f, 0.9f}, 3},
        // A double root at 0.5 counts once.
        {{0.25f, -1.0f, 1.0f}, 0.0f, true, 1.0f, true, {0.5f}, 1},
    };
    for (const RootCase& c : cases)
    {
        float roots[NIS::kMaxRootDegree] = {};
        const int32_t count =
            NIS::FindPolynomialRoots(c.c.data(), static_cast<int32_t>(c.c.size()) - 1, c.lo,
                                     c.includeLo, c.hi, c.includeHi, roots);
        ASSERT_EQ(count, c.count) << c.c[0] << " " << c.c[1];
        for (size_t i = 0; i < c.roots.size(); ++i)
        {
            EXPECT_NEAR(roots[i], c.roots[i], 1e-5f) << i;
        }
    }
}
}  // namespace

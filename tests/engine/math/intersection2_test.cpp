/*
 * Checks the 2D distance, overlap, clipping and closest-point functions of Math. Segment distance
 * is held against a double-precision estimate: random segments go to
 * ExpectDistanceMatchesSampling, which has SampledDistance walk one segment and
 * PointSegmentDistance measure each sample against the other. The remaining tests use small shapes
 * whose answers can be worked out by hand, with boxes built by Box2. Touching shapes count as
 * overlapping throughout.
 */
#include "engine/math/intersection2.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/boxes.h"
#include "engine/math/mathtesthelpers.h"

namespace
{
using Math::IntRect;
using Math::OBB2f;
using Math::Segment2f;
using Math::Vector2f;

// Extents are half sizes, measured from the centre along each axis. The axes are unit length and
// perpendicular, turned by angle in radians from x towards y: a quarter turn gives axes[0] = (0,
// 1), so ex then lies along y.
OBB2f Box2(const Vector2f& centre, float ex, float ey, float angle = 0.0f)
{
    OBB2f box;
    box.centre = centre;
    box.extents[0] = ex;
    box.extents[1] = ey;
    const float c = Math::CosF(angle);
    const float s = Math::SinF(angle);
    box.axes[0] = {c, s};
    box.axes[1] = {-s, c};
    return box;
}

using mathtest::D;

// The exact distance from a point to a segment, in double.
double PointSegmentDistance(double px, double py, const Segment2f& s)
{
    const double dx = D(s.delta.x);
    const double dy = D(s.delta.y);
    const double wx = px - D(s.start.x);
    const double wy = py - D(s.start.y);
    const double lengthSq = dx * dx + dy * dy;
    // A segment of length 0 takes t = 0, which avoids 0 / 0 and measures to its start. Clamping t
    // then keeps the nearest point on the segment: for (0, 0) to (4, 0) and the point (9, 5), t =
    // 36 / 16 = 2.25 becomes 1, and the distance is hypot(5, 5).
    double t = lengthSq > 0.0 ? (wx * dx + wy * dy) / lengthSq : 0.0;
    t = std::fmin(1.0, std::fmax(0.0, t));
    return std::hypot(wx - t * dx, wy - t * dy);
}

// Dense sampling of a, each sample measured exactly against b: an upper bound of the distance,
// at most half a sample step above it.
double SampledDistance(const Segment2f& a, const Segment2f& b, double& step)
{
    constexpr int kSamples = 801;
    // The 801 samples make 800 steps, so both ends of a are sampled. The nearest point of a is at
    // most half a step from a sample, which bounds the error. A point gives step 0 and an exact
    // result.
    step = std::hypot(D(a.delta.x), D(a.delta.y)) / (kSamples - 1);
    double best = 1e30;
    for (int i = 0; i < kSamples; ++i)
    {
        const double t = static_cast<double>(i) / (kSamples - 1);
        best = std::fmin(best, PointSegmentDistance(D(a.start.x) + t * D(a.delta.x),
                                                    D(a.start.y) + t * D(a.delta.y), b));
    }
    return best;
}

void ExpectDistanceMatchesSampling(const Segment2f& a, const Segment2f& b, const std::string& what)
{
    double step = 0.0;
    const double sampled = SampledDistance(a, b, step);
    const double got = D(Math::Segment2DistanceSq(a, b));
    // The float quadratic form loses about 1e-6 of the squared sizes involved.
    const double scale = 1.0 + D(Math::LengthSq(a.start - b.start)) + D(Math::LengthSq(a.delta)) +
                         D(Math::LengthSq(b.delta));
    const double tolerance = 4e-6 * scale;
    // Without the floor at 0 a negative bound would turn positive when squared: sampled = 0.001
    // and step = 0.01 give -0.004, which would ask for a distance above 0 even from segments that
    // cross.
    const double low = std::fmax(0.0, sampled - step / 2.0);
    EXPECT_LE(got, sampled * sampled + tolerance) << what;
    EXPECT_GE(got, low * low - tolerance) << what;
}

TEST(Segment2DistanceSq, AgreesWithDenseSampling)
{
    mathtest::Random random(31337);
    for (int i = 0; i < 1500; ++i)
    {
        const Segment2f a{random.Vector2(-10, 10), random.Vector2(-8, 8)};
        Segment2f b{random.Vector2(-10, 10), random.Vector2(-8, 8)};
        // Kinds 0 and 5 keep the independent random pair; each of the six kinds gets 250 cases.
        const int kind = i % 6;
        if (kind == 1)
        {
            // Parallel, offset sideways, same or opposite direction.
            const float k = random.Uniform(-2.0f, 2.0f);
            b.delta = a.delta * k;
        }
        else if (kind == 2)
        {
            // Collinear: b on a's line, overlapping or not.
            b.start = a.start + a.delta * random.Uniform(-1.5f, 1.5f);
            b.delta = a.delta * random.Uniform(-1.5f, 1.5f);
        }
        else if (kind == 3)
        {
            // Nearly parallel.
            b.delta = {a.delta.x + random.Uniform(-1e-3f, 1e-3f),
                       a.delta.y + random.Uniform(-1e-3f, 1e-3f)};
        }
        else if (kind == 4)
        {
            // Short segments, down to points.
            b.delta = random.Vector2(-0.02f, 0.02f);
            // Kind 4 has i % 12 equal to 4 or 10, so every other one of its cases is an exact
            // point.
            if (i % 12 == 4)
            {
                b.delta = {};
            }
        }
        ExpectDistanceMatchesSampling(a, b, "case " + std::to_string(i));
        // Swapping checks that the argument order does not matter, and it samples the other
        // segment. For the short segments of kind 4 the step shrinks to almost nothing, so this
        // direction gives the tighter bound.
        ExpectDistanceMatchesSampling(b, a, "swapped case " + std::to_string(i));
    }
}

TEST(Segment2DistanceSq, SmallAndDegenerateSegments)
{
    // A segment is a start and a delta, not two end points: {{6, 0}, {-3, 0}} runs from x = 6 back
    // to x = 3, a gap of 1 from a segment ending at x = 2. Expected values are squared distances.
    const struct
    {
        const char* what;
        Segment2f a, b;
        float expected;
    } cases[] = {
        // Two short segments that cross: their product of squared lengths is below the parallel
        // threshold of 1e-6, yet they are perpendicular.
        {"short crossing", {{-0.005f, 0}, {0.01f, 0}}, {{0, -0.005f}, {0, 0.01f}}, 0.0f},
        {"point beside a segment's middle", {{5, 3}, {0, 0}}, {{0, 0}, {10, 0}}, 9.0f},
        {"segment beside a point", {{0, 0}, {10, 0}}, {{5, -2}, {0, 0}}, 4.0f},
        {"two points", {{1, 1}, {0, 0}}, {{4, 5}, {0, 0}}, 25.0f},
        {"collinear apart", {{0, 0}, {2, 0}}, {{5, 0}, {1, 0}}, 9.0f},
        {"collinear opposite", {{0, 0}, {2, 0}}, {{6, 0}, {-3, 0}}, 1.0f},
        {"parallel overlapping", {{0, 0}, {4, 0}}, {{1, 2}, {2, 0}}, 4.0f},
        {"crossing", {{0, 0}, {2, 2}}, {{0, 2}, {2, -2}}, 0.0f},
    };
    for (const auto& c : cases)
    {
        // The tolerance has to stay below 2.5e-5. That is the squared distance from an end of one
        // short crossing segment to the other, 0.005 squared, so an answer taken from the ends
        // alone still fails.
        EXPECT_NEAR(Math::Segment2DistanceSq(c.a, c.b), c.expected, 1e-5f) << c.what;
    }
}

TEST(OBB2fDistance, OverlapGapsAndTheWithinTest)
{
    const OBB2f unit = Box2({0, 0}, 0.5f, 0.5f);
    EXPECT_EQ(Math::OBB2fDistanceSq(unit, Box2({0.5f, 0.5f}, 0.5f, 0.5f)), 0.0f);
    EXPECT_NEAR(Math::OBB2fDistanceSq(unit, Box2({2, 0}, 0.5f, 0.5f)), 1.0f, 1e-6f);
    // Turned 45 degrees: its corner points at the other box.
    EXPECT_NEAR(Math::OBB2fDistanceSq(unit, Box2({3, 0}, 0.5f, 0.5f, Math::kPi / 4)),
                std::pow(3.0f - 0.5f - 0.70710678f, 2.0f), 1e-5f);
    // This form takes the first box's position separately. Placed at x = 10 with half size 0.5, it
    // ends at 10.5, and the other box begins at 11.5.
    EXPECT_NEAR(Math::OBB2fDistanceSqAt(unit, {10, 0}, Box2({12, 0}, 0.5f, 0.5f)), 1.0f, 1e-6f);
    // A gap equal to the limit counts as within.
    EXPECT_TRUE(Math::OBB2fWithinDistance(unit, {10, 0}, Box2({12, 0}, 0.5f, 0.5f), 1.0f));
    EXPECT_FALSE(Math::OBB2fWithinDistance(unit, {10, 0}, Box2({12, 0}, 0.5f, 0.5f), 0.99f));
    EXPECT_FALSE(Math::OBB2fWithinDistance(unit, {100, 0}, Box2({12, 0}, 0.5f, 0.5f), 5.0f));

    EXPECT_EQ(Math::PointOBB2fDistanceSq({0.2f, 0.1f}, unit), 0.0f);
    // The gaps beyond the faces are 3.5 - 0.5 = 3 and 4.5 - 0.5 = 4, squared and summed.
    EXPECT_NEAR(Math::PointOBB2fDistanceSq({3.5f, 4.5f}, unit), 9.0f + 16.0f, 1e-5f);
}

TEST(OBB2fOverlap, SeparatingAxesAndTouching)
{
    const OBB2f unit = Box2({0, 0}, 1, 1);
    EXPECT_TRUE(Math::OBB2fOverlap(unit, Box2({2, 0}, 1, 1)));  // touching
    EXPECT_FALSE(Math::OBB2fOverlap(unit, Box2({2.01f, 0}, 1, 1)));
    // Separated only along the turned box's axis.
    EXPECT_FALSE(Math::OBB2fOverlap(unit, Box2({2.2f, 2.2f}, 1.5f, 0.2f, -Math::kPi / 4)));
    // Along the turned box's short axis, (1, 1) / sqrt(2), the centres are 1.697 apart while the
    // boxes reach 1.414 + 0.4 = 1.814, so they overlap. In the case above, 3.111 exceeds 1.414 +
    // 0.2.
    EXPECT_TRUE(Math::OBB2fOverlap(unit, Box2({1.2f, 1.2f}, 1.5f, 0.4f, -Math::kPi / 4)));

    EXPECT_TRUE(Math::Segment2OverlapsOBB2f({{-3, 0.5f}, {6, 0}}, unit));
    EXPECT_FALSE(Math::Segment2OverlapsOBB2f({{-3, 1.5f}, {6, 0}}, unit));
    // Diagonal past the corner: only the segment's normal separates.
    EXPECT_FALSE(Math::Segment2OverlapsOBB2f({{0.5f, 2.0f}, {1.5f, -1.5f}}, unit));
    // This segment lies on x + y = 2 and just touches the corner (1, 1); the one above lies on x +
    // y = 2.5.
    EXPECT_TRUE(Math::Segment2OverlapsOBB2f({{0.5f, 1.5f}, {1.5f, -1.5f}}, unit));
    EXPECT_TRUE(Math::Segment2OverlapsOBB2f({{0.5f, 0.5f}, {0, 0}}, unit));  // a point inside

    EXPECT_TRUE(Math::IsPointInOrientedRect({1, 1}, unit));
    EXPECT_FALSE(Math::IsPointInOrientedRect({1.01f, 0}, unit));
    // Turned a quarter: the long extent lies along y.
    EXPECT_TRUE(Math::IsPointInOrientedRect({0, 0.9f}, Box2({0, 0}, 1, 0.1f, Math::kHalfPi)));
    EXPECT_FALSE(Math::IsPointInOrientedRect({0.2f, 0}, Box2({0, 0}, 1, 0.1f, Math::kHalfPi)));
}

TEST(PointInTriangle2, EdgesCountAsInside)
{
    const Vector2f a{0, 0};
    const Vector2f e1{4, 0};
    const Vector2f e2{0, 4};
    EXPECT_TRUE(Math::PointInTriangle2({1, 1}, a, e1, e2));
    EXPECT_TRUE(Math::PointInTriangle2({2, 0}, a, e1, e2));  // on an edge
    // Outside by an area of 0.0004, counted twice in the sum: within the 0.001.
    EXPECT_TRUE(Math::PointInTriangle2({2, -0.0002f}, a, e1, e2));
    // At 0.01 outside, the area is 0.02 and counts as 0.04, well over the 0.001.
    EXPECT_FALSE(Math::PointInTriangle2({2, -0.01f}, a, e1, e2));
    EXPECT_FALSE(Math::PointInTriangle2({3, 3}, a, e1, e2));
}

TEST(IntRects, OverlapAndIntersection)
{
    // The numbers are a low and high bound on one axis, then on the other, with both bounds
    // included. Rectangles that share only the line at 10 therefore overlap, and their
    // intersection has equal bounds there.
    const IntRect a{0, 10, 0, 10};
    IntRect out;
    EXPECT_TRUE(Math::IntRectOverlap(a, {10, 20, 0, 10}));
    ASSERT_TRUE(Math::IntRectIntersect(a, {10, 20, 0, 10}, out));
    EXPECT_EQ(out, (IntRect{10, 10, 0, 10}));
    EXPECT_FALSE(Math::IntRectOverlap(a, {11, 20, 0, 10}));
    EXPECT_FALSE(Math::IntRectIntersect(a, {0, 10, 11, 12}, out));
    // A failed call leaves out as it was, so the earlier result is still there.
    EXPECT_EQ(out, (IntRect{10, 10, 0, 10}));
    ASSERT_TRUE(Math::IntRectIntersect(a, {-5, 3, 4, 40}, out));
    EXPECT_EQ(out, (IntRect{0, 3, 4, 10}));
}

TEST(Segment2Crossings, IntersectAndClip)
{
    float t = 0.0f;
    Vector2f point;
    ASSERT_TRUE(Math::Segment2Intersect({{0, 0}, {4, 0}}, {{1, -1}, {0, 2}}, t));
    // t is the fraction along the first segment: the crossing at x = 1 of a length of 4 gives
    // 0.25.
    EXPECT_FLOAT_EQ(t, 0.25f);
    ASSERT_TRUE(Math::Segment2IntersectPoint({{0, 0}, {4, 0}}, {{1, -1}, {0, 2}}, point));
    EXPECT_EQ(point, (Vector2f{1, 0}));
    EXPECT_FALSE(Math::Segment2Intersect({{0, 0}, {4, 0}}, {{1, 1}, {0, 2}}, t));
    // Parallel segments report no crossing even when, as here, one lies on the other.
    EXPECT_FALSE(Math::Segment2Intersect({{0, 0}, {4, 0}}, {{0, 0}, {2, 0}}, t));  // parallel

    const Math::Rect2f rect{0, 10, 0, 5};
    Vector2f points[2];
    // Starting at -1 shows whether the call sets the count.
    int count = -1;
    ASSERT_TRUE(Math::Ray2ClipRect({-5, 2}, {1, 0}, rect, points, count));
    ASSERT_EQ(count, 2);
    EXPECT_EQ(points[0], (Vector2f{0, 2}));
    EXPECT_EQ(points[1], (Vector2f{10, 2}));
    // A ray that starts inside yields just its exit point. The direction need not have unit
    // length.
    ASSERT_TRUE(Math::Ray2ClipRect({5, 2}, {0, -2}, rect, points, count));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(points[0], (Vector2f{5, 0}));
    EXPECT_FALSE(Math::Ray2ClipRect({-5, 2}, {-1, 0}, rect, points, count));
    // A miss resets the count, which was 1 from the call before.
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(Math::Ray2ClipRect({-5, 7}, {1, 0}, rect, points, count));

    const OBB2f box = Box2({0, 0}, 1, 1);
    ASSERT_TRUE(Math::Segment2IntersectOBB2f({{-3, 0}, {6, 0}}, box, point));
    EXPECT_EQ(point, (Vector2f{-1, 0}));  // enters
    ASSERT_TRUE(Math::Segment2IntersectOBB2f({{0, 0}, {3, 0}}, box, point));
    EXPECT_EQ(point, (Vector2f{1, 0}));  // starts inside and leaves
    ASSERT_TRUE(Math::Segment2IntersectOBB2f({{-0.5f, 0}, {1, 0}}, box, point));
    EXPECT_EQ(point, (Vector2f{-0.5f, 0}));  // wholly inside
    EXPECT_FALSE(Math::Segment2IntersectOBB2f({{-3, 2}, {6, 0}}, box, point));
}

TEST(ClosestPointOnSegment2, EndsAndInterior)
{
    const Segment2f s{{0, 0}, {4, 0}};
    // The projections of these three points are t = -0.75, 2.25 and 0.25; the first two are
    // clamped to the ends.
    EXPECT_EQ(Math::ClosestPointOnSegment2(s, {-3, 5}), (Vector2f{0, 0}));
    EXPECT_EQ(Math::ClosestPointOnSegment2(s, {9, 5}), (Vector2f{4, 0}));
    EXPECT_EQ(Math::ClosestPointOnSegment2(s, {1, 5}), (Vector2f{1, 0}));
    // A segment of length 0 answers its start, not NaN.
    EXPECT_EQ(Math::ClosestPointOnSegment2({{2, 2}, {0, 0}}, {1, 5}), (Vector2f{2, 2}));
}
}  // namespace

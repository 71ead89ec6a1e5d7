#include "engine/math/intersection3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/math/boxes.h"
#include "engine/math/mathtesthelpers.h"
#include "engine/math/rotation.h"

namespace
{
using Math::AABBf;
using Math::OBBf;
using Math::Vector3f;

OBBf AxisBox(const Vector3f& centre, float ex, float ey, float ez)
{
    OBBf box;
    box.centre = centre;
    box.extents[0] = ex;
    box.extents[1] = ey;
    box.extents[2] = ez;
    return box;
}

OBBf RandomBox(mathtest::Random& random)
{
    OBBf box;
    box.centre = random.Vector3(-4.0f, 4.0f);
    const Math::Matrix43f axes = Math::Matrix43FromQuaternion(random.UnitQuaternion(), {});
    for (int k = 0; k < 3; ++k)
    {
        box.axes[k] = axes.Row(k);
        box.extents[k] = random.Uniform(0.2f, 3.0f);
    }
    return box;
}

// The exact distance from a point to a box, in double.
double PointBoxDistance(const Vector3f& p, const OBBf& box)
{
    double sum = 0.0;
    for (int k = 0; k < 3; ++k)
    {
        using mathtest::D;
        const double d = (D(p.x) - D(box.centre.x)) * D(box.axes[k].x) +
                         (D(p.y) - D(box.centre.y)) * D(box.axes[k].y) +
                         (D(p.z) - D(box.centre.z)) * D(box.axes[k].z);
        const double excess = std::fabs(d) - D(box.extents[k]);
        sum += excess > 0.0 ? excess * excess : 0.0;
    }
    return std::sqrt(sum);
}

// Dense sampling of a against b: 1 overlap for sure (a sample of a lies in b), 0 apart for sure
// (every sample lies farther from b than the samples' covering radius), -1 undecided.
int SampledOverlap(const OBBf& a, const OBBf& b)
{
    constexpr int kGrid = 9;
    double cellSq = 0.0;
    for (float e : a.extents)
    {
        const double cell = 2.0 * mathtest::D(e) / (kGrid - 1);
        cellSq += cell * cell;
    }
    const double coveringRadius = std::sqrt(cellSq) / 2.0;
    double nearest = 1e30;
    for (int i = 0; i < kGrid; ++i)
    {
        for (int j = 0; j < kGrid; ++j)
        {
            for (int k = 0; k < kGrid; ++k)
            {
                const float u[3] = {static_cast<float>(i) / (kGrid - 1) * 2.0f - 1.0f,
                                    static_cast<float>(j) / (kGrid - 1) * 2.0f - 1.0f,
                                    static_cast<float>(k) / (kGrid - 1) * 2.0f - 1.0f};
                const Vector3f p = a.centre + a.axes[0] * (u[0] * a.extents[0]) +
                                   a.axes[1] * (u[1] * a.extents[1]) +
                                   a.axes[2] * (u[2] * a.extents[2]);
                nearest = std::fmin(nearest, PointBoxDistance(p, b));
            }
        }
    }
    if (nearest < 1e-4)
    {
        return 1;
    }
    return nearest > coveringRadius + 1e-4 ? 0 : -1;
}

TEST(OBBOverlap, AgreesWithDenseSampling)
{
    mathtest::Random random(4242);
    int decided = 0;
    int overlapping = 0;
    constexpr int kPairs = 600;
    for (int i = 0; i < kPairs; ++i)
    {
        const OBBf a = RandomBox(random);
        const OBBf b = RandomBox(random);
        int truth = SampledOverlap(a, b);
        if (truth < 0)
        {
            truth = SampledOverlap(b, a);
        }
        if (truth < 0)
        {
            continue;
        }
        ++decided;
        overlapping += truth;
        EXPECT_EQ(Math::OBBOverlap(a, b), truth == 1) << "pair " << i;
        EXPECT_EQ(Math::OBBOverlap(b, a), truth == 1) << "pair " << i;
    }
    EXPECT_GT(decided, kPairs * 8 / 10);
    EXPECT_GT(overlapping, decided / 5);
    EXPECT_LT(overlapping, decided * 4 / 5);
}

TEST(OBBOverlap, TouchingBoxesOverlapAndEdgeSeparationIsFound)
{
    EXPECT_TRUE(Math::OBBOverlap(AxisBox({0, 0, 0}, 1, 1, 1), AxisBox({2, 0, 0}, 1, 1, 1)));
    EXPECT_FALSE(Math::OBBOverlap(AxisBox({0, 0, 0}, 1, 1, 1), AxisBox({2.01f, 0, 0}, 1, 1, 1)));
    // Two boxes turned 45 degrees about different axes, separated only along a cross product
    // of their edges.
    OBBf a = AxisBox({0, 0, 0}, 1, 1, 1);
    const Math::Matrix43f turnY =
        Math::Matrix43FromQuaternion({0, 0.38268343f, 0, 0.92387953f}, {});
    OBBf b = AxisBox({2.3f, 0, 2.3f}, 1, 1, 1);
    const Math::Matrix43f turnX =
        Math::Matrix43FromQuaternion({0.38268343f, 0, 0, 0.92387953f}, {});
    for (int k = 0; k < 3; ++k)
    {
        a.axes[k] = turnY.Row(k);
        b.axes[k] = turnX.Row(k);
    }
    EXPECT_EQ(Math::OBBOverlap(a, b), SampledOverlap(a, b) == 1);
}

TEST(IntersectRay, EntryExitAndParallelMiss)
{
    const OBBf box = AxisBox({0, 0, 10}, 1, 2, 3);
    Vector3f hit;
    ASSERT_TRUE(box.IntersectRay({{0, 0, 0}, {0, 0, 1}}, hit));
    mathtest::ExpectNear(hit, {0, 0, 7}, 1e-6f);
    // From the centre: the exit point.
    ASSERT_TRUE(box.IntersectRay({{0, 0, 10}, {1, 0, 0}}, hit));
    mathtest::ExpectNear(hit, {1, 0, 10}, 1e-6f);
    // Parallel to an axis and outside that slab.
    EXPECT_FALSE(box.IntersectRay({{0, 2.5f, 0}, {0, 0, 1}}, hit));
    // Pointing away.
    EXPECT_FALSE(box.IntersectRay({{0, 0, 0}, {0, 0, -1}}, hit));
}

TEST(SegmentsAndRays, AgainstBoxesAndPlanes)
{
    const AABBf box{{-1, -1, -1}, {1, 1, 1}};
    float t = -1.0f;
    ASSERT_TRUE(Math::SegmentIntersectsAABB({{-3, 0, 0}, {4, 0, 0}}, box, t));
    EXPECT_FLOAT_EQ(t, 0.5f);
    ASSERT_TRUE(Math::SegmentIntersectsAABB({{0, 0, 0}, {5, 0, 0}}, box, t));
    EXPECT_EQ(t, 0.0f);  // starts inside
    EXPECT_FALSE(Math::SegmentIntersectsAABB({{-3, 0, 0}, {1.9f, 0, 0}}, box, t));
    EXPECT_FALSE(Math::SegmentIntersectsAABB({{-3, 2, 0}, {6, 0, 0}}, box, t));

    Vector3f entry;
    Vector3f exit;
    ASSERT_TRUE(Math::RayClipAABB({{-5, 0.5f, 0}, {1, 0, 0}}, box, entry, exit));
    mathtest::ExpectNear(entry, {-1, 0.5f, 0}, 1e-6f);
    mathtest::ExpectNear(exit, {1, 0.5f, 0}, 1e-6f);
    ASSERT_TRUE(Math::RayClipAABB({{0, 0, 0}, {0, 0, 2}}, box, entry, exit));
    EXPECT_EQ(entry, (Vector3f{0, 0, 0}));
    mathtest::ExpectNear(exit, {0, 0, 1}, 1e-6f);
    EXPECT_FALSE(Math::RayClipAABB({{-5, 3, 0}, {1, 0, 0}}, box, entry, exit));
    EXPECT_FALSE(Math::RayClipAABB({{5, 0, 0}, {1, 0, 0}}, box, entry, exit));

    Vector3f point;
    const Math::Planef ground{{0, 1, 0}, -2};
    ASSERT_TRUE(Math::SegmentIntersectsPlane({{1, 5, 1}, {0, -4, 0}}, ground, point));
    EXPECT_EQ(point, (Vector3f{1, 2, 1}));
    EXPECT_FALSE(Math::SegmentIntersectsPlane({{1, 5, 1}, {0, -2, 0}}, ground, point));
    EXPECT_FALSE(Math::SegmentIntersectsPlane({{1, 5, 1}, {3, 0, 0}}, ground, point));
}

TEST(RayIntersectsTriangle, FrontHitsOnly)
{
    // The triangle in the plane z = 5, its front (e1 x e2 = +z) facing a ray along -z.
    const Vector3f p{0, 0, 5};
    const Vector3f e1{4, 0, 0};
    const Vector3f e2{0, 4, 0};
    Vector3f point;
    ASSERT_TRUE(Math::RayIntersectsTriangle({{1, 1, 10}, {0, 0, -1}}, p, e1, e2, point));
    mathtest::ExpectNear(point, {1, 1, 5}, 1e-6f);
    // Along the normal, meeting the back side.
    EXPECT_FALSE(Math::RayIntersectsTriangle({{1, 1, 0}, {0, 0, 1}}, p, e1, e2, point));
    EXPECT_FALSE(Math::RayIntersectsTriangle({{3, 3, 10}, {0, 0, -1}}, p, e1, e2, point));
    // Behind the ray's start.
    EXPECT_FALSE(Math::RayIntersectsTriangle({{1, 1, 4}, {0, 0, -1}}, p, e1, e2, point));
    // Parallel to the triangle.
    EXPECT_FALSE(Math::RayIntersectsTriangle({{1, 1, 10}, {1, 0, -1e-9f}}, p, e1, e2, point));
}

// The squared distance to a box, per axis the gap below or above it, squared and summed x, y,
// then z: the same bits whichever side of the box the point lies on, nothing from an axis
// inside the box or on its faces, or from a NaN coordinate.
TEST(Spheres, PointBoxDistanceSidesOrderAndNaN)
{
    const float nan = std::nanf("");
    const float tiny = std::ldexp(1.0f, -12);  // squared, half an ulp of 1
    const AABBf box{{0, 0, 0}, {2, 2, 2}};
    const struct
    {
        Vector3f point;
        float expected;
    } cases[] = {
        {{1, 1, 1}, 0.0f},
        {{0, 2, 1}, 0.0f},
        {{-3, 1, 1}, 9.0f},
        {{5, 1, 1}, 9.0f},
        {{1, -4, 6}, 32.0f},
        {{-1, 3, -2}, 6.0f},
        {{nan, 1, 5}, 9.0f},
        {{1, nan, nan}, 0.0f},
        // 1 + 2^-24 rounds to 1 before the second 2^-24 comes: x, y, z in that order.
        {{3, 2 + tiny, 2 + tiny}, 1.0f},
        {{2 + tiny, 2 + tiny, 3}, 1.0f + std::ldexp(1.0f, -23)},
        {{-std::numeric_limits<float>::infinity(), 1, 1}, std::numeric_limits<float>::infinity()},
    };
    for (const auto& c : cases)
    {
        const float distanceSq = Math::PointAABBDistanceSq(c.point, box);
        EXPECT_EQ(distanceSq, c.expected) << c.point.x << " " << c.point.y << " " << c.point.z;
        const Math::Spheref exact{c.point, std::sqrt(c.expected)};
        EXPECT_EQ(Math::SphereAABBTest(exact).Hits(box), Math::SphereIntersectsAABB(exact, box));
    }
}

TEST(Spheres, AgainstAxisAlignedAndOrientedBoxes)
{
    const AABBf box{{0, 0, 0}, {2, 2, 2}};
    EXPECT_TRUE(Math::SphereIntersectsAABB({{1, 1, 1}, 0.1f}, box));
    EXPECT_TRUE(Math::SphereIntersectsAABB({{3, 1, 1}, 1.0f}, box));
    EXPECT_FALSE(Math::SphereIntersectsAABB({{3, 3, 1}, 1.4f}, box));
    EXPECT_TRUE(Math::SphereIntersectsAABB({{3, 3, 1}, 1.42f}, box));

    OBBf turned = AxisBox({0, 0, 0}, 1, 1, 1);
    const Math::Matrix43f axes = Math::Matrix43FromQuaternion({0, 0.38268343f, 0, 0.92387953f}, {});
    for (int k = 0; k < 3; ++k)
    {
        turned.axes[k] = axes.Row(k);
    }
    // The corner of the turned box reaches sqrt(2) along x.
    EXPECT_TRUE(Math::OBBIntersectsSphere(turned, {{1.9f, 0, 0}, 0.5f}));
    EXPECT_FALSE(Math::OBBIntersectsSphere(turned, {{2.0f, 0, 0}, 0.5f}));
    EXPECT_TRUE(turned.IntersectsSphere({{1.9f, 0, 0}, 0.5f}));
    EXPECT_FALSE(turned.IntersectsSphere({{2.0f, 0, 0}, 0.5f}));
    // A sphere that just touches a face meets the box.
    EXPECT_TRUE(AxisBox({0, 0, 0}, 1, 1, 1).IntersectsSphere({{2, 0, 0}, 1.0f}));
}
}  // namespace

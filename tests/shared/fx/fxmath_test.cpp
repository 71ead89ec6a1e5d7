/*
 * Checks the effect math against worked values and the shared random generator against a known
 * sequence. Tests whose results depend on draws seed that one generator first, so an earlier test
 * cannot shift them. The replay tests take the draws themselves, seed again and expect the
 * function to use the same numbers in the same order. The emitter tests follow a direction onto a
 * unit shape, through the half sizes and then the transform.
 */
#include "shared/fx/fxmath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <utility>

#include "engine/math/scalar.h"
#include "shared/fx/fxrandom.h"

namespace
{
using Math::Vector3f;

void ExpectNear(const Vector3f& got, const Vector3f& want, float tolerance = 1e-6f)
{
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

TEST(FXRandom, FirstSixteenDrawsOfSeedFour)
{
    // The 24-bit numerators of the first draws of the generator seeded with 4.
    const uint32_t numerators[16] = {7238627,  14972102, 14413593, 8250603, 6619962,  9843500,
                                     15446446, 7528595,  3049859,  9020627, 13321912, 11690495,
                                     9113755,  11412188, 14281178, 13329194};
    Random& random = FXRandom();
    random.SetSeed(kFXRandomSeed);
    // Numerators below 2^24 convert to float without rounding, so exact equality holds. The
    // divisor 2^24 - 1 maps the largest one to 1; the first draw is about 0.4315.
    for (uint32_t n : numerators)
        EXPECT_EQ(random.GetUnitInclusive(), static_cast<float>(n) / 16777215.0f) << n;
    EXPECT_EQ(random.GetSeed(), 4u);
}

TEST(FXMath, Normalising)
{
    struct Case
    {
        Vector3f (*normalize)(const Vector3f&);
        Vector3f in;
        Vector3f out;
    };
    // The first function divides by the largest absolute component: (2, -4, 1) / 4 keeps its
    // signs. The second divides by the larger of |y| and the length in XZ: (3, 1, 4) by 5, (1, -4,
    // 0) by 4. The zero vector stays zero.
    const Case cases[] = {
        {NormalizeByMaxComponent, {2.0f, -4.0f, 1.0f}, {0.5f, -1.0f, 0.25f}},
        {NormalizeByMaxComponent, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
        {NormalizeByMaxComponent, {-3.0f, 0.0f, 1.5f}, {-1.0f, 0.0f, 0.5f}},
        {NormalizeToCylinder, {3.0f, 1.0f, 4.0f}, {0.6f, 0.2f, 0.8f}},
        {NormalizeToCylinder, {1.0f, -4.0f, 0.0f}, {0.25f, -1.0f, 0.0f}},
        {NormalizeToCylinder, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) ExpectNear(c.normalize(c.in), c.out);
}

// Within the two Newton steps' error over many magnitudes; 0 stays finite.
TEST(FXMath, FastInvSqrtEstimate)
{
    for (float x : {1e-6f, 0.25f, 1.0f, 2.0f, 4.0f, 1e6f})
        EXPECT_NEAR(FastInvSqrt(x) * Math::SqrtF(x), 1.0f, 5e-6f) << x;
    EXPECT_TRUE(std::isfinite(FastInvSqrt(0.0f)));
    EXPECT_GT(FastInvSqrt(0.0f), 1e18f);
    ExpectNear(FastNormalize({3.0f, 0.0f, -4.0f}), {0.6f, 0.0f, -0.8f}, 5e-6f);
    // Tolerance 0 asks for exact zeros: 0 times a large finite estimate is 0, while 0 times
    // infinity would be NaN.
    ExpectNear(FastNormalize({0.0f, 0.0f, 0.0f}), {0.0f, 0.0f, 0.0f}, 0.0f);
}

TEST(FXMath, TinyConeReturnsTheAxisAsGiven)
{
    const Vector3f axis{0.0f, 3.0f, 4.0f};
    FXRandom().SetSeed(kFXRandomSeed);
    // The axis has length 5 and comes back at that length, so a caller that needs a unit direction
    // must normalise it for such narrow cones.
    EXPECT_EQ(RandomConeDirection(axis, 0.0f, 0.005f), axis);
    EXPECT_EQ(FXRandom().GetIndex(), 0u);  // nothing drawn
}

TEST(FXMath, ConeDirectionsLieBetweenTheHalfAngles)
{
    struct Case
    {
        Vector3f axis;
        float inner;
        float outer;
    };
    const Case cases[] = {
        {{0.0f, 1.0f, 0.0f}, 0.2f, 1.0f},
        {{2.0f, 0.0f, 0.0f}, 0.0f, 0.5f},
        {{1.0f, 1.0f, 1.0f}, 1.5f, 0.6f},  // inner above outer: both are the outer
        {{0.0f, 0.0f, -1.0f}, 0.5f, 3.0f},
    };
    FXRandom().SetSeed(kFXRandomSeed);
    for (const Case& c : cases)
    {
        const Vector3f unitAxis = Math::Normalized(c.axis);
        const float inner = c.inner < c.outer ? c.inner : c.outer;
        for (int i = 0; i < 50; ++i)
        {
            // The uncapped inner angle goes in, so the function itself has to limit it to the
            // outer one. Both are full opening angles in radians: 0.2 and 1.0 allow 0.1 to 0.5
            // from the axis.
            const Vector3f d = RandomConeDirection(c.axis, c.inner, c.outer);
            EXPECT_NEAR(Math::Length(d), 1.0f, 1e-5f);
            const float angle = Math::ACosF(Math::Dot(d, unitAxis));
            EXPECT_GE(angle, inner * 0.5f - 1e-3f);
            EXPECT_LE(angle, c.outer * 0.5f + 1e-3f);
        }
    }
}

TEST(FXMath, SquaredDistanceToSegment)
{
    struct Case
    {
        Vector3f a, b, p;
        float distanceSq;
    };
    // The nearest point is held between the ends: (7, 4, 0) lies past b, so the result is 3 x 3 +
    // 4 x 4 = 25. With a = b the segment has no length to divide by.
    const Case cases[] = {
        {{0, 0, 0}, {4, 0, 0}, {2, 3, 0}, 9.0f},   // beside the middle
        {{0, 0, 0}, {4, 0, 0}, {7, 4, 0}, 25.0f},  // beyond b: to b
        {{0, 0, 0}, {4, 0, 0}, {-1, 0, 2}, 5.0f},  // before a: to a
        {{1, 1, 1}, {1, 1, 1}, {1, 4, 5}, 25.0f},  // a = b
        {{0, 0, 0}, {0, 2, 0}, {0, 1, 0}, 0.0f},   // on the segment
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(SquaredDistanceToSegment(c.a, c.b, c.p), c.distanceSq);
}

TEST(FXMath, RandomInUnitCubeDrawsXThenYThenZ)
{
    Random& random = FXRandom();
    random.SetSeed(kFXRandomSeed);
    const float u1 = random.GetUnitInclusive();
    const float u2 = random.GetUnitInclusive();
    const float u3 = random.GetUnitInclusive();
    random.SetSeed(kFXRandomSeed);
    EXPECT_EQ(RandomInUnitCube(), (Vector3f{2 * u1 - 1, 2 * u2 - 1, 2 * u3 - 1}));
}

TEST(FXMath, EmitterSurfacesAndPerimetersAreScaledAndPlaced)
{
    Math::Matrix43f transform;
    transform.SetRow(3, {10.0f, 20.0f, 30.0f});
    const Vector3f extents{2.0f, 3.0f, 4.0f};
    struct Case
    {
        int32_t shape;
        Vector3f direction;
        Vector3f point;
    };
    // The extents are half sizes: (0.5, -1, 0.25) x (2, 3, 4) + (10, 20, 30) = (11, 17, 31). The
    // ellipsoid scales the direction as given, without normalising it. The square normalises in
    // XZ, (0.5, 0.25) to (1, 0.5), and a zero direction lands on a fixed point of its -Z side.
    const Case cases[] = {
        {kFXEmitterBoxSurface, {0.5f, -1.0f, 0.25f}, {11.0f, 17.0f, 31.0f}},
        {kFXEmitterEllipsoidSurface, {0.5f, 0.5f, 0.5f}, {11.0f, 21.5f, 32.0f}},
        {kFXEmitterCylinderSurface, {3.0f, 1.0f, 4.0f}, {11.2f, 20.6f, 33.2f}},
        {kFXEmitterSquarePerimeter, {0.5f, 0.0f, 0.25f}, {12.0f, 20.0f, 32.0f}},
        {kFXEmitterSquarePerimeter, {0.0f, 0.0f, 0.0f}, {10.0f, 20.0f, 26.0f}},
        {kFXEmitterCirclePerimeter, {3.0f, 0.0f, 4.0f}, {11.2f, 20.0f, 33.2f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.shape);
        ExpectNear(RandomEmitterPoint(transform, c.direction, c.shape, extents), c.point, 1e-5f);
    }
}

// The direction is a world one: in a turned frame the surface point still lies along it.
TEST(FXMath, EmitterPointsOfATurnedFrameFollowTheWorldDirection)
{
    // The rows are the frame's axes in the world: X points to world -Z and Z to world +X. The
    // direction has to be turned into the frame before scaling, or the size 2 would stretch the
    // wrong axis.
    Math::Matrix43f frame;  // a quarter turn about Y
    frame.SetRow(0, {0.0f, 0.0f, -1.0f});
    frame.SetRow(2, {1.0f, 0.0f, 0.0f});
    frame.SetRow(3, {5.0f, 0.0f, 0.0f});
    const Vector3f extents{1.0f, 1.0f, 2.0f};
    const std::pair<Vector3f, Vector3f> cases[] = {
        {{1.0f, 0.0f, 0.0f}, {7.0f, 0.0f, 0.0f}},  // along the frame's Z: its half size 2
        {{0.0f, 0.0f, 1.0f}, {5.0f, 0.0f, 1.0f}},  // against the frame's X
        {{0.0f, -1.0f, 0.0f}, {5.0f, -1.0f, 0.0f}},
    };
    for (const auto& [direction, point] : cases)
        ExpectNear(RandomEmitterPoint(frame, direction, kFXEmitterEllipsoidSurface, extents),
                   point);
}

TEST(FXMath, EmitterVolumesScaleTheSurfaceByADrawAndUnknownShapesFillTheCube)
{
    const Math::Matrix43f transform;
    const Vector3f ones{1.0f, 1.0f, 1.0f};
    Random& random = FXRandom();
    random.SetSeed(kFXRandomSeed);
    // The volume shapes scale by the fourth draw: three draws come before it even when the
    // direction alone decides the surface point.
    float u[4];
    for (float& value : u) value = random.GetUnitInclusive();

    random.SetSeed(kFXRandomSeed);
    ExpectNear(RandomEmitterPoint(transform, {2.0f, -4.0f, 1.0f}, kFXEmitterBox, ones),
               Vector3f{0.5f, -1.0f, 0.25f} * u[3]);
    random.SetSeed(kFXRandomSeed);
    ExpectNear(RandomEmitterPoint(transform, {3.0f, 1.0f, 4.0f}, kFXEmitterCylinder, ones),
               Vector3f{0.6f, 0.2f, 0.8f} * u[3]);
    random.SetSeed(kFXRandomSeed);
    ExpectNear(RandomEmitterPoint(transform, {5.0f, 5.0f, 5.0f}, 99, ones),
               Vector3f{2 * u[0] - 1, 2 * u[1] - 1, 2 * u[2] - 1});
    // A perimeter seen from straight above takes its plane point from the draws.
    random.SetSeed(kFXRandomSeed);
    const Vector3f up =
        RandomEmitterPoint(transform, {0.0f, 1.0f, 0.0f}, kFXEmitterSquarePerimeter, ones);
    EXPECT_EQ(up.y, 0.0f);
    // The larger of |x| and |z| is 1 on the edge of the unit square, whichever side the draws
    // chose.
    EXPECT_NEAR(Math::FabsF(up.x) > Math::FabsF(up.z) ? Math::FabsF(up.x) : Math::FabsF(up.z), 1.0f,
                1e-6f);
}
}  // namespace

/*
 * Checks that quaternions, 3x3 matrices and 4x3 transforms describe the same rotations when
 * converted into one another, and that normalising and slerp behave at their special cases.
 * FromAxisAngle builds the expected quaternions independently of the matrix functions.
 * QuaternionDistance compares them without regard to sign, so the tests that need an exact sign
 * compare with EXPECT_EQ instead. Random rotations cover the general case and hand-picked angles
 * the individual branches.
 */
#include "engine/math/rotation.h"

#include <gtest/gtest.h>

#include "engine/math/mathtesthelpers.h"
#include "engine/math/transform.h"

namespace
{
using Math::Matrix33f;
using Math::Quaternionf;
using Math::Vector3f;

// Adds up the absolute component differences for both signs and takes the smaller sum. It is a
// measure of error, not an angle.
float QuaternionDistance(const Quaternionf& a, const Quaternionf& b)
{
    // q and -q are the same rotation.
    const float same =
        std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z) + std::fabs(a.w - b.w);
    const float opposite =
        std::fabs(a.x + b.x) + std::fabs(a.y + b.y) + std::fabs(a.z + b.z) + std::fabs(a.w + b.w);
    return std::fmin(same, opposite);
}

// The axis must have unit length, or the result has not. Half the angle goes in: pi about y gives
// sin(pi/2) = 1 and cos(pi/2) = 0, so {0, 1, 0, 0}.
Quaternionf FromAxisAngle(const Vector3f& axis, float angle)
{
    const float s = Math::SinF(angle * 0.5f);
    return {axis.x * s, axis.y * s, axis.z * s, Math::CosF(angle * 0.5f)};
}

TEST(Quaternions, MatrixRoundTripsOfRandomRotations)
{
    mathtest::Random random(2024);
    float worstQuaternion = 0.0f;
    float worstMatrix = 0.0f;
    for (int i = 0; i < 3000; ++i)
    {
        const Quaternionf q = random.UnitQuaternion();
        Matrix33f m;
        Math::Matrix33FromQuaternion(m, q);
        const Quaternionf back = Math::QuaternionFromMatrix(m);
        // Only the worst error is kept, so one bad conversion gives one failure after the loop
        // instead of thousands.
        worstQuaternion = std::fmax(worstQuaternion, QuaternionDistance(back, q));
        Matrix33f again;
        Math::Matrix33FromQuaternionTo(back, again);
        worstMatrix = std::fmax(worstMatrix, mathtest::MaxDifference(again, m));
        EXPECT_TRUE(Math::Matrix43FromQuaternion(q, {}).HasUnitAxes());
    }
    // The distance sums four component errors, hence four times the bound used for a single matrix
    // element.
    EXPECT_LT(worstQuaternion, 2e-6f * 4);
    EXPECT_LT(worstMatrix, 2e-6f);
}

// Each branch of QuaternionFromMatrix: trace >= 0, then the largest diagonal element.
TEST(Quaternions, FromMatrixTakesEachBranch)
{
    const struct
    {
        const char* what;
        Matrix33f matrix;
        Quaternionf expected;
    } cases[] = {
        {"identity", Matrix33f::Identity(), {0.0f, 0.0f, 0.0f, 1.0f}},
        {"Rx(pi): index 0", Math::Matrix33FromAxisAngle({1, 0, 0}, Math::kPi), {1, 0, 0, 0}},
        {"Ry(pi): index 1", Math::Matrix33RotationY(Math::kPi), {0, 1, 0, 0}},
        {"Rz(pi): index 2", Math::Matrix33FromAxisAngle({0, 0, 1}, Math::kPi), {0, 0, 1, 0}},
        {"Ry(2.5): index 1", Math::Matrix33RotationY(2.5f), FromAxisAngle({0, 1, 0}, 2.5f)},
    };
    // Rx(pi) has the diagonal 1, -1, -1 and so the trace -1, which leads to index 0. Ry(2.5) has
    // about -0.8, 1, -0.8, a trace of -0.6, and reaches index 1 with a w that is not zero.
    for (const auto& c : cases)
    {
        const Quaternionf q = Math::QuaternionFromMatrix(c.matrix);
        EXPECT_LT(QuaternionDistance(q, c.expected), 1e-6f) << c.what;
    }
    // Exact comparison: the identity must give w = +1, where the distance above would also accept
    // -1.
    EXPECT_EQ(Math::QuaternionFromMatrix(Matrix33f::Identity()), (Quaternionf{0, 0, 0, 1}));
    EXPECT_EQ(Math::QuaternionFromMatrix4(Math::Matrix4FromQuaternion({0, 0, 0, 1})),
              (Quaternionf{0, 0, 0, 1}));
}

TEST(Quaternions, AxisAngleRotationsAgreeWithQuaternions)
{
    mathtest::Random random(99);
    for (int i = 0; i < 500; ++i)
    {
        const Vector3f axis = random.UnitVector3();
        // Angles beyond pi in size give a negative w, so both signs of the quaternion are covered.
        const float angle = random.Uniform(-6.0f, 6.0f);
        Matrix33f fromQuaternion;
        Math::Matrix33FromQuaternion(fromQuaternion, FromAxisAngle(axis, angle));
        EXPECT_LT(mathtest::MaxDifference(Math::Matrix33FromAxisAngle(axis, angle), fromQuaternion),
                  2e-6f);
    }
    // The named rotations are the axis-angle ones about the world axes.
    EXPECT_LT(mathtest::MaxDifference(Math::Matrix33RotationY(0.7f),
                                      Math::Matrix33FromAxisAngle({0, 1, 0}, 0.7f)),
              1e-7f);
    Matrix33f x;
    Math::Matrix33RotateX(x, 0.7f);
    EXPECT_LT(mathtest::MaxDifference(x, Math::Matrix33FromAxisAngle({1, 0, 0}, 0.7f)), 1e-7f);
    Matrix33f z;
    Math::Matrix33RotateZ(z, 0.7f);
    EXPECT_LT(mathtest::MaxDifference(z, Math::Matrix33FromAxisAngle({0, 0, 1}, 0.7f)), 1e-7f);
}

TEST(Quaternions, WorldRotationsTurnTheTranslationBasisRotationsKeepIt)
{
    Math::Matrix43f m;
    m.SetIdentityWithTranslation({1.0f, 0.0f, 0.0f});
    Math::Matrix43f whole = m;
    Math::Matrix43RotateY(whole, Math::kHalfPi);
    // Row 3 holds the translation. A quarter turn about y takes +x to -z, which fixes the sense of
    // rotation.
    mathtest::ExpectNear(whole.Row(3), {0.0f, 0.0f, -1.0f}, 1e-6f);
    Math::Matrix43f basis = m;
    Math::Matrix43RotateBasisY(basis, Math::kHalfPi);
    EXPECT_EQ(basis.Row(3), (Vector3f{1.0f, 0.0f, 0.0f}));
    // Zero tolerance: both functions must turn the axes by the same arithmetic and differ only in
    // the translation.
    mathtest::ExpectNear(basis.Row(0), whole.Row(0), 0.0f);
    Math::Matrix43RotateX(m, Math::kHalfPi);
    // The point lies on the x axis, so this world rotation leaves it exactly where it was, and the
    // z turn that follows starts from {1, 0, 0}.
    EXPECT_EQ(m.Row(3), (Vector3f{1.0f, 0.0f, 0.0f}));
    Math::Matrix43RotateZ(m, Math::kHalfPi);
    mathtest::ExpectNear(m.Row(3), {0.0f, 1.0f, 0.0f}, 1e-6f);
    EXPECT_EQ(Math::Matrix43RotationY(0.3f).Row(3), (Vector3f{}));
}

TEST(Quaternions, NormalizeAndItsZeroCheck)
{
    Quaternionf q{0.0f, 0.0f, 0.0f, 2.0f};
    EXPECT_EQ(Math::QuaternionNormalize(q), (Quaternionf{0.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(Math::QuaternionScale({1, 2, 3, 4}, 0.5f), (Quaternionf{0.5f, 1.0f, 1.5f, 2.0f}));
    // The capture has to exist before the zero quaternion is normalised. The message is expected
    // only in builds without NDEBUG.
    mathtest::TraceCapture trace;
    Quaternionf zero{0.0f, 0.0f, 0.0f, 0.0f};
    Math::QuaternionNormalize(zero);
#ifndef NDEBUG
    EXPECT_EQ(trace.Count("MATH -- QuaternionNormalize of a zero quaternion"), 1u);
#endif
}

TEST(Quaternions, SlerpCases)
{
    const Quaternionf q0 = FromAxisAngle({0, 1, 0}, 0.2f);
    const Quaternionf q1 = FromAxisAngle({0, 1, 0}, 1.4f);
    Quaternionf out;
    for (float t : {0.0f, 0.25f, 0.5f, 1.0f})
    {
        // The sign flip makes q and -q equal: the result is q0 throughout.
        Math::QuaternionSlerp(out, q0, Math::QuaternionScale(q0, -1.0f), t);
        EXPECT_LT(QuaternionDistance(out, q0), 1e-6f) << t;
        // Spherical: the angle moves linearly with t.
        Math::QuaternionSlerp(out, q0, q1, t);
        // The two angles are 1.2 apart, so t = 0.25 must give 0.2 + 0.3 = 0.5.
        EXPECT_LT(QuaternionDistance(out, FromAxisAngle({0, 1, 0}, 0.2f + 1.2f * t)), 2e-6f) << t;
    }
    // Across the hemisphere: the short way round.
    Math::QuaternionSlerp(out, q0, Math::QuaternionScale(q1, -1.0f), 0.5f);
    // The short way ends halfway between 0.2 and 1.4, at 0.8. Without the sign flip the midpoint
    // would lie half a turn away from it.
    EXPECT_LT(QuaternionDistance(out, FromAxisAngle({0, 1, 0}, 0.8f)), 2e-6f);
    // Nearly equal quaternions: the normalised linear blend.
    const Quaternionf near = FromAxisAngle({0, 1, 0}, 0.2001f);
    // The half angles differ by 0.00005, whose cosine rounds to 1 in a float. Spherical weights
    // would divide by a sine near zero here.
    Math::QuaternionSlerp(out, q0, near, 0.5f);
    // At t = 0.5 both weights are one half, so the expected value is the plain average brought
    // back to unit length.
    Quaternionf blend{(q0.x + near.x) * 0.5f, (q0.y + near.y) * 0.5f, (q0.z + near.z) * 0.5f,
                      (q0.w + near.w) * 0.5f};
    Math::QuaternionNormalize(blend);
    EXPECT_LT(QuaternionDistance(out, blend), 1e-7f);
}
}  // namespace

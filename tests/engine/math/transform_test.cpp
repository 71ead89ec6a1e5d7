/*
 * Checks the affine transform helpers mostly against algebra instead of stored results: an inverse
 * times its matrix, a product against applying its factors one at a time, a basis against its own
 * dot and cross products. Points are row vectors, so rows 0 to 2 of a matrix are the images of the
 * axes and row 3 is the translation. The random matrices come from generators with constant seeds,
 * and the tests share no state.
 */
#include "engine/math/transform.h"

#include <gtest/gtest.h>

#include "engine/math/mathtesthelpers.h"
#include "engine/math/rotation.h"

namespace
{
using Math::Matrix33f;
using Math::Matrix43f;
using Math::Matrix4f;
using Math::Vector3f;

TEST(Transforms, InverseTimesMatrixIsIdentityForRandomRigidTransforms)
{
    mathtest::Random random(1031);
    float worst43 = 0.0f;
    float worst4 = 0.0f;
    for (int i = 0; i < 2000; ++i)
    {
        const Matrix43f m = random.RigidTransform(500.0f);
        Matrix43f inverse = m;
        inverse.Invert();
        // Both orders are tried, inverse first and inverse last. Keeping the worst difference lets
        // one assertion after the loop report the size of the error.
        worst43 = std::fmax(worst43, mathtest::MaxDifference(Math::Matrix43Multiply(inverse, m),
                                                             Matrix43f::Identity()));
        worst43 = std::fmax(worst43, mathtest::MaxDifference(Math::Matrix43Multiply(m, inverse),
                                                             Matrix43f::Identity()));

        Matrix4f m4 = Math::Matrix4FromMatrix43(m);
        // The copy has to be taken before m4 is inverted in place; afterwards m4 holds the inverse
        // and the original would be lost.
        Matrix4f product = m4;
        m4.InvertAffine();
        Math::Matrix4MultiplyInPlace(product, m4);
        worst4 = std::fmax(worst4, mathtest::MaxDifference(product, Matrix4f::Identity()));
    }
    // The translations reach 500 units, so their float rounding is about 1e-4.
    EXPECT_LT(worst43, 2e-4f);
    EXPECT_LT(worst4, 2e-4f);
}

TEST(Transforms, InvertHandlesScaledAxes)
{
    // 0.38268343 and 0.92387953 are the sine and cosine of 22.5 degrees, so the quaternion has
    // unit length and the matrix starts as a pure rotation plus translation.
    Matrix43f m =
        Math::Matrix43FromQuaternion({0.0f, 0.38268343f, 0.0f, 0.92387953f}, {3.0f, -2.0f, 7.0f});
    // The scale multiplies the columns, so the rows end up neither unit nor perpendicular. An
    // inverse that merely transposed the 3x3 part would fail here.
    Math::Matrix43Scale(m, 2.0f, 0.5f, 4.0f);
    Matrix43f inverse = m;
    inverse.Invert();
    const Vector3f p{1.5f, -4.0f, 9.0f};
    mathtest::ExpectNear(Math::TransformPoint43(Math::TransformPoint43(p, m), inverse), p, 1e-4f);
}

TEST(Transforms, ProductsApplyTheirFactorsInTheDocumentedOrder)
{
    mathtest::Random random(7);
    const Matrix43f first = random.RigidTransform(10.0f);
    const Matrix43f then = random.RigidTransform(10.0f);
    const Vector3f p{1.0f, 2.0f, 3.0f};
    // The reference applies the two transforms one after the other and uses no matrix product, so
    // an error in a product cannot hide in it.
    const Vector3f expected = Math::TransformPoint43(Math::TransformPoint43(p, first), then);

    // Matrix43Multiply(self, other) is other then self.
    mathtest::ExpectNear(Math::TransformPoint43(p, Math::Matrix43Multiply(then, first)), expected,
                         1e-4f);
    // Matrix43fMultiply(a, b, out) is b then a, also when out is one of its factors.
    Matrix43f product;
    Math::Matrix43fMultiply(then, first, product);
    mathtest::ExpectNear(Math::TransformPoint43(p, product), expected, 1e-4f);
    // The output is also the left factor here. A product that stored its rows before it had
    // finished reading that factor would mix old and new values.
    Matrix43f inPlace = then;
    Math::Matrix43fMultiply(inPlace, first, inPlace);
    mathtest::ExpectNear(Math::TransformPoint43(p, inPlace), expected, 1e-4f);
    // Matrix4MultiplyMatrix43(first, then) and Matrix4MultiplyInPlace(self, other) apply the
    // left factor first.
    const Matrix4f viaMixed = Math::Matrix4MultiplyMatrix43(Math::Matrix4FromMatrix43(first), then);
    mathtest::ExpectNear(Math::TransformPoint4(p, viaMixed), expected, 1e-4f);
    Matrix4f viaFull = Math::Matrix4FromMatrix43(first);
    Math::Matrix4MultiplyInPlace(viaFull, Math::Matrix4FromMatrix43(then));
    mathtest::ExpectNear(Math::TransformPoint4(p, viaFull), expected, 1e-4f);
    // The fourth column of an affine matrix is 0, 0, 0, 1. It is compared exactly, since rounding
    // has no place in it.
    EXPECT_EQ(viaMixed.m[0][3], 0.0f);
    EXPECT_EQ(viaMixed.m[3][3], 1.0f);

    // The 3x3 product in place follows the same order: r turns by first and then by the right-hand
    // factor.
    Matrix33f r = first.Get33();
    Math::Matrix33MultiplyInPlace(r, then.Get33());
    mathtest::ExpectNear(
        Math::Vector3RotateBy(p, r),
        Math::Vector3RotateBy(Math::Vector3RotateBy(p, first.Get33()), then.Get33()), 1e-5f);
}

TEST(Transforms, RotateByTurnsTheAxesOnly)
{
    Matrix43f m;
    m.SetIdentityWithTranslation({5.0f, 6.0f, 7.0f});
    // The axes of m are the identity, so the turned rows are the rows of the rotation itself and
    // can be compared exactly.
    const Matrix43f turned = Math::Matrix43RotateBy(m, Math::Matrix33RotationY(1.0f));
    EXPECT_EQ(turned.Row(3), (Vector3f{5.0f, 6.0f, 7.0f}));
    EXPECT_EQ(turned.Row(0), Math::Matrix33RotationY(1.0f).Row(0));
}

TEST(Transforms, Matrix33InvertOfASingularMatrixIsReported)
{
    mathtest::TraceCapture trace;
    // Rows 0 and 2 are set equal, which makes the determinant zero whatever row 1 holds.
    Matrix33f singular;
    singular.SetRow(2, {1.0f, 1.0f, 0.0f});
    singular.SetRow(0, {1.0f, 1.0f, 0.0f});
    Math::Matrix33Invert(singular);
#ifndef NDEBUG
    // The message is expected only in builds without NDEBUG. In the others the call merely has to
    // return.
    EXPECT_EQ(trace.Count("MATH -- Matrix33Invert of a singular matrix"), 1u);
#endif
    Matrix33f regular = Math::Matrix33FromAxisAngle({0.0f, 0.0f, 1.0f}, 0.5f);
    Math::Matrix33Invert(regular);
#ifndef NDEBUG
    // The count is still the one message from the singular matrix, so inverting the regular one
    // added none.
    EXPECT_EQ(trace.Count("MATH -- Matrix33Invert"), 1u);
#endif
}

TEST(Transforms, UnitAxesAndOrthonormalize)
{
    Matrix43f m;
    EXPECT_TRUE(m.HasUnitAxes());
    m.SetRow(1, {0.0f, 1.0000005f, 0.0f});  // squared length off by 1e-6: still unit
    EXPECT_TRUE(m.HasUnitAxes());
    // 1.00001 squared is about 1.00002, off by 2e-5, so the tolerance lies between 1e-6 and 2e-5.
    m.SetRow(1, {0.0f, 1.00001f, 0.0f});
    EXPECT_FALSE(m.HasUnitAxes());

    // A skewed basis: Y keeps its direction, the result is orthonormal and right-handed as the
    // identity is (X x Y = Z).
    m.SetRow(0, {1.0f, 0.3f, 0.1f});
    // Neither unit nor perpendicular to row 0: their dot product is 0.2 + 0.6 = 0.8.
    m.SetRow(1, {0.2f, 2.0f, 0.0f});
    m.SetRow(2, {0.0f, 0.5f, 3.0f});
    m.SetRow(3, {9.0f, 9.0f, 9.0f});
    m.Orthonormalize();
    EXPECT_TRUE(m.HasUnitAxes());
    EXPECT_NEAR(Math::Dot(m.Row(0), m.Row(1)), 0.0f, 1e-6f);
    EXPECT_NEAR(Math::Dot(m.Row(1), m.Row(2)), 0.0f, 1e-6f);
    mathtest::ExpectNear(m.Row(1), Math::Normalized({0.2f, 2.0f, 0.0f}), 1e-6f);
    mathtest::ExpectNear(Math::Cross(m.Row(0), m.Row(1)), m.Row(2), 1e-6f);
    mathtest::ExpectNear(Math::AxisFromCross(m), m.Row(0), 1e-6f);
    // The translation is no part of the basis and must come through unchanged.
    EXPECT_EQ(m.Row(3), (Vector3f{9.0f, 9.0f, 9.0f}));
}

TEST(Transforms, ScalesMultiplyEveryRowTheTranslationToo)
{
    Matrix43f m;
    m.SetIdentityWithTranslation({1.0f, 1.0f, 1.0f});
    // Scaling acts after the transform, so the translation (1, 1, 1) moves to (2, 3, 4) along with
    // the axes.
    Math::Matrix43Scale(m, 2.0f, 3.0f, 4.0f);
    EXPECT_EQ(m.Row(0), (Vector3f{2.0f, 0.0f, 0.0f}));
    EXPECT_EQ(m.Row(3), (Vector3f{2.0f, 3.0f, 4.0f}));
    Matrix4f m4 = Math::Matrix4FromMatrix43(Matrix43f{});
    m4.SetRow3(3, {1.0f, 1.0f, 1.0f});
    Math::Matrix4ScaleAxes(m4, 2.0f, 3.0f, 4.0f);
    EXPECT_EQ(Math::Matrix43FromMatrix4(m4).Row(3), m.Row(3));
    // The scale covers x, y and z; the corner element stays 1, so the matrix remains affine.
    EXPECT_EQ(m4.m[3][3], 1.0f);
}

TEST(Transforms, TransposeOfTransformAndOfBox)
{
    Math::OBBf box;
    box.axes[0] = {0.0f, 1.0f, 0.0f};
    box.axes[1] = {-1.0f, 0.0f, 0.0f};
    const Matrix33f t = Math::Matrix33Transpose(box);
    // Row 0 gathers the x components of the three axes: 0, -1 and the 0 of the third axis, which
    // keeps its default.
    EXPECT_EQ(t.Row(0), (Vector3f{0.0f, -1.0f, 0.0f}));
    Matrix43f m;
    m.SetRow(0, {1.0f, 2.0f, 3.0f});
    // Row 1 gathers the y components: 2 from the row just set, then 1 and 0 from the default
    // identity rows. The translation row takes no part.
    EXPECT_EQ(Math::Matrix33Transpose(m).Row(1), (Vector3f{2.0f, 1.0f, 0.0f}));
}
}  // namespace

/*
 * Checks the functions that build rotation matrices from a single axis or from a target, a
 * position and an up vector. Rows are the axes X, Y and Z, and results must be orthonormal and
 * right-handed in the sense of X x Y = Z. Random directions cover the ordinary case, while tables
 * of fixed cases cover zero and parallel input, where a fallback axis has to be chosen.
 */
#include "engine/math/basis.h"

#include <gtest/gtest.h>

#include "engine/math/mathtesthelpers.h"
#include "engine/math/transform.h"

namespace
{
using Math::Matrix33f;
using Math::Matrix43f;
using Math::Vector3f;

// Stepping with (i + 1) % 3 compares the pairs 0-1, 1-2 and 2-0, so each pair is tested once.
// Lengths and right angles alone would also accept a mirrored basis, which the cross product rules
// out.
void ExpectOrthonormal(const Matrix33f& m, const std::string& what)
{
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(Math::LengthSq(m.Row(i)), 1.0f, 2e-6f) << what << " axis " << i;
        EXPECT_NEAR(Math::Dot(m.Row(i), m.Row((i + 1) % 3)), 0.0f, 2e-6f) << what;
    }
    // The handedness of the identity: X x Y = Z.
    mathtest::ExpectNear(Math::Cross(m.Row(0), m.Row(1)), m.Row(2), 2e-6f, what);
}

TEST(Bases, FromUpAndForwardAxes)
{
    // A fixed seed keeps the directions the same on each run. They are not of unit length, so the
    // builders have to normalize them.
    mathtest::Random random(5);
    for (int i = 0; i < 500; ++i)
    {
        const Vector3f n = random.Vector3(-3.0f, 3.0f);
        Matrix33f up;
        Math::BasisFromUpAxis(n, up);
        ExpectOrthonormal(up, "up");
        mathtest::ExpectNear(up.Row(1), Math::Normalized(n), 1e-6f);
        Matrix33f forward;
        Math::BasisFromForwardAxis(n, forward);
        ExpectOrthonormal(forward, "forward");
        mathtest::ExpectNear(forward.Row(2), Math::Normalized(n), 1e-6f);
    }
}

TEST(Bases, ZeroDirectionsFallBackAndWorldAxesGiveTheIdentity)
{
    // Both builders share one table through a function pointer, whose type also selects the
    // overload for Matrix33f.
    const struct
    {
        const char* what;
        void (*build)(const Vector3f&, Matrix33f&);
        Vector3f n;
    } cases[] = {
        {"up of zero", Math::BasisFromUpAxis, {0, 0, 0}},
        {"up of +Y", Math::BasisFromUpAxis, {0, 5, 0}},
        {"forward of zero", Math::BasisFromForwardAxis, {0, 0, 0}},
        {"forward of +Z", Math::BasisFromForwardAxis, {0, 0, 2}},
    };
    for (const auto& c : cases)
    {
        Matrix33f m;
        // Fills the first row with a wrong value, so a builder that returned early without writing
        // would be noticed.
        m.SetRow(0, {7, 7, 7});
        c.build(c.n, m);
        // Exactly, with signed zeros snapped to +0.
        EXPECT_EQ(m, Matrix33f::Identity()) << c.what;
    }
    // The translation of a 4x3 is not written.
    Matrix43f m;
    m.SetRow(3, {1, 2, 3});
    Math::BasisFromUpAxis({0, 0, 1}, m);
    EXPECT_EQ(m.Row(3), (Vector3f{1, 2, 3}));
    EXPECT_EQ(m.Row(1), (Vector3f{0, 0, 1}));
}

TEST(Bases, SnappingClearsTinyComponents)
{
    Matrix33f m;
    Math::BasisFromUpAxis({1e-17f, 1.0f, -1e-17f}, m);
    EXPECT_EQ(m.Row(1), (Vector3f{0.0f, 1.0f, 0.0f}));
    // -0.0f compares equal to 0.0f, so the check above cannot see a leftover minus sign; signbit
    // can.
    EXPECT_FALSE(std::signbit(m.Row(1).z));
}

TEST(LookAt, AimsAlongTheTargetAndFallsBackOnDegenerateInput)
{
    // With position and target equal, the view direction falls back to +X. When up is parallel to
    // the direction another up is taken: +Y when looking along Z, +Z when looking straight up. In
    // each case X is Y x Z, so (0,0,1) x (0,1,0) gives (-1,0,0) in the last one.
    const struct
    {
        const char* what;
        Vector3f target, position, up;
        Vector3f x, y, z;
    } cases[] = {
        {"ahead along +Z", {0, 0, 10}, {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"position at the target",
         {3, 3, 3},
         {3, 3, 3},
         {0, 1, 0},
         {0, 0, -1},
         {0, 1, 0},
         {1, 0, 0}},
        {"down +Z, up +Z", {0, 0, 5}, {0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"down -Z, up +Z", {0, 0, -5}, {0, 0, 0}, {0, 0, 1}, {-1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
        {"straight up, up +Y", {0, 9, 0}, {0, 0, 0}, {0, 2, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    };
    for (const auto& c : cases)
    {
        Matrix43f m;
        Math::Matrix43LookAt(c.target, m, c.position, c.up);
        mathtest::ExpectNear(m.Row(0), c.x, 1e-6f, c.what);
        mathtest::ExpectNear(m.Row(1), c.y, 1e-6f, c.what);
        mathtest::ExpectNear(m.Row(2), c.z, 1e-6f, c.what);
        // The position is copied into the translation row unchanged, so exact equality is right
        // here, unlike for the computed axes.
        EXPECT_EQ(m.Row(3), c.position) << c.what;
        const Math::Matrix4f m4 = Math::Matrix4LookAt(c.target, c.position, c.up);
        EXPECT_EQ(Math::Matrix43FromMatrix4(m4).Row(2), m.Row(2));
        EXPECT_EQ(m4.m[3][3], 1.0f);
    }
}

TEST(LookAt, FromTwoPointsSnappedOrNot)
{
    const Vector3f a{4, 1, -2};
    const Vector3f b{0, 1, 0};
    const Matrix33f m = Math::Matrix33LookAt(a, b, {0, 1, 0});
    ExpectOrthonormal(m, "look at");
    // Z points from the second point to the first: a - b is (4, 0, -2) before normalizing.
    mathtest::ExpectNear(m.Row(2), Math::Normalized(a - b), 1e-6f);
    Matrix43f snapped;
    // The snapped variant writes only the rotation, so the translation set here must still be
    // there afterwards, whereas Matrix43LookAt overwrites it with the position.
    snapped.SetRow(3, {8, 8, 8});
    Math::Matrix43LookAtSnapped(snapped, a, b, {0, 1, 0});
    EXPECT_EQ(snapped.Row(3), (Vector3f{8, 8, 8}));
    EXPECT_EQ(snapped.Row(2).y, 0.0f);  // the y of a - b is exactly 0
    mathtest::ExpectNear(snapped.Row(0), m.Row(0), 1e-7f);
}
}  // namespace

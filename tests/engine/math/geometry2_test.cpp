#include "engine/math/geometry2.h"

#include <gtest/gtest.h>

#include "engine/math/mathtesthelpers.h"

namespace
{
using Math::Segment2f;
using Math::SegmentList;
using Math::Vector2f;

TEST(Geometry2, CircumcircleAndItsDegenerateCases)
{
    const Math::Circlef c = Math::Circumcircle2({0, 0}, {2, 0}, {0, 2});
    mathtest::ExpectNear(c.centre, {1, 1}, 1e-6f);
    EXPECT_NEAR(c.radius, 1.41421356f, 1e-6f);
    mathtest::Random random(12);
    for (int i = 0; i < 200; ++i)
    {
        const Vector2f a = random.Vector2(-50, 50);
        const Vector2f b = random.Vector2(-50, 50);
        const Vector2f p = random.Vector2(-50, 50);
        const Math::Circlef circle = Math::Circumcircle2(a, b, p);
        if (circle.radius == 0.0f)
        {
            continue;
        }
        const float tolerance = 1e-3f * (1.0f + circle.radius);
        EXPECT_NEAR(Math::Length(a - circle.centre), circle.radius, tolerance);
        EXPECT_NEAR(Math::Length(b - circle.centre), circle.radius, tolerance);
    }
    const struct
    {
        const char* what;
        Vector2f a, b, c;
    } degenerate[] = {
        {"collinear", {0, 0}, {1, 1}, {3, 3}},
        {"two equal", {4, 5}, {4, 5}, {0, 1}},
        {"all equal", {2, 2}, {2, 2}, {2, 2}},
    };
    for (const auto& d : degenerate)
    {
        const Math::Circlef circle = Math::Circumcircle2(d.a, d.b, d.c);
        EXPECT_EQ(circle.centre, (Vector2f{})) << d.what;
        EXPECT_EQ(circle.radius, 0.0f) << d.what;
    }
}

TEST(Geometry2, PerpendicularUnitTurnsLeft)
{
    mathtest::ExpectNear(Math::PerpendicularUnit2({1, 1}, {4, 1}), {0, 1}, 1e-7f);
    mathtest::ExpectNear(Math::PerpendicularUnit2({0, 0}, {0, 2}), {-1, 0}, 1e-7f);
    mathtest::ExpectNear(Math::PerpendicularUnit2({0, 0}, {3, 4}), {-0.8f, 0.6f}, 1e-7f);
    EXPECT_EQ(Math::PerpendicularUnit2({5, 5}, {5, 5}), (Vector2f{0, 1}));
}

TEST(Geometry2, ClosestSegmentOfAPath)
{
    SegmentList path;
    Vector2f out{7, 7};
    EXPECT_EQ(Math::ClosestSegmentPoint(&out, path, {1, 1}), nullptr);
    EXPECT_EQ(out, (Vector2f{7, 7}));
    EXPECT_EQ(Math::ClosestSegmentPoint(nullptr, path, {1, 1}), nullptr);

    path.push_back({{0, 0}, {10, 0}});
    path.push_back({{10, 0}, {0, 10}});
    path.push_back({{10, 10}, {-10, 0}});
    EXPECT_EQ(Math::ClosestSegmentPoint(&out, path, {9, 3}), &path[1]);
    EXPECT_EQ(out, (Vector2f{10, 3}));
    // Equally near the first and second segments at their shared corner: the first wins.
    EXPECT_EQ(Math::ClosestSegmentPoint(&out, path, {11, -1}), &path[0]);
    EXPECT_EQ(Math::ClosestSegmentPoint(nullptr, path, {5, 11}), &path[2]);
}

TEST(Geometry2, CloseWaypointLoop)
{
    SegmentList path;
    Math::CloseWaypointLoop(path, {3, 4});
    ASSERT_EQ(path.size(), 1u);
    EXPECT_EQ(path[0].start, (Vector2f{3, 4}));
    EXPECT_EQ(path[0].delta, (Vector2f{}));

    path.resize(0);
    path.push_back({{0, 0}, {5, 0}});
    Math::CloseWaypointLoop(path, {5, 5});
    ASSERT_EQ(path.size(), 2u);
    EXPECT_EQ(path[0].End(), (Vector2f{5, 5}));
    EXPECT_EQ(path[1].start, (Vector2f{5, 5}));
    EXPECT_EQ(path[1].End(), (Vector2f{0, 0}));

    path.push_back({{0, 0}, {0, 1}});
    Math::CloseWaypointLoop(path, {-1, -1});
    ASSERT_EQ(path.size(), 4u);
    EXPECT_EQ(path[2].End(), (Vector2f{-1, -1}));
    EXPECT_EQ(path[3].End(), (Vector2f{0, 0}));
}

TEST(Geometry2, GridWalkAdvancesAlongTheMajorAxis)
{
    const struct
    {
        Vector2f direction;
        float t0, t1;
    } cases[] = {
        {{2, 1}, 0.5f, 0.25f},          // x major: t0 += 1/2, t1 += 1/|v|
        {{1, -4}, 0.25f, 1.0f},         // y major: t0 += 1/4, t1 += 1/|u|
        {{-3, 3}, 1.0f / 3.0f, 0.25f},  // a tie takes the x branch
    };
    for (const auto& c : cases)
    {
        Math::GridWalkState state;
        state.direction = c.direction;
        state.u = -1.0f;
        state.v = 4.0f;
        Math::GridWalkAdvance(state, 1.0f);
        EXPECT_FLOAT_EQ(state.t0, c.t0);
        EXPECT_FLOAT_EQ(state.t1, c.t1);
    }
}
}  // namespace

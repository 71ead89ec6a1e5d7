/*
 * Checks two ray queries against results worked out by hand: clipping a 2D ray to a rectangle, and
 * hitting a triangle from its front side. The clip cases run from a table through one loop that
 * compares the hit flag, the number of points and the points in order along the ray. The triangle
 * cases share one triangle and vary the ray.
 */
#include "engine/math/rayclip.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using Math::Vector2f;
using Math::Vector3f;

TEST(ClipRayToRect, EntryAndExitOrTheExitAlone)
{
    const Math::Rect2f rect{-1.0f, 1.0f, -2.0f, 2.0f};
    struct Case
    {
        const char* what;
        Vector2f start, direction;
        bool hits;
        std::vector<Vector2f> points;
    };
    const std::vector<Case> cases = {
        {"entering", {-10, 0.5f}, {1, 0}, true, {{-1, 0.5f}, {1, 0.5f}}},
        {"from inside", {0, 0}, {0, -1}, true, {{0, -2}}},
        {"diagonal", {-3, -4}, {0.6f, 0.8f}, true, {{-1, -4.0f / 3.0f}, {1, 4.0f / 3.0f}}},
        {"the line passes by", {-10, 5}, {1, 0}, false, {}},
        {"parallel outside a slab", {5, 0}, {0, 1}, false, {}},
        // The line meets it behind the start: the exit alone, behind.
        {"behind", {10, 0}, {1, 0}, true, {{1, 0}}},
    };
    // In the diagonal case x reaches -1 after 2 / 0.6 = 3.33 units, where y is -4 + 0.8 * 3.33 =
    // -1.33.
    for (const Case& c : cases)
    {
        // Starts at -1 because a miss must write 0; a count left untouched then fails.
        int32_t count = -1;
        Vector2f points[2];
        EXPECT_EQ(Math::ClipRayToRect(c.start, c.direction, rect, count, points), c.hits) << c.what;
        // Must stop on a mismatch, since the loop below indexes both lists by this count.
        ASSERT_EQ(count, static_cast<int32_t>(c.points.size())) << c.what;
        for (int32_t i = 0; i < count; ++i)
        {
            EXPECT_NEAR(points[i].x, c.points[static_cast<size_t>(i)].x, 1e-5f) << c.what;
            EXPECT_NEAR(points[i].y, c.points[static_cast<size_t>(i)].y, 1e-5f) << c.what;
        }
    }
}

TEST(IntersectRayTriangle, FrontOnlyAtAnyDistance)
{
    // An upward-facing triangle at y = 1: edges along +z then +x give the normal +y.
    const Vector3f p{0, 1, 0};
    const Vector3f u{0, 0, 2};
    const Vector3f w{2, 0, 2};
    const Vector3f normal = Math::TriangleUnitNormal(u, w);
    EXPECT_EQ(normal.x, 0.0f);
    EXPECT_EQ(normal.y, 1.0f);
    EXPECT_EQ(normal.z, 0.0f);
    Vector3f hit;
    // A short direction still reaches it far away.
    ASSERT_TRUE(Math::IntersectRayTriangle(p, u, w, {0.5f, 1000, 1.5f}, {0, -0.001f, 0}, hit));
    EXPECT_NEAR(hit.y, 1.0f, 1e-3f);
    // Comes from below, along the normal, and so meets the back.
    EXPECT_FALSE(Math::IntersectRayTriangle(p, u, w, {0.5f, -5, 1.5f}, {0, 1, 0}, hit));
    // Faces the front but passes outside: points of the triangle have x no greater than z.
    EXPECT_FALSE(Math::IntersectRayTriangle(p, u, w, {1.5f, 5, 0.5f}, {0, -1, 0}, hit));
}
}  // namespace

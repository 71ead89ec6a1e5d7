// Clipping UI polygons to the scissor rectangle: what is kept, where the cuts land and the
// texture coordinates at the cuts.
#include "game/scaleform/sfclip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using SFClip::Point;
using SFClip::Rect;

// The quad 0..100 x 0..100 with u, v running 0..1 across it.
const Point kQuad[4] = {{0, 0, 0, 0}, {100, 0, 1, 0}, {100, 100, 1, 1}, {0, 100, 0, 1}};

// Sums the cross products of neighbouring corners, which gives twice the signed area; the last
// corner pairs with the first through the modulo. The absolute value makes the winding irrelevant.
// For the full quad the sum is 20000, so the area is 10000. With n = 0 the loop does not run and
// the area is 0.
float Area(const Point* p, size_t n)
{
    float twice = 0.0f;
    for (size_t i = 0; i < n; ++i)
    {
        const Point& a = p[i];
        const Point& b = p[(i + 1) % n];
        twice += a.x * b.y - b.x * a.y;
    }
    return std::fabs(twice) * 0.5f;
}

struct ClipCase
{
    const char* name;
    Rect clip;
    size_t corners;  // 0: nothing left
    float area;
};

TEST(SFClipTest, KeepsWhatLiesInsideTheRectangle)
{
    // Rectangles are given as left, top, right, bottom. Corners that lie exactly on an edge are
    // kept without duplicates, so the matching rectangle still gives 4.
    const ClipCase cases[] = {
        {"inside whole", {-10, -10, 200, 200}, 4, 10000.0f},
        {"exactly the quad", {0, 0, 100, 100}, 4, 10000.0f},
        {"left half", {0, 0, 50, 100}, 4, 5000.0f},
        {"inner square", {25, 25, 75, 75}, 4, 2500.0f},
        {"corner", {50, 50, 300, 300}, 4, 2500.0f},
        {"outside right", {150, 0, 300, 100}, 0, 0.0f},
        {"outside above", {0, -50, 100, -1}, 0, 0.0f},
        {"empty rectangle", {40, 40, 40, 60}, 0, 0.0f},
        {"inverted rectangle", {60, 0, 40, 100}, 0, 0.0f},
    };
    for (const ClipCase& c : cases)
    {
        Point out[SFClip::kMaxClippedPoints];
        const size_t n = SFClip::ClipConvex(kQuad, 4, c.clip, out);
        EXPECT_EQ(n, c.corners) << c.name;
        EXPECT_NEAR(Area(out, n), c.area, 0.01f) << c.name;
        // Count and area would also match a polygon in the wrong place, so each corner is tested
        // against the rectangle.
        for (size_t i = 0; i < n; ++i)
        {
            EXPECT_GE(out[i].x, c.clip.left) << c.name;
            EXPECT_LE(out[i].x, c.clip.right) << c.name;
            EXPECT_GE(out[i].y, c.clip.top) << c.name;
            EXPECT_LE(out[i].y, c.clip.bottom) << c.name;
        }
    }
}

TEST(SFClipTest, CutsCarryInterpolatedTextureCoordinates)
{
    // Every kept corner of a quad whose u, v follow x, y linearly keeps that relation.
    const Rect clips[] = {{30, 10, 70, 90}, {-5, 60, 45, 130}, {99, 99, 101, 101}};
    for (const Rect& clip : clips)
    {
        Point out[SFClip::kMaxClippedPoints];
        const size_t n = SFClip::ClipConvex(kQuad, 4, clip, out);
        // Without this an empty result would skip the loop and pass unnoticed.
        ASSERT_GE(n, 3u);
        for (size_t i = 0; i < n; ++i)
        {
            // A cut at x = 30 must carry u = 0.3.
            EXPECT_NEAR(out[i].u, out[i].x / 100.0f, 1e-5f);
            EXPECT_NEAR(out[i].v, out[i].y / 100.0f, 1e-5f);
        }
    }
}

TEST(SFClipTest, ARotatedQuadGainsCornersAtTheCuts)
{
    // A diamond clipped by a square through its middle keeps an octagon.
    const Point diamond[4] = {
        {50, 0, 0.5f, 0}, {100, 50, 1, 0.5f}, {50, 100, 0.5f, 1}, {0, 50, 0, 0.5f}};
    Point out[SFClip::kMaxClippedPoints];
    // The square covers 60 x 60 = 3600. Its corner (20, 20) is 30 + 30 = 60 from the centre,
    // measured along the axes, while the diamond reaches 50. Each corner therefore loses a
    // triangle with legs of 10 and area 50.
    const size_t n = SFClip::ClipConvex(diamond, 4, {20, 20, 80, 80}, out);
    EXPECT_EQ(n, 8u);
    EXPECT_NEAR(Area(out, n), 3600.0f - 4 * 50.0f, 0.01f);
}

TEST(SFClipTest, RefusesBadInput)
{
    Point out[SFClip::kMaxClippedPoints];
    EXPECT_EQ(SFClip::ClipConvex(nullptr, 4, {0, 0, 10, 10}, out), 0u);
    EXPECT_EQ(SFClip::ClipConvex(kQuad, 2, {0, 0, 10, 10}, out), 0u);
    // Five points are more than the clipper accepts, just as two are too few; both give 0 corners.
    const Point five[5] = {};
    EXPECT_EQ(SFClip::ClipConvex(five, 5, {0, 0, 10, 10}, out), 0u);
    const Rect r = SFClip::Intersect({0, 0, 50, 50}, {60, 60, 80, 80});
    EXPECT_TRUE(r.IsEmpty());
    // Comparisons with NaN are false, so a plain "right <= left" would call this rectangle
    // non-empty.
    const Rect nan = {0, 0, std::nanf(""), 10};
    EXPECT_TRUE(nan.IsEmpty());
}
}  // namespace

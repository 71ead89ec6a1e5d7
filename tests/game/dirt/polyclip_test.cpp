#include "game/dirt/polyclip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
using Dirt::ClipPoint;
using Dirt::ClipPolygon;
using Dirt::ClipTriangle;

// The polygon's signed area (positive counter-clockwise).
float Area(const ClipPolygon& polygon)
{
    float twice = 0.0f;
    for (size_t i = 0; i < polygon.size(); ++i)
    {
        const ClipPoint& a = polygon[i];
        const ClipPoint& b = polygon[(i + 1) % polygon.size()];
        twice += a.x * b.y - b.x * a.y;
    }
    return 0.5f * twice;
}

bool Contains(const ClipPolygon& polygon, const ClipPoint& p)
{
    return std::any_of(polygon.begin(), polygon.end(),
                       [&](const ClipPoint& q)
                       { return std::fabs(q.x - p.x) < 1e-5f && std::fabs(q.y - p.y) < 1e-5f; });
}

ClipPolygon Clip(const ClipPoint (&quad)[4], const ClipTriangle& triangle)
{
    ClipPolygon out;
    out.push_back({99.0f, 99.0f});  // cleared first
    Dirt::ClipToTriangle(quad, triangle, out);
    return out;
}

constexpr ClipPoint kSquare[4] = {{1, 1}, {2, 1}, {2, 2}, {1, 2}};
}  // namespace

// The inside is the right-hand side of an edge (y up); a point on the line is outside.
TEST(PolyClip, TheEdgeLineHasTheInsideOnItsRight)
{
    const Dirt::ClipEdgeLine line = Dirt::MakeEdgeLine({0, 0}, {0, 2});
    EXPECT_FLOAT_EQ(line.direction.y, 1.0f);
    EXPECT_GT(line.a * 1.0f + line.b * 0.0f + line.c, 0.0f);   // (1, 0): right
    EXPECT_LT(line.a * -1.0f + line.b * 0.0f + line.c, 0.0f);  // (-1, 0): left
    ClipPolygon in;
    for (const ClipPoint& p : {ClipPoint{0, 0}, ClipPoint{1, 0}, ClipPoint{1, 1}, ClipPoint{0, 1}})
    {
        in.push_back(p);
    }
    ClipPolygon out;
    Dirt::ClipByLine(out, line, in);
    EXPECT_TRUE(in.empty());
    EXPECT_NEAR(Area(out), 1.0f, 1e-6f) << "the square on the line's right is kept whole";

    // Fewer than two points: both lists end empty.
    ClipPolygon one;
    one.push_back({5, 5});
    ClipPolygon kept;
    kept.push_back({1, 1});
    Dirt::ClipByLine(kept, line, one);
    EXPECT_TRUE(kept.empty());
    EXPECT_TRUE(one.empty());
}

// The cases of a quadrilateral against a triangle, in both windings.
TEST(PolyClip, QuadrilateralsAgainstTriangles)
{
    struct Case
    {
        const char* what;
        ClipTriangle triangle;
        float area;      // of the result
        size_t corners;  // of the result
    };
    const Case cases[] = {
        {"inside", {{0, 0}, {10, 0}, {0, 10}}, 1.0f, 4},
        {"inside, clockwise", {{0, 0}, {0, 10}, {10, 0}}, 1.0f, 4},
        {"outside one edge", {{5, 5}, {5, 0}, {0, 5}}, 0.0f, 0},
        // The hypotenuse x + y = 3.5 cuts the square's corner (2, 2) off: a pentagon.
        {"cut by the hypotenuse", {{0, 0}, {3.5f, 0}, {0, 3.5f}}, 0.875f, 5},
        {"cut, clockwise", {{0, 0}, {0, 3.5f}, {3.5f, 0}}, 0.875f, 5},
        // x + y = 3 runs through two corners: the diagonal halves the square.
        {"cut along the diagonal", {{0, 0}, {3, 0}, {0, 3}}, 0.5f, 3},
        {"degenerate, u along v", {{0, 0}, {4, 4}, {2, 2}}, 0.0f, 0},
        {"degenerate, u against v", {{1.5f, 1.5f}, {4, 4}, {-2, -2}}, 0.0f, 0},
    };
    for (const Case& c : cases)
    {
        const ClipPolygon out = Clip(kSquare, c.triangle);
        EXPECT_EQ(out.size(), c.corners) << c.what;
        EXPECT_NEAR(std::fabs(Area(out)), c.area, 1e-5f) << c.what;
    }
    // A square wholly inside comes back with its own four corners.
    const ClipPolygon inside = Clip(kSquare, {{0, 0}, {10, 0}, {0, 10}});
    for (const ClipPoint& corner : kSquare)
    {
        EXPECT_TRUE(Contains(inside, corner));
    }
    // Both windings give the same corners.
    const ClipPolygon a = Clip(kSquare, {{0, 0}, {3.5f, 0}, {0, 3.5f}});
    const ClipPolygon b = Clip(kSquare, {{0, 0}, {0, 3.5f}, {3.5f, 0}});
    for (const ClipPoint& p : a)
    {
        EXPECT_TRUE(Contains(b, p)) << p.x << ", " << p.y;
    }
    EXPECT_EQ(a.size(), b.size());
    EXPECT_TRUE(Contains(a, {2.0f, 1.5f}));
    EXPECT_TRUE(Contains(a, {1.5f, 2.0f}));
}

// The meeting parameter is clamped, so a point never leaves its segment; a segment along the
// line stays at its start.
TEST(PolyClip, IntersectionsStayOnTheirSegment)
{
    const Dirt::ClipEdgeLine line = Dirt::MakeEdgeLine({0, 0}, {0, 1});
    const ClipPoint mid = Dirt::IntersectEdge({-1, 0}, line, {1, 0});
    EXPECT_FLOAT_EQ(mid.x, 0.0f);
    // The line x = 0 beyond the segment from 1 to 2: clamped to the near end.
    const ClipPoint beyond = Dirt::IntersectEdge({1, 0}, line, {2, 0});
    EXPECT_FLOAT_EQ(beyond.x, 1.0f);
    const ClipPoint along = Dirt::IntersectEdge({0, 0}, line, {0, 3});
    EXPECT_FLOAT_EQ(along.x, 0.0f);
    EXPECT_FLOAT_EQ(along.y, 0.0f);

    // Fewer than three subject points or edges: nothing comes out.
    ClipPolygon two;
    two.push_back({0, 0});
    two.push_back({1, 1});
    ClipPolygon out;
    Dirt::ClipByEdges(two, {{{0, 0}, {0, 1}}, {{0, 1}, {1, 1}}, {{1, 1}, {0, 0}}}, out);
    EXPECT_TRUE(out.empty());
}

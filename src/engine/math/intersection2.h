#pragma once

// Tests, clipping and distances of shapes on the ground.

#include "engine/math/shapes.h"
#include "engine/math/vector.h"

namespace Math
{
// Containment and overlap
// The point's distance from the centre along each unit axis is at most the half extent.
bool IsPointInOrientedRect(const Vector2f& point, const OBB2f& box);
// The triangle (a, a + e1, a + e2) holds the point, within 0.001 of area: a point on an edge
// counts as inside.
bool PointInTriangle2(const Vector2f& point, const Vector2f& a, const Vector2f& e1,
                      const Vector2f& e2);
// Separating-axis tests; touching shapes overlap.
bool OBB2fOverlap(const OBB2f& a, const OBB2f& b);
bool Segment2OverlapsOBB2f(const Segment2f& segment, const OBB2f& box);
// Overlap unless one lies wholly before the other on an axis (equal edges overlap).
bool IntRectOverlap(const IntRect& a, const IntRect& b);
// The intersection (the larger lows and smaller highs); false when it is empty.
bool IntRectIntersect(const IntRect& a, const IntRect& b, IntRect& out);

// Crossings and clipping
// Whether the segments cross, with the first segment's parameter; false when they are parallel
// (determinant exactly 0).
bool Segment2Intersect(const Segment2f& a, const Segment2f& b, float& parameter);
bool Segment2IntersectPoint(const Segment2f& a, const Segment2f& b, Vector2f& point);
// Narrows the parameter interval [t0, t1] of the line start + t * direction to the part inside
// the rectangle (edges included); false when nothing is left.
bool Line2ClipRect(const Vector2f& start, const Vector2f& direction, const Rect2f& rect, float& t0,
                   float& t1);
// The points where the unbounded ray (start + t * direction, t >= 0) crosses the rectangle's
// border: 2 (entry, then exit) when it starts outside, 1 (the exit) when it starts inside; false
// with a count of 0 when it misses.
bool Ray2ClipRect(const Vector2f& start, const Vector2f& direction, const Rect2f& rect,
                  Vector2f points[2], int& count);
// Clips the segment against the box: the entry point when it starts outside, the exit point
// when it starts inside and leaves, its start when it lies wholly inside; false when it misses.
bool Segment2IntersectOBB2f(const Segment2f& segment, const OBB2f& box, Vector2f& point);

// Distances
// The point of the segment nearest to the point (its start for a zero-length segment).
Vector2f ClosestPointOnSegment2(const Segment2f& segment, const Vector2f& point);
// 0 inside the box.
float PointOBB2fDistanceSq(const Vector2f& point, const OBB2f& box);
float Segment2DistanceSq(const Segment2f& a, const Segment2f& b);
// 0 when the boxes overlap, else the smallest distance between an edge of one and one of the
// other.
float OBB2fDistanceSq(const OBB2f& a, const OBB2f& b);
// OBB2fDistanceSq with a moved to the given centre.
float OBB2fDistanceSqAt(const OBB2f& a, const Vector2f& centre, const OBB2f& b);
// a placed at the centre and b lie within the distance of each other.
bool OBB2fWithinDistance(const OBB2f& a, const Vector2f& centre, const OBB2f& b, float distance);
}  // namespace Math

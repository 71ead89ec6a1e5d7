#pragma once

// Small computations on the ground shared by weapons and movement: the circle through three
// points, a unit perpendicular, the nearest segment of a path, closing a waypoint loop, and
// the step of a grid walk.

#include "engine/base/smallvector.h"
#include "engine/math/shapes.h"
#include "engine/math/vector.h"

namespace Math
{
using SegmentList = ast::smallvector<Segment2f, 8>;

// The state of a walk over grid cells that the precise pathfinding map advances.
struct GridWalkState
{
    float t0 = 0.0f;
    float t1 = 0.0f;
    Vector2f direction;
    float u = 0.0f;
    float v = 0.0f;
};

// The circle through a, b and c; (0, 0) with radius 0 when they are collinear or two coincide
// (|determinant| <= 1e-6).
Circlef Circumcircle2(const Vector2f& a, const Vector2f& b, const Vector2f& c);
// The direction from `from` to `to` turned a quarter left, of unit length; (0, 1) for equal
// points.
Vector2f PerpendicularUnit2(const Vector2f& from, const Vector2f& to);
// The segment nearest to the point (the first of equally near ones), with the nearest point of
// it in `out` when out is given; null, out untouched, for an empty list.
const Segment2f* ClosestSegmentPoint(Vector2f* out, const SegmentList& list, const Vector2f& point);
// Makes the path a loop through the point: the last segment now ends at it and a new one runs
// from it back to the first segment's start. An empty list gets a segment of length 0 at it.
void CloseWaypointLoop(SegmentList& list, const Vector2f& point);
// Advances both parameters by the distance along the major axis of the direction (x on a tie).
void GridWalkAdvance(GridWalkState& state, float distance);
}  // namespace Math

#pragma once

// The ray tests of the terrain's ray walk: a ray's line clipped to a rectangle on the ground
// and the one-sided ray-triangle test.

#include <cstdint>

#include "engine/math/shapes.h"
#include "engine/math/vector.h"

namespace Math
{
// Where the line of the ray start + t x direction (x, z in the vector's x, y) crosses the
// rectangle (x0 .. x1 along x, y0 .. y1 along z): false, with count 0, when the line misses
// it; else two points, entry then exit, when the entry lies ahead of the start (t > 0), or
// one point, the exit, when the start lies inside or beyond it.
bool ClipRayToRect(const Vector2f& start, const Vector2f& direction, const Rect2f& rect,
                   int32_t& count, Vector2f points[2]);
// The triangle (p, p + u, p + w)'s unit normal (u x w) / |u x w|.
Vector3f TriangleUnitNormal(const Vector3f& u, const Vector3f& w);
// The point where the ray meets the triangle's front (against its unit normal), at any
// distance t >= 0; false for the back, a determinant within +-1e-6, or a miss.
bool IntersectRayTriangle(const Vector3f& p, const Vector3f& u, const Vector3f& w,
                          const Vector3f& origin, const Vector3f& direction, Vector3f& hit);
}  // namespace Math

#pragma once

// Building boxes: corners and bounds of oriented boxes, axis-aligned bounds of point lists,
// boxes from corners and the corners of 2D boxes.

#include <cstddef>

#include "engine/math/matrix.h"
#include "engine/math/obb.h"
#include "engine/math/shapes.h"
#include "engine/math/vector.h"

namespace Math
{
// The axis-aligned minimum and maximum of the box's eight corners.
void ComputeOBBBounds(const OBBf& box, Vector3f& minimum, Vector3f& maximum);
// The axis-aligned minimum and maximum of count points, starting from the first; false (the
// outputs untouched) for no points.
bool PointListBounds(const Vector3f* points, size_t count, Vector3f& minimum, Vector3f& maximum);
// The origin moved as a point (with the translation), the direction by the 3x3 part only.
Rayf TransformRay43(const Rayf& ray, const Matrix43f& transform);
// The axis-aligned maximum and minimum of sixteen points, two boxes' sets of eight corners.
void BoundsOfCornerSets(Vector3f& maximum, Vector3f& minimum, const Vector3f points[16]);
// A box with the world axes from its maximum and minimum corners.
OBBf OBBFromCorners(const Vector3f& maximum, const Vector3f& minimum);
// The axis-aligned box that holds the sixteen corners of two boxes, as a box.
OBBf OBBUnionBounds(const OBBf& a, const OBBf& b);
// The axis-aligned box from two points, the maximum last.
AABBf MakeBoxFromPoints(const Vector3f& minimum, const Vector3f& maximum);
// The four corners c - ex A0 + ey A1, c - ex A0 - ey A1, c + ex A0 - ey A1, c + ex A0 + ey A1.
void OBB2fCorners(const OBB2f& box, Vector2f corners[4]);
}  // namespace Math

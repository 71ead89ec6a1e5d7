#pragma once

// Containment tests against a frustum or any list of planes. A value Dot(n, p) + d counts as
// outside its plane when its sign bit is clear, that is when it is +0 or greater: a point
// exactly on a plane is outside it.

#include <cstdint>

#include "engine/base/smallvector.h"
#include "engine/math/frustum.h"
#include "engine/math/shapes.h"

namespace Math
{
using PlaneList = ast::smallvector<FrustumPlane, 8>;

// The sign-bit rule above.
bool IsOutsidePlane(float value);

bool FrustumContainsPoint(const Frustum& frustum, const Vector3f& p);
// False when all eight points are outside one and the same plane, else true.
bool FrustumIntersectsPoints(const Frustum& frustum, const Vector3f points[8]);
// False when for some plane the box corner deepest inside (minIndex) is outside, else true.
bool FrustumIntersectsBox(const Frustum& frustum, const AABBf& box);
// FrustumIntersectsBox, and `inside` set when the box lies wholly inside: for every plane the
// corner farthest outside (maxIndex) is inside as well.
bool FrustumClassifyBox(const Frustum& frustum, const AABBf& box, bool& inside);
// The same two tests over count planes.
bool PlanesIntersectBox(const FrustumPlane* planes, uint32_t count, const AABBf& box);
bool PlanesClassifyBox(const FrustumPlane* planes, uint32_t count, const AABBf& box, bool& inside);
// Empties the list and appends the frustum's five planes in order.
void PlaneListFromFrustum(PlaneList& list, const Frustum& frustum);
// False when the centre lies more than the radius outside some plane.
bool FrustumIntersectsSphere(const Frustum& frustum, const Spheref& sphere);
// Conservative: false when both ends are outside one plane, or when a plane's crossing is
// ill-conditioned (|n . delta| < 1e-6) or falls outside the segment; true otherwise, also for
// some segments that pass outside a corner of the frustum.
bool FrustumIntersectsSegment(const Frustum& frustum, const Segmentf& segment);
}  // namespace Math

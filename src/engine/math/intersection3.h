#pragma once

// Overlap, clipping and hit tests of 3D shapes.

#include "engine/math/obb.h"
#include "engine/math/shapes.h"
#include "engine/math/vector.h"

namespace Math
{
// Separating-axis test of two oriented boxes (the three axes of each and their nine cross
// products, no epsilon); boxes that touch overlap.
bool OBBOverlap(const OBBf& a, const OBBf& b);
// Liang-Barsky clipping of a segment against a box: the entry parameter in [0, 1] on a hit, 0
// when the segment starts inside.
bool SegmentIntersectsAABB(const Segmentf& segment, const AABBf& box, float& entry);
// The points where the ray (t >= 0) enters and leaves the box, clamped into it; a ray that
// starts inside enters at its origin. False when it hits no face.
bool RayClipAABB(const Rayf& ray, const AABBf& box, Vector3f& entry, Vector3f& exit);
// The point where the segment crosses the plane; false when |n . delta| < 1e-6 or the crossing
// lies outside the segment.
bool SegmentIntersectsPlane(const Segmentf& segment, const Planef& plane, Vector3f& point);
// The point where the ray (origin + t * direction, t >= 0) meets the front of the triangle
// (p, p + e1, p + e2), whose front faces against the ray when normalise(e1 x e2) . direction < 0.
// False for the back side, a determinant within +-1e-6, or a miss.
bool RayIntersectsTriangle(const Rayf& ray, const Vector3f& p, const Vector3f& e1,
                           const Vector3f& e2, Vector3f& point);
// The squared distance from the point to the box's closest point (0 inside it).
float PointAABBDistanceSq(const Vector3f& point, const AABBf& box);
// The squared distance from the centre to the box is at most the squared radius.
bool SphereIntersectsAABB(const Spheref& sphere, const AABBf& box);
bool OBBIntersectsSphere(const OBBf& box, const Spheref& sphere);
}  // namespace Math

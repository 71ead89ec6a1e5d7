#pragma once

// An oriented box: centre, half extents along three unit axes.

#include "engine/math/matrix.h"
#include "engine/math/shapes.h"
#include "engine/math/vector.h"

namespace Math
{
struct OBBf
{
    Vector3f centre;
    float extents[3] = {0.0f, 0.0f, 0.0f};
    Vector3f axes[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};

    // The eight corners c +- ex A0 +- ey A1 +- ez A2, in this order of signs of (ex, ey, ez):
    // 0 (+,+,+), 1 (+,+,-), 2 (+,-,-), 3 (+,-,+), 4 (-,+,+), 5 (-,+,-), 6 (-,-,-), 7 (-,-,+).
    void GetCorners(Vector3f corners[8]) const;
    // Moves the box by a transform: the axes times its 3x3, the centre as a point; the half
    // extents unchanged.
    void Transform(const Matrix43f& transform);
    // Slab test of a ray; on a hit, the point at the entry distance when it is greater than 0,
    // else at the exit distance (the ray starts inside).
    bool IntersectRay(const Rayf& ray, Vector3f& hit) const;
    // As OBBIntersectsSphere: the squared distance from the centre to the box's closest point
    // is not above the squared radius.
    bool IntersectsSphere(const Spheref& sphere) const;
};

// The box moved by the transform in place (OBBf::Transform); returns the box.
inline OBBf& operator*=(OBBf& box, const Matrix43f& transform)
{
    box.Transform(transform);
    return box;
}
}  // namespace Math

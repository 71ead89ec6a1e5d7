#pragma once

// The frustum record of a camera: the far rectangle's corners and the apex in camera space and
// in the world, and five planes whose normals point out of the volume. There is no near plane.

#include <cstdint>

#include "engine/math/matrix.h"
#include "engine/math/vector.h"

namespace Math
{
// A point p lies on the plane when Dot(normal, p) + d = 0 and outside it when that value is
// not negative (its sign bit is clear: +0 counts as outside).
struct FrustumPlane
{
    Vector3f normal;
    float d = 0.0f;
    // Per axis, 1 when the normal's component is greater than 0, else 0: picks from a box
    // {minimum, maximum} the corner that lies farthest outside.
    int32_t maxIndex[3] = {0, 0, 0};
    // The opposite: the corner that lies deepest inside.
    int32_t minIndex[3] = {1, 1, 1};

    // Normal, d and both index triples from a (unit) normal and d.
    void Set(const Vector3f& planeNormal, float planeD);
    float Distance(const Vector3f& p) const { return Dot(normal, p) + d; }
};

struct Frustum
{
    enum PlaneIndex
    {
        kTop = 0,     // apex, corners 0 and 1
        kRight = 1,   // apex, corners 1 and 2
        kBottom = 2,  // apex, corners 2 and 3
        kLeft = 3,    // apex, corners 3 and 0
        kFar = 4,     // through the far corners
        kPlaneCount = 5,
    };

    // Set when built for an orthographic camera.
    uint8_t orthographic = 0;
    // The corners of the far rectangle (top left, top right, bottom right, bottom left as seen
    // by the camera) and the apex, in camera space; the apex is the origin.
    Vector3f cameraCorners[4];
    Vector3f cameraApex;
    // The same five points in the world.
    Vector3f worldCorners[4];
    Vector3f worldApex;
    FrustumPlane planes[kPlaneCount];

    // The camera-space points moved by the camera's transform, then the planes rebuilt.
    void Transform(const Matrix4f& cameraToWorld);
    // The planes of a pyramid from worldApex through worldCorners.
    void BuildPlanes();
    // The planes of a box along the far rectangle's normal (orthographic cameras).
    void BuildOrthoPlanes();
    // A pyramid from an apex through four points (in the corner order above), closed by a far
    // plane perpendicular to the mean direction at farDistance from the apex. Clears the
    // orthographic flag; the camera-space points are not touched.
    void SetFromApexAndCorners(const Vector3f& apex, const Vector3f corners[4], float farDistance);
};
}  // namespace Math

/*
 * Culls points, boxes, spheres and segments against planes whose normals point outward. Each test
 * walks the planes and stops at the first that rules the shape out. For anything larger than a
 * point, passing means only that no single plane rejected it, so a shape near a frustum edge can
 * pass without touching the volume. The box tests rely on the corner indices that
 * FrustumPlane::Set stores with the normal.
 */
#include "engine/math/frustumtests.h"

#include <cmath>

namespace Math
{
namespace
{
Vector3f PickCorner(const AABBf& box, const int32_t index[3])
{
    return {index[0] != 0 ? box.maximum.x : box.minimum.x,
            index[1] != 0 ? box.maximum.y : box.minimum.y,
            index[2] != 0 ? box.maximum.z : box.minimum.z};
}
}  // namespace

bool IsOutsidePlane(float value)
{
    // Reading the sign bit makes -0 count as inside, although it compares equal to +0.
    return !std::signbit(value);
}

bool FrustumContainsPoint(const Frustum& frustum, const Vector3f& p)
{
    for (const FrustumPlane& plane : frustum.planes)
    {
        if (IsOutsidePlane(plane.Distance(p)))
        {
            return false;
        }
    }
    return true;
}

bool FrustumIntersectsPoints(const Frustum& frustum, const Vector3f points[8])
{
    for (const FrustumPlane& plane : frustum.planes)
    {
        bool allOutside = true;
        for (int i = 0; i < 8 && allOutside; ++i)
        {
            // The loop ends at the first point inside this plane, since the plane can then no
            // longer reject the set.
            allOutside = IsOutsidePlane(plane.Distance(points[i]));
        }
        if (allOutside)
        {
            return false;
        }
    }
    return true;
}

bool FrustumIntersectsBox(const Frustum& frustum, const AABBf& box)
{
    return PlanesIntersectBox(frustum.planes, Frustum::kPlaneCount, box);
}

bool FrustumClassifyBox(const Frustum& frustum, const AABBf& box, bool& inside)
{
    return PlanesClassifyBox(frustum.planes, Frustum::kPlaneCount, box, inside);
}

bool PlanesIntersectBox(const FrustumPlane* planes, uint32_t count, const AABBf& box)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        // If even the deepest corner is outside, the whole box is.
        if (IsOutsidePlane(planes[i].Distance(PickCorner(box, planes[i].minIndex))))
        {
            return false;
        }
    }
    return true;
}

bool PlanesClassifyBox(const FrustumPlane* planes, uint32_t count, const AABBf& box, bool& inside)
{
    inside = true;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (IsOutsidePlane(planes[i].Distance(PickCorner(box, planes[i].minIndex))))
        {
            inside = false;
            return false;
        }
        // Once a plane cuts the box, `inside` stays false and this corner is skipped, but the walk
        // goes on because a later plane may still reject the box.
        if (inside && IsOutsidePlane(planes[i].Distance(PickCorner(box, planes[i].maxIndex))))
        {
            inside = false;
        }
    }
    return true;
}

void PlaneListFromFrustum(PlaneList& list, const Frustum& frustum)
{
    // Emptying the list first lets a caller reuse it without keeping old planes.
    list.resize(0);
    list.reserve(Frustum::kPlaneCount);
    for (const FrustumPlane& plane : frustum.planes)
    {
        list.push_back(plane);
    }
}

bool FrustumIntersectsSphere(const Frustum& frustum, const Spheref& sphere)
{
    constexpr int kOrder[] = {Frustum::kLeft, Frustum::kRight, Frustum::kTop, Frustum::kBottom,
                              Frustum::kFar};
    for (int index : kOrder)
    {
        // Comparing with the radius needs unit normals. A sphere that just touches a plane from
        // outside still passes.
        if (frustum.planes[index].Distance(sphere.centre) > sphere.radius)
        {
            return false;
        }
    }
    return true;
}

bool FrustumIntersectsSegment(const Frustum& frustum, const Segmentf& segment)
{
    const Vector3f end = segment.start + segment.delta;
    for (const FrustumPlane& plane : frustum.planes)
    {
        const float startValue = plane.Distance(segment.start);
        const bool startOutside = IsOutsidePlane(startValue);
        const bool endOutside = IsOutsidePlane(plane.Distance(end));
        if (!startOutside && !endOutside)
        {
            continue;
        }
        if (startOutside && endOutside)
        {
            return false;
        }
        // The slope is the change in distance from start to end. With 2 at the start and -2 at the
        // end it is -4, so t below is 0.5.
        const float slope = Dot(plane.normal, segment.delta);
        // The ends lie on different sides here, but a segment this close to parallel counts as a
        // miss, which also keeps the division away from zero.
        if (FabsF(slope) < 1e-6f)
        {
            return false;
        }
        const float t = -startValue / slope;
        if (t < 0.0f || t > 1.0f)
        {
            return false;
        }
    }
    return true;
}
}  // namespace Math

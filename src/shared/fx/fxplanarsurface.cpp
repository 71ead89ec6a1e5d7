/*
 * Answers the effects' collision queries against a single plane from the sign and size of the
 * plane equation at a point. Negative means below, and the same figure gives the fraction along a
 * segment at which it crosses.
 */
#include "shared/fx/fxplanarsurface.h"

#include <cmath>

#include "engine/math/intersection3.h"

namespace
{
float PlaneSide(const Math::Planef& plane, const Math::Vector3f& point)
{
    return Math::Dot(plane.normal, point) + plane.d;
}
}  // namespace

FXPlanarSurface& FXPlanarSurface::Default()
{
    // Held by pointer so that no destructor runs at exit and late callers still find it.
    static FXPlanarSurface* surface =
        new FXPlanarSurface(Math::Planef{{0.0f, 1.0f, 0.0f}, 1.0f}, -100.0f);
    return *surface;
}

bool FXPlanarSurface::IsPointBelow(const Math::Vector3f& point, uint32_t) const
{
    return PlaneSide(m_plane, point) < 0.0f;
}

void FXPlanarSurface::GetSurfacePoint(const Math::Vector3f& point, FXContact& contact,
                                      uint32_t) const
{
    const Math::Vector3f& n = m_plane.normal;
    // Solves the plane equation for y with b taken as 1; the default plane gives y = -1.
    contact.position = {point.x, -(n.x * point.x + n.z * point.z + m_plane.d), point.z};
    contact.normal = n;
    contact.kind = FXContact::Ground;
}

bool FXPlanarSurface::IntersectSegment(const Math::Segmentf& segment, FXContact& contact,
                                       uint32_t) const
{
    Math::Vector3f hit;
    if (!Math::SegmentIntersectsPlane(segment, m_plane, hit))
        return false;
    // The parallel case has already returned, so the divisor is not zero. Default plane, start y =
    // 1, delta y = -4: -2 / -4 = 0.5.
    contact.t = -PlaneSide(m_plane, segment.start) / Math::Dot(m_plane.normal, segment.delta);
    contact.position = hit;
    contact.normal = m_plane.normal;
    contact.kind = FXContact::Ground;
    return true;
}

bool FXPlanarSurface::IsAboveFloor(const Math::AABBf& box) const
{
    return box.maximum.y >= m_floor;
}

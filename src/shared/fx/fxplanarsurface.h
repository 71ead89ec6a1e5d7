#pragma once

// The effects' collision surface when the game installs none: an infinite plane
// a x + b y + c z + d = 0 whose normal (a, b, c) points to the side effects live on, with a
// floor height below which boxes are not above the floor. The query flags are ignored (there is
// no water); every contact is ground. Heights are exact only for b = 1, as the default plane is.

#include "engine/math/shapes.h"
#include "engine/math/vector.h"
#include "shared/fx/fxcollisionsurface.h"

class FXPlanarSurface : public FXCollisionSurface
{
public:
    FXPlanarSurface(const Math::Planef& plane, float floor) : m_plane(plane), m_floor(floor) {}

    // The process-wide default: the plane y = -1 facing up, floor -100. Never destroyed.
    static FXPlanarSurface& Default();

    // True on the side opposite the normal.
    bool IsPointBelow(const Math::Vector3f& point, uint32_t flags) const override;
    // (x, -(a x + c z + d), z) with the plane's normal.
    void GetSurfacePoint(const Math::Vector3f& point, FXContact& contact,
                         uint32_t flags) const override;
    // The crossing of the segment with the plane; false (the contact unchanged) when the
    // segment runs parallel to it or does not reach it.
    bool IntersectSegment(const Math::Segmentf& segment, FXContact& contact,
                          uint32_t flags) const override;
    // True when the box's top is at least the floor.
    bool IsAboveFloor(const Math::AABBf& box) const override;

    const Math::Planef& GetPlane() const { return m_plane; }
    float GetFloor() const { return m_floor; }

private:
    Math::Planef m_plane;
    float m_floor;
};

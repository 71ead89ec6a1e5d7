#pragma once

// The surface effect particles collide with: the ground of the presentation's height mirror.
// Query flags: bit 0 asks for the ground, bit 1 adds water (1 ground only, 3 ground and water);
// water counts where it lies strictly above the ground. Until Set is given a mirror the surface
// is flat ground at height 0 that no point lies below and no segment meets. Main thread.

#include <cstdint>

#include "engine/math/shapes.h"
#include "engine/math/vector.h"
#include "shared/fx/fxcollisionsurface.h"

namespace Dirt
{
class HeightMirror;
}

class FXTerrainSurface : public FXCollisionSurface
{
public:
    // Boxes whose top lies this far below the lowest ground are under the floor.
    static constexpr float kFloorMargin = 5.0f;

    // The mirror must outlive the surface or be replaced first; null unsets it.
    void Set(const Dirt::HeightMirror* mirror) { m_mirror = mirror; }

    // True when the surface lies above the point.
    bool IsPointBelow(const Math::Vector3f& point, uint32_t flags) const override;
    // The surface point below (x, z) and its normal (water is level).
    void GetSurfacePoint(const Math::Vector3f& point, FXContact& contact,
                         uint32_t flags) const override;
    // Where the segment (start, delta) first meets the surface from above; a start below it is
    // the contact (t 0). False without a contact, t then 0.
    bool IntersectSegment(const Math::Segmentf& segment, FXContact& contact,
                          uint32_t flags) const override;
    // False when the box's top lies more than kFloorMargin below the lowest ground.
    bool IsAboveFloor(const Math::AABBf& box) const override;

private:
    float SurfaceHeight(float x, float z, uint32_t flags, Math::Vector3f& normal,
                        FXContact::Kind& kind) const;

    const Dirt::HeightMirror* m_mirror = nullptr;
};

#pragma once

// The surface effect objects collide with. The game installs its terrain surface; without one
// the effects use a plane. Query flags: bit 0 asks for the ground, bit 1 adds water (1 ground
// only, 3 ground and water). Main thread.

#include <cstdint>

#include "engine/math/shapes.h"
#include "engine/math/vector.h"

// Where a query met the surface.
struct FXContact
{
    enum Kind : int32_t
    {
        None = 0,
        Ground = 1,
        Water = 2,
    };
    float t = 0.0f;  // fraction of the segment
    Math::Vector3f position;
    Math::Vector3f normal;
    Kind kind = None;
};

class FXCollisionSurface
{
public:
    static constexpr uint32_t kFlagGround = 0x1;
    static constexpr uint32_t kFlagWater = 0x2;
    static constexpr uint32_t kFlagsGroundAndWater = kFlagGround | kFlagWater;

    FXCollisionSurface() = default;
    FXCollisionSurface(const FXCollisionSurface&) = delete;
    FXCollisionSurface& operator=(const FXCollisionSurface&) = delete;
    virtual ~FXCollisionSurface() = default;

    // True when the surface lies above the point.
    virtual bool IsPointBelow(const Math::Vector3f& point, uint32_t flags) const = 0;
    // The surface point below (x, z) and its normal.
    virtual void GetSurfacePoint(const Math::Vector3f& point, FXContact& contact,
                                 uint32_t flags) const = 0;
    // Where the segment (start, delta) first meets the surface; false without a contact.
    virtual bool IntersectSegment(const Math::Segmentf& segment, FXContact& contact,
                                  uint32_t flags) const = 0;
    // False when the box lies below the surface's lowest level.
    virtual bool IsAboveFloor(const Math::AABBf& box) const = 0;
};

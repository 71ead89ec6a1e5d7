#pragma once

// The surface effect particles collide with: the terrain, through the collision system's
// height and normal queries. Query flags: bit 0 picks the terrain query mode 3 instead of 0,
// bit 1 adds mode bit 4 (water; the simulation core has no water yet, so the heights agree).
// Nothing is set until Set is called: then no point is below it and no segment hits it.

#include <cstdint>

#include "engine/math/shapes.h"
#include "engine/math/vector.h"

class CollisionSystem;
class HeightField;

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

class FXTerrainSurface
{
public:
    static constexpr uint32_t kFlagTerrainMode = 0x1;
    static constexpr uint32_t kFlagWater = 0x2;

    void Set(const HeightField* terrain, const CollisionSystem* collision);

    bool IsPointBelow(const Math::Vector3f& point, uint32_t flags) const;
    void GetSurfacePoint(const Math::Vector3f& point, FXContact& contact, uint32_t flags) const;
    // Where the segment (start, delta) meets the surface; a start below it is the contact.
    bool IntersectSegment(const Math::Segmentf& segment, FXContact& contact, uint32_t flags) const;
    // False when the box's top lies more than 5 units below the terrain's lowest height.
    bool IsAboveFloor(const Math::AABBf& box) const;

private:
    static uint32_t Mode(uint32_t flags);
    float Height(float x, float z, uint32_t mode) const;
    Math::Vector3f Normal(float x, float z, uint32_t mode) const;

    const HeightField* m_terrain = nullptr;
    const CollisionSystem* m_collision = nullptr;
};

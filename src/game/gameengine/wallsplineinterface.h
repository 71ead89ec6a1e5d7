#pragma once

// What game code asks of a world's walls: which wall and which place in it an entity holds,
// and which entity holds a place.

#include <cstdint>

class Entity;

class WallSplineInterface
{
public:
    // Both outputs are -1 unless a segment holds the entity; false then.
    virtual bool FindEntity(const Entity* entity, int32_t& splineId, int32_t& index) const = 0;
    // False when no wall has the id; else true, with the entity of that segment (null past the
    // end of the wall or for an empty segment).
    virtual bool GetSegmentEntity(uint32_t splineId, uint32_t index,
                                  const Entity*& entity) const = 0;
    virtual ~WallSplineInterface() = default;
};

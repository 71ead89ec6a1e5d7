#pragma once

// Where an entity's collision attributes come from: the game computes the 32-bit mask the
// collision queries filter on from the entity's blueprint, extensions, owner and squad, each
// time it is asked. An entity owns at most one source; without one it keeps its stored mask.

#include <cstdint>

#include "engine/util/recycledblocks.h"

class Entity;

class GatherCollisionAttributes
{
public:
    virtual ~GatherCollisionAttributes() = default;
    // Made and destroyed every few frames: its blocks are recycled.
    AFL2_RECYCLED_ALLOCATION
    virtual uint32_t GetAttributes(const Entity& entity) const = 0;
};

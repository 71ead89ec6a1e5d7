#pragma once

// The presentation side of one entity as the core sees it: an object the game attaches to the
// entity and tells of the entity's placement. The core never reads anything back from it.

#include "engine/math/vector.h"
#include "engine/util/recycledblocks.h"

class EntityActor
{
public:
    virtual ~EntityActor() = default;
    // Made and destroyed every few frames: its blocks are recycled.
    AFL2_RECYCLED_ALLOCATION
    // The entity's position and heading, handed over when the actor is attached and when the
    // entity is rebuilt.
    virtual void UpdateTransform(const Math::Vector3f& position, const Math::Vector3f& heading)
    {
        (void)position;
        (void)heading;
    }
    // The entity entered the world (SpawnEntity), left it (DespawnEntity) or died
    // (KillEntity, once the entity is no longer alive).
    virtual void OnSpawned() {}
    virtual void OnDespawned() {}
    virtual void OnKilled() {}
};

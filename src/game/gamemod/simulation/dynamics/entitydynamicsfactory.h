#pragma once

// Builds an entity's movement dynamics from its blueprint when its controller is made: the
// kind and parts DynamicsPlan selects. Until the movement subsystem brings the real classes,
// ground and flight dynamics are straight-line stand-ins at the blueprint's speed and rotation
// rate and building dynamics stand still; projectiles get none yet.

#include <memory>

class Entity;
class EntityDynamics;

class EntityDynamicsFactory
{
public:
    EntityDynamicsFactory() = delete;

    // Null for an entity that does not move.
    static std::unique_ptr<EntityDynamics> CreateEntityDynamics(Entity& entity);
};

#pragma once

// Builds an entity's movement dynamics from its blueprint when its controller is made: the
// kind and parts DynamicsPlan selects. Until the movement and weapon subsystems bring the real
// classes, ground, flight and projectile dynamics are straight-line stand-ins at the
// blueprint's speed, rotation rate and deceleration (ground and flight ones sharing the basic
// speed multiplier), and building dynamics stand still.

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

#pragma once

// Builds an entity's movement dynamics from its blueprint when its controller is made: the
// kind and parts DynamicsPlan selects. Ground and flight units get GroundDynamics (FlightDynamics)
// with the driver chain of the plan's modules once ground dynamics is enabled, and the
// straight-line stand-in at the blueprint's speed, rotation rate and deceleration until then
// (the match's default, which its recorded checksums hold); either way they share the basic
// speed multiplier. Projectiles are straight-line stand-ins; building dynamics stand still.

#include <memory>

class Entity;
class EntityDynamics;

class EntityDynamicsFactory
{
public:
    EntityDynamicsFactory() = delete;

    // Null for an entity that does not move.
    static std::unique_ptr<EntityDynamics> CreateEntityDynamics(Entity& entity);
    // Which ground and flight dynamics the factory makes from now on (simulation thread, set
    // before the entities are made).
    static void SetGroundDynamicsEnabled(bool enabled);
    static bool IsGroundDynamicsEnabled();
};

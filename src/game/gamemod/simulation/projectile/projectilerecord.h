#pragma once

// What the projectile's dynamics read of its launch: the shooter, the entity aimed at, the
// weapon's range, whether it was aimed at a building's window and the impact point. The
// entity's projectile extension implements it.

#include "engine/math/vector.h"

class Entity;

class ProjectileRecord
{
public:
    virtual ~ProjectileRecord() = default;

    // Null when none is kept or it no longer exists.
    virtual Entity* GetShooter() const = 0;
    virtual Entity* GetTargetEntity() const = 0;
    virtual float GetMaxRange() const = 0;
    virtual bool IsWindowAim() const = 0;
    virtual const Math::Vector3f& GetImpactPoint() const = 0;

    // The record of the entity's projectile extension, else null.
    static const ProjectileRecord* Of(const Entity& entity);
};

#pragma once

// What the combat helpers read of an entity's close combat: whether its melee target is within
// strike range and its weapon skill. The entity's melee extension implements it.

#include <cstdint>

class Entity;

class MeleeRecord
{
public:
    virtual ~MeleeRecord() = default;

    // The melee target lies within the strike range (default tolerance); false without one.
    virtual bool IsMeleeTargetInStrikeRange() const = 0;
    virtual float GetWeaponSkill() const = 0;
    // The entity it fights in melee now; null for none.
    virtual const Entity* GetMeleeTarget() const { return nullptr; }

    // The record of the entity's melee extension, else null.
    static const MeleeRecord* Of(const Entity& entity);
};

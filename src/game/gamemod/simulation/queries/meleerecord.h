#pragma once

// What the combat helpers and the melee approach read of an entity's close combat: whether its
// melee target is within strike range, its weapon skill, its melee target and its attackers. The
// entity's melee extension implements it.

#include <cstdint>
#include <vector>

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
    // The ids of the entities that fight it in melee; none by default.
    virtual const std::vector<uint32_t>& GetMeleeAttackers() const;

    // The record of the entity's melee extension, else null.
    static const MeleeRecord* Of(const Entity& entity);
};

#pragma once

// What the combat helpers read of an entity's weapons: the hardpoints in order, each with its
// slot value and weapon (null when the slot is empty), the current weapon and the reach. The
// entity's combat extension implements it.

#include <cstdint>
#include <vector>

#include "engine/corvane/target/target.h"

class Entity;
class WeaponRecord;

class CombatWeaponsRecord
{
public:
    struct Hardpoint
    {
        int32_t slot = 0;
        const WeaponRecord* weapon = nullptr;
    };

    virtual ~CombatWeaponsRecord() = default;

    virtual std::vector<Hardpoint> GetHardpoints() const = 0;
    // Null when none is chosen.
    virtual const WeaponRecord* GetCurrentWeapon() const = 0;
    virtual float GetMaxWeaponRange() const = 0;
    // The current attack target (the forced weapon's, else the primary or secondary weapon's);
    // kind none when there is none.
    virtual Target GetAttackTarget() const { return Target(); }
    // Puts the weapons that need setting up in a set-up mode (1 allowed to set up, 0 held torn
    // down); nothing by default.
    virtual void SetSetupWeaponsMode(int32_t /*mode*/, int32_t /*flag*/) {}

    // The first hardpoint weapon that is enabled and melee (or not melee); null when none.
    const WeaponRecord* GetMeleeWeapon() const;
    const WeaponRecord* GetRangedWeapon() const;

    // The record of the entity's combat extension, else null.
    static const CombatWeaponsRecord* Of(const Entity& entity);
};

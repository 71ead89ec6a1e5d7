#pragma once

// What the combat helpers read of one weapon: its state, its blueprint's set-up, melee and
// damage values, and its tests of a target. The weapon implements it; the helpers never
// change a weapon.

#include <cstdint>

#include "engine/math/vector.h"

class Entity;
class ModifierContainer;
class Target;

class WeaponRecord
{
public:
    enum WeaponState : int32_t
    {
        WS_Disabled = 0,
        WS_Setup = 1,
        WS_TearDown = 2,
        WS_TornDown = 3,
        WS_Idle = 4,
        WS_PostIdleDelay = 5,
        WS_Windup = 6,
        WS_Firing = 7,
        WS_Winddown = 8,
        WS_Reload = 9,
        WS_Cooldown = 10,
        WS_HoldingFire = 11,
    };
    // The weapon kinds.
    enum Kind : int32_t
    {
        WK_Melee = 0,
        WK_Ranged = 1,
        WK_Projectile = 2,
    };
    // The weapon's attack test of a target.
    enum AttackTest : int32_t
    {
        AT_InvalidTarget = 0,
        AT_OutOfRange = 1,
        AT_NoLineOfFire = 2,  // not visible, no line of fire, or firing from blocking cover
        AT_OutsideArc = 3,
        AT_CanAttack = 4,
    };

    virtual ~WeaponRecord() = default;

    virtual int32_t GetWeaponState() const = 0;
    virtual bool IsEnabled() const = 0;
    // Blueprint values: "setup" and "teardown" "duration" in ticks, "setup" "rotation_rate",
    // "is_melee", "can_melee_buildings", "damage_hp".
    virtual int32_t GetSetupDuration() const = 0;
    virtual int32_t GetTeardownDuration() const = 0;
    virtual float GetSetupRotationRate() const = 0;
    virtual bool IsMelee() const = 0;
    virtual bool CanMeleeBuildings() const = 0;
    virtual float GetDamageHp() const = 0;
    // Its target filter turns the relationship test off.
    virtual bool IgnoresRelationship() const = 0;
    // Blueprint options "always_setup" and "allow_automatic_setup"; off by default.
    virtual bool IsAlwaysSetup() const { return false; }
    virtual bool AllowsAutomaticSetup() const { return false; }
    // The weapon's own modifier table; none by default.
    virtual const ModifierContainer* GetModifierTable() const { return nullptr; }

    virtual int32_t TestAttack(const Target& target) const = 0;
    // The position lies within the weapon's firing arc.
    virtual bool IsPositionInArc(const Math::Vector3f& position) const = 0;
    // The weapon may engage the entity.
    virtual bool AcceptsTarget(const Entity& target) const = 0;
};

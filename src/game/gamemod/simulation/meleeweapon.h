#pragma once

// The runtime melee weapon: the weapon base with the fields of its swing cycle (wind-up,
// wind-down, cooldown), its special-attack chance, its melee target and its pause after a swing.
// The labelled fields enter the sync check under their own names.

#include <array>
#include <cstdint>

#include "game/gamemod/simulation/weapon.h"

class MeleeWeapon final : public Weapon
{
public:
    MeleeWeapon(EntityController& controller, const CombatExtInfo::WeaponEntry& entry,
                const CombatExtInfo::HardpointInfo& hardpoint);

    // The base's entries, then "MeleeWeapon" with the labelled fields and the melee target.
    void GetSyncToken(CRCBlock& block) const override;

    // Until the swing cycle comes: no target kind 0, a target outside the range 1, else 4; all
    // around; the cycle does nothing.
    int32_t GetWeaponKind() const override { return 0; }
    int32_t CheckTarget(const Target& target) const override;
    int32_t CheckTargetFrom(const Math::Vector3f& position, const Target& target,
                            bool skipAttackable, bool skipVisibility) const override;
    bool IsInFiringArc(const Math::Vector3f& /*position*/) const override { return true; }
    void Update() override {}

    // Swing cycle, in ticks
    int32_t windupTicks = 0;
    int32_t winddownTicks = 0;
    int32_t cooldownStartTime = 0;
    int32_t cooldownEndTime = 0;
    int32_t currentBaseCoolDownTicks = 0;
    float specialAttackChanceAccumulator = 0.0f;
    Target meleeTarget;

    // Unlabelled state of the melee behaviour, in field order
    uint32_t value0 = 0;
    std::array<bool, 3> flags0{};
    int32_t value1 = -1;
    bool flag1 = false;
    uint32_t value2 = 0;
    int32_t value3 = -1;
    std::array<float, 6> floats{};

    bool pauseWeaponAfterSwing = false;  // sync label "pasueWeaponAfterSwing"
};

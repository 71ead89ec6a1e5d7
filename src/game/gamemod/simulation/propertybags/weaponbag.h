#pragma once

// A weapon blueprint ("weapon_bag", group type 9, required): for now the family, damage,
// ranges, firing cycle and burst settings that the blueprint data, the damage-rate estimate and
// the readers of the combat bags use. Times are kept in ticks, rates per tick.
//
//   weapon_bag = {
//       weapon_family = "weapons\weapon_family\small_arms",
//       damage_hp = 10,
//       range = { min = 0, max = 30 },
//       damage_courage_range_modifier = { short = 1, medium = 1, long = 1, distant = 1 },
//       is_melee = false,
//       usable_with_charge = true,
//       suppression_radius = 0,
//       cooldown = 1,                                 -- seconds
//       setup = { duration = 0 }, teardown = { duration = 0 },
//       fire = { wind_up = 0, wind_down = 0 },
//       reload = { duration = { min = 2, max = 3 }, frequency = { min = 4, max = 6 } },
//       burst_info = <burst> { duration = { min = 1, max = 2 }, rate_of_fire = 5 },
//       anim_table = { state_name = "rifle" },
//       attack_ground = false,
//       disable_moving_firing = false,                -- no firing on the move
//       weapon_animator = "",                         -- the mount's animator attachment
//   }
//
// Bursts are on when "burst_info" names a template.

#include <array>
#include <cstdint>

#include "engine/corvane/propertysystem/propertybag.h"
#include "engine/util/dcakey.h"
#include "game/gamemod/simulation/actions/actioninfo.h"

class WeaponFamilyBag;

class WeaponBag final : public PropertyBagTemplate<WeaponBag, 9, true>
{
public:
    static const PropertyBagKey kKey;
    static constexpr size_t kRangeBands = 4;  // short, medium, long, distant

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;
    void PostLoadValidate(const PropertyBagGroup& group) override;
    void CollectDependencies(IPBGDependencyCollector& collector) const override;

    // An estimate of the damage per second: the damage of one firing cycle (or of the bursts
    // between two reloads) over the cycle's length; 0 when it is not above 0.
    float GetDamageRate() const;

    // Family and damage
    const PropertyBagGroup* weaponFamily = nullptr;
    const WeaponFamilyBag* familyBag = nullptr;  // set by PostLoadValidate
    float damageHp = 1.0f;
    std::array<float, kRangeBands> damageCourageRangeModifier{};
    float rangeMin = 0.0f;
    float rangeMax = 30.0f;
    bool isMelee = false;
    bool usableWithCharge = true;
    float suppressionRadius = 0.0f;

    // Firing cycle, in ticks
    int32_t cooldown = 5;
    int32_t setupTime = 0;
    int32_t teardownTime = 0;
    int32_t windUp = 0;
    int32_t windDown = 0;
    int32_t reloadTimeMin = 0;
    int32_t reloadTimeMax = 0;
    int32_t reloadFrequencyMin = 0;
    int32_t reloadFrequencyMax = 0;

    // Bursts
    bool hasBurst = false;
    int32_t burstTimeMin = 0;
    int32_t burstTimeMax = 0;
    float rateOfFire = 0.0f;  // shots per tick

    dca::Key animStateName;  // "anim_table" "state_name"

    // Mounting
    bool attackGround = false;  // may be ordered at a position
    bool disableMovingFiring = false;
    dca::Key weaponAnimator;  // the attachment shown while the weapon is current; empty none

    // "on_kill_actions": run when the weapon kills, on its holder and on the one killed.
    ActionList onKillSelfActions;    // "on_self"
    ActionList onKillTargetActions;  // "on_target"
};

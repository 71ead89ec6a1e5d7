#pragma once

// A weapon blueprint ("weapon_bag", group type 9, required): names, ranges and damage, the
// firing cycle (set-up, wind-up, bursts, reload, cooldown), scatter and tracking, projectile,
// special attacks and sync kills, the on-hit and on-kill action lists, effect and animation keys.
// Times are kept in ticks, rates per tick, tracking speeds in degrees per tick. The bag never
// changes after PostLoadValidate.
//
//   weapon_bag = {
//       name = "line rifle",
//       weapon_family = "weapons\weapon_family\small_arms",
//       damage_hp = 10, damage_courage = 2,          -- per second of burst with "burst_info"
//       range = { min = 0, max = 30, short = 10, medium = 20, long = 30, distant = 40 },
//       damage_hp_range_modifier = { short = 1, medium = 1, long = 0.8, distant = 0.5 },
//       damage_courage_range_modifier = { short = 1, medium = 1, long = 1, distant = 1 },
//       is_melee = false,
//       suppression_radius = 0,
//       cooldown = 1,                                 -- seconds
//       setup = { duration = 0 }, teardown = { duration = 0 },
//       fire = { wind_up = 0, wind_down = 0, post_idle_delay = 0 },
//       reload = { duration = { min = 2, max = 3 }, frequency = { min = 4, max = 6 } },
//       burst_info = <burst> { duration = { min = 1, max = 2 }, rate_of_fire = 5 },
//       scatter = { angle = { angle_scatter = 5 }, distance = { distance_scatter_max = 10 } },
//       tracking = { normal = { max_left = -180, max_right = 180 }, fire_cone_angle = 3 },
//       behaviour = { attack_ground = false },
//       moving = { disable_moving_firing = false, accuracy_multiplier = 1 },
//       anim_table = { state_name = "rifle" },
//       special_attacks = { { name = "kick", chance = 1, actions = { ... } } },
//       on_hit_actions = { ... }, on_kill_actions = { on_self = { ... }, on_target = { ... } },
//       weapon_animator = "",                         -- the mount's animator attachment
//   }
//
// Bursts are on when "burst_info" names a template, a projectile when "projectile_info" does.

#include <array>
#include <cstdint>
#include <string>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"
#include "engine/util/dcakey.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/actions/core/synckillinfo.h"
#include "game/gamemod/simulation/actions/core/weaponareaeffect.h"
#include "game/gamemod/simulation/propertybags/extremedeathextinfo.h"
#include "game/gamemod/simulation/propertybags/scattersettings.h"
#include "game/gamemod/simulation/propertybags/wargearbuff.h"

class SimManager;
class WeaponFamilyBag;

class WeaponBag final : public PropertyBagTemplate<WeaponBag, BGT_Weapon, true>
{
public:
    static const PropertyBagKey kKey;
    static constexpr size_t kRangeBands = 4;  // short, medium, long, distant
    static constexpr size_t kMaxNameLength = 63;

    // One entry of "special_attacks".
    struct SpecialAttack
    {
        dca::Key name;
        float chance = 0.0f;
        int32_t duration = 0;  // ticks
        ActionList actions;
        ActionList selfActions;
    };
    // "tracking" "normal": the turret's limits and speeds, in degrees.
    struct Tracking
    {
        float speedHorizontal = 36.0f;  // per tick
        float speedVertical = 9.0f;     // per tick
        float maxLeft = -180.0f;
        float maxRight = 180.0f;
        float maxUp = 90.0f;
        float maxDown = -90.0f;
        float restHorizontal = -90.0f;
        float restVertical = -90.0f;
    };
    // "fx": the effect keys; an empty text is INVALID.
    struct Fx
    {
        dca::Key actionTargetName;
        dca::Key tracerName;
        dca::Key munitionName;
        dca::Key secondaryMunitionName;
        dca::Key upgradeMunitionName;
        dca::Key swingSize;
        float tracerSpeed = 0.0f;
    };

    WeaponBag();
    // The effect keys of the current table ("fx_action_target_name" .. "fx_tracer_speed"),
    // as the blueprint's "fx" table and the actions that override it read them.
    static Fx LoadFx(const AttributesInterface& attributes);
    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;
    // Deletes the on-hit buffs and reads them again from "on_hit_buffs" (on-hit templates only).
    void LoadOnHitBuffs(AttributesInterface& attributes);
    void PostLoadValidate(const PropertyBagGroup& group) override;
    void CollectDependencies(IPBGDependencyCollector& collector) const override;

    // An estimate of the damage per second: the damage of one firing cycle (or of the bursts
    // between two reloads) over the cycle's length; 0 when it is not above 0.
    float GetDamageRate() const;
    // The AI's and the interface's rate: a melee weapon's damage over its swing cycle (wind-up,
    // wind-down and cooldown ticks; the damage itself without a cycle), else GetDamageRate.
    float GetEffectiveDamageRate() const;
    // The chance of special attack `index` (the caller keeps it within the list); 0 while
    // `boringMelee` (the world's boring-melee switch outside survival games) is set.
    float GetSpecialAttackChance(size_t index, bool boringMelee) const;
    // The bursts until the next reload: the frequency minimum when it equals the maximum, else
    // the minimum plus a draw below (maximum - minimum) on the synchronised stream ('RLOD').
    int32_t RollReloadFrequency(SimManager& sim) const;
    // A set-up or tear-down time above 0.
    bool HasSetup() const { return setupTime > 0 || teardownTime > 0; }
    // The kind of a weapon made from this blueprint, for the modifiers' kind gates: 0 melee,
    // else 2 when it fires a projectile, else 1 ranged.
    int32_t GetWeaponKind() const { return isMelee ? 0 : projectile != nullptr ? 2 : 1; }

    // Names and family
    const PropertyBagGroup* owner = nullptr;
    std::string name;  // at most kMaxNameLength characters
    const PropertyBagGroup* weaponFamily = nullptr;
    const WeaponFamilyBag* familyBag = nullptr;  // set by PostLoadValidate
    dca::Key weaponAnimator;  // the attachment shown while the weapon is current; empty none

    // Damage, per shot once validated
    float damageHp = 1.0f;
    float damageCourage = 0.0f;
    std::array<float, kRangeBands> rangeDistances{};  // "range" short..distant
    std::array<float, kRangeBands> damageHpRangeModifier{};
    std::array<float, kRangeBands> damageCourageRangeModifier{};
    float retreatingDamageFactor = 1.0f;  // "dmg_to_retreating_units_modifier"
    int32_t armourPenetration = 0;
    float suppressionRadius = 0.0f;
    float ragdollChance = 0.0f;  // "death_type" "ragdoll"
    float gibThreshold = 0.0f;   // cumulative with the ragdoll chance once validated

    // Range and targeting
    float rangeMin = 0.0f;
    float rangeMax = 30.0f;  // plus the tuning's "melee_max_distance_buffer" once validated
    bool isMelee = false;
    bool canMeleeBuildings = true;
    bool usableWithCharge = true;
    bool aimAtWindows = false;
    bool aimAtMovingTargets = true;
    bool ignoreLOS = false;
    float movingAccuracyMultiplier = 1.0f;
    float mobAccuracyMultiplier = 1.0f;
    float targetingPriority = 0.0f;

    // Behaviour ("behaviour", "moving")
    bool attackGround = false;  // may be ordered at a position
    bool pointBlank = false;
    bool updateTargetPerBurst = false;
    bool alwaysSetup = false;
    bool allowAutomaticSetup = true;
    bool instantResponse = false;
    bool disableMovingFiring = false;

    // Firing cycle, in ticks
    int32_t cooldown = 5;
    int32_t postIdleDelay = 0;
    int32_t setupTime = 0;
    float setupRotationRate = 0.0f;  // radians per second; negative for none
    bool useSetupArc = true;
    int32_t teardownTime = 0;
    int32_t windUp = 0;
    int32_t windDown = 0;
    int32_t reloadTimeMin = 0;
    int32_t reloadTimeMax = 0;
    int32_t reloadFrequencyMin = 0;
    int32_t reloadFrequencyMax = 0;
    int32_t recoveryStandupTime = 10;

    // Bursts
    bool hasBurst = false;
    bool allowTracking = true;
    int32_t burstTimeMin = 0;
    int32_t burstTimeMax = 0;
    float rateOfFire = 0.0f;  // shots per tick

    // Projectile and area effect
    const PropertyBagGroup* projectile = nullptr;
    int32_t projectilesPerShot = 1;
    bool hasAreaEffect = false;  // "area_effect" names a template
    WeaponAreaEffect areaEffect;

    ScatterSettings scatter;  // "scatter": how a missed shot lands
    Tracking tracking;
    float fireConeHalfAngle = 1.5f;  // degrees

    // Animation ("anim_table")
    dca::Key animStateName;  // "state_name"
    dca::Key trackHorizontal;
    dca::Key trackVertical;
    dca::Key trackHorizontalSpeed;
    dca::Key trackVerticalSpeed;
    dca::Key visibilityName;
    dca::Key onEquipStateMachine;
    dca::Key onEquipValue;
    dca::Key onUnequipValue;
    bool trackWhenIdle = true;
    float firingCrouchChance = 0.0f;
    int32_t firingCrouchDelay = -1;  // ticks; -1 without a crouch chance

    Fx fx;

    // Action lists
    ActionList onHitActions;
    ActionList onHitSelfActions;
    // "on_hit_buffs": compiled into the two on-hit lists at the end of the load; their help
    // lines are gathered when the blueprint is validated.
    WargearBuffList onHitBuffs;
    std::u16string onHitHelpText;
    std::u16string onHitDrawbackText;
    ActionList chargeAttackActions;
    ActionList onKillSelfActions;    // "on_kill_actions" "on_self"
    ActionList onKillTargetActions;  // "on_kill_actions" "on_target"
    std::vector<SpecialAttack> specialAttacks;
    std::vector<ExtremeDeathExtInfo::KillChoice> extremeKills;
    SyncKillList syncKills;
};

#pragma once

// The combat bag of the tuning blueprint ("combat", group type 7, required): target scanning,
// melee, suppression, hunkering, special attacks, armour mitigation, hit-effect throttling,
// extreme kills and the weapon-versus-armour targeting priorities. Times are kept in ticks.
//
//   combat = {
//       target_search_delay_time = 0.5, time_between_weapon_scans = 0.5,
//       weapon_cooldown_randomization_min = 50, weapon_cooldown_randomization_max = 150,
//       on_suppression_actions = { ... }, on_suppression_actions_pvp = { ... },
//       unconscious = { revival_delay_time = 3, hunker_range = 2.5, on_hunker_actions = { ... } },
//       special_attacks = { base_chance = 0.1 },
//       armour_damage_mitigation = { maximum_mitigation = 0.5, minimum_mitigation = -0.5,
//                                    maximum_effective_defence = 100,
//                                    half_mitigation_defence = 25 },
//       hitfx_throttling = { low_rate_proportional = 2, low_constant = 0 },
//       global_weapon_extreme_kills = { ek_fall = 0.1 },
//       targetting_priority = { family_type_vs_armour_type = {
//           { weapon_family = "weapons\weapon_family\small_arms",
//             armour_type_priorities = { infantry = 2, vehicle = -1 } },
//       } },
//   }
//
// The mitigation curve factor 2 ln((1 - r) / r), r = half-mitigation defence / maximum
// effective defence, is computed once at load with the deterministic logarithm; a half-mitigation
// defence at or above the maximum gives 0 with a warning.

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"

class Entity;

namespace ModTuning
{
class CombatInfo final : public PropertyBagTemplate<CombatInfo, BGT_Tuning, true>
{
public:
    static const PropertyBagKey kKey;

    // One weapon family's priorities against each type of "type_armour".
    struct TargetingPriority
    {
        int32_t familyID = -1;  // the family blueprint's id; -1 for none
        const PropertyBagGroup* family = nullptr;
        std::vector<float> armourPriorities;
    };

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;
    void PostLoadValidate(const PropertyBagGroup& group) override;

    // The curve factor for two defences, as Load keeps it; `guarded` tells that the half-
    // mitigation defence was not below the maximum (factor 0).
    static float ComputeMitigationCurveFactor(int32_t maximumEffectiveDefence,
                                              int32_t halfMitigationDefence, bool& guarded);
    // The priorities of a weapon family (null for none), by armour type; null when the table has
    // none for it.
    const std::vector<float>* FindTargetingPriorities(const PropertyBagGroup* family) const;
    // The allowance and the stop distance times the entity's melee base size (that of "small"
    // without a melee bag or entity).
    float GetMeleeWeaponRangeAllowance(const Entity* entity) const;
    float GetMeleeChaseStopDistance(const Entity* entity) const;

    // Scanning and targets
    int32_t targetSearchDelay = 5;
    int32_t inTenseDuration = 10;
    float tenseDistFromBase = 15.0f;
    int32_t timeBetweenWeaponScans = 5;
    int32_t timeToMoveSquadOnceInLOS = 3;
    float turnIncrementSeconds = 2.0f;
    float pointBlankRange = 7.0f;
    float weaponPrioritySpecialWeaponTarget = -15.0f;
    float weaponPriorityAbilityTarget = -1000.0f;
    int32_t accessoryWeaponFireTimeout = 100;
    float meleeMaxDistanceBuffer = 3.0f;
    float meleeWalkToDistance = 0.0f;
    bool holdWeaponFireFocus = true;
    float inaccuracyFactor = 0.0f;
    float suppressionRecoveryThreshold = 10.0f;
    ActionList onSuppressionActions;
    ActionList onSuppressionActionsPvP;

    // Hunkering and combat state
    ActionList onHunkerActions;
    bool squadSelectableWhileHunkered = true;
    int32_t revivalDelay = 30;
    float hunkerRange = 2.5f;
    int32_t inMeleeTime = 20;
    float takeCoverSpeedMultiplier = 1.4f;
    float shortSquadAIMoveLimit = 5.0f;
    float shortSquadAIMoveLimitSquared = 25.0f;
    float targetScanMinDistance = 32.0f;
    float meleeBeginFightingDistance = 32.0f;
    int32_t inCombatTime = 20;
    float inCombatRadius = 25.0f;

    // Special attacks and mitigation
    float specialAttackBaseChance = 0.1f;
    float specialAttackDeltaIfLower = 0.005f;
    float specialAttackDeltaIfHigher = 0.005f;
    float maximumMitigation = 0.0f;
    float minimumMitigation = 0.0f;
    int32_t maximumEffectiveDefence = 0;
    int32_t halfMitigationDefence = 0;
    float mitigationCurveFactor = 0.0f;
    float damageTakenDuringSpecialAttacks = 0.5f;
    float damageTakenDuringSyncKills = 0.25f;

    // Hit effects, kills, cooldowns
    float hitFxLowRateProportional = 2.0f;
    int32_t hitFxLowConstant = 0;
    float hitFxMedRateProportional = 0.5f;
    int32_t hitFxMedConstant = 0;
    bool pvpFriendlyFireHack = false;
    float grantToOwnerFractionOnKill = 0.75f;
    float weaponCooldownRandomizationMin = 50.0f;
    float weaponCooldownRandomizationMax = 150.0f;
    std::vector<TargetingPriority> targetingPriorities;  // ascending family id
    float meleeChaseSpreadWeighting = 0.75f;
    float meleeMovementFudgeFactor = 0.1f;
    float meleeWeaponRangeAllowance = 1.1f;
    float meleeWeaponChaseStopDistance = 1.0f;
    std::vector<float> extremeKillChances;  // by "extremekill_ids" index
};
}  // namespace ModTuning

/*
 * Reads the "combat" tuning table into plain fields, derives a few values from them and serves
 * lookups that combine them with a weapon family or an entity. Load converts most times to ticks,
 * computes the mitigation curve factor, sizes the per-type lists from the family manager's tables
 * and keeps the targeting priorities sorted for binary search. PostLoadValidate then checks the
 * action lists that Load filled. The family tables must be in place before Load, because the lists
 * are indexed by their type order and are not resized later.
 */
#include "game/gamemod/simulation/propertybags/combatinfo.h"

#include <algorithm>
#include <limits>
#include <string>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/simconversions.h"
#include "engine/debug/content.h"
#include "engine/numbrel/detmath.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/meleeextinfo.h"

namespace ModTuning
{
const PropertyBagKey CombatInfo::kKey{"combat"};

namespace
{
constexpr size_t kMaxNameLength = 255;
// Passed as the upper limit where a value has no practical maximum.
constexpr float kLargest = std::numeric_limits<float>::max();

// Returns a reference, so the fallback is a static that outlives the call. Without a family
// manager the callers see an empty table and build empty lists.
const FamilyTable& Family(FamilyManager::Family family)
{
    static const FamilyTable kNoFamily;
    const FamilyManager* families = FamilyManager::Instance();
    return families != nullptr ? families->GetFamily(family) : kNoFamily;
}

// Limits and default are in seconds; only the result is in ticks. The header's initial values show
// the scale: 0.5 seconds stands beside 5 ticks, 10 seconds beside 100.
int32_t ReadTicks(const AttributesInterface& attributes, const char* name, float minimum,
                  float maximum, float defaultSeconds)
{
    float seconds = defaultSeconds;
    prop::GetFloatWithDefault(attributes, name, minimum, maximum, defaultSeconds, seconds);
    return SecondsToTicks()(seconds);
}

float ReadFloat(const AttributesInterface& attributes, const char* name, float minimum,
                float maximum, float defaultValue)
{
    float value = defaultValue;
    prop::GetFloatWithDefault(attributes, name, minimum, maximum, defaultValue, value);
    return value;
}

// Each step is checked before the next: an entity, its blueprint, that the blueprint is loaded and
// of the melee bag's group type, then the bag itself. If one is missing the small base size is
// used, so the callers always have a factor to multiply with.
float MeleeBaseSizeOf(const Entity* entity)
{
    const PropertyBagGroup* blueprint = entity != nullptr ? entity->GetBlueprint() : nullptr;
    const MeleeExtInfo* melee = blueprint != nullptr && blueprint->IsLoadComplete() &&
                                        blueprint->GetType() == MeleeExtInfo::kGroupType
                                    ? Query<MeleeExtInfo>(*blueprint)
                                    : nullptr;
    return melee != nullptr ? melee->meleeBaseSize : MeleeExtInfo::kSmallBaseSize;
}
}  // namespace

// Defences 100 and 25 give r = 0.25 and 2 ln 3, about 2.197. At 50 the factor is 0, and above half
// of the maximum it turns negative: 75 gives about -2.197.
float CombatInfo::ComputeMitigationCurveFactor(int32_t maximumEffectiveDefence,
                                               int32_t halfMitigationDefence, bool& guarded)
{
    guarded = false;
    // Zero for either defence means no curve is set up. Guarded stays false, so a blueprint that
    // leaves out both values, which default to 0, causes no warning.
    if (maximumEffectiveDefence <= 0 || halfMitigationDefence <= 0)
    {
        return 0.0f;
    }
    if (halfMitigationDefence >= maximumEffectiveDefence)
    {
        guarded = true;  // r >= 1: the logarithm of a value <= 0
        return 0.0f;
    }
    const float r =
        static_cast<float>(halfMitigationDefence) / static_cast<float>(maximumEffectiveDefence);
    return 2.0f * Numbrel::Log((1.0f - r) / r);
}

// Reads the fields in table order. The cursor is shared by all the readers, so each nested table
// must be left before the next field of the outer one is read.
void CombatInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    targetSearchDelay = ReadTicks(attributes, "target_search_delay_time", 0.0f, 10000.0f, 0.5f);
    accessoryWeaponFireTimeout =
        ReadTicks(attributes, "accessory_weapon_fire_timeout", 0.0f, 10000.0f, 10.0f);
    inTenseDuration = ReadTicks(attributes, "in_tense_duration_time", 0.0f, 10000.0f, 1.0f);
    tenseDistFromBase = ReadFloat(attributes, "tense_dist_from_base", 0.0f, 100.0f, 15.0f);
    timeBetweenWeaponScans = ReadTicks(attributes, "time_between_weapon_scans", 0.1f, 2.0f, 0.5f);
    // The one time whose lower limit is below zero, so code that uses it must expect a negative
    // value.
    timeToMoveSquadOnceInLOS =
        ReadTicks(attributes, "time_to_move_squad_once_in_los", -1.0f, 10000.0f, 0.375f);
    // Kept in seconds as a float, unlike the times read through ReadTicks.
    turnIncrementSeconds = ReadFloat(attributes, "turn_increment_seconds", 0.0f, kLargest, 2.0f);
    pointBlankRange = ReadFloat(attributes, "point_blank_range", 0.0f, 20.0f, 7.0f);

    prop::GetFloatWithDefault(attributes, "weapon_cooldown_randomization_min", 50.0f,
                              weaponCooldownRandomizationMin);
    prop::GetFloatWithDefault(attributes, "weapon_cooldown_randomization_max", 150.0f,
                              weaponCooldownRandomizationMax);
    if (weaponCooldownRandomizationMin > weaponCooldownRandomizationMax)
    {
        // A draw from an empty range: both ends become the maximum.
        dbContent::LogMessage(dbContent::MT_Note, dbContent::CT_Blueprint,
                              attributes.GetRelativeName().c_str(),
                              "combat: weapon_cooldown_randomization_min %g is above the maximum "
                              "%g; both are %g",
                              static_cast<double>(weaponCooldownRandomizationMin),
                              static_cast<double>(weaponCooldownRandomizationMax),
                              static_cast<double>(weaponCooldownRandomizationMax));
        // Set after the message, so that the message still shows the minimum as written: 200
        // against a maximum of 150 is logged as 200, then both become 150.
        weaponCooldownRandomizationMin = weaponCooldownRandomizationMax;
    }
    weaponPrioritySpecialWeaponTarget =
        ReadFloat(attributes, "weapon_priority_special_weapon_target", -1000.0f, 1000.0f, -15.0f);
    weaponPriorityAbilityTarget =
        ReadFloat(attributes, "weapon_priority_ability_target", -1000.0f, 1000.0f, -1000.0f);
    meleeMaxDistanceBuffer = ReadFloat(attributes, "melee_max_distance_buffer", 0.0f, 100.0f, 3.0f);
    meleeWalkToDistance = ReadFloat(attributes, "melee_walk_to_distance", 0.0f, 100.0f, 0.0f);
    prop::GetBoolWithDefault(attributes, "hold_weapon_fire_focus", true, holdWeaponFireFocus);
    prop::GetFloatWithDefault(attributes, "inaccuracy_factor", 0.0f, inaccuracyFactor);
    prop::GetBoolWithDefault(attributes, "enable_pvp_friendly_fire_hack", false,
                             pvpFriendlyFireHack);
    prop::GetFloatWithDefault(attributes, "grant_to_owner_fraction_on_kill", 0.75f,
                              grantToOwnerFractionOnKill);
    prop::GetFloatWithDefault(attributes, "damage_taken_during_special_attacks", 0.5f,
                              damageTakenDuringSpecialAttacks);
    prop::GetFloatWithDefault(attributes, "damage_taken_during_sync_kills", 0.25f,
                              damageTakenDuringSyncKills);
    prop::GetFloatWithDefault(attributes, "suppression_recovery_threshold", 10.0f,
                              suppressionRecoveryThreshold);
    // The same global registry is used again in PostLoadValidate for these lists.
    ActionInfoRegistry& registry = ActionInfoRegistry::Global();
    attributes.EnterTable("on_suppression_actions");
    LoadActionList(onSuppressionActions, attributes, registry, true);
    attributes.LeaveTable();
    attributes.EnterTable("on_suppression_actions_pvp");
    LoadActionList(onSuppressionActionsPvP, attributes, registry, true);
    attributes.LeaveTable();

    // Two levels deep: "on_hunker_actions" is left first, and the next three values are read from
    // "unconscious" itself.
    attributes.EnterTable("unconscious");
    attributes.EnterTable("on_hunker_actions");
    LoadActionList(onHunkerActions, attributes, registry, true);
    attributes.LeaveTable();
    prop::GetBoolWithDefault(attributes, "squad_selectable_while_hunkered", true,
                             squadSelectableWhileHunkered);
    revivalDelay = ReadTicks(attributes, "revival_delay_time", 0.0f, 10000.0f, 3.0f);
    prop::GetFloatWithDefault(attributes, "hunker_range", 2.5f, hunkerRange);
    attributes.LeaveTable();

    inMeleeTime = ReadTicks(attributes, "in_melee_time", 0.0f, 100000.0f, 2.0f);
    takeCoverSpeedMultiplier =
        ReadFloat(attributes, "take_cover_speed_multiplier", 0.05f, 10.0f, 1.4f);
    shortSquadAIMoveLimit = ReadFloat(attributes, "short_squad_ai_move_limit", 0.0f, 50.0f, 5.0f);
    // Derived from the limit just read, so that a squared distance can be compared without a
    // square root. Whoever changes one must change the other: 5 goes with 25.
    shortSquadAIMoveLimitSquared = shortSquadAIMoveLimit * shortSquadAIMoveLimit;
    targetScanMinDistance = ReadFloat(attributes, "target_scan_min_distance", 0.0f, 50.0f, 32.0f);
    meleeBeginFightingDistance =
        ReadFloat(attributes, "melee_begin_fighting_distance", 0.0f, 50.0f, 32.0f);
    inCombatTime = ReadTicks(attributes, "in_combat_time", 0.0f, 100000.0f, 2.0f);
    inCombatRadius = ReadFloat(attributes, "in_combat_radius", 0.0f, 1000.0f, 25.0f);

    attributes.EnterTable("special_attacks");
    specialAttackBaseChance = ReadFloat(attributes, "base_chance", 0.0f, 1.0f, 0.1f);
    specialAttackDeltaIfLower = ReadFloat(attributes, "delta_if_lower", -1.0f, 1.0f, 0.005f);
    specialAttackDeltaIfHigher = ReadFloat(attributes, "delta_if_higher", -1.0f, 1.0f, 0.005f);
    attributes.LeaveTable();

    attributes.EnterTable("armour_damage_mitigation");
    maximumMitigation = ReadFloat(attributes, "maximum_mitigation", 0.0f, 1.0f, 0.0f);
    minimumMitigation = ReadFloat(attributes, "minimum_mitigation", -1.0f, 0.0f, 0.0f);
    prop::GetIntWithDefault(attributes, "maximum_effective_defence", 0,
                            std::numeric_limits<int32_t>::max(), 0, maximumEffectiveDefence);
    prop::GetIntWithDefault(attributes, "half_mitigation_defence", 0,
                            std::numeric_limits<int32_t>::max(), 0, halfMitigationDefence);
    bool guarded = false;
    // Needs both defences, so it has to follow their reads. The factor is stored, and the
    // logarithm is not taken again on each use.
    mitigationCurveFactor =
        ComputeMitigationCurveFactor(maximumEffectiveDefence, halfMitigationDefence, guarded);
    if (guarded)
    {
        dbContent::LogMessage(dbContent::MT_Note, dbContent::CT_Blueprint,
                              attributes.GetRelativeName().c_str(),
                              "combat.armour_damage_mitigation: half_mitigation_defence %d is not "
                              "below maximum_effective_defence %d; no mitigation curve",
                              halfMitigationDefence, maximumEffectiveDefence);
    }
    attributes.LeaveTable();

    meleeMovementFudgeFactor =
        ReadFloat(attributes, "melee_movement_fudge_factor", 0.0f, 10.0f, 0.1f);
    meleeWeaponRangeAllowance =
        ReadFloat(attributes, "melee_weapon_range_allowance", 0.0f, 10.0f, 1.1f);
    meleeWeaponChaseStopDistance =
        ReadFloat(attributes, "melee_weapon_chase_stop_distance", 0.0f, 10.0f, 1.0f);

    attributes.EnterTable("hitfx_throttling");
    hitFxLowRateProportional = ReadFloat(attributes, "low_rate_proportional", 0.0f, 1000.0f, 2.0f);
    hitFxMedRateProportional = ReadFloat(attributes, "med_rate_proportional", 0.0f, 1000.0f, 0.5f);
    prop::GetIntWithDefault(attributes, "low_constant", 0, 100, 0, hitFxLowConstant);
    prop::GetIntWithDefault(attributes, "med_constant", 0, 100, 0, hitFxMedConstant);
    attributes.LeaveTable();

    // Slot i belongs to type name i of the family table, and the attribute read for it has that
    // type's name. The assign gives every type a chance of 0 first and clears what an earlier load
    // left.
    const FamilyTable& kills = Family(FamilyManager::kExtremeKillIds);
    extremeKillChances.assign(kills.typeNames.size(), 0.0f);
    attributes.EnterTable("global_weapon_extreme_kills");
    for (size_t i = 0; i < kills.typeNames.size(); ++i)
    {
        prop::GetFloatWithDefault(attributes, kills.typeNames[i], 0.0f, 1.0f, 0.0f,
                                  extremeKillChances[i]);
    }
    attributes.LeaveTable();

    const FamilyTable& armours = Family(FamilyManager::kTypeArmour);
    const PropertyBagGroupManager* manager = PropertyBagGroupManager::Instance();
    // Emptied first, because the loop below merges into the list by id and would otherwise keep
    // families from an earlier load.
    targetingPriorities.clear();
    attributes.EnterTable("targetting_priority");
    attributes.EnterTable("family_type_vs_armour_type");
    // The child count is asked for again on each pass, so the leaves at the end of the body must
    // bring the cursor back to this table.
    for (size_t entry = 0; entry < attributes.GetChildCount(); ++entry)
    {
        attributes.EnterChild(entry);
        std::string name;
        prop::GetStringWithDefault(attributes, "weapon_family", "", kMaxNameLength, name);
        const PropertyBagGroup* family =
            manager != nullptr && !name.empty() ? manager->GetGroup(name) : nullptr;
        // An entry with no name, or with a name that finds no group, gets id -1 and a null family.
        // FindTargetingPriorities uses the same -1 for a null family, so such an entry serves as
        // the one for weapons without a family.
        const int32_t id = family != nullptr ? static_cast<int32_t>(family->GetID()) : -1;
        auto found = std::lower_bound(targetingPriorities.begin(), targetingPriorities.end(), id,
                                      [](const TargetingPriority& p, int32_t key)
                                      { return p.familyID < key; });
        // Inserting at the lower bound keeps the ids ascending and unique. Entries with ids 7, 3,
        // 7 leave two records, 3 and 7. The iterator is taken from insert because the vector may
        // have moved its storage.
        if (found == targetingPriorities.end() || found->familyID != id)
        {
            found = targetingPriorities.insert(found, TargetingPriority{id, family, {}});
        }
        // Reached for a repeated family too, so the later entry replaces the earlier one
        // completely; types it leaves out go back to 0 and do not keep the earlier number.
        found->armourPriorities.assign(armours.typeNames.size(), 0.0f);
        attributes.EnterTable("armour_type_priorities");
        // No limits are passed here, and a priority may be negative, as for vehicles in the
        // header's example.
        for (size_t i = 0; i < armours.typeNames.size(); ++i)
        {
            prop::GetFloatWithDefault(attributes, armours.typeNames[i], 0.0f,
                                      found->armourPriorities[i]);
        }
        // Closes "armour_type_priorities"; the next call closes the entry.
        attributes.LeaveTable();
        attributes.LeaveTable();
    }
    // Closes "family_type_vs_armour_type", then "targetting_priority", so that the last field is
    // read from the bag's own table.
    attributes.LeaveTable();
    attributes.LeaveTable();
    meleeChaseSpreadWeighting =
        ReadFloat(attributes, "melee_chase_spread_weighting", 0.0f, 1.0f, 0.75f);
}

// Covers the three action lists that Load reads. A list added there needs its own call here, or it
// goes unchecked.
void CombatInfo::PostLoadValidate(const PropertyBagGroup& group)
{
    ActionInfoRegistry& registry = ActionInfoRegistry::Global();
    ValidateActionList(registry, group, onSuppressionActions);
    ValidateActionList(registry, group, onSuppressionActionsPvP);
    ValidateActionList(registry, group, onHunkerActions);
}

// The search uses the same id rule and ordering as Load; if the two differed, the binary search
// could miss entries that exist. The pointer refers into targetingPriorities and is valid only
// until that list changes, for instance through another Load.
const std::vector<float>* CombatInfo::FindTargetingPriorities(const PropertyBagGroup* family) const
{
    const int32_t id = family != nullptr ? static_cast<int32_t>(family->GetID()) : -1;
    // The entries are kept in ascending family id (Load).
    const auto found =
        std::lower_bound(targetingPriorities.begin(), targetingPriorities.end(), id,
                         [](const TargetingPriority& p, int32_t key) { return p.familyID < key; });
    // The lower bound may be the end or the next higher id: searching 5 among 3 and 7 stops at 7,
    // which is no match. The blueprint itself is compared as well, so an equal id alone is not
    // enough.
    if (found == targetingPriorities.end() || found->familyID != id || found->family != family)
    {
        return nullptr;
    }
    return &found->armourPriorities;
}

// Scales with the size of the entity: an allowance of 1.1 and a base size of 2 give 2.2. A null
// entity is accepted and counts as small.
float CombatInfo::GetMeleeWeaponRangeAllowance(const Entity* entity) const
{
    return meleeWeaponRangeAllowance * MeleeBaseSizeOf(entity);
}

// Uses the same base size as the range allowance, so the ratio between the two distances is the
// same for every entity.
float CombatInfo::GetMeleeChaseStopDistance(const Entity* entity) const
{
    return meleeWeaponChaseStopDistance * MeleeBaseSizeOf(entity);
}
}  // namespace ModTuning

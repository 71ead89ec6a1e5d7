/*
 * Reads how an entity takes damage, dies, leaves a wreck, falls unconscious and can be
 * resurrected. Load converts times and rates to ticks and settles conflicts between values of this
 * bag. PostLoadValidate checks the action lists and the names of other blueprints, and
 * CollectDependencies reports both. The wreck and the rebuilt entity are kept as names and looked
 * up through FindGroup at each use, so Load does not need those blueprints to be present.
 */
#include "game/gamemod/simulation/propertybags/healthextinfo.h"

#include <array>
#include <limits>

#include "engine/corvane/propertysystem/ipbgdependencycollector.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/simconversions.h"
#include "engine/debug/content.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"

const PropertyBagKey HealthExtInfo::kKey{"health_ext"};

namespace
{

// Null stands for three cases alike: no manager, an empty name and a name without a group. Callers
// that want to report a bad name must therefore test for the empty name themselves.
const PropertyBagGroup* FindGroup(const std::string& name)
{
    const PropertyBagGroupManager* manager = PropertyBagGroupManager::Instance();
    return manager != nullptr && !name.empty() ? manager->GetGroup(name) : nullptr;
}

int32_t ReadSecondsAsTicks(const AttributesInterface& attributes, const char* name, float maximum,
                           float defaultSeconds)
{
    // The limits apply to seconds, before the conversion. With ticks of a tenth of a second, the
    // default of 100 s for max_depreciation_time becomes 1000.
    float seconds = defaultSeconds;
    prop::GetFloatWithDefault(attributes, name, 0.0f, maximum, defaultSeconds, seconds);
    return SecondsToTicks()(seconds);
}

int32_t ReadWargearDropType(const AttributesInterface& attributes)
{
    // This empty family stands in when no manager exists, so the lookups below need no null check
    // and simply give -1. It is static, so the reference bound to it stays valid.
    static const FamilyTable kNoFamily;
    const FamilyManager* families = FamilyManager::Instance();
    const FamilyTable& drops =
        families != nullptr ? families->GetFamily(FamilyManager::kUnitWargearDropType) : kNoFamily;
    std::string name;
    // An absent key reads as "none" and takes the same path as a written name. If the family does
    // not list "none", even an absent key logs the error below and gives -1.
    prop::GetStringWithDefault(attributes, "wargear_drop_type", "none",
                               HealthExtInfo::kMaxEntityNameLength, name);
    const int32_t index = FindFamilyTypeIndex(drops, name);
    if (index >= 0)
    {
        return index;
    }
    dbContent::LogMessage(
        dbContent::MT_Error, dbContent::CT_Blueprint, attributes.GetRelativeName().c_str(),
        "Bad unit_wargear_drop_type enum %s while reading health_ext", name.c_str());
    return FindFamilyTypeIndex(drops, "none");  // -1 (no drop type) when the family has none
}
}  // namespace

void HealthExtInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    prop::GetFloatWithDefault(attributes, "hitpoints", 50.0f, hitpoints);
    prop::GetBoolWithDefault(attributes, "delete_when_dead", true, deleteWhenDead);
    prop::GetBoolWithDefault(attributes, "remove_from_pathfinding_on_death", true,
                             removeFromPathfindingOnDeath);
    prop::GetBoolWithDefault(attributes, "reveal_to_all_on_death", false, revealToAllOnDeath);
    float perSecond = 0.0f;
    prop::GetFloatWithDefault(attributes, "regeneration", 0.0f, perSecond);
    // The blueprint gives hitpoints per second, while the field holds the amount for one tick.
    regeneration = PerSecondToPerTick()(perSecond);
    prop::GetFloatWithDefault(attributes, "regeneration_in_combat_multiplier", 1.0f,
                              regenerationInCombatMultiplier);
    prop::GetBoolWithDefault(attributes, "regeneration_disabled", true, regenerationDisabled);
    prop::GetBoolWithDefault(attributes, "ui_can_scuttle", false, uiCanScuttle);
    prop::GetStringWithDefault(attributes, "wreck_entity", "", kMaxEntityNameLength, wreckEntity);
    prop::GetStringWithDefault(attributes, "rebuilt_entity", "", kMaxEntityNameLength,
                               rebuiltEntity);
    std::array<float, 2> offset{};
    prop::LoadVector(attributes, "wreck_offset", offset, std::array<float, 2>{});
    wreckOffset = Math::Vector2f{offset[0], offset[1]};
    prop::GetBoolWithDefault(attributes, "is_salvagable_wreck", false, salvageableWreck);
    prop::GetBoolWithDefault(attributes, "keep_wreck_ownership", false, keepWreckOwnership);
    prop::GetBoolWithDefault(attributes, "is_invincible", false, invincible);
    prop::GetBoolWithDefault(attributes, "is_invincible_team_weapon", false, invincibleTeamWeapon);
    prop::GetBoolWithDefault(attributes, "is_remotely_detonated", false, remotelyDetonated);
    prop::GetBoolWithDefault(attributes, "can_repair", false, canRepair);
    prop::GetBoolWithDefault(attributes, "receive_weapon_cover_modifiers", false,
                             receiveWeaponCoverModifiers);
    prop::GetFloatWithDefault(attributes, "death_fade_time", 0.0f, 10.0f, 0.0f, deathFadeTime);
    prop::LoadDCAKey(attributes, "pvp_on_revive_terrain_dca_action_name", reviveTerrainAction);
    float deathSeconds = 1.0f;
    prop::GetFloatWithDefault(attributes, "death_seconds", -1.0f, 20000.0f, 1.0f, deathSeconds);
    deathTime = SecondsToTicks()(deathSeconds);
    // The lower limit of -1 lets a blueprint ask for no death time. Any negative tick count
    // becomes the one value kNoDeathTime, so users of the field need to compare with that value
    // only.
    if (deathTime < 0)
    {
        deathTime = kNoDeathTime;
    }
    prop::GetBoolWithDefault(attributes, "death_ragdoll", false, deathRagdoll);
    ActionInfoRegistry& registry = ActionInfoRegistry::Global();
    // Each EnterTable needs its LeaveTable before the next key of the outer table is read, or the
    // later keys would be looked up inside the wrong table.
    attributes.EnterTable("death_actions");
    LoadActionList(deathActions, attributes, registry, true);
    attributes.LeaveTable();
    wargearDropType = ReadWargearDropType(attributes);

    attributes.EnterTable("unconscious_on_death");
    prop::GetBoolWithDefault(attributes, "enabled", false, unconsciousEnabled);
    prop::GetBoolWithDefault(attributes, "cause_squad_to_hunker", false, causeSquadToHunker);
    prop::GetFloatWithDefault(attributes, "health_ratio_to_revive", 0.1f, healthRatioToRevive);
    // The actions form a table of their own inside unconscious_on_death. Leaving it returns to
    // that table, where time_until_death and the multiplier are read next.
    attributes.EnterTable("actions");
    LoadActionList(unconsciousActions, attributes, registry, true);
    attributes.LeaveTable();
    float untilDeath = 0.0f;
    prop::GetFloatWithDefault(attributes, "time_until_death", 0.0f, untilDeath);
    timeUntilDeath = SecondsToTicks()(untilDeath);  // tenths of a second, saturating
    prop::GetFloatWithDefault(attributes, "regeneration_while_unconcious_multiplier", 1.0f,
                              regenerationWhileUnconsciousMultiplier);
    attributes.LeaveTable();
    // Being unconscious overrides the ragdoll: death_ragdoll = true together with enabled = true
    // ends as false. This has to follow both reads, or the blueprint value would overwrite the
    // result.
    if (unconsciousEnabled)
    {
        deathRagdoll = false;
    }

    // Only is_targetable is inside world_object; is_meleeable and is_auto_targetable are read from
    // the outer table again.
    attributes.EnterTable("world_object");
    prop::GetBoolWithDefault(attributes, "is_targetable", false, targetable);
    attributes.LeaveTable();
    prop::GetBoolWithDefault(attributes, "is_meleeable", true, meleeable);
    prop::GetBoolWithDefault(attributes, "is_auto_targetable", true, autoTargetable);
    // The upper limit is the largest float, so in effect only negative values are out of range.
    prop::GetFloatWithDefault(attributes, "rear_damage_multiplier", 0.0f,
                              std::numeric_limits<float>::max(), 1.0f, rearDamageMultiplier);
    ReadResourceAmount(attributes, "grant_resource_on_death", ResourceAmount{},
                       resourcesGrantedOnDeath);
    prop::GetBoolWithDefault(attributes, "grant_resource_to_owner_on_death", true, grantToOwner);
    prop::GetBoolWithDefault(attributes, "grant_resource_to_attacker_on_death", true,
                             grantToAttacker);

    attributes.EnterTable("resurrection");
    // The last argument but one is the amount used as default, here 500 in the first resource and
    // 0 in the others.
    ReadResourceAmount(attributes, "max_resurrect_cost", ResourceAmount{500.0f, 0.0f, 0.0f, 0.0f},
                       maxResurrectCost);
    ReadResourceAmount(attributes, "min_resurrect_cost", ResourceAmount{100.0f, 0.0f, 0.0f, 0.0f},
                       minResurrectCost);
    ReadResourceAmount(attributes, "per_level_resurrect_charge",
                       ResourceAmount{50.0f, 0.0f, 0.0f, 0.0f}, perLevelResurrectCost);
    maxDepreciationTime =
        ReadSecondsAsTicks(attributes, "max_depreciation_time", 200000.0f, 100.0f);
    minDepreciationTime = ReadSecondsAsTicks(attributes, "min_depreciation_time", 200000.0f, 10.0f);
    perLevelDepreciationTime =
        ReadSecondsAsTicks(attributes, "per_level_depreciation_time", 10000.0f, 5.0f);
    attributes.LeaveTable();
    // Keeps the minimum at or below the maximum. If a blueprint sets only max_depreciation_time =
    // 5, the default minimum of 10 s is larger, so the error is logged and both end at 5 s.
    if (maxDepreciationTime < minDepreciationTime)
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                              attributes.GetRelativeName().c_str(),
                              "min_depreciation_time > max_depreciation_time");
        minDepreciationTime = maxDepreciationTime;
    }
}

void HealthExtInfo::PostLoadValidate(const PropertyBagGroup& group)
{
    ActionInfoRegistry& registry = ActionInfoRegistry::Global();
    // Both lists are checked before the flag below is settled, so the unconscious actions are
    // validated even for an entity that cannot fall unconscious.
    ValidateActionList(registry, group, deathActions);
    ValidateActionList(registry, group, unconsciousActions);
    // The two settings exclude each other and the team weapon wins. It is settled here and not in
    // Load, so unconsciousEnabled is final only after this method has run.
    if (unconsciousEnabled && invincibleTeamWeapon)
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                              group.GetFilename().c_str(),
                              "Cannot be both an invicible squad weapon, and a unconciousable "
                              "entity (disable on death). Defauting to squad weapon");
        unconsciousEnabled = false;
    }
    // An empty name means no wreck and is no error. A name that finds nothing is only noted and
    // stays in the field, so later lookups must still expect null.
    if (!wreckEntity.empty() && FindGroup(wreckEntity) == nullptr)
    {
        dbContent::LogMessage(dbContent::MT_Note, dbContent::CT_Blueprint,
                              group.GetFilename().c_str(),
                              "The wreck entity %s, defined for %s, is not a valid blueprint.",
                              wreckEntity.c_str(), group.GetFilename().c_str());
    }
    if (!rebuiltEntity.empty() && FindGroup(rebuiltEntity) == nullptr)
    {
        dbContent::LogMessage(dbContent::MT_Note, dbContent::CT_Blueprint,
                              group.GetFilename().c_str(),
                              "The rebuilt entity %s, defined for %s, is not a valid blueprint.",
                              rebuiltEntity.c_str(), group.GetFilename().c_str());
    }
}

void HealthExtInfo::CollectDependencies(IPBGDependencyCollector& collector) const
{
    // Names that are empty or find no group are left out, so the collector receives only groups
    // that exist.
    for (const std::string* name : {&wreckEntity, &rebuiltEntity})
    {
        if (const PropertyBagGroup* group = FindGroup(*name))
        {
            collector.AddGroup(group);
        }
    }
    // The lists are passed by address and belong to this bag, so the bag must outlive any use of
    // those pointers.
    collector.AddActionList(&deathActions);
    collector.AddActionList(&unconsciousActions);
}

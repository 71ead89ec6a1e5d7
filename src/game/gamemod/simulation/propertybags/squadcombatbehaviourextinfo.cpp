/*
 * Reads the combat settings of a squad in one pass, converting times to ticks, the courage rate to
 * a per-tick value and plan names to blueprint groups. The reads depend on the table the
 * attributes currently stand in, so each EnterTable is paired with a LeaveTable. Load leaves the
 * shared weapon modifier alone; PostLoadValidate fetches it after checking the suppression
 * actions. CollectDependencies then reports those actions and the plans that were found.
 */
#include "game/gamemod/simulation/propertybags/squadcombatbehaviourextinfo.h"

#include <limits>
#include <string>

#include "engine/base/asciicase.h"
#include "engine/corvane/propertysystem/ipbgdependencycollector.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/simconversions.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/modifiers/modifiermanager.h"
#include "game/gamemod/simulation/modifiers/modifiernames.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"

const PropertyBagKey SquadCombatBehaviourExtInfo::kKey{"squad_combat_behaviour_ext"};

namespace
{
constexpr size_t kMaxNameLength = 255;

// The maximum is in seconds, since the value is limited before the conversion: "windup" with a
// maximum of 10000 may be 10000 seconds, not 10000 ticks. A missing entry gives 0.
int32_t ReadTicks(const AttributesInterface& attributes, const char* name, float maximum)
{
    float seconds = 0.0f;
    prop::GetFloatWithDefault(attributes, name, 0.0f, maximum, 0.0f, seconds);
    return SecondsToTicks()(seconds);
}

// A blueprint of any type looked up by name; null, silently, for none.
const PropertyBagGroup* ReadPlan(const AttributesInterface& attributes, const char* name)
{
    std::string text;
    prop::GetStringWithDefault(attributes, name, "", kMaxNameLength, text);
    const PropertyBagGroupManager* manager = PropertyBagGroupManager::Instance();
    // An empty name or an absent manager skips the lookup, so a plan that is not set simply stays
    // null.
    return manager != nullptr && !text.empty() ? manager->GetGroup(text) : nullptr;
}
}  // namespace

void SquadCombatBehaviourExtInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    prop::GetBoolWithDefault(attributes, "can_retreat", true, canRetreat);
    attributes.EnterTable("accuracy_windup");
    prop::GetFloatWithDefault(attributes, "initial", 0.0f, 1.0f, 1.0f, accuracyWindupInitial);
    accuracyWindup = ReadTicks(attributes, "windup", 10000.0f);
    attributes.LeaveTable();
    attributes.EnterTable("suppression");
    prop::GetBoolWithDefault(attributes, "can_be_suppressed", false, canBeSuppressed);
    prop::GetFloatWithDefault(attributes, "starting_courage", 0.0f, 10000.0f, 100.0f,
                              startingCourage);
    // Read into a local because the file gives a rate per second while the field holds one per
    // tick; the default of 10 per second goes with the field's initial 1 per tick.
    float regenPerSecond = 10.0f;
    prop::GetFloatWithDefault(attributes, "courage_regen_rate", 0.0f, 10000.0f, 10.0f,
                              regenPerSecond);
    courageRegenRate = PerSecondToPerTick()(regenPerSecond);
    prop::GetFloatWithDefault(attributes, "suppression_resistance", 0.0f, 1.0f, 0.0f,
                              suppressionResistance);
    prop::GetBoolWithDefault(attributes, "disable_moving_firing_while_suppressed", true,
                             disableMovingFiringWhileSuppressed);
    // This table lies inside "suppression", hence the two LeaveTable calls after it. With one
    // missing, "weapon_stance" and the entries after it would be looked up in the wrong table.
    attributes.EnterTable("suppressed_activate_actions");
    LoadActionList(suppressedActivateActions, attributes, ActionInfoRegistry::Global(), false);
    attributes.LeaveTable();
    attributes.LeaveTable();
    std::string stance;
    prop::GetStringWithDefault(attributes, "weapon_stance", "", kMaxNameLength, stance);
    // Case does not matter, so "Melee" also gives 1; an unknown stance gives 0 without a message.
    weaponStance = base::EqualsNoCase(stance, "melee") ? 1 : 0;
    prop::GetFloatWithDefault(attributes, "melee_leash_distance", 0.0f, 500.0f, 60.0f,
                              meleeLeashDistance);
    // Unlike the other distances, this one has no practical upper limit; only negative values fall
    // outside its range.
    prop::GetFloatWithDefault(attributes, "melee_idle_leash_distance", 0.0f,
                              std::numeric_limits<float>::max(), 500.0f, meleeIdleLeashDistance);
    prop::GetFloatWithDefault(attributes, "idle_leash_distance", 0.0f, 100000.0f, 0.0f,
                              idleLeashDistance);
    prop::GetFloatWithDefault(attributes, "call_for_help_distance", 0.0f, 100000.0f, 0.0f,
                              callForHelpDistance);
    inMeleeTimeOverride = ReadTicks(attributes, "in_melee_time_override", 100000.0f);
    prop::GetBoolWithDefault(attributes, "reveal_self_attacker_time_use", false,
                             revealSelfAttackerTimeUse);
    revealSelfAttackerTime = ReadTicks(attributes, "reveal_self_attacker_time", 10000.0f);
    attributes.EnterTable("plans");
    idleRetaliationPlan = ReadPlan(attributes, "idle_retaliation_plan");
    rangedAttackPlan = ReadPlan(attributes, "ranged_attack_plan");
    setupWeaponAttackPlan = ReadPlan(attributes, "setup_weapon_attack_plan");
    meleePlan = ReadPlan(attributes, "melee_plan");
    attributes.LeaveTable();
}

// The definition is the same on each call, and the source only names the blueprint on whose behalf
// it is made. That is what lets the manager hand the same record to each bag; a value taken from
// the bag would break the sharing.
const Modifier* SquadCombatBehaviourExtInfo::GetOrCreateDisableMovingFiringModifier(
    const char* source)
{
    ModifierManager* manager = ModifierManager::Instance();
    if (manager == nullptr)
    {
        // The blueprint manager may be absent too; then the error goes unreported and the result
        // is still null.
        if (PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance())
        {
            groups->AddLoadError(source,
                                 "squad_combat_behaviour_ext needs the modifier "
                                 "manager, which does not exist");
        }
        return nullptr;
    }
    Modifier::Definition definition;
    definition.value = 1.0f;
    definition.kindIndex = static_cast<uint32_t>(
        FindWeaponModifier("modifiers\\weapon_modifiers\\disable_moving_firing_modifier"));
    definition.applicationType = Modifier::AT_Weapon;
    definition.targetFamily = Modifier::TF_Weapon;
    definition.targetTypeName = "hardpoint_01";
    definition.usageType = Modifier::UT_Enable;
    definition.exclusive = true;
    // The exclusive type is looked up by name in the modifier family, so the families have to be
    // loaded before this call.
    definition.exclusiveType = FindFamilyTypeIndex(FamilyManager::kTypeModifier, "tp_modifier");
    definition.showDecorator = true;
    return manager->GetOrCreateModifier(definition, "disable_moving_firing_modifier", source);
}

void SquadCombatBehaviourExtInfo::PostLoadValidate(const PropertyBagGroup& group)
{
    ValidateActionList(ActionInfoRegistry::Global(), group, suppressedActivateActions);
    // Stays null when there is no modifier manager, so code that uses the field has to allow for
    // that.
    disableMovingFiringModifier =
        GetOrCreateDisableMovingFiringModifier(group.GetFilename().c_str());
}

void SquadCombatBehaviourExtInfo::CollectDependencies(IPBGDependencyCollector& collector) const
{
    collector.AddActionList(&suppressedActivateActions);
    for (const PropertyBagGroup* plan :
         {idleRetaliationPlan, rangedAttackPlan, setupWeaponAttackPlan, meleePlan})
    {
        // Plans are optional, and a name that matched no group also left null here, so only those
        // found are reported.
        if (plan != nullptr)
        {
            collector.AddGroup(plan);
        }
    }
}

/*
 * Loads an entity's camouflage settings, then checks its action lists and reports them as
 * dependencies. Load reads flags and numbers, turns times from seconds into ticks, fills six
 * action lists through the global action registry and resolves the effect name to a blueprint.
 * PostLoadValidate works on the lists Load has filled, so it has to come after it. Each of the
 * three methods names the six lists itself, so a new list must be added to all three.
 */
#include "game/gamemod/simulation/propertybags/camouflageextinfo.h"

#include <string>

#include "engine/corvane/propertysystem/ipbgdependencycollector.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/simconversions.h"
#include "engine/debug/content.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"

const PropertyBagKey CamouflageExtInfo::kKey{"camouflage_ext"};

namespace
{
constexpr size_t kMaxEffectNameLength = 511;

// Takes a maximum as well as a minimum, because the first strike cooldown is limited to 100
// seconds and the other times to 10000. The default is 0 for all of them.
int32_t ReadTicks(AttributesInterface& attributes, const char* key, float minimum, float maximum)
{
    float seconds = 0.0f;
    prop::GetFloatWithDefault(attributes, key, minimum, maximum, 0.0f, seconds);
    return SecondsToTicks()(seconds);
}
}  // namespace

void CamouflageExtInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    prop::GetBoolWithDefault(attributes, "must_be_fully_constructed", false,
                             mustBeFullyConstructed);
    // The minimum of -1 lets this time be negative, unlike the other times read here.
    revertTimeOnDetection = ReadTicks(attributes, "revert_time_on_detection", -1.0f, 10000.0f);
    revertTime = ReadTicks(attributes, "revert_time", 0.0f, 10000.0f);
    // This read passes only the default 2 and no range, so code using the multiplier can't count
    // on limits from here. The attack priority below is read the same way.
    prop::GetFloatWithDefault(attributes, "revert_multiplier", 2.0f, revertMultiplier);
    revertMax = ReadTicks(attributes, "revert_max", 0.0f, 10000.0f);
    revealDuration = ReadTicks(attributes, "reveal_duration", 0.0f, 10000.0f);
    prop::GetBoolWithDefault(attributes, "revealed_only_by_detectors", false,
                             revealedOnlyByDetectors);
    prop::GetBoolWithDefault(attributes, "cannot_be_revealed", false, cannotBeRevealed);
    prop::GetFloatWithDefault(attributes, "attack_priority", 0.0f, attackPriority);
    prop::GetBoolWithDefault(attributes, "permanently_activated", false, permanentlyActivated);
    ActionInfoRegistry& registry = ActionInfoRegistry::Global();
    LoadActionListInTable(firstStrikeActions, attributes, registry, "first_strike_actions");
    LoadActionListInTable(firstStrikeActionsOnTarget, attributes, registry,
                          "first_strike_actions_on_target");
    firstStrikeActionsCooldown =
        ReadTicks(attributes, "first_strike_actions_cooldown", 0.0f, 100.0f);
    LoadActionListInTable(onConcealedActions, attributes, registry, "on_concealed_actions");
    LoadActionListInTable(onPartiallyRevealedActions, attributes, registry,
                          "on_partially_revealed_actions");
    LoadActionListInTable(onRevealedActions, attributes, registry, "on_revealed_actions");
    LoadActionListInTable(onOffActions, attributes, registry, "on_off_actions");

    std::string effect;
    prop::GetStringWithDefault(attributes, "camouflage_fx", "", kMaxEffectNameLength, effect);
    // Cleared before the lookup, so that a reload with no effect name, or without a group manager,
    // doesn't keep the pointer of the load before.
    camouflageEffect = nullptr;
    // A missing effect is reported but doesn't stop the load: the pointer stays null and the
    // animator override is still read. Readers of the effect must therefore handle null.
    if (effect.empty())
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                              attributes.GetRelativeName().c_str(),
                              "camouflage_fx: Missing Camouflage FX!");
    }
    else if (const PropertyBagGroupManager* manager = PropertyBagGroupManager::Instance())
    {
        camouflageEffect = manager->GetGroup(effect);
    }
    prop::LoadDCAKey(attributes, "animator_override", animatorOverride);
}

void CamouflageExtInfo::PostLoadValidate(const PropertyBagGroup& group)
{
    ActionInfoRegistry& registry = ActionInfoRegistry::Global();
    // The loop holds pointers to the members, so validation changes the lists in place and later
    // readers see only what is left.
    for (ActionList* list : {&firstStrikeActions, &firstStrikeActionsOnTarget, &onConcealedActions,
                             &onPartiallyRevealedActions, &onRevealedActions, &onOffActions})
    {
        ValidateActionList(registry, group, *list);
    }
}

void CamouflageExtInfo::CollectDependencies(IPBGDependencyCollector& collector) const
{
    for (const ActionList* list :
         {&firstStrikeActions, &firstStrikeActionsOnTarget, &onConcealedActions,
          &onPartiallyRevealedActions, &onRevealedActions, &onOffActions})
    {
        collector.AddActionList(list);
    }
}

/*
 * Fills the hold settings from the blueprint table in the form play uses: seconds become ticks,
 * family names become indices, and the firing angle gets a precomputed cosine. Load moves through
 * nested tables in the attributes object, so each EnterTable or EnterChild needs its LeaveTable
 * before outer keys are read again. PostLoadValidate then checks the action lists Load filled, and
 * CollectDependencies reports the same lists. Name lookups need the family manager to exist before
 * Load runs.
 */
#include "game/gamemod/simulation/propertybags/holdextinfo.h"

#include "engine/corvane/propertysystem/ipbgdependencycollector.h"
#include "engine/corvane/simconversions.h"
#include "engine/debug/content.h"
#include "engine/numbrel/detmath.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/modifiers/modifiermanager.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"

const PropertyBagKey HoldExtInfo::kKey{"hold_ext"};

namespace
{
constexpr size_t kMaxNameLength = 255;
// Half of a degree in radians: cos(angle * this) is the cosine of half the angle.
constexpr float kHalfDegreeInRadians = 0.008726646f;

// Gives a default-built table when no family manager exists, so callers need no null test. That
// table is static because the returned reference outlives the call.
const FamilyTable& Family(FamilyManager::Family family)
{
    static const FamilyTable kNoFamily;
    const FamilyManager* families = FamilyManager::Instance();
    return families != nullptr ? families->GetFamily(family) : kNoFamily;
}

// The limits and the default are in seconds and apply before the conversion to ticks. The header's
// defaults show the scale: 1 second for loadTime is 10 ticks, 0.5 for activationTime is 5. A
// changed default has to be changed in both places.
int32_t ReadTicks(AttributesInterface& attributes, const char* key, float minimum, float maximum,
                  float defaultSeconds)
{
    float seconds = defaultSeconds;
    prop::GetFloatWithDefault(attributes, key, minimum, maximum, defaultSeconds, seconds);
    return SecondsToTicks()(seconds);
}
}  // namespace

void HoldExtInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    prop::GetBoolWithDefault(attributes, "attack_through_building", true, attackThroughBuilding);
    prop::GetIntWithDefault(attributes, "num_slots", 0, 100, 12, numSlots);
    prop::GetIntWithDefault(attributes, "num_squad_slots", 0, 100, 4, numSquadSlots);
    loadTime = ReadTicks(attributes, "load_seconds", 0.0f, 10.0f, 1.0f);
    unloadTime = ReadTicks(attributes, "unload_seconds", 0.0f, 10000.0f, 0.0f);
    maxLoadTime = ReadTicks(attributes, "max_load_seconds", 0.0f, 10000.0f, 5.0f);
    minHoldTime = ReadTicks(attributes, "min_hold_seconds", 0.0f, 10000.0f, 0.0f);
    activationTime = ReadTicks(attributes, "activation_time", 0.1f, 10.0f, 0.5f);
    prop::GetFloatWithDefault(attributes, "approach_distance", 1.0f, 100.0f, 3.0f,
                              approachDistance);
    prop::GetFloatWithDefault(attributes, "threshold_size", 0.0f, thresholdSize);
    prop::GetFloatWithDefault(attributes, "squad_damage_multiplier", 0.0f, 10.0f, 1.0f,
                              squadDamageMultiplier);
    prop::GetBoolWithDefault(attributes, "can_do_facing", false, canDoFacing);
    uiSetFacing = FacingArrowDisplay{};
    ReadFacingArrowDisplay(uiSetFacing, "ui_setfacing", attributes);

    const FamilyTable& holdTypes = Family(FamilyManager::kHoldType);
    // Emptied first because the loop appends; a second Load on this object would otherwise double
    // the list.
    acceptableTypes.clear();
    attributes.EnterTable("acceptable_types");
    const size_t count = attributes.GetChildCount();
    for (size_t i = 0; i < count; ++i)
    {
        std::string name;
        prop::GetStringAtIndexWithDefault(attributes, i, "", kMaxNameLength, name);
        // Empty and unknown names are skipped without a message, so the result can be shorter than
        // the table. If hold_infantry has index 2, { "", "hold_infantry" } yields one element, 2.
        // A repeated name is stored twice.
        const int32_t index = name.empty() ? -1 : FindFamilyTypeIndex(holdTypes, name);
        if (index >= 0)
        {
            acceptableTypes.push_back(index);
        }
    }
    attributes.LeaveTable();

    attributes.EnterTable("on_loading_modifiers");
    LoadModifierList(onLoadingModifiers, attributes);
    attributes.LeaveTable();
    ActionInfoRegistry& registry = ActionInfoRegistry::Global();
    LoadActionListInTable(onLoadedActions, attributes, registry, "on_loaded_actions");
    LoadActionListInTable(onDeathActions, attributes, registry, "on_death_actions");

    prop::GetFloatWithDefault(attributes, "angle_of_fire", 0.0f, angleOfFire);
    // The constant already halves the angle: 120 degrees times 0.008726646 is about 1.047 radians,
    // whose cosine is 0.5. An angle of 0 gives 1, the member's default.
    angleOfFireCosine = Numbrel::Cos(angleOfFire * kHalfDegreeInRadians);
    prop::GetBoolWithDefault(attributes, "revert_ownership", true, revertOwnership);
    prop::GetBoolWithDefault(attributes, "permit_enemy_entrance_if_empty", false,
                             permitEnemyEntranceIfEmpty);
    prop::GetBoolWithDefault(attributes, "can_attack_occupant", true, canAttackOccupant);

    std::string cover;
    prop::GetStringWithDefault(attributes, "cover_type", "tp_garrison_cover", kMaxNameLength,
                               cover);
    // Unlike an unknown hold type, an unknown cover name is reported, and index 0 replaces it so
    // that coverType never stays negative. The default name goes through the same lookup, so it
    // too must exist in the family.
    coverType = FindFamilyTypeIndex(Family(FamilyManager::kTypeCover), cover);
    if (coverType < 0)
    {
        dbContent::LogMessage(dbContent::MT_Note, dbContent::CT_Blueprint,
                              attributes.GetRelativeName().c_str(),
                              "WARNING: Invalid cover_type in HoldExtInfo (%s)", cover.c_str());
        coverType = 0;
    }

    prop::LoadDCAKey(attributes, "disable_slot_effect", disableSlotEffect);
    prop::LoadDCAKey(attributes, "fx_loading_entity", fxLoadingEntity);
    prop::LoadDCAKey(attributes, "fx_loading_hold", fxLoadingHold);
    prop::LoadDCAKey(attributes, "fx_unloading_entity", fxUnloadingEntity);
    prop::LoadDCAKey(attributes, "fx_unloading_hold", fxUnloadingHold);
    prop::GetFloatWithDefault(attributes, "throw_entities_on_death_chance", 0.0f,
                              throwEntitiesOnDeathChance);
    prop::GetBoolWithDefault(attributes, "shared_hold", false, sharedHold);
    prop::GetBoolWithDefault(attributes, "shared_hold_automatically_tunnel", false,
                             sharedHoldAutomaticallyTunnel);

    // Cleared outside the test, so a blueprint without the table ends with an empty list.
    hardpointActivationList.clear();
    if (attributes.HasTable("hardpoint_activation_list"))
    {
        attributes.EnterTable("hardpoint_activation_list");
        const size_t entries = attributes.GetChildCount();
        for (size_t i = 0; i < entries; ++i)
        {
            // Each child is entered as a table of its own, so both keys are looked up within this
            // entry. An empty entry gives hardpoint 0 with 1 squad.
            attributes.EnterChild(i);
            HardpointActivation entry;
            prop::GetIntWithDefault(attributes, "hardpoint_index", 0, entry.hardpointIndex);
            prop::GetIntWithDefault(attributes, "squad_count", 1, entry.squadCount);
            hardpointActivationList.push_back(entry);
            attributes.LeaveTable();
        }
        attributes.LeaveTable();
    }

    garrisonActions.clear();
    if (attributes.HasTable("garrison_actions"))
    {
        attributes.EnterTable("garrison_actions");
        const size_t entries = attributes.GetChildCount();
        for (size_t i = 0; i < entries; ++i)
        {
            attributes.EnterChild(i);
            // Built in place and filled through the reference, which holds only until the next
            // emplace_back, as that may move the elements.
            GarrisonActions& entry = garrisonActions.emplace_back();
            prop::GetIntWithDefault(attributes, "squad_count", 1, entry.squadCount);
            LoadActionListInTable(entry.actions, attributes, registry, "actions");
            attributes.LeaveTable();
        }
        attributes.LeaveTable();
    }
}

void HoldExtInfo::PostLoadValidate(const PropertyBagGroup& group)
{
    ActionInfoRegistry& registry = ActionInfoRegistry::Global();
    ValidateActionList(registry, group, onLoadedActions);
    ValidateActionList(registry, group, onDeathActions);
    // Taken by non-const reference, since validation may drop actions and a copy would lose that
    // change.
    for (GarrisonActions& entry : garrisonActions)
    {
        ValidateActionList(registry, group, entry.actions);
    }
}

// Names the same lists as PostLoadValidate; an action list added to this class needs an entry in
// both.
void HoldExtInfo::CollectDependencies(IPBGDependencyCollector& collector) const
{
    collector.AddActionList(&onLoadedActions);
    collector.AddActionList(&onDeathActions);
    for (const GarrisonActions& entry : garrisonActions)
    {
        collector.AddActionList(&entry.actions);
    }
}

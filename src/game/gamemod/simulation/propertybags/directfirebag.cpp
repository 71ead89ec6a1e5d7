/*
 * Loads the action lists, aiming flags, cursor keys and overheat rules of a direct-fire blueprint.
 * Times and rates are written in seconds in the file and converted to simulation steps while
 * loading, so the fields can be used per step without further conversion. Load fills the four
 * action lists through the global action registry, and PostLoadValidate later checks the same four
 * against it; a list added to one needs adding to the other.
 */
#include "game/gamemod/simulation/propertybags/directfirebag.h"

#include <limits>
#include <string>

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/simconversions.h"
#include "engine/debug/content.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"

const PropertyBagKey DirectFireBag::kKey{"direct_fire_bag", false};

namespace
{
// As an upper bound this leaves only the lower limit of 0 in effect for finite values.
constexpr float kLargest = std::numeric_limits<float>::max();
constexpr const char* kCursorList = "ui_directfire_cursor_info";

// Reads a duration with a range of 0 to 1000 seconds and a default of 0, and returns it in
// simulation steps.
int32_t ReadSteps(const AttributesInterface& attributes, const char* name)
{
    float seconds = 0.0f;
    prop::GetFloatWithDefault(attributes, name, 0.0f, 1000.0f, 0.0f, seconds);
    return SecondsToTicks()(seconds);
}
}  // namespace

void DirectFireBag::Load(AttributesInterface& attributes, const PropertyBagGroup& group)
{
    ActionInfoRegistry& registry = ActionInfoRegistry::Global();
    prop::GetBoolWithDefault(attributes, "target_entity", false, targetEntity);
    LoadActionListInTable(onActivateAbilitySelfActions, attributes, registry,
                          "on_activate_ability_self_actions");
    LoadActionListInTable(onActivateUpgradeSelfActions, attributes, registry,
                          "on_activate_upgrade_self_actions");
    LoadActionListInTable(onLeftClickActions, attributes, registry, "on_left_click_actions");
    prop::GetBoolWithDefault(attributes, "always_face_target_while_aiming", true,
                             alwaysFaceTargetWhileAiming);
    prop::GetBoolWithDefault(attributes, "always_try_face_target_when_aiming_out_of_angle", true,
                             alwaysTryFaceTargetWhenAimingOutOfAngle);

    cursorKeys.clear();
    attributes.EnterTable(kCursorList);
    for (size_t i = 0; i < attributes.GetChildCount(); ++i)
    {
        std::string name;
        if (!prop::GetStringAtIndexWithDefault(attributes, i, "", kMaxCursorNameLength, name))
        {
            dbContent::LogMessage(
                dbContent::MT_Note, dbContent::CT_Blueprint, group.GetFilename().c_str(),
                "Error loading index %d of attribute %s", static_cast<int>(i), kCursorList);
            // The failed entry still takes a slot, so the cursors after it keep their positions:
            // if the second of three fails, the third stays at index 2.
            cursorKeys.push_back(dca::Key::INVALID);
            continue;
        }
        // An empty name takes a slot too, with the invalid key.
        cursorKeys.push_back(name.empty() ? dca::Key::INVALID : dca::GetKey(name));
    }
    attributes.LeaveTable();
    // Guarantees at least one element, so reading the first cursor key works even for a blueprint
    // that lists none.
    if (cursorKeys.empty())
    {
        cursorKeys.push_back(dca::Key::INVALID);
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                              group.GetFilename().c_str(), "No cursors defined!");
    }

    attributes.EnterTable("overheat");
    prop::GetBoolWithDefault(attributes, "enable", true, overheatEnabled);
    prop::GetFloatWithDefault(attributes, "heat_max", 0.0f, kLargest, 0.0f, heatMax);
    prop::GetFloatWithDefault(attributes, "heat_per_shot", 0.0f, kLargest, 0.0f, heatPerShot);
    heatRecoveryDelay = ReadSteps(attributes, "heat_recovery_delay");
    float perSecond = 0.0f;
    prop::GetFloatWithDefault(attributes, "heat_recovery_per_second", 0.0f, kLargest, 0.0f,
                              perSecond);
    // A rate shrinks when taken per step, whereas the delays grow: if a second had 10 steps, a
    // recovery of 20 per second would become 2 per step, and a delay of 1 second would become 10
    // steps.
    heatRecoveryPerStep = PerSecondToPerTick()(perSecond);
    // Read without a range, unlike the heat values above.
    prop::GetFloatWithDefault(attributes, "overheat_threshold", 0.0f, overheatThreshold);
    overheatRecoveryDelay = ReadSteps(attributes, "overheat_recovery_delay");
    prop::GetFloatWithDefault(attributes, "overheat_threshold_chance", 0.0f, 100.0f, 0.0f,
                              overheatThresholdChance);
    LoadActionListInTable(overheatActions, attributes, registry, "overheat_actions");
    attributes.LeaveTable();
}

// Separate from Load because validation takes the group whose bags have been loaded; the overheat
// list is checked even when overheating is disabled.
void DirectFireBag::PostLoadValidate(const PropertyBagGroup& group)
{
    ActionInfoRegistry& registry = ActionInfoRegistry::Global();
    ValidateActionList(registry, group, onActivateAbilitySelfActions);
    ValidateActionList(registry, group, onActivateUpgradeSelfActions);
    ValidateActionList(registry, group, onLeftClickActions);
    ValidateActionList(registry, group, overheatActions);
}

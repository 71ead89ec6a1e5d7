/*
 * Reads the global hold tuning: flags, ejection force and angle, and the two window approach
 * settings, which end up in different units.
 */
#include "game/gamemod/simulation/propertybags/holdinfo.h"

#include "engine/corvane/simconversions.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"

namespace ModTuning
{
const PropertyBagKey HoldInfo::kKey{"hold"};

void HoldInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    prop::GetBoolWithDefault(attributes, "attack_through_building", true, attackThroughBuilding);
    prop::GetBoolWithDefault(attributes, "target_vulnerable", false, targetVulnerable);
    // Without this table the four members keep what they held before, which in a new object is the
    // header's defaults.
    if (attributes.HasTable("forced_ejection"))
    {
        attributes.EnterTable("forced_ejection");
        prop::GetFloatWithDefault(attributes, "force_min", 200.0f, forcedEjectionForceMin);
        prop::GetFloatWithDefault(attributes, "force_max", 2000.0f, forcedEjectionForceMax);
        prop::GetFloatWithDefault(attributes, "angle_min", 20.0f, forcedEjectionAngleMin);
        prop::GetFloatWithDefault(attributes, "angle_max", 60.0f, forcedEjectionAngleMax);
        attributes.LeaveTable();
    }
    prop::GetFloatWithDefault(attributes, "window_approach_speed_regular_weapon", 1.0f,
                              windowApproachSpeedRegularWeapon);
    float seconds = 2.0f;
    prop::GetFloatWithDefault(attributes, "window_approach_speed_heavy_weapon", 0.0f, 10.0f, 2.0f,
                              seconds);
    // Only the heavy weapon value is a time: the default 2 seconds is stored as 20.0 ticks, while
    // the regular one stays an unconverted share.
    windowApproachSpeedHeavyWeapon = static_cast<float>(SecondsToTicks()(seconds));
}
}  // namespace ModTuning

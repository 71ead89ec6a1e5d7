/*
 * Fills the building tuning from its property bag, one keyed read per field, each with the range
 * it passes. Camouflage times take a detour through ReadTicks, which turns the blueprint's seconds
 * into ticks before they are stored. The break formation release distance has no key of its own
 * and is computed from the distance read just before it.
 */
#include "game/gamemod/simulation/propertybags/buildinginfo.h"

#include "engine/corvane/simconversions.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"

namespace ModTuning
{
const PropertyBagKey BuildingInfo::kKey{"building_info"};

namespace
{
// A missing key gives 0 seconds. The caller picks the minimum, while the maximum is 1000 seconds
// for all times of this bag.
int32_t ReadTicks(const AttributesInterface& attributes, const char* name, float minimum)
{
    float seconds = 0.0f;
    prop::GetFloatWithDefault(attributes, name, minimum, 1000.0f, 0.0f, seconds);
    return SecondsToTicks()(seconds);
}
}  // namespace

void BuildingInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    // The two-number reads: default 0, maximum as given.
    prop::GetFloatWithDefault(attributes, "build_decrease", 0.0f, 1.0f, buildDecrease);
    prop::GetFloatWithDefault(attributes, "start_health_percent", 0.0f, 1.0f, startHealthPercent);
    // Reset as a whole, so that nothing from an earlier load stays in a member the two reads below
    // don't set.
    salvageRefund = ResourceAmount{};
    prop::GetFloatWithDefault(attributes, "requisition_back_percentage", 0.0f, 1.0f,
                              salvageRefund.requisition);
    prop::GetFloatWithDefault(attributes, "power_back_percentage", 0.0f, 1.0f, salvageRefund.power);
    prop::GetFloatWithDefault(attributes, "no_build_distance", 0.0f, 1000.0f, noBuildDistance);

    prop::GetFloatWithDefault(attributes, "break_formation_distance", 0.0f, 1000.0f, 8.0f,
                              breakFormationDistance);
    // Must follow the read above, since it builds on the value just stored: the default 8 gives 8
    // + 5 = 13.
    breakFormationReleaseDistance = breakFormationDistance + kBreakFormationReleaseMargin;

    prop::GetFloatWithDefault(attributes, "garrison_camouflage_detect_radius", 1.0f, 100.0f, 20.0f,
                              garrisonCamouflageDetectRadius);
    prop::GetFloatWithDefault(attributes, "garrison_camouflage_revert_multiplier", 0.0f, 100.0f,
                              1.0f, revertMultiplier);
    prop::GetFloatWithDefault(attributes, "garrison_camouflage_attack_priority", 0.0f, 100.0f, 0.0f,
                              attackPriority);
    // The only time here with a minimum below zero, so readers of this field must expect a
    // negative tick count.
    revertTimeOnDetection =
        ReadTicks(attributes, "garrison_camouflage_revert_time_on_detection", -1.0f);
    revertTime = ReadTicks(attributes, "garrison_camouflage_revert_time", 0.0f);
    revertMax = ReadTicks(attributes, "garrison_camouflage_revert_max", 0.0f);
    revealDuration = ReadTicks(attributes, "garrison_camouflage_reveal_duration", 0.0f);
}
}  // namespace ModTuning

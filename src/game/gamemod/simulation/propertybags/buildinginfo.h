#pragma once

// The building bag of the tuning blueprint ("building_info", group type 7, required): how
// construction and salvage go, and the camouflage of garrisoned buildings. Times are kept in
// ticks.
//
//   building_info = {
//       build_decrease = 0.5, start_health_percent = 0.1,       -- fractions 0..1
//       requisition_back_percentage = 0.5, power_back_percentage = 0.25,
//       no_build_distance = 10, break_formation_distance = 8,
//       garrison_camouflage_detect_radius = 20, garrison_camouflage_revert_time = 5,
//       garrison_camouflage_revert_time_on_detection = 2, garrison_camouflage_revert_max = 30,
//       garrison_camouflage_reveal_duration = 3, garrison_camouflage_revert_multiplier = 1,
//       garrison_camouflage_attack_priority = 0,
//   }

#include <cstdint>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"
#include "game/gamemod/simulation/propertybags/resourceamount.h"

namespace ModTuning
{
class BuildingInfo final : public PropertyBagTemplate<BuildingInfo, BGT_Tuning, true>
{
public:
    static const PropertyBagKey kKey;
    static constexpr float kBreakFormationReleaseMargin = 5.0f;

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;

    // Construction and salvage
    float buildDecrease = 0.0f;
    float startHealthPercent = 0.0f;
    float noBuildDistance = 0.0f;
    float breakFormationDistance = 8.0f;
    float breakFormationReleaseDistance = 13.0f;  // the distance plus the margin
    ResourceAmount salvageRefund;                 // fractions of requisition and power

    // Garrison camouflage
    float garrisonCamouflageDetectRadius = 20.0f;
    int32_t revertTimeOnDetection = 0;  // ticks
    int32_t revertTime = 0;             // ticks
    float revertMultiplier = 1.0f;
    int32_t revertMax = 0;       // ticks
    int32_t revealDuration = 0;  // ticks
    float attackPriority = 0.0f;
};
}  // namespace ModTuning

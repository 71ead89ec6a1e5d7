#pragma once

// The hold bag of the tuning blueprint ("hold", group type 7, required): the global hold
// settings, and how fast a unit takes its place at a window of a building it garrisons.
//
//   hold = {
//       attack_through_building = true,
//       target_vulnerable = false,
//       forced_ejection = { force_min = 200, force_max = 2000, angle_min = 20, angle_max = 60 },
//       window_approach_speed_regular_weapon = 0.6,  -- share of the hold's activation time
//       window_approach_speed_heavy_weapon = 2,      -- seconds, 0..10
//   }

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"

namespace ModTuning
{
class HoldInfo final : public PropertyBagTemplate<HoldInfo, BGT_Tuning, true>
{
public:
    static const PropertyBagKey kKey;

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;

    bool attackThroughBuilding = true;
    bool targetVulnerable = false;
    // How hard and how steeply an occupant is thrown out of a hold.
    float forcedEjectionForceMin = 200.0f;
    float forcedEjectionForceMax = 2000.0f;
    float forcedEjectionAngleMin = 20.0f;
    float forcedEjectionAngleMax = 60.0f;
    // A unit with a regular weapon takes between this share and the whole of the hold's
    // activation time.
    float windowApproachSpeedRegularWeapon = 1.0f;
    // A unit with a weapon to set up takes this long, in ticks (kept as a float).
    float windowApproachSpeedHeavyWeapon = 20.0f;
};
}  // namespace ModTuning

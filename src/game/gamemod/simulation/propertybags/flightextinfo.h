#pragma once

// A flying mover ("flight_ext", group type 0, not required): speed, turning radius, heights and
// the weapon used when it crashes.
//
//   flight_ext = { speed = 5, turn_radius = 120, height_target = 10, height_initial = 30,
//                  crash_weapon_name = "weapons\weapon\crash" }

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"

class FlightExtInfo final : public PropertyBagTemplate<FlightExtInfo, BGT_Entity, false>
{
public:
    static const PropertyBagKey kKey;

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;
    void PostLoadValidate(const PropertyBagGroup& group) override;
    void CollectDependencies(IPBGDependencyCollector& collector) const override;

    float speed = 5.0f;
    float turnRadius = 120.0f;
    float initialHeight = 30.0f;  // never below the target height
    float targetHeight = 10.0f;
    const PropertyBagGroup* crashWeapon = nullptr;
};

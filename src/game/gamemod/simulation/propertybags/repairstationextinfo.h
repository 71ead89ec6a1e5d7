#pragma once

// A repair station's crew ("repair_station_ext", entity blueprints, not required): how many
// engineers it keeps, the radius in which they look for damaged allied vehicles, and the
// engineer's entity blueprint.
//
//   repair_station_ext = {
//       number_of_engineers = 2,              -- 0..4
//       repair_radius = 20,                   -- 0..80
//       engineer_to_spawn = "ebps\\neutral\\mender",
//   }
//
// An unknown engineer name is a load warning and leaves none; a station without
// "construction_ext" is a warning at validation.

#include <cstdint>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"

class RepairStationExtInfo final
    : public PropertyBagTemplate<RepairStationExtInfo, BGT_Entity, false>
{
public:
    static const PropertyBagKey kKey;
    static constexpr size_t kMaxNameLength = 255;

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;
    void PostLoadValidate(const PropertyBagGroup& group) override;
    void CollectDependencies(IPBGDependencyCollector& collector) const override;

    int32_t numberOfEngineers = 2;
    float repairRadius = 20.0f;
    const PropertyBagGroup* engineerBlueprint = nullptr;
};

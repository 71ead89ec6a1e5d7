#pragma once

// A repair engineer's rate ("repair_engineer_ext", entity blueprints, not required): hit
// points restored per second, 0..10000, kept per tick.
//
//   repair_engineer_ext = { repair_rate = 5 },

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"

class RepairEngineerExtInfo final
    : public PropertyBagTemplate<RepairEngineerExtInfo, BGT_Entity, false>
{
public:
    static const PropertyBagKey kKey;
    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;

    float repairRate = 0.1f;  // per tick
};

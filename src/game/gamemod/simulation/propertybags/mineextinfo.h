#pragma once

// A mine ("mine_ext", group type 0, not required).
//
//   mine_ext = { detonate_radius = 3, initial_delay_seconds = 2 }

#include <cstdint>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"

class MineExtInfo final : public PropertyBagTemplate<MineExtInfo, BGT_Entity, false>
{
public:
    static const PropertyBagKey kKey;

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;

    float detonateRadius = 0.0f;
    int32_t initialDelay = 0;  // ticks
};

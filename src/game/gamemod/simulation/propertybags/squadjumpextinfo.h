#pragma once

// A squad that can jump to a point ("squad_jump_ext", group type 1, not required).
//
//   squad_jump_ext = {
//       jump_info = { jump_distance_max = 30, ... },
//       jump_delay_max = 0.3,          -- seconds, kept in ticks
//       test_3d_range = false,
//       ui_reticule = { radius = 30, texture1 = "ui/jump_ring" },
//       energy_cost = 10,
//       energy_per_distance = 1,
//       requirements = { ... },        -- a warning when missing
//   }

#include <cstdint>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"
#include "game/gamemod/simulation/prerequisites/prerequisite.h"
#include "game/gamemod/simulation/propertybags/jumpinfo.h"
#include "game/gamemod/simulation/propertybags/rangereticuledisplay.h"

class SquadJumpExtInfo final : public PropertyBagTemplate<SquadJumpExtInfo, BGT_Squad, false>
{
public:
    static const PropertyBagKey kKey;

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;

    JumpInfo jumpInfo;
    int32_t jumpDelayMax = 3;  // ticks
    float energyPerDistance = 1.0f;
    float energyCost = 0.0f;
    bool test3DRange = false;
    RangeReticuleDisplay uiReticule;
    PrerequisiteList requirements;
};

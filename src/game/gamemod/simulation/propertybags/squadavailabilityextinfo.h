#pragma once

// How many squads of a blueprint one player may field ("squad_availability_ext", group type 1,
// not required). The limit passes through the player's squad blueprint modifiers.
//
//   squad_availability_ext = {
//       availability_max = 1,
//   }

#include <cstdint>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"

class SquadAvailabilityExtInfo final
    : public PropertyBagTemplate<SquadAvailabilityExtInfo, BGT_Squad, false>
{
public:
    static const PropertyBagKey kKey;
    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;

    int32_t availabilityMax = 0;  // squads of the blueprint a player may field
};

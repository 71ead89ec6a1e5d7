#pragma once

// How an entity fares in each kind of cover ("cover_ext", group type 0, not required): for every
// type of "type_cover", how safe it is there, how fast it moves there and the actions that run
// there.
//
//   cover_ext = {
//       cover_table = {
//           tp_open = { safety_value = 0, speed_multiplier = 1 },
//           tp_heavy = { safety_value = 0.3, speed_multiplier = 0.5, actions = { ... } },
//       },
//   }
//
// A cover type without an entry warns and takes safety 0, multiplier 1 and no actions.

#include <cstdint>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"

class CoverExtInfo final : public PropertyBagTemplate<CoverExtInfo, BGT_Entity, false>
{
public:
    static const PropertyBagKey kKey;

    struct CoverTypeEntry
    {
        float safetyValue = 0.0f;      // -0.5..0.5
        float speedMultiplier = 1.0f;  // 0.3..6
        float speedPenalty = 0.0f;     // 1 / speedMultiplier - 1
        ActionList actions;
    };

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;
    void PostLoadValidate(const PropertyBagGroup& group) override;
    void CollectDependencies(IPBGDependencyCollector& collector) const override;

    // The smaller of 2.5 x the smallest / the largest multiplier and 1; 1 when all are equal.
    float speedSpreadFactor = 1.0f;
    bool hasSpeedModifiers = false;             // some multiplier is not 1
    PropertyBagVector<CoverTypeEntry> entries;  // by "type_cover" index
};

#pragma once

// An entity that can finish a melee victim with a synchronised kill ("synckill_ext", group
// type 0, not required): the chance that a melee kill becomes one, and the sync kills it can
// perform (actions/synckillinfo.h).
//
//   synckill_ext = { chance = 50, synckill_types = { ... } }   -- percent, kept as a probability

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"
#include "game/gamemod/simulation/actions/core/synckillinfo.h"

class SyncKillExtInfo final : public PropertyBagTemplate<SyncKillExtInfo, BGT_Entity, false>
{
public:
    static const PropertyBagKey kKey;

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;
    void PostLoadValidate(const PropertyBagGroup& group) override;

    SyncKillList synckillTypes;

    float chance = 0.0f;  // 0..1
};

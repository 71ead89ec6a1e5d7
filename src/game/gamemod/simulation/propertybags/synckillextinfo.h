#pragma once

// An entity that can finish a melee victim with a synchronised kill ("synckill_ext", group
// type 0, not required): the chance that a melee kill becomes one.
//
//   synckill_ext = { chance = 50 }   -- percent, kept as a probability
//
// The sync-kill types with their timings and actions come with the action lists.

#include "engine/corvane/propertysystem/propertybag.h"

class SyncKillExtInfo final : public PropertyBagTemplate<SyncKillExtInfo, 0, false>
{
public:
    static const PropertyBagKey kKey;

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;

    float chance = 0.0f;  // 0..1
};

#pragma once

// A unit that stands in hold slots ("holdable_ext", group type 0, not required): how far a
// slot's position is pushed outward along the slot's facing for it.
//
//   holdable_ext = { slot_offset = 0.4 }

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"

class HoldableExtInfo final : public PropertyBagTemplate<HoldableExtInfo, BGT_Entity, false>
{
public:
    static const PropertyBagKey kKey;

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;

    float slotOffset = 0.0f;
};

#pragma once

// A squad's default wargear ("squad_wargear_ext", group type 1, not required).
//
//   squad_wargear_ext = { default_wargear = { ... },
//                         should_reequip_nonleaders_when_equipping_leaders = true }
//
// After loading, a piece that overlaps an earlier one (the plain slot test, with this squad
// blueprint's own slots) is dropped with a message.

#include <vector>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"

class SquadWargearExtInfo final : public PropertyBagTemplate<SquadWargearExtInfo, BGT_Squad, false>
{
public:
    static const PropertyBagKey kKey;

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;
    void PostLoadValidate(const PropertyBagGroup& group) override;

    std::vector<const PropertyBagGroup*> defaultWargear;
    bool shouldReequipNonleadersWhenEquippingLeaders = true;
};

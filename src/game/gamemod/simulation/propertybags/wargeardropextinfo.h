#pragma once

// A dropped wargear item lying on the map ("wargear_drop_ext", group type 0, not required):
// the actions run when a unit picks it up, with the drop as owner and the picking entity as
// target. The drop's run-time extension exists exactly for blueprints with this bag, and the
// wargear tuning refuses a drop entity without it.
//
//   wargear_drop_ext = {
//       on_pickup_actions = { <actions\...> { ... }, ... },   -- missing: an empty list
//   }

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"

class WargearDropExtInfo final : public PropertyBagTemplate<WargearDropExtInfo, BGT_Entity, false>
{
public:
    static const PropertyBagKey kKey;

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;
    // Drops the actions that fail their checks; the others keep their order.
    void PostLoadValidate(const PropertyBagGroup& group) override;
    void CollectDependencies(IPBGDependencyCollector& collector) const override;

    ActionList onPickupActions;
};

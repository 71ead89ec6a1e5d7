#pragma once

// A camouflage effects blueprint (group type 25, "camouflage_fx_bag"): what to run when a
// camouflaged entity becomes concealed, partially revealed, revealed or leaves camouflage.
// Many entity blueprints share one through their "camouflage_fx"; the camouflage extension
// runs the list of each change after its own list of the same name. A missing table is an
// empty list.
//
//   camouflage_fx_bag = {
//       on_concealed_actions = { ... }, on_partially_revealed_actions = { ... },
//       on_revealed_actions = { ... }, on_off_actions = { ... },
//   }

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"

class CamouflageFxBag final : public PropertyBagTemplate<CamouflageFxBag, BGT_CamouflageFx, true>
{
public:
    static const PropertyBagKey kKey;

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;
    // Drops the actions that fail their checks, list by list.
    void PostLoadValidate(const PropertyBagGroup& group) override;
    // The four lists, in the order above.
    void CollectDependencies(IPBGDependencyCollector& collector) const override;

    ActionList onConcealedActions;
    ActionList onPartiallyRevealedActions;
    ActionList onRevealedActions;
    ActionList onOffActions;
};

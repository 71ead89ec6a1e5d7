#pragma once

// What happens to an entity when it is crushed ("crushee_ext", group type 0, not required): the
// actions run with its crusher as owner and target.
//
//   crushee_ext = { on_crushed_actions = { ... } },

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"

class CrusheeExtInfo final : public PropertyBagTemplate<CrusheeExtInfo, BGT_Entity, false>
{
public:
    static const PropertyBagKey kKey;

    // The list is read only when its table is there.
    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;
    void PostLoadValidate(const PropertyBagGroup& group) override;
    void CollectDependencies(IPBGDependencyCollector& collector) const override;

    ActionList onCrushedActions;
};

#pragma once

// A reusable functional action program ("action_instance_bag", group type 29, required): the
// action list "function" that call-instance executors run with their own arguments.
//
//   action_instance_bag = {
//       function = { <actions\functional\executors\for_each> { ... }, ... },
//   }

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"

class ActionInstanceBag final
    : public PropertyBagTemplate<ActionInstanceBag, BGT_ActionInstance, true>
{
public:
    static const PropertyBagKey kKey;

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;
    void PostLoadValidate(const PropertyBagGroup& group) override;
    void CollectDependencies(IPBGDependencyCollector& collector) const override;

    ActionList function;
};

/*
 * Loads one action list through the global action registry, validates it against the same registry
 * after loading, and passes the dependency collector to each action in it so that each reports its
 * own.
 */
#include "game/gamemod/simulation/propertybags/actioninstancebag.h"

#include "engine/util/attrib/attributesinterface.h"

const PropertyBagKey ActionInstanceBag::kKey{"action_instance_bag"};

void ActionInstanceBag::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    LoadActionListInTable(function, attributes, ActionInfoRegistry::Global(), "function");
}

void ActionInstanceBag::PostLoadValidate(const PropertyBagGroup& group)
{
    ValidateActionList(ActionInfoRegistry::Global(), group, function);
}

void ActionInstanceBag::CollectDependencies(IPBGDependencyCollector& collector) const
{
    for (const ActionInfo* info : function)
    {
        info->CollectDependencies(collector);
    }
}

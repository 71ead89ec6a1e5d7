/*
 * Reads the pickup actions from the blueprint table, checks them against the global action
 * registry once the blueprint is loaded, and hands the list to the dependency collector. The same
 * action list member serves all three steps.
 */
#include "game/gamemod/simulation/propertybags/wargeardropextinfo.h"

#include "engine/corvane/propertysystem/ipbgdependencycollector.h"

const PropertyBagKey WargearDropExtInfo::kKey{"wargear_drop_ext"};

void WargearDropExtInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    LoadActionListInTable(onPickupActions, attributes, ActionInfoRegistry::Global(),
                          "on_pickup_actions");
}

void WargearDropExtInfo::PostLoadValidate(const PropertyBagGroup& group)
{
    ValidateActionList(ActionInfoRegistry::Global(), group, onPickupActions);
}

void WargearDropExtInfo::CollectDependencies(IPBGDependencyCollector& collector) const
{
    collector.AddActionList(&onPickupActions);
}

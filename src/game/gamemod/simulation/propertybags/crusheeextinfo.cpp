/*
 * Reads the actions that run when an entity is crushed, validates them after loading and passes
 * their dependencies on to the collector.
 */
#include "game/gamemod/simulation/propertybags/crusheeextinfo.h"

#include "engine/util/attrib/attributesinterface.h"

const PropertyBagKey CrusheeExtInfo::kKey{"crushee_ext"};

void CrusheeExtInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    if (attributes.HasTable("on_crushed_actions"))
    {
        LoadActionListInTable(onCrushedActions, attributes, ActionInfoRegistry::Global(),
                              "on_crushed_actions");
    }
}

void CrusheeExtInfo::PostLoadValidate(const PropertyBagGroup& group)
{
    ValidateActionList(ActionInfoRegistry::Global(), group, onCrushedActions);
}

void CrusheeExtInfo::CollectDependencies(IPBGDependencyCollector& collector) const
{
    // Asks the actions one by one; entries are dereferenced directly, so the list must hold no
    // null.
    for (const ActionInfo* info : onCrushedActions)
    {
        info->CollectDependencies(collector);
    }
}

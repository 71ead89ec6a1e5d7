/*
 * Fills one action list from the groups under "actions" and checks it after loading, both against
 * the same global registry; for dependencies it hands the collector to each action, which reports
 * its own.
 */
#include "game/gamemod/simulation/propertybags/squadactionapplyextinfo.h"

const PropertyBagKey SquadActionApplyExtInfo::kKey{"squad_action_apply_ext"};

void SquadActionApplyExtInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    LoadActionGroups(actions, attributes, ActionInfoRegistry::Global(), "actions");
}

void SquadActionApplyExtInfo::PostLoadValidate(const PropertyBagGroup& group)
{
    ValidateActionList(ActionInfoRegistry::Global(), group, actions);
}

void SquadActionApplyExtInfo::CollectDependencies(IPBGDependencyCollector& collector) const
{
    for (const ActionInfo* info : actions)
    {
        info->CollectDependencies(collector);
    }
}

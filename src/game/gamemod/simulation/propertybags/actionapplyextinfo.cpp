/*
 * Reads, validates and reports the dependencies of two action lists, both built through the global
 * action registry. Each step handles the init and the spawn list alike, so a further list would
 * have to be added to the load, the validation and the dependency walk.
 */
#include "game/gamemod/simulation/propertybags/actionapplyextinfo.h"

const PropertyBagKey ActionApplyExtInfo::kKey{"action_apply_ext"};

void ActionApplyExtInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    LoadActionListInTable(initActions, attributes, ActionInfoRegistry::Global(), "init_actions");
    LoadActionListInTable(spawnActions, attributes, ActionInfoRegistry::Global(), "spawn_actions");
}

void ActionApplyExtInfo::PostLoadValidate(const PropertyBagGroup& group)
{
    ValidateActionList(ActionInfoRegistry::Global(), group, initActions);
    ValidateActionList(ActionInfoRegistry::Global(), group, spawnActions);
}

void ActionApplyExtInfo::CollectDependencies(IPBGDependencyCollector& collector) const
{
    for (const ActionList* list : {&initActions, &spawnActions})
    {
        for (const ActionInfo* info : *list)
        {
            info->CollectDependencies(collector);
        }
    }
}

/*
 * Reads two action lists from a squad's table and later checks both against the same global action
 * registry. Load fills the lists, and PostLoadValidate works on those stored lists, so it relies
 * on Load having run.
 */
#include "game/gamemod/simulation/propertybags/squadworshipextinfo.h"

#include "engine/util/attrib/attributesinterface.h"

const PropertyBagKey SquadWorshipExtInfo::kKey{"squad_worship_ext"};

void SquadWorshipExtInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    ActionInfoRegistry& registry = ActionInfoRegistry::Global();
    LoadActionListInTable(onStartActions, attributes, registry, "on_start_actions");
    LoadActionListInTable(onCompletionActions, attributes, registry, "on_completion_actions");
}

void SquadWorshipExtInfo::PostLoadValidate(const PropertyBagGroup& group)
{
    ActionInfoRegistry& registry = ActionInfoRegistry::Global();
    ValidateActionList(registry, group, onStartActions);
    ValidateActionList(registry, group, onCompletionActions);
}

/*
 * Fills the three action lists of a jump bag from its blueprint table and, in a separate pass,
 * checks them against the blueprint group. Both passes go through the one global action registry
 * and cover the same three lists, so a list added to Load needs its line in PostLoadValidate too.
 */
#include "game/gamemod/simulation/propertybags/jumpextinfo.h"

#include "engine/util/attrib/attributesinterface.h"

const PropertyBagKey JumpExtInfo::kKey{"jump_ext"};

void JumpExtInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    ActionInfoRegistry& registry = ActionInfoRegistry::Global();
    LoadActionListInTable(onStartActions, attributes, registry, "on_start_actions");
    LoadActionListInTable(onCompletionActions, attributes, registry, "on_completion_actions");
    LoadActionListInTable(specialOnCompletionActions, attributes, registry,
                          "special_on_completion_actions");
}

void JumpExtInfo::PostLoadValidate(const PropertyBagGroup& group)
{
    ActionInfoRegistry& registry = ActionInfoRegistry::Global();
    ValidateActionList(registry, group, onStartActions);
    ValidateActionList(registry, group, onCompletionActions);
    ValidateActionList(registry, group, specialOnCompletionActions);
}

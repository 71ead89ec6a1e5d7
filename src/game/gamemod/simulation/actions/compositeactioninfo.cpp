/*
 * Passes visiting, gathering, validation and loading on to the shared action list helpers, with
 * subActions as the one list they all work on.
 */
#include "game/gamemod/simulation/actions/compositeactioninfo.h"

bool CompositeActionInfo::VisitChildren(IActionInfoCallback& callback) const
{
    return VisitActionList(subActions, callback);
}

bool CompositeActionInfo::Gather(const ConstOwnerPointer& owner, int32_t queryKind,
                                 const ActionQueryOutput& output, int32_t mode) const
{
    return GatherFromActionList(subActions, owner, queryKind, output, mode);
}

bool CompositeActionInfo::PostLoadValidate(const PropertyBagGroup& group)
{
    // The result says nothing about what validation found: true is returned whatever
    // ValidateActionList does.
    ValidateActionList(ActionInfoRegistry::Global(), group, subActions);
    return true;
}

void CompositeActionInfo::LoadSubActions(AttributesInterface& attributes, const char* key)
{
    LoadActionListInTable(subActions, attributes, ActionInfoRegistry::Global(), key);
}

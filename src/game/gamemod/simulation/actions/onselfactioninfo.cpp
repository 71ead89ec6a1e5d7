/*
 * Puts the owner in the target's place before the sub-actions are checked or started, so the
 * target passed in affects neither step. The list loaded once serves each run, and a
 * SubActionState carries the run on.
 */
#include "game/gamemod/simulation/actions/onselfactioninfo.h"

#include "game/gamemod/simulation/actions/subactionstate.h"
#include "game/gamemod/simulation/actions/targetvalidation.h"

bool OnSelfActionInfo::Load(AttributesInterface& attributes)
{
    LoadSubActions(attributes, "subactions");
    return !subActions.empty();
}

bool OnSelfActionInfo::CheckTarget(const ConstOwnerPointer& owner, const Target&) const
{
    return ActionListCheckTarget(subActions, owner, OwnerAsTarget(owner));
}

std::unique_ptr<Action> OnSelfActionInfo::Execute(const ConstOwnerPointer& owner,
                                                  const Target& target,
                                                  const ActionExecuteContext&) const
{
    // CheckTarget does not test the owner itself, so the owner is tested first.
    if (!IsOwnerValid(owner) || !CheckTarget(owner, target))
    {
        return nullptr;
    }
    const Target self = OwnerAsTarget(owner);
    // The owner fills both roles, owner and target.
    auto state = std::make_unique<SubActionState>("OnSelfActionState", self, self,
                                                  DefaultActionExecuteContext());
    state->Start(subActions, DefaultActionExecuteContext(), false);
    return state;
}

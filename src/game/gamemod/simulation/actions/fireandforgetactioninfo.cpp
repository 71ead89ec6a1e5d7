/*
 * Launches the sub-actions through a SubActionState that is given the caller's context; CheckOwner
 * and CheckTarget pass on the sub-actions' own answers.
 */
#include "game/gamemod/simulation/actions/fireandforgetactioninfo.h"

#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/actions/subactionstate.h"
#include "game/gamemod/simulation/actions/targetvalidation.h"

bool FireAndForgetActionInfo::Load(AttributesInterface& attributes)
{
    LoadSubActions(attributes, "sub_actions");
    prop::GetBoolWithDefault(attributes, "validate", true, validate);
    return true;
}

bool FireAndForgetActionInfo::CheckOwner(const ConstOwnerPointer& owner) const
{
    return ActionListCheckOwner(subActions, owner);
}

// Ignores the validate flag, which only decides whether Execute repeats this test.
bool FireAndForgetActionInfo::CheckTarget(const ConstOwnerPointer& owner,
                                          const Target& target) const
{
    return ActionListCheckTarget(subActions, owner, target);
}

std::unique_ptr<Action> FireAndForgetActionInfo::Execute(const ConstOwnerPointer& owner,
                                                         const Target& target,
                                                         const ActionExecuteContext& context) const
{
    // With validate off, the list is started even on a target it would refuse.
    if (validate && !ActionListCheckTarget(subActions, owner, target))
    {
        return nullptr;
    }
    // An invalid owner becomes a default Target instead of going through OwnerAsTarget, so the
    // action can still start.
    const Target ownerTarget = IsOwnerValid(owner) ? OwnerAsTarget(owner) : Target();
    auto state =
        std::make_unique<SubActionState>("FireAndForgetAction", ownerTarget, target, context);
    state->Start(subActions, state->GetContext(), true);
    return state;
}

/*
 * Runs a list of sub-actions on a bare position taken from the given target. Check and run both
 * reduce the target through PositionOf, so the sub-actions see no entity, squad or player in it.
 * The position is read once when the run starts, so it does not follow a target that moves later.
 */
#include "game/gamemod/simulation/actions/converttopositionactioninfo.h"

#include "game/gamemod/simulation/actions/subactionstate.h"

Target PositionOf(const Target& target)
{
    Target position;
    position.SetPosition(target.GetPosition());
    return position;
}

bool ConvertToPositionActionInfo::Load(AttributesInterface& attributes)
{
    LoadSubActions(attributes, "sub_actions");
    return true;
}

bool ConvertToPositionActionInfo::CheckOwner(const ConstOwnerPointer& owner) const
{
    return ActionListCheckOwner(subActions, owner);
}

bool ConvertToPositionActionInfo::CheckTarget(const ConstOwnerPointer& owner,
                                              const Target& target) const
{
    return ActionListCheckTarget(subActions, owner, PositionOf(target));
}

std::unique_ptr<Action> ConvertToPositionActionInfo::Execute(
    const ConstOwnerPointer& owner, const Target& target, const ActionExecuteContext& context) const
{
    const Target position = PositionOf(target);
    // An empty list passes this check, as there is no sub-action to refuse, and still yields a
    // state.
    if (!ActionListCheckTarget(subActions, owner, position))
    {
        return nullptr;
    }
    auto state = std::make_unique<SubActionState>("ConvertToPositionAction", OwnerAsTarget(owner),
                                                  position, context);
    state->Start(subActions, state->GetContext(), false);
    return state;
}

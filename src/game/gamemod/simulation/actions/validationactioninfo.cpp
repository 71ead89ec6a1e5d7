/*
 * Gates a list of sub-actions behind target validations. Load reads the sub-actions, the flags and
 * the validations; CheckTarget asks each validation and then the sub-actions themselves; Execute
 * picks which target is judged, which one receives the sub-actions, and hands back their running
 * state.
 */
#include "game/gamemod/simulation/actions/validationactioninfo.h"

#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/actions/subactionstate.h"

bool ValidationActionInfo::Load(AttributesInterface& attributes)
{
    LoadSubActions(attributes, "subactions");
    prop::GetBoolWithDefault(attributes, "validation_on_self", false, validationOnSelf);
    prop::GetBoolWithDefault(attributes, "only_initial_target_check", false,
                             onlyInitialTargetCheck);
    validations.clear();
    attributes.EnterTable("targets");
    const size_t count = attributes.GetChildCount();
    for (size_t i = 0; i < count; ++i)
    {
        attributes.EnterChild(i);
        if (std::unique_ptr<TargetValidation> validation = LoadTargetValidation(attributes))
        {
            validations.push_back(std::move(validation));
        }
        attributes.LeaveTable();
    }
    attributes.LeaveTable();
    // Without a validation the action would have nothing to gate on, so the load is refused.
    return !validations.empty();
}

// Judges exactly the target it is handed; swapping in the owner for "validation_on_self" is done
// by Execute.
bool ValidationActionInfo::CheckTarget(const ConstOwnerPointer& owner, const Target& target) const
{
    for (const auto& validation : validations)
    {
        if (!validation->Check(owner, target))
        {
            return false;
        }
    }
    return ActionListCheckTarget(subActions, owner, target);
}

std::unique_ptr<Action> ValidationActionInfo::Execute(const ConstOwnerPointer& owner,
                                                      const Target& target,
                                                      const ActionExecuteContext&) const
{
    const Target self = OwnerAsTarget(owner);
    if (!CheckTarget(owner, validationOnSelf ? self : target))
    {
        return nullptr;
    }
    // Either flag sends the sub-actions to the owner, but only validationOnSelf also moves the
    // check there.
    const Target runOn = validationOnSelf || onlyInitialTargetCheck ? self : target;
    auto state = std::make_unique<SubActionState>("ValidationActionState", self, runOn,
                                                  DefaultActionExecuteContext());
    state->Start(subActions, DefaultActionExecuteContext(), false);
    return state;
}

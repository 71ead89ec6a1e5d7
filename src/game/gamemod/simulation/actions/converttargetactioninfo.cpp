/*
 * Redirects a list of sub-actions from the given target to the one ConvertTarget yields for the
 * loaded promotion. CheckTarget and Execute convert the target the same way, so both judge the
 * sub-actions on the same promoted target. A run that is accepted hands back a SubActionState that
 * carries the list on.
 */
#include "game/gamemod/simulation/actions/converttargetactioninfo.h"

#include <string>

#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/actions/subactionstate.h"

bool ConvertTargetActionInfo::Load(AttributesInterface& attributes)
{
    std::string name;
    prop::GetStringWithDefault(attributes, "target_promotion", "none", kMaxPromotionLength, name);
    promotion = TargetKindFromName(name);
    LoadSubActions(attributes, "sub_actions");
    return true;
}

bool ConvertTargetActionInfo::CheckOwner(const ConstOwnerPointer& owner) const
{
    return ActionListCheckOwner(subActions, owner);
}

bool ConvertTargetActionInfo::CheckTarget(const ConstOwnerPointer& owner,
                                          const Target& target) const
{
    return ActionListCheckTarget(subActions, owner, ConvertTarget(promotion, target));
}

std::unique_ptr<Action> ConvertTargetActionInfo::Execute(const ConstOwnerPointer& owner,
                                                         const Target& target,
                                                         const ActionExecuteContext&) const
{
    const Target promoted = ConvertTarget(promotion, target);
    // Tested again on the promoted target, so a run without an earlier CheckTarget still starts
    // nothing when a sub-action refuses it.
    if (!ActionListCheckTarget(subActions, owner, promoted))
    {
        return nullptr;
    }
    auto state = std::make_unique<SubActionState>("ConvertTargetAction", OwnerAsTarget(owner),
                                                  promoted, DefaultActionExecuteContext());
    state->Start(subActions, DefaultActionExecuteContext(), false);
    return state;
}

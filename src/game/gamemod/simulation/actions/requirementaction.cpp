/*
 * Wraps a list of subactions behind a list of requirements. CheckOwner and CheckTarget decide
 * whether the action may start, Gather passes queries on to the subactions, and Execute hands the
 * run to a RequirementActionState. The requirements are judged on the owner or, with
 * applyToTarget, on the target treated as an owner.
 */
#include "game/gamemod/simulation/actions/requirementaction.h"

#include <utility>

#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/actions/requirementactionstate.h"
#include "game/gamemod/simulation/actions/targetvalidation.h"

// Returns false for kinds that cannot own anything, such as a position, and leaves `owner`
// untouched then. TK_None succeeds with an empty owner.
bool TargetKindAsOwner(const Target& target, ConstOwnerPointer& owner)
{
    switch (target.GetKind())
    {
        case Target::TK_None:
            owner = ConstOwnerPointer();
            return true;
        case Target::TK_Entity:
        case Target::TK_Squad:
        case Target::TK_Player:
            owner = TargetAsOwner(target);
            return true;
        default:
            return false;
    }
}

bool RequirementAction::Load(AttributesInterface& attributes)
{
    attributes.EnterTable("subactions");
    LoadActionList(subactions, attributes, ActionInfoRegistry::Global(), true);
    // The subactions table must be left first, as the requirements and flags are read from the
    // level above it.
    attributes.LeaveTable();
    LoadPrerequisites(attributes, "requirements", requirements);
    if (requirements.empty())
    {
        prop::Warning(attributes, "WARNING: requirements_action has no prerequisites defined!");
    }
    prop::GetBoolWithDefault(attributes, "kill_action_on_failed_requirements", false,
                             killActionOnFailedRequirements);
    prop::GetBoolWithDefault(attributes, "apply_to_target", false, applyToTarget);
    prop::GetBoolWithDefault(attributes, "validate_subactions", true, validateSubactions);
    prop::GetBoolWithDefault(attributes, "validate", false, validate);
    return true;
}

bool RequirementAction::PostLoadValidate(const PropertyBagGroup& group)
{
    ValidateActionList(ActionInfoRegistry::Global(), group, subactions);
    return true;
}

bool RequirementAction::RequirementsMetBy(const ConstOwnerPointer& owner) const
{
    return CheckPrerequisiteListForOwner(requirements, nullptr, owner, Prerequisite::kReasonUsage);
}

bool RequirementAction::RequirementsMet(const ConstOwnerPointer& owner, const Target& target) const
{
    if (!applyToTarget)
    {
        return RequirementsMetBy(owner);
    }
    ConstOwnerPointer asOwner;
    // With applyToTarget, a target that cannot act as an owner counts as not meeting the
    // requirements.
    return TargetKindAsOwner(target, asOwner) && RequirementsMetBy(asOwner);
}

bool RequirementAction::CheckOwner(const ConstOwnerPointer& owner) const
{
    if (!IsOwnerValid(owner))
    {
        return false;
    }
    // With applyToTarget the requirements are not tested here, since no target is known yet;
    // CheckTarget does it later.
    if (!applyToTarget && !RequirementsMetBy(owner))
    {
        // Unmet requirements refuse the owner only when `validate` is set. Otherwise the owner is
        // accepted at once, without asking the subactions.
        return !validate;
    }
    return !validateSubactions || ActionListCheckOwner(subactions, owner);
}

bool RequirementAction::CheckTarget(const ConstOwnerPointer& owner, const Target& target) const
{
    if (!IsOwnerValid(owner) || target.GetKind() == Target::TK_None ||
        target.GetKind() == Target::TK_Invalid)
    {
        return false;
    }
    if (!RequirementsMet(owner, target))
    {
        return !validate;
    }
    return !validateSubactions || ActionListCheckTarget(subactions, owner, target);
}

bool RequirementAction::VisitChildren(IActionInfoCallback& callback) const
{
    return VisitActionList(subactions, callback);
}

bool RequirementAction::Gather(const ConstOwnerPointer& owner, int32_t queryKind,
                               const ActionQueryOutput& output, int32_t mode) const
{
    // Here `validate` plays no part: an owner that CheckOwner lets through despite unmet
    // requirements still gathers nothing.
    if (!applyToTarget && !RequirementsMetBy(owner))
    {
        return false;
    }
    return GatherFromActionList(subactions, owner, queryKind, output, mode);
}

std::unique_ptr<Action> RequirementAction::Execute(const ConstOwnerPointer& owner,
                                                   const Target& target,
                                                   const ActionExecuteContext& context) const
{
    // With `validate` false this passes even while the requirements are unmet, so a state is
    // created all the same.
    if (!CheckTarget(owner, target))
    {
        return nullptr;
    }
    auto state =
        std::make_unique<RequirementActionState>(OwnerAsTarget(owner), target, *this, context);
    state->SetSavedSource(this);
    // The first update runs at once instead of waiting for the next one. Its result is ignored, so
    // the state is returned even if that update reports an end.
    state->Update();
    return state;
}

std::unique_ptr<Action> RequirementAction::RestoreRunning(const Target& owner, const Target& target,
                                                          fs::Chunky& chunky) const
{
    // A restored state gets an empty context and neither the target check nor the immediate update
    // of Execute; its progress is read from the chunk.
    auto state =
        std::make_unique<RequirementActionState>(owner, target, *this, ActionExecuteContext());
    return ReadRestoredState(std::move(state), chunky);
}

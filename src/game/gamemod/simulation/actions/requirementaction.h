#pragma once

// An action that runs its sub-actions only while its requirements hold
// ("actions\ability\requirement_action"). Its running state checks the requirements every tick:
// the sub-actions start when they first hold, stop when they fail and start again when they hold
// again.
//
//   <actions\ability\requirement_action> { requirements = { ... }, subactions = { ... },
//       kill_action_on_failed_requirements = false, apply_to_target = false,
//       validate_subactions = true, validate = false },
//
// With "validate" off (the default) a check whose requirements fail still passes: the state
// then waits for them.

#include <memory>

#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/prerequisites/prerequisite.h"

class RequirementAction : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\requirement_action";

    // "subactions", "requirements" (an empty list is warned about and always holds) and the
    // four flags.
    bool Load(AttributesInterface& attributes) override;
    bool PostLoadValidate(const PropertyBagGroup& group) override;
    bool CheckOwner(const ConstOwnerPointer& owner) const override;
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    bool VisitChildren(IActionInfoCallback& callback) const override;
    bool Gather(const ConstOwnerPointer& owner, int32_t queryKind, const ActionQueryOutput& output,
                int32_t mode) const override;
    // A RequirementActionState, already updated once; none when CheckTarget fails.
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;
    // A saved game's running action, as Execute left it.
    std::unique_ptr<Action> RestoreRunning(const Target& owner, const Target& target,
                                           fs::Chunky& chunky) const override;

    // Whether every requirement (usage reason) holds for the owner, or with apply to target for
    // the target taken as an owner (nothing, an entity, a squad or a player; other kinds fail).
    bool RequirementsMet(const ConstOwnerPointer& owner, const Target& target) const;
    // Whether every requirement holds for the owner (usage reason).
    bool RequirementsMetBy(const ConstOwnerPointer& owner) const;

    bool killActionOnFailedRequirements = false;
    bool applyToTarget = false;
    bool validateSubactions = true;
    bool validate = false;
    PrerequisiteList requirements;
    ActionList subactions;
};

// The owner an object target stands for when it is checked as an owner: none for TK_None, the
// entity, squad or player for those kinds; false for any other kind.
bool TargetKindAsOwner(const Target& target, ConstOwnerPointer& owner);

#pragma once

// Runs its sub-actions detached from the caller's group, in a group of its own in the world's
// updater, so the caller neither waits for them nor stops them. With "validate" the
// sub-actions must accept the target first; without an owner they run on the target alone.
//
//   <actions\ability\fire_and_forget_action> { validate = true, sub_actions = { ... } },

#include "game/gamemod/simulation/actions/compositeactioninfo.h"

class FireAndForgetActionInfo final : public CompositeActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\fire_and_forget_action";

    bool Load(AttributesInterface& attributes) override;
    bool IsTargetAction() const override { return true; }
    bool CheckOwner(const ConstOwnerPointer& owner) const override;
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;

    bool validate = true;
};

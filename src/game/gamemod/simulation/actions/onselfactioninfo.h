#pragma once

// Runs its sub-actions on the owner itself, whatever the target.
//
//   <actions\ability\on_self_action> { subactions = { ... } },

#include "game/gamemod/simulation/actions/compositeactioninfo.h"

class OnSelfActionInfo final : public CompositeActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\on_self_action";

    // False for an empty list.
    bool Load(AttributesInterface& attributes) override;
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    // Nothing for an owner that is gone or a refused check.
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;
};

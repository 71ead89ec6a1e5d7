#pragma once

// Runs its sub-actions on the target's position instead of the target.
//
//   <actions\ability\convert_to_position_action> { sub_actions = { ... } },

#include "game/gamemod/simulation/actions/compositeactioninfo.h"

class ConvertToPositionActionInfo final : public CompositeActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\convert_to_position_action";

    bool Load(AttributesInterface& attributes) override;
    bool CheckOwner(const ConstOwnerPointer& owner) const override;
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;
};

// A position target at the target's position.
Target PositionOf(const Target& target);

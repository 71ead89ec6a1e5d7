#pragma once

// Runs its sub-actions only when every target validation accepts the target (or, with
// "validation_on_self", the owner); nothing is checked again while they run.
//
//   <actions\ability\validation_action> { targets = { <types\targets\enemy> {} },
//       validation_on_self = false, only_initial_target_check = false, subactions = { ... } },

#include <memory>
#include <vector>

#include "game/gamemod/simulation/actions/compositeactioninfo.h"
#include "game/gamemod/simulation/actions/targetvalidation.h"

class ValidationActionInfo final : public CompositeActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\validation_action";

    // False when "targets" gives no validation.
    bool Load(AttributesInterface& attributes) override;
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;

    std::vector<std::unique_ptr<TargetValidation>> validations;
    bool validationOnSelf = false;
    bool onlyInitialTargetCheck = false;
};

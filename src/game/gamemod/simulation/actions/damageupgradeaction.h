#pragma once

// The damage action as upgrades use it ("actions\upgrade\damage"): the same settings, run only
// when the target check passes and always with the default execution context.

#include "game/gamemod/simulation/actions/damageaction.h"

class DamageUpgradeAction final : public DamageAction
{
public:
    static constexpr const char* kTemplatePath = "actions\\upgrade\\damage";

    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;
};

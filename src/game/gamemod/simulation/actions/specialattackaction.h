#pragma once

// The special attack ("actions\ability\special_attack_action"): overrides the chance of the
// target entity's special melee attacks. "override_chance" -1 (the default) removes the
// override; a value is kept within 0..1.

#include "game/gamemod/simulation/actions/core/actioninfo.h"

class SpecialAttackAction final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\special_attack_action";

    bool Load(AttributesInterface& attributes) override;
    // An entity target with a combat extension.
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;

    float overrideChance = -1.0f;
};

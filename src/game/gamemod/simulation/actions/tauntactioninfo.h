#pragma once

// Makes an enemy squad attack the executer: the target squad's exclusive target becomes the
// owner, a fight on another target is reset, and the running taunt keeps ordering the squad
// to attack the owner until its group ends (TauntActionState).
//
//   <actions\ability\taunt_action> {},

#include <memory>

#include "game/gamemod/simulation/actions/core/actioninfo.h"

class TauntActionInfo final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\taunt_action";

    bool Load(AttributesInterface&) override { return true; }
    // A target with a squad passes when that squad may attack the owner; others pass.
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;
};

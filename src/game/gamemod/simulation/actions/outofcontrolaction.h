#pragma once

// Puts an entity out of control: it careers along a run and dies at its end (the entity's
// out-of-control state).
//
//   <actions\critical\out_of_control_action> {},
//
// Taken by an entity target that team weapons can hurt and whose health data do not make it
// fall unconscious instead of dying; an entity already out of control, or without that state,
// is left as it is.

#include <memory>

#include "game/gamemod/simulation/actions/core/actioninfo.h"

class OutOfControlAction final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\critical\\out_of_control_action";

    bool Load(AttributesInterface&) override { return true; }
    bool CheckOwner(const ConstOwnerPointer&) const override { return false; }
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;
};

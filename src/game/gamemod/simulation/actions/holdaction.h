#pragma once

// Switches the hold of an entity (or of every member of a squad) off or on.
//
//   <actions\upgrade\hold_action> { switch_on = true },
//
// Switching on accepts a target whose hold is switched off; switching off one whose hold is
// on. Execution reaches a switched-off hold too (the controller's disabled-extension lookup),
// so a hold switched off by one action is switched on again by another.

#include <memory>

#include "game/gamemod/simulation/actions/core/actioninfo.h"

class HoldAction final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\upgrade\\hold_action";

    bool Load(AttributesInterface& attributes) override;
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;

    bool switchOn = false;
};

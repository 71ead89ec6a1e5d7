#pragma once

// Forbids (or allows) retreat for the target's squad while its group runs: "enabled" set means
// retreat is disabled. The running state gives the squad its blueprint's permission back when
// it is destroyed.
//
//   <actions\ability\set_retreat_disabled> { enabled = true },

#include "game/gamemod/simulation/actions/actionstate.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"

class SetRetreatDisabledAction final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\set_retreat_disabled";

    // "enabled" (default false).
    bool Load(AttributesInterface& attributes) override;
    // An entity or squad target whose squad has a combat behaviour.
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    // Needs a valid owner; the running state, else none.
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;

    bool enabled = false;
};

class SetRetreatDisabledActionState final : public ActionState
{
public:
    using ActionState::ActionState;
    // Restores the target squad's permission from its blueprint.
    ~SetRetreatDisabledActionState() override;

    bool Update() override { return true; }
    const char* GetName() const override { return "SetRetreatDisabledActionState"; }
};

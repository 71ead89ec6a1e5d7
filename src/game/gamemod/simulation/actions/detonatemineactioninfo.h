#pragma once

// Sets off the target's mine at once, when it is armed (its delay has run out): the blast of
// its weapons and its death. It reads nothing and leaves nothing running.
//
//   <actions\critical\detonate_mine> {},

#include <memory>

#include "game/gamemod/simulation/actions/core/actioninfo.h"

class DetonateMineActionInfo final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\critical\\detonate_mine";

    bool Load(AttributesInterface&) override { return true; }
    // An entity target whose mine can go off now.
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;
};

#pragma once

// Sends the target's squad into retreat: a squad target's squad, or the squad of an entity
// target; other targets are left alone.
//
//   <actions\critical\retreat_action> {},

#include <memory>

#include "game/gamemod/simulation/actions/core/actioninfo.h"

class RetreatAction final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\critical\\retreat_action";

    bool Load(AttributesInterface&) override { return true; }
    // The squad retreat order with empty flag data.
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;
};

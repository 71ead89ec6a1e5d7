#pragma once

// Turns an entity into its wreck when it dies: the wreck its blueprint's health data name
// ("wreck_entity") becomes the blueprint its dead state leaves behind. A unit that fell to a
// synchronised kill, or one no longer alive, is killed first (without a killer).
//
//   <actions\critical\make_wreck_action> {},
//
// The terrain keeps no attributes here, so no ground refuses the wreck.

#include <memory>

#include "game/gamemod/simulation/actions/core/actioninfo.h"

class MakeWreckAction final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\critical\\make_wreck_action";

    bool Load(AttributesInterface&) override { return true; }
    // An entity target whose entity exists.
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;
};

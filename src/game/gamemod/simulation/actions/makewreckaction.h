#pragma once

// Turns an entity into its wreck when it dies: the wreck its blueprint's health data name
// ("wreck_entity") becomes the blueprint its dead state leaves behind. An unconscious unit, or
// one no longer alive, is killed first (without a killer). Ground of terrain attribute 2 takes
// no wreck unless the entity is a walkable surface.
//
//   <actions\critical\make_wreck_action> {},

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

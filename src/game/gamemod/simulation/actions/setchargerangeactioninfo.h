#pragma once

// Overrides the melee charge range of an entity, or of each member of a squad, that is alive
// and spawned and has a melee extension, for as long as its running action lives
// (SetChargeRangeAction); stopping it removes the override from every current member with a
// melee extension.
//
//   <actions\ability\set_charge_range_action> { range = 25 },   -- 0..1000, default 10

#include <memory>

#include "game/gamemod/simulation/actions/core/actioninfo.h"

class SetChargeRangeActionInfo final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\set_charge_range_action";

    bool Load(AttributesInterface& attributes) override;
    // Needs an owner; none when no entity took the range.
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;

    float range = 10.0f;
};

#pragma once

// Sets the combat stance of the target's squad: ranged (0) or melee (1).
//
//   <actions\ability\set_stance_action> { ranged_stance = false },

#include <cstdint>
#include <memory>

#include "game/gamemod/simulation/actions/core/actioninfo.h"

class SetStanceAction final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\set_stance_action";

    bool Load(AttributesInterface& attributes) override;
    uint32_t GetExecutionMask() const override { return 2; }
    // An entity or squad target.
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;

    int32_t stance = 0;
};

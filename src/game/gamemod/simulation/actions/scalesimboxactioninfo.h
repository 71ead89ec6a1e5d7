#pragma once

// Scales the simulation box of an entity, or of every member of a squad, while its running
// action lasts (ScaleSimboxAction).
//
//   <actions\ability\scale_simbox_action> { scale_x = 2, scale_y = 1, scale_z = 2 },
//
// Targets with an entity whose blueprint makes impassable ground ("impass_ext") are refused.

#include <memory>

#include "game/gamemod/simulation/actions/core/actioninfo.h"

class ScaleSimboxActionInfo final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\scale_simbox_action";

    bool Load(AttributesInterface& attributes) override;
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;

    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float scaleZ = 1.0f;
};

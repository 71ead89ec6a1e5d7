#pragma once

// Turns an entity to a fixed orientation about the vertical axis, keeping its position; other
// targets are left alone.
//
//   <actions\ability\set_transform_action> { rotation = 1.5708 },   -- radians, 0..2 pi

#include <memory>

#include "engine/math/matrix.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"

class SetTransformAction final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\set_transform_action";

    // Rows (cos r, 0, -sin r), (0, 1, 0), (sin r, 0, cos r).
    bool Load(AttributesInterface& attributes) override;
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;

    Math::Matrix43f rotation;  // the identity until loaded
};

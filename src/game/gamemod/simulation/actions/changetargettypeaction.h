#pragma once

// Turns units of one armour type into another for good: an entity target, or every member of
// a squad target, whose type extension carries "original_type" gets "new_type". Others are
// left alone; nothing runs afterwards and nothing is undone.
//
//   <actions\upgrade\change_target_type> { original_type = "infantry", new_type = "heavy" },

#include <cstdint>
#include <memory>

#include "game/gamemod/simulation/actions/core/actioninfo.h"

class Entity;

class ChangeTargetTypeAction final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\upgrade\\change_target_type";

    uint32_t GetExecutionMask() const override { return 2; }
    // "original_type" and "new_type", armour type names; false (reported) when either names
    // no type.
    bool Load(AttributesInterface& attributes) override;
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;
    // The change on one entity; false when it has no type extension or another type.
    bool ChangeEntity(Entity& entity) const;

    int32_t originalType = -1;
    int32_t newType = -1;
};

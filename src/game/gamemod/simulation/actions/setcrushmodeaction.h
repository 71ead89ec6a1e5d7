#pragma once

// Sets what the target entity crushes while its group runs; the running state gives the entity
// its blueprint's crush mode back when it is destroyed.
//
//   <actions\ability\set_crush_mode> { crush_mode = "crush_heavy" },
//
// Modes (matched ignoring case): "crush_off", "crush_light", "crush_medium", "crush_heavy"; an
// unknown name means "crush_off".

#include <cstdint>

#include "game/gamemod/simulation/actions/actionstate.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"

class SetCrushModeAction : public ActionInfo
{
public:
    static constexpr size_t kMaxModeLength = 127;

    // "crush_mode" (default "crush_off").
    bool Load(AttributesInterface& attributes) override;
    // The target entity has a crush extension.
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    // Needs a valid owner and an alive, spawned target entity with a crush extension.
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;

    int32_t crushMode = 0;
};

// The ability's form ("actions\ability\set_crush_mode").
class SetCrushModeAbilityAction final : public SetCrushModeAction
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\set_crush_mode";
};

class SetCrushModeActionState final : public ActionState
{
public:
    using ActionState::ActionState;
    // The target entity's crush mode back to its blueprint's.
    ~SetCrushModeActionState() override;

    bool Update() override { return true; }
    const char* GetName() const override { return "SetCrushModeActionState"; }
};

#pragma once

// Moves a squad in another move type while its running action lasts: the override is pushed
// onto the squad's move-type extension with its priority and taken back when the running state
// goes (OverrideMoveTypeActionState).
//
//   <actions\ability\override_move_type_action> { move_type = "move_type_bag\\sprint",
//                                                 priority = 10 },
//
// "move_type" defaults to "move_type_bag\normal_move", "priority" 0 to 10000. A "move_type"
// that names no loaded move type refuses the load with a content message, so the action is
// dropped rather than overriding with nothing. No override applies while another is being
// applied (an on-set action of the new move type cannot push one of its own).

#include <cstdint>
#include <memory>

#include "game/gamemod/simulation/actions/actionstate.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"

class OverrideMoveTypeActionInfo final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\override_move_type_action";
    static constexpr size_t kMaxNameLength = 255;
    // The end of the content message for an unknown "move_type".
    static constexpr const char* kUnknownMoveType = "names no loaded move type";

    bool Load(AttributesInterface& attributes) override;
    // A squad target with a move-type extension, while no override is being applied.
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;

    uint32_t moveType = 0;
    float priority = 0.0f;
};

class OverrideMoveTypeActionState final : public ActionState
{
public:
    OverrideMoveTypeActionState(const Target& owner, const Target& target, uint32_t moveType,
                                float priority);
    // Takes the override back from the target squad, when it still has its extension.
    ~OverrideMoveTypeActionState() override;

    bool Update() override { return true; }
    const char* GetName() const override { return "OverrideMoveTypeActionState"; }

private:
    uint32_t m_moveType;
    float m_priority;
};

#pragma once

// Sends the owner squad jumping to the target.
//
//   <actions\ability\jump_action> { jump_order = "leader_first",
//       jump_info = { jump_distance_max = 30, jump_height = 10, jump_pass_type = "" } },
//
// "jump_order": "leader_first" 1, "leader_last" 2, anything else 0 (any order), ignoring case.
// With a direction in the run (the environment's "_direction", else the context's target) the
// squad lands short of the target by that direction. A jump to the destination of the jump
// order already waiting for the squad is not ordered again.

#include <cstdint>
#include <memory>

#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/propertybags/jumpinfo.h"

class Squad;
class WorldCommand;

class JumpAction final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\jump_action";
    static constexpr size_t kMaxOrderLength = 31;

    bool Load(AttributesInterface& attributes) override;
    // The owner is a squad that can jump now.
    bool CheckOwner(const ConstOwnerPointer& owner) const override;
    // That, a target with a position, and a landing the squad may jump to.
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    // Range queries: the range lowered to jump_distance_max (kind 1), and at least 3 for a
    // squad owner that can jump (kind 2).
    bool Gather(const ConstOwnerPointer& owner, int32_t queryKind, const ActionQueryOutput& output,
                int32_t mode) const override;
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;

    // The first jump order waiting for the squad: its current, queued or step-list order.
    static const WorldCommand* FindPendingJump(const Squad& squad);

    JumpInfo jumpInfo;
    int32_t jumpOrder = 0;
};

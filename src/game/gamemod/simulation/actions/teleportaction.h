#pragma once

// Moves a unit at once: mode "executer_to_target" teleports the owner to the target's
// position; mode "target_to_original_target" teleports a squad target back to the position of
// the context's original target (an entity target stays where it is).
//
//   <actions\ability\teleport_action> { teleport_action_type = "executer_to_target" },

#include <cstdint>
#include <memory>

#include "game/gamemod/simulation/actions/core/actioninfo.h"

class TeleportAction final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\teleport_action";

    enum Mode : int32_t
    {
        TM_TargetToOriginalTarget = 0,
        TM_ExecuterToTarget = 1,
    };

    // An unknown or empty "teleport_action_type" is a content message and mode 0.
    bool Load(AttributesInterface& attributes) override;
    // The teleport test on the target.
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;

    int32_t mode = TM_TargetToOriginalTarget;
};

// Whether the thing can be teleported: a position; an entity whose squad is not in a hold; a
// squad not in a hold and in no player's shared hold.
bool CanTeleport(const Target& what);
// Moves an entity or squad that passes the test to the position of `where` (a target with a
// position): squads member by member through their dynamics; an entity through its dynamics,
// or placed directly without; never structures or blueprints with impassability data. False
// when nothing moved.
bool TeleportTarget(const Target& what, const Target& where);

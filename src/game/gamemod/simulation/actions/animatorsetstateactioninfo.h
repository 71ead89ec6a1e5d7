#pragma once

// Sets a state of the animator state machine on the target's animators. With an undo state it
// leaves an AnimatorSetStateCommand, which sets the undo state when the effect stops;
// without one it sets the state and leaves nothing.

#include <memory>

#include "engine/util/dcakey.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"

class AnimatorSetStateActionInfo final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\animator_set_state";

    // "state_machine_name", "do_action_state_name" and, when present,
    // "undo_action_state_name"; false (with a warning naming the key) without a machine or a
    // do state.
    bool Load(AttributesInterface& attributes) override;
    // The target has at least one animator (entity and squad targets only).
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;
    // The AnimatorSetStateCommand of a saved game.
    std::unique_ptr<Action> RestoreRunning(const Target& owner, const Target& target,
                                           fs::Chunky& chunky) const override;

    dca::Key stateMachine = dca::Key::INVALID;
    dca::Key doState = dca::Key::INVALID;
    dca::Key undoState = dca::Key::INVALID;
};

// Whether the target has an animator: the check of the state and event descriptions.
bool HasTargetAnimators(const Target& target);

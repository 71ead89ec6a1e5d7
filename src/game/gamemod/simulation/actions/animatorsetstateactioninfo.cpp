/*
 * Loads the keys of a state machine and its states, then applies them in one of two ways. With a
 * valid undo key, Execute hands the work to a command that can later reverse it; otherwise it sets
 * the state directly on the gathered animators and returns null. Both ways first require the
 * target to have an animator.
 */
#include "game/gamemod/simulation/actions/animatorsetstateactioninfo.h"

#include <utility>

#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/actions/animatorkeyreader.h"
#include "game/gamemod/simulation/actions/animatorsetstatecommand.h"
#include "game/gamemod/simulation/animator/gathertargetanimators.h"

// Runs the same gathering that Execute uses, so the check and the execution agree on which targets
// have animators.
bool HasTargetAnimators(const Target& target)
{
    ConstEntityAnimatorGroupTemp animators;
    GatherTargetAnimators(target, animators);
    return !animators.empty();
}

bool AnimatorSetStateActionInfo::Load(AttributesInterface& attributes)
{
    stateMachine = ReadAnimatorKey(attributes, "state_machine_name");
    doState = ReadAnimatorKey(attributes, "do_action_state_name");
    // The undo state is optional, so its absence gives no warning and leaves the key as it was,
    // INVALID in a new object.
    if (attributes.HasValue("undo_action_state_name"))
    {
        undoState = ReadAnimatorKey(attributes, "undo_action_state_name");
    }
    // The two required keys are tested apart, so a description lacking both gets both warnings in
    // one load.
    if (stateMachine == dca::Key::INVALID)
    {
        prop::WarningText(attributes, "state_machine_name", "no state machine named");
    }
    if (doState == dca::Key::INVALID)
    {
        prop::WarningText(attributes, "do_action_state_name", "no state named");
    }
    return stateMachine != dca::Key::INVALID && doState != dca::Key::INVALID;
}

bool AnimatorSetStateActionInfo::CheckTarget(const ConstOwnerPointer&, const Target& target) const
{
    return HasTargetAnimators(target);
}

std::unique_ptr<Action> AnimatorSetStateActionInfo::Execute(const ConstOwnerPointer& owner,
                                                            const Target& target,
                                                            const ActionExecuteContext&) const
{
    if (!CheckTarget(owner, target))
    {
        return nullptr;
    }
    if (undoState != dca::Key::INVALID)
    {
        auto command = std::make_unique<AnimatorSetStateCommand>(OwnerAsTarget(owner), target,
                                                                 stateMachine, doState, undoState);
        command->SetSavedSource(this);
        // Updating at once sets the do state within this call instead of at the command's next
        // update.
        command->Update();
        return command;
    }
    EntityAnimatorGroupTemp animators;
    GatherTargetAnimators(target, animators);
    for (EntityAnimator* animator : animators)
    {
        animator->SetState(stateMachine, doState, 0);
    }
    return nullptr;
}

// No Update is called here, unlike in Execute: a new command starts out pending, so updating it
// before its saved state is read would set the do state again.
std::unique_ptr<Action> AnimatorSetStateActionInfo::RestoreRunning(const Target& owner,
                                                                   const Target& target,
                                                                   fs::Chunky& chunky) const
{
    auto command =
        std::make_unique<AnimatorSetStateCommand>(owner, target, stateMachine, doState, undoState);
    return ReadRestoredState(std::move(command), chunky);
}

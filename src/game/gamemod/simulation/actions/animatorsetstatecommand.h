#pragma once

// The running side of a state description with an undo state: the first update sets the do
// state on the target's animators (kept in an observing group), the stop sets the undo state
// on those of them that still exist.

#include "engine/util/dcakey.h"
#include "game/gamemod/simulation/actions/actioncommand.h"
#include "game/gamemod/simulation/animator/entityanimatorgroupobs.h"

class AnimatorSetStateCommand final : public ActionCommand
{
public:
    AnimatorSetStateCommand(const Target& owner, const Target& target, dca::Key stateMachine,
                            dca::Key doState, dca::Key undoState);

    void Stop() override;
    bool Update() override;
    const char* GetName() const override { return "AnimatorSetStateCommand"; }
    // The pending flag and the entity ids of the animators in the group.
    void SaveState(fs::Chunky& chunky) const override;
    // Reads what SaveState wrote; animators of entities no longer there are left out. Throws
    // fs::Chunky::Exception on damaged state.
    void ReadState(fs::Chunky& chunky);

    const EntityAnimatorGroupObs& GetAnimators() const { return m_animators; }

private:
    dca::Key m_stateMachine;
    dca::Key m_doState;
    dca::Key m_undoState;
    bool m_pending = true;
    EntityAnimatorGroupObs m_animators;
};

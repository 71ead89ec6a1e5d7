#pragma once

// The game's processor of a squad's parallel sub-states: the core's processor with three fixed
// sub-states around the chain a squad state adds. First the members the squad cannot command
// (OutOfOurControlState), then the chain, then wait for finish (WaitForFinishState, which claims
// nobody itself), then finished (FinishedState, which claims every member).
//
// It is built with two options, (first, second), and hands them to the core in reverse order:
// the first is the core's finish-together switch, the second its keep-finished switch (see
// engine/corvane/state/squadparallelstateprocessor.h). So the move state's (false, false) runs
// neither and the capture state's (true, false) has its members finish together.

#include "engine/corvane/state/basestate.h"
#include "engine/corvane/state/squadparallelstate.h"
#include "engine/corvane/state/squadparallelstateprocessor.h"

// Claims the members the squad cannot command now: evacuating, knocked back, out of control
// or unconscious (by state or by health), halting in their move state, or not alive and
// spawned.
class OutOfOurControlState : public SquadParallelState
{
public:
    OutOfOurControlState();
    bool HasWorkFor(const Entity& member) const override;
};

// Holds the members that finished while others still work (when the members finish together).
class WaitForFinishState : public SquadParallelState
{
public:
    WaitForFinishState();
};

// Takes every member that no earlier sub-state claimed.
class FinishedState : public SquadParallelState
{
public:
    FinishedState();
    bool HasWorkFor(const Entity& member) const override;
};

class ModSquadParallelStateProcessor : public SquadParallelStateProcessor
{
public:
    // Offer-order indices of the fixed sub-states that the squad states read.
    static constexpr size_t kOutOfOurControlIndex = 0;

    ModSquadParallelStateProcessor(bool first, bool second, SquadController& controller);

    // The members the last update gave to each fixed sub-state.
    const std::vector<Entity*>& GetOutOfOurControlMembers() const;
    const std::vector<Entity*>& GetFinishedMembers() const;
    // The members the last update gave to the chain link (null: none).
    const std::vector<Entity*>& GetMembersOf(const SquadParallelState* state) const;
    // A saved game: the core's record, then the three fixed sub-states (the chain's sub-states
    // are their owner's to save).
    void SaveWithFixed(WorldCommandWriteStream& stream) const;
    void LoadWithFixed(WorldCommandReadStream& stream);
    // The processor's part in the events of the internal state that runs it: entering enters
    // it, an exit request is passed on and leaving leaves it; other events are the state's own.
    void FollowStateEvent(BaseState::EventType type);

private:
    OutOfOurControlState m_outOfOurControl;
    WaitForFinishState m_waitForFinish;
    FinishedState m_finished;
};

#pragma once

// Decides which of a squad's states takes a command that its running state did not take: the
// states of the priority table, in order, the first that is on the controller and accepts the
// command. Every squad controller uses the one process-wide instance.
//
// The table holds the squad states that exist: the move state. The others join it with their
// states.

#include <cstdint>

#include "engine/corvane/state/commandprioritizer.h"

class ModSquadCommandPrioritizer : public CommandPrioritizer
{
public:
    static ModSquadCommandPrioritizer& Instance();

    BaseState* SelectState(ControllerBase& controller, const WorldCommand& command) override;
    // SCMD_FlushQueue only drops the squad's queued commands; player commands never reach a
    // state.
    CommandRoute RouteCommand(const WorldCommand& command) const override;
    // A squad takes a state of the processor's own accord only while none runs.
    bool CanTakeNewState(const ControllerBase& controller) const override;
    // The controller's idle state (squad state 0); null while it has none.
    BaseState* GetIdleState(ControllerBase& controller) const;

    static constexpr int32_t kIdleStateID = 0;
};

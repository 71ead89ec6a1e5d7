#pragma once

// Decides which state of a controller takes a command that the running state did not take.
// The game's priority tables implement it.

class BaseState;
class ControllerBase;
class WorldCommand;

class CommandPrioritizer
{
public:
    // How the state processor treats a command before any state sees it.
    enum CommandRoute
    {
        CR_States,        // offered to the running state, then to the selected state
        CR_Stop,          // offered to the running state; declined, it stops the receiver
        CR_FlushQueue,    // drops the receiver's queued commands; no state sees it
        CR_NotForStates,  // never reaches a state
    };

    virtual ~CommandPrioritizer() = default;
    virtual CommandRoute RouteCommand(const WorldCommand& /*command*/) const { return CR_States; }
    // Whether the processor may start a state of its own accord (the idle state when none runs,
    // the fall-back after a stop); commands that select a state do not ask.
    virtual bool CanTakeNewState(const ControllerBase& /*controller*/) const { return true; }
    // The state to start with the command, null when no state takes it.
    virtual BaseState* SelectState(ControllerBase& controller, const WorldCommand& command) = 0;
};

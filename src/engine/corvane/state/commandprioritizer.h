#pragma once

// Decides which state of a controller takes a command that the running state did not take.
// The game's priority tables implement it.

class BaseState;
class ControllerBase;
class WorldCommand;

class CommandPrioritizer
{
public:
    virtual ~CommandPrioritizer() = default;
    // The state to start with the command, null when no state takes it.
    virtual BaseState* SelectState(ControllerBase& controller, const WorldCommand& command) = 0;
};

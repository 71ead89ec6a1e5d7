#pragma once

// The entry through which the user interface, computer players and scripts hand a command to
// the synchronised command stream. The implementation (the game's simulation controller)
// delays it, sends it to the other machines and has every simulation execute it.

#include <memory>

class WorldCommand;

class CommandInterface
{
public:
    virtual ~CommandInterface() = default;

    // Takes ownership; a null command is ignored.
    virtual void DoCommand(std::unique_ptr<WorldCommand> command) = 0;
};

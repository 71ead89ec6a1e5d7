#pragma once

// A command path that keeps every command it is handed, oldest first (the simulation
// controller's place), for tests that read what a command proxy sent.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/corvane/commandinterface.h"
#include "engine/corvane/worldcommand.h"

class RecordingCommands final : public CommandInterface
{
public:
    void DoCommand(std::unique_ptr<WorldCommand> command) override
    {
        commands.push_back(std::move(command));
    }
    // The command ids, in the order sent.
    std::vector<uint32_t> Codes() const
    {
        std::vector<uint32_t> codes;
        for (const auto& command : commands)
        {
            codes.push_back(command->GetCommandID());
        }
        return codes;
    }
    std::vector<std::unique_ptr<WorldCommand>> commands;
};

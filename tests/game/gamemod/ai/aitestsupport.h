#pragma once

// What the AI's command tests share: a command path that keeps what it is handed (the
// simulation controller's place), and a proxy for player 1000 of the hold world over it.

#include <memory>
#include <vector>

#include "engine/corvane/commandinterface.h"
#include "engine/corvane/worldcommand.h"
#include "game/gamemod/simulation/holdworld.h"
#include "game/gamemodui/commandproxy.h"

namespace aitest
{
class RecordingCommands final : public CommandInterface
{
public:
    void DoCommand(std::unique_ptr<WorldCommand> command) override
    {
        commands.push_back(std::move(command));
    }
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

struct CommandWorld : holdtest::HoldWorld
{
    CommandWorld() { sim.world.SetTick(100); }
    Player* Me() const { return sim.world.GetPlayerFromID(simtest::kPlayerA); }

    RecordingCommands submitted;
    CommandProxy proxy{Me(), submitted};
};
}  // namespace aitest

// Fuzz target: the world-command decoder over arbitrary item bytes, as they arrive from other
// machines and replay files, with and without resolving against a world. Bad input must be
// refused without a crash; every command it accepts must encode again and decode to the
// same command.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/corvane/player.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "game/game/src/gameobj/replay/worldcommandcodec.h"

namespace
{
World& FuzzWorld()
{
    static World* const world = []
    {
        auto* made = new World();
        for (uint32_t i = 0; i < 4; ++i)
        {
            made->AddPlayer(std::make_unique<Player>(Player::Base_PlayerID + i));
        }
        return made;
    }();
    return *world;
}

void CheckRoundTrip(const WorldCommand& command)
{
    std::vector<uint8_t> encoded;
    if (!WorldCommandCodec::Encode(command, encoded) ||
        encoded.size() > WorldCommandCodec::kMaxRecordSize)
    {
        __builtin_trap();
    }
    size_t length = 0;
    const std::unique_ptr<WorldCommand> again =
        WorldCommandCodec::DecodeRecord(encoded.data(), encoded.size(), length);
    if (again == nullptr || length != encoded.size() || !again->IsSameCommand(command))
    {
        __builtin_trap();
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> bytes(data, data + size);
    for (World* world : {static_cast<World*>(nullptr), &FuzzWorld()})
    {
        std::vector<std::unique_ptr<WorldCommand>> commands;
        if (!WorldCommandCodec::DecodeItem(bytes, commands, world))
        {
            if (!commands.empty())
            {
                __builtin_trap();
            }
            continue;
        }
        for (const std::unique_ptr<WorldCommand>& command : commands)
        {
            CheckRoundTrip(*command);
        }
    }
    return 0;
}

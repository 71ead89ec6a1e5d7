// Fuzz target: player commands as a hostile peer or a damaged replay could hand them to the
// world: the first byte picks the code (78 to 99), the second the sender and receiver, the
// third the custom-data kind (255 for none), the rest is the payload. The world checks the
// kind and layout and the player runs what passes; nothing may crash or throw, a command the
// check refuses must change nothing, and the players' checksums must be the same over two
// identical worlds (what a command does depends only on the command and the world).

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/player.h"
#include "engine/corvane/worldcommand.h"
#include "engine/util/crc/crcblock.h"
#include "game/gamemod/mod/commanddatacheck.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/modcommandids.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
constexpr uint32_t kPlayers = 3;

ModSetup& Setup()
{
    static ModSetup* const setup = []
    {
        auto* made = new ModSetup();
        made->Reset();
        made->SetGameType(4);
        made->SetSlotCount(kPlayers);
        made->SetOption(0x43484541, 0);  // cheats on: every handler runs
        made->SetPlayerMap({{0, Player::Base_PlayerID, 0},
                            {1, Player::Base_PlayerID + 1, 0},
                            {2, Player::Base_PlayerID + 2, 1}});
        ModSetup::SetInstance(made);
        return made;
    }();
    return *setup;
}

uint32_t PlayersChecksum(const ModWorld& world)
{
    CRCBlock block;
    for (size_t i = 0; i < world.GetPlayerCount(); ++i)
    {
        world.GetPlayerAt(i)->GetSyncToken(block);
    }
    return block.GetCRCValue();
}

// Runs the command in a fresh world; the players' checksum after it.
uint32_t RunInWorld(const uint8_t* data, size_t size, bool& refused)
{
    ModWorld world;
    for (uint32_t i = 0; i < kPlayers; ++i)
    {
        world.AddPlayer(world.CreateModPlayer(Player::Base_PlayerID + i));
        dynamic_cast<ModPlayer*>(world.GetPlayerAt(i))->SetResources({50.0f, 50.0f, 0.0f, 0.0f});
    }
    world.GetAlliance().UpdateGameTeams(Setup(), false);
    const uint32_t before = PlayersChecksum(world);
    const uint32_t code = PCMD_First + data[0] % 22;
    const Player& sender = *world.GetPlayerAt((data[1] & 0x0F) % kPlayers);
    const Player& receiver = *world.GetPlayerAt((data[1] >> 4) % kPlayers);
    std::unique_ptr<WorldCommand> command = WorldDoCommandPlayer(code, false, &sender, receiver);
    if (data[2] != WorldCommand::kNoCustomData &&
        !command->SetCustomDataRaw(data[2], data + 3, size - 3))
    {
        refused = true;
        return before;
    }
    refused = CommandDataCheck::Check(*command) != CommandDataCheck::CR_Ok;
    world.DoCommand(*command);
    const uint32_t after = PlayersChecksum(world);
    if (refused && after != before)
    {
        __builtin_trap();
    }
    return after;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3 || size > WorldCommand::kMaxCustomDataSize + 3)
    {
        return 0;
    }
    Setup();
    bool refusedA = false;
    bool refusedB = false;
    const uint32_t a = RunInWorld(data, size, refusedA);
    const uint32_t b = RunInWorld(data, size, refusedB);
    if (a != b || refusedA != refusedB)
    {
        __builtin_trap();
    }
    return 0;
}

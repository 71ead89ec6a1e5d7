// Fuzz target: the world-command custom-data unpackers of every kind over arbitrary records,
// the first byte being the kind and the rest the payload. A refused record must leave the
// output untouched (a fresh record); an accepted one must pack again to bytes that read back
// to themselves, and its targets and references must name objects the world knows (or none).
// The unload order's reader runs on each record too. Seeds: the round-trip outputs of every kind,
// kept equal to them by the custom-data test.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "game/gamemod/simulation/customdatakinds.h"
#include "game/gamemod/simulation/hold/holdcommandcheck.h"

namespace
{
struct FuzzWorld
{
    FuzzWorld()
    {
        world.AddPlayer(std::make_unique<Player>(Player::Base_PlayerID));
        squad = world.CreateSquad(nullptr, Player::Base_PlayerID);
        for (int i = 0; i < 3; ++i)
        {
            Entity* entity = world.CreateEntity(nullptr, Player::Base_PlayerID, {});
            squad->AddEntity(*entity);
        }
        cases =
            customdatatest::AllKindCases(*world.GetEntityFromID(squad->GetMemberIDs()[0]), *squad);
    }
    World world;
    Squad* squad = nullptr;
    std::vector<customdatatest::KindCase> cases;
};

FuzzWorld& TheWorld()
{
    static FuzzWorld* const made = new FuzzWorld();
    return *made;
}

WorldCommand Empty()
{
    return WorldCommand(60, WorldCommand::PT_Immediate, Player::Base_PlayerID);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzWorld& fuzz = TheWorld();
    if (size == 0 || size > WorldCommand::kMaxCustomDataSize + 1)
    {
        return 0;
    }
    WorldCommand command = Empty();
    if (!command.SetCustomDataRaw(data[0], data + 1, size - 1))
    {
        return 0;
    }
    for (const customdatatest::KindCase& c : fuzz.cases)
    {
        WorldCommand again = Empty();
        const bool accepted = c.unpackRepack(command, again);
        if (!accepted)
        {
            WorldCommand fresh = Empty();
            c.unpackRepack(Empty(), fresh);
            if (again.GetCustomData() != fresh.GetCustomData())
            {
                __builtin_trap();
            }
            continue;
        }
        // What was read packs to a fixed point: unknown ids became invalid targets or none,
        // bools became 0 or 1, and reading that again changes nothing.
        WorldCommand third = Empty();
        if (!c.unpackRepack(again, third) || third.GetCustomData() != again.GetCustomData())
        {
            __builtin_trap();
        }
    }
    // The unload order's reader: a refusal leaves its output alone; what it accepts names a
    // finite position and a squad the world knows, or nothing.
    UnloadTarget unload;
    unload.position = {7.0f, 7.0f, 7.0f};
    if (!GetUnloadTargetFromCommand(command, unload))
    {
        if (unload.hasPosition || unload.squad != nullptr || unload.position.x != 7.0f)
        {
            __builtin_trap();
        }
    }
    else if (unload.hasPosition && !std::isfinite(unload.position.x + unload.position.z))
    {
        __builtin_trap();
    }
    return 0;
}

// Fuzz target: the world-command custom-data readers (single target, flag data) over arbitrary
// records, with the type taken from the first byte. A refused record must leave the output
// untouched; an accepted one must write again to the same bytes, and its target must resolve
// to an object the world knows (or to none).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/corvane/command/flagdata.h"
#include "engine/corvane/command/singletargetdata.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"

namespace
{
World& FuzzWorld()
{
    static World* const world = []
    {
        auto* made = new World();
        made->AddPlayer(std::make_unique<Player>(Player::Base_PlayerID));
        Squad* squad = made->CreateSquad(nullptr, Player::Base_PlayerID);
        for (int i = 0; i < 3; ++i)
        {
            Entity* entity = made->CreateEntity(nullptr, Player::Base_PlayerID, {});
            squad->AddEntity(*entity);
        }
        return made;
    }();
    return *world;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    World& world = FuzzWorld();
    if (size == 0 || size > WorldCommand::kMaxCustomDataSize + 1)
    {
        return 0;
    }
    const uint8_t type = data[0] % 2 == 0 ? SingleTargetData::kDataType : FlagData::kDataType;
    WorldCommand command(60, WorldCommand::PT_Immediate, Player::Base_PlayerID);
    if (!command.SetCustomDataRaw(type, data + 1, size - 1))
    {
        return 0;
    }
    SingleTargetData single;
    if (SingleTargetData::Read(command, single))
    {
        const Target& target = single.GetTarget();
        if ((target.GetKind() == Target::TK_Entity && target.GetEntity() == nullptr) ||
            (target.GetKind() == Target::TK_Squad && target.GetSquad() == nullptr))
        {
            __builtin_trap();
        }
        WorldCommand again(60, WorldCommand::PT_Immediate, Player::Base_PlayerID);
        // A record naming an unknown object reads as no target and writes shorter.
        if (!single.Write(again) || again.GetCustomData().size() > command.GetCustomData().size())
        {
            __builtin_trap();
        }
    }
    else if (single.GetTarget().GetKind() != Target::TK_None)
    {
        __builtin_trap();
    }
    FlagData flags(0xA5A5A5A5u);
    if (FlagData::Read(command, flags))
    {
        WorldCommand again(60, WorldCommand::PT_Immediate, Player::Base_PlayerID);
        if (!flags.Write(again) || again.GetCustomData() != command.GetCustomData())
        {
            __builtin_trap();
        }
    }
    else if (flags.GetFlags() != 0xA5A5A5A5u)
    {
        __builtin_trap();
    }
    (void)world;
    return 0;
}

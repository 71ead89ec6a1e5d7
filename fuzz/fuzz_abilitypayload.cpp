// Fuzz target: the ability payload reader (custom-data kinds 26 to 29) and the worship record
// (kind 45) over arbitrary bytes, the first byte being the kind, resolved against a small world
// of one squad of three. A refused payload must leave the output untouched; an accepted one
// must name a targeted ability, carry a first target that is set, and keep every target it
// copied pointing at an object the world knows or at a finite point.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "game/gamemod/simulation/abilities/abilitypayload.h"
#include "game/gamemod/simulation/customdata/commanddata.h"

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
            squad->AddEntity(*world.CreateEntity(nullptr, Player::Base_PlayerID, {}));
        }
    }
    World world;
    Squad* squad = nullptr;
};

FuzzWorld& TheWorld()
{
    static FuzzWorld* const made = new FuzzWorld();
    return *made;
}

bool Resolves(const Target& target)
{
    switch (target.GetKind())
    {
        case Target::TK_None:
            return true;
        case Target::TK_Position:
        case Target::TK_Direction:
        {
            const Math::Vector3f p = target.GetPosition();
            return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
        }
        case Target::TK_Entity:
            return target.GetEntity() != nullptr;
        case Target::TK_Squad:
            return target.GetSquad() != nullptr;
        case Target::TK_Player:
            return target.GetPlayer() != nullptr;
        default:
            return false;
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TheWorld();
    if (size == 0 || size > WorldCommand::kMaxCustomDataSize + 1)
    {
        return 0;
    }
    WorldCommand command(53, WorldCommand::PT_Immediate, Player::Base_PlayerID);
    if (!command.SetCustomDataRaw(data[0], data + 1, size - 1))
    {
        return 0;
    }
    AbilityOrder order;
    order.useFlag = true;
    if (UnpackAbilityPayload(command, order))
    {
        if (order.ability == nullptr || !order.primary[0].IsSet())
        {
            __builtin_trap();
        }
        for (size_t i = 0; i < AbilityOrder::kTargets; ++i)
        {
            if (!Resolves(order.primary[i]) || !Resolves(order.secondary[i]))
            {
                __builtin_trap();
            }
        }
    }
    else if (order.ability != nullptr || !order.useFlag || order.primary[0].IsSet())
    {
        __builtin_trap();  // a refusal changed the output
    }
    SlotData slot;
    slot.slotID = 7;
    if (!UnpackSlotData(command, slot) && (slot.slotID != 7 || slot.target.IsSet()))
    {
        __builtin_trap();
    }
    return 0;
}

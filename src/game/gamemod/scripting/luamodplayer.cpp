#include "game/gamemod/scripting/luamodplayer.h"

#include "engine/corvane/entity/entity.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/scripting/modparmtraits.h"
#include "game/gamemod/scripting/simulationguard.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
constexpr int32_t kKillLost = 1;

ModWorld& GameWorld()
{
    ModWorld* world = ModWorld::Instance();
    if (world == nullptr)
    {
        ThrowLuaBindingException("No game world");
    }
    return *world;
}

ModPlayer* FromId(unsigned long id)
{
    auto* player = dynamic_cast<ModPlayer*>(GameWorld().GetPlayerFromID(static_cast<uint32_t>(id)));
    if (player == nullptr)
    {
        ThrowLuaBindingException("player with id %d not found", static_cast<int>(id));
    }
    return player;
}

int GetID(const ModPlayer* player)
{
    return static_cast<int>(player->GetID());
}

bool IsAlive(const ModPlayer* player)
{
    return !player->IsKilled();
}

void Kill(ModPlayer* player)
{
    SimulationGuard::CheckChange("Player_Kill");
    if (!player->IsKilled())
    {
        player->KillPlayer(kKillLost);
    }
}

int GetTeam(const ModPlayer* player)
{
    return static_cast<int>(GameWorld().GetAlliance().GetGameTeamID(player->GetID()));
}

int GetRelationship(const ModPlayer* a, ModPlayer* b)
{
    return static_cast<int>(GameWorld().GetAlliance().GetRelationshipByID(a->GetID(), b->GetID()));
}

int GetEntityCount(const ModPlayer* player)
{
    int count = 0;
    for (const Entity* entity : GameWorld().GetEntitiesInIdOrder())
    {
        if (entity->GetOwnerID() == player->GetID())
        {
            ++count;
        }
    }
    return count;
}
}  // namespace

bool LuaModPlayer::Register(Velloc& state)
{
    state.PushTableGlobals();
    state.SetNumber("R_UNDEFINED", 0);
    state.SetNumber("R_ENEMY", 1);
    state.SetNumber("R_ALLY", 2);
    state.SetNumber("R_NEUTRAL", 3);
    state.PopTable();
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "Player_FromId", &FromId));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "Player_GetID", &GetID));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "Player_IsAlive", &IsAlive));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "Player_Kill", &Kill));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "Player_GetTeam", &GetTeam));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "Player_GetRelationship", &GetRelationship));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "Player_GetEntityCount", &GetEntityCount));
    return true;
}

#include "game/gamemod/scripting/luamodworld.h"

#include "engine/base/asciicase.h"
#include "engine/corvane/entity/entity.h"
#include "engine/debug/trace.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/scripting/modparmtraits.h"
#include "game/gamemod/scripting/simulationguard.h"
#include "game/gamemod/simulation/modgameevents.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
constexpr int32_t kKillLost = 1;
constexpr int32_t kKillTeamLost = 2;

ModWorld& GameWorld()
{
    ModWorld* world = ModWorld::Instance();
    if (world == nullptr)
    {
        ThrowLuaBindingException("No game world");
    }
    return *world;
}

void SendOutcome(int32_t code, const Player* player, int32_t winCondition)
{
    dbTracef("MOD -- game event %d: player %u %s (win condition %d)", code, player->GetID(),
             code == GameEventSys::GE_PlayerWin ? "won" : "lost", winCondition);
    if (GameEventSys* events = GameEventSys::Instance())
    {
        events->SendEvent(PlayerOutcomeEvent(code, player, winCondition));
    }
}

bool AreAllies(const ModWorld& world, const Player& a, const Player& b)
{
    return world.GetAlliance().GetRelationshipByID(a.GetID(), b.GetID()) == ModAlliance::R_ALLY;
}

Player* GetPlayerAt(int index)
{
    ModWorld& world = GameWorld();
    if (index < 1 || static_cast<size_t>(index) > world.GetPlayerCount())
    {
        return nullptr;
    }
    return world.GetPlayerAt(static_cast<size_t>(index - 1));
}

bool PointPointProx(Math::Vector3f a, Math::Vector3f b, float range)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return range * range >= dx * dx + dy * dy + dz * dz;
}

int GetNumEntities()
{
    return static_cast<int>(GameWorld().GetEntitiesInIdOrder().size());
}

Entity* GetEntity(int index)
{
    const auto entities = GameWorld().GetEntitiesInIdOrder();
    if (index < 0 || static_cast<size_t>(index) >= entities.size())
    {
        ThrowLuaBindingException(
            "Index passed in to World_GetEntity is out of range.  Index = %d, Valid Range = "
            "0-%d.  Use World_GetNumEntities to determine range to use",
            index, static_cast<int>(entities.size()) - 1);
    }
    return entities[static_cast<size_t>(index)];
}
}  // namespace

int LuaModWorld::FindWinConditionIndex(const char* name)
{
    const ModSetup* setup = ModSetup::Instance();
    if (setup == nullptr || name == nullptr)
    {
        return -1;
    }
    for (size_t i = 0; i < setup->GetWinConditionCount(); ++i)
    {
        if (base::EqualsNoCase(setup->GetWinConditionName(static_cast<int32_t>(i)), name))
        {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void LuaModWorld::SetTeamWin(ModPlayer* player, const char* winCondition)
{
    SimulationGuard::CheckChange("World_SetTeamWin");
    ModWorld& world = GameWorld();
    const int32_t index = FindWinConditionIndex(winCondition);
    const size_t count = world.GetPlayerCount();
    for (size_t i = 0; i < count; ++i)
    {
        Player* other = world.GetPlayerAt(i);
        if (other == player || other->IsKilled() || other->HasPlayerWon())
        {
            continue;
        }
        if (player != nullptr && AreAllies(world, *other, *player))
        {
            other->SetPlayerWon();
            SendOutcome(GameEventSys::GE_PlayerWin, other, index);
        }
    }
    if (player != nullptr && !player->IsKilled() && !player->HasPlayerWon())
    {
        player->SetPlayerWon();
        SendOutcome(GameEventSys::GE_PlayerWin, player, index);
    }
    for (size_t i = 0; i < count && i < world.GetPlayerCount(); ++i)
    {
        Player* other = world.GetPlayerAt(i);
        if (other == player || (player != nullptr && AreAllies(world, *other, *player)))
        {
            continue;
        }
        SendOutcome(GameEventSys::GE_PlayerLose, other, index);
        if (!other->IsKilled())
        {
            other->KillPlayer(kKillTeamLost);
        }
    }
    world.SetMatchOutcome("the team of player " +
                          std::to_string(player != nullptr ? player->GetID() : 0) +
                          " won by a script (win condition " + std::to_string(index) + ")");
}

void LuaModWorld::SetPlayerLose(ModPlayer* player, const char* winCondition)
{
    SimulationGuard::CheckChange("World_SetPlayerLose");
    const int32_t index = FindWinConditionIndex(winCondition);
    SendOutcome(GameEventSys::GE_PlayerLose, player, index);
    if (!player->IsKilled())
    {
        player->KillPlayer(kKillLost);
    }
}

bool LuaModWorld::Register(Velloc& state)
{
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "World_SetTeamWin", &SetTeamWin));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "World_SetPlayerLose", &SetPlayerLose));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "World_GetPlayerAt", &GetPlayerAt));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "World_PointPointProx", &PointPointProx));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "World_GetNumEntities", &GetNumEntities));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "World_GetEntity", &GetEntity));
    return true;
}

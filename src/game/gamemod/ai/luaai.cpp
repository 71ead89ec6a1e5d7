/*
 * Gives scenario scripts their AI_ functions for steering computer players. A bound function
 * usually checks the player through RequireComputerPlayer, which raises a script error for anyone
 * else and returns null where the host runs on another station; the work on the host is then
 * skipped. Designer wishes travel on through CallDesigner into global functions of the host's own
 * Lua state. Enabling and difficulty are also written to the registry of the calling state, and
 * the matching questions are answered from there, so they do not depend on a host being present.
 * AILibraries::Register and Unregister control the lifetime of the one LuaAI object.
 */
#include "game/gamemod/ai/luaai.h"

#include <memory>

#include <lua.hpp>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/vesk/corvaneparmtraits.h"
#include "engine/debug/trace.h"
#include "engine/velloc/lualibman.h"
#include "game/gamemod/ai/aicapturepointregistry.h"
#include "game/gamemod/ai/aihosttally.h"
#include "game/gamemod/ai/ailuacapture.h"
#include "game/gamemod/ai/ailuamilitary.h"
#include "game/gamemod/ai/ailuatactics.h"
#include "game/gamemod/ai/ailuautil.h"
#include "game/gamemod/ai/ailuaworld.h"
#include "game/gamemod/ai/aiplayer.h"
#include "game/gamemod/ai/aiplayerstats.h"
#include "game/gamemod/ai/aisharedstatistics.h"
#include "game/gamemod/ai/aisquad.h"
#include "game/gamemod/ai/aisquadcombatstatus.h"
#include "game/gamemod/ai/aisquadregistry.h"
#include "game/gamemod/ai/aistatsmilitarypoint.h"
#include "game/gamemod/ai/aitrace.h"
#include "game/gamemod/mod/modalliance.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/scripting/modparmtraits.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
// The registry keys of the scenario's choices ([player id] = bool, and "all" = bool) and of
// its difficulties ([player id] = number).
constexpr const char* kChoices = "AI.scenarioChoices";
// Kept in the registry of the scenario's state, out of reach of ordinary script globals.
// SetDifficulty writes it and GetScenarioDifficulty reads it.
constexpr const char* kDifficulties = "AI.scenarioDifficulties";
constexpr const char* kAll = "all";
// Lua text that ForceAttack runs in the host's state, so it relies on a global table s_personality
// there.
constexpr const char* kForceAttackText = "s_personality.attack_percentage = 1.0";

const AILuaConstant kConstants[] = {
    {"PBGTYPE_Entity", 0},
    {"PBGTYPE_Squad", 1},
    {"PBGTYPE_Upgrade", 5},
    {"TASK_COUNT", 10},
    {"INVALID_AISQUADID", static_cast<int>(LuaAI::kInvalidAISquadID)},
};

// The table of the registry key in the state, made when missing; pushed.
void PushRegistryTable(lua_State* state, const char* key)
{
    // The stack grows by exactly one value on both paths, and the caller has to pop it. The new
    // table is duplicated because lua_setfield consumes the copy it stores.
    lua_getfield(state, LUA_REGISTRYINDEX, key);
    if (lua_istable(state, -1))
    {
        return;
    }
    lua_pop(state, 1);
    lua_newtable(state);
    lua_pushvalue(state, -1);
    lua_setfield(state, LUA_REGISTRYINDEX, key);
}

lua_State* CallingState()
{
    // The binding context is the state of the script call in progress, so functions that use it
    // work only while a script is calling.
    lua_State* state = LuaBinding::GetContext();
    if (state == nullptr)
    {
        ThrowLuaBindingException("aiinterface: no calling state");
    }
    return state;
}

uint32_t PlayerIdOf(const ModPlayer* player)
{
    // Raised as a script error in place of reading the id through a null pointer. The message
    // names parameter 1, which is where the bound functions take their player.
    if (player == nullptr)
    {
        ThrowLuaBindingException(
            "Invalid parameter %d (type expected=%s, received=%s) in function %s", 1, "ModPlayer*",
            "nil", "aiinterface");
    }
    return player->GetID();
}

[[noreturn]] void RaiseNotEnabled(uint32_t playerId)
{
    ThrowLuaBindingException("CpuPlayer %d not enabled", static_cast<int>(playerId));
}

// The player's host on this station, null where it runs elsewhere (or nowhere, in playback);
// a player that is no computer player is the script error.
AIPlayer* RequireComputerPlayer(const ModPlayer* player)
{
    const uint32_t id = PlayerIdOf(player);
    // The check reads the game setup and not the list of hosts, so a wrong player raises the error
    // even on a station that has no host for it.
    if (!LuaAI::IsComputerPlayer(id))
    {
        RaiseNotEnabled(id);
    }
    return AIPlayer::FindAIPlayer(static_cast<int32_t>(id));
}

// Game teams from the world every station holds; TEAM_NEUTRAL for no player.
int32_t GameTeamOf(const Player* player)
{
    // Without a world every player is neutral, so any two players then compare as being on the
    // same team.
    const ModWorld* world = ModWorld::Instance();
    return world != nullptr ? world->GetAlliance().GetPlayerTeamID(player)
                            : ModAlliance::TEAM_NEUTRAL;
}

// An answer the scenario gets alike on every station, in place of the host's own.
void TraceNeutralAnswer(const char* function, const char* answer)
{
    AITrace(
        "AI -- %s answers %s to the scenario: the computer player's own records differ "
        "between stations",
        function, answer);
}

void CallDesigner(AIPlayer* host, const char* name, const std::function<int(lua_State*)>& push = {})
{
    // A null host is the normal case on stations where the computer player does not run, so the
    // call is dropped quietly. The result of the designer function is not reported either.
    if (host != nullptr)
    {
        LuaAI::CallDesignerFunction(*host, name, push);
    }
}

// Enabling

bool IsAIPlayer(ModPlayer* player)
{
    return LuaAI::IsComputerPlayer(PlayerIdOf(player));
}

void DoString(ModPlayer* player, const char* text)
{
    // Looks the host up directly, without the computer player check: a player with no host here is
    // ignored and raises no error.
    if (AIPlayer* host = AIPlayer::FindAIPlayer(static_cast<int32_t>(PlayerIdOf(player))))
    {
        host->RunGuardedString(text);
    }
}

void Enable(ModPlayer* player, bool enable)
{
    const uint32_t id = PlayerIdOf(player);
    lua_State* state = CallingState();
    // The choice is stored before the host is looked up, so it is remembered for the id even when
    // no host exists here. For player 2 and true the table gets [2] = true.
    PushRegistryTable(state, kChoices);
    lua_pushboolean(state, enable ? 1 : 0);
    lua_rawseti(state, -2, static_cast<int>(id));
    // lua_rawseti already took the boolean; this removes the table that PushRegistryTable left.
    lua_pop(state, 1);
    if (AIPlayer* host = AIPlayer::FindAIPlayer(static_cast<int32_t>(id)))
    {
        host->SetEnabled(enable);
    }
}

void EnableAll(bool enable)
{
    lua_State* state = CallingState();
    // The choice for all replaces every single one.
    lua_newtable(state);
    // A later Enable adds its single choice to this fresh table. After EnableAll(false) and
    // Enable(player 2, true) it holds "all" = false and [2] = true, so player 2 is on and the
    // other computer players are off.
    lua_pushboolean(state, enable ? 1 : 0);
    lua_setfield(state, -2, kAll);
    lua_setfield(state, LUA_REGISTRYINDEX, kChoices);
    for (AIPlayer* host : AIPlayer::GetRegisteredHosts())
    {
        host->SetEnabled(enable);
    }
}

bool IsEnabled(ModPlayer* player)
{
    const uint32_t id = PlayerIdOf(player);
    // Answers from the recorded choice and not from the host's own flag, so the result is the same
    // with or without a host. A state without an owning Velloc gives false.
    Velloc* owner = Velloc::FindOwner(CallingState());
    return owner != nullptr && LuaAI::IsEnabledByScenario(*owner, id);
}

// The designer's demands and preferences

void SetBuildDemandBlueprint(AIPlayer* host, const PropertyBagGroup* blueprint, float first,
                             float second)
{
    // The lambda captures the locals by reference, which works because CallDesignerFunction runs
    // it before returning. Its return value is the argument count and must match the number of
    // values pushed.
    CallDesigner(host, "SetDesignerSquadDemand",
                 [&](lua_State* state)
                 {
                     LuaBinding::ParmTraits<const PropertyBagGroup*>::Push(blueprint, state);
                     lua_pushnumber(state, first);
                     lua_pushnumber(state, second);
                     return 3;
                 });
}

void SetBuildDemand(ModPlayer* player, unsigned long blueprintId, float first, float second)
{
    // Comes first so that a wrong player raises the error before the blueprint is looked up.
    AIPlayer* host = RequireComputerPlayer(player);
    const PropertyBagGroupManager* blueprints = PropertyBagGroupManager::Instance();
    const PropertyBagGroup* blueprint =
        blueprints != nullptr ? blueprints->GetGroup(BGT_Squad, static_cast<uint32_t>(blueprintId))
                              : nullptr;
    SetBuildDemandBlueprint(host, blueprint, first, second);
}

void SetBuildDemandPBG(ModPlayer* player, const PropertyBagGroup* blueprint, float first,
                       float second)
{
    SetBuildDemandBlueprint(RequireComputerPlayer(player), blueprint, first, second);
}

void ClearBuildDemand(ModPlayer* player)
{
    CallDesigner(RequireComputerPlayer(player), "ClearDesignerBuildDemand");
}

void EnableComponent(ModPlayer* player, bool enable, unsigned long component)
{
    CallDesigner(RequireComputerPlayer(player), "EnableComponent",
                 [&](lua_State* state)
                 {
                     lua_pushboolean(state, enable ? 1 : 0);
                     lua_pushnumber(state, static_cast<lua_Number>(component));
                     return 2;
                 });
}

bool IsComponentEnabled(ModPlayer* player, unsigned long /*component*/)
{
    // Called only for its check: a player that is no computer player is still an error, although
    // the answer is fixed.
    RequireComputerPlayer(player);
    TraceNeutralAnswer("AI_IsComponentEnabled", "false");
    return false;
}

void CallClassPreference(ModPlayer* player, const char* function, const char* className,
                         float value)
{
    // The designer function receives the class as a numeric id, not as a name; the budget
    // functions below pass their name on as text.
    const uint32_t index = AILuaWorld::FindUnitClassID(className);
    CallDesigner(RequireComputerPlayer(player), function,
                 [&](lua_State* state)
                 {
                     lua_pushnumber(state, static_cast<lua_Number>(index));
                     lua_pushnumber(state, value);
                     return 2;
                 });
}

void SetClassPreference(ModPlayer* player, const char* className, float value)
{
    CallClassPreference(player, "SetDesignerClassPreference", className, value);
}

void SetAntiClassPreference(ModPlayer* player, const char* className, float value)
{
    CallClassPreference(player, "SetDesignerAntiClassPreference", className, value);
}

void ClearClassPreference(ModPlayer* player)
{
    CallDesigner(RequireComputerPlayer(player), "ClearDesignerPreferences");
}

void SetBudgetWeight(ModPlayer* player, const char* budget, float weight)
{
    CallDesigner(RequireComputerPlayer(player), "SetDesignerBudgetWeight",
                 [&](lua_State* state)
                 {
                     lua_pushstring(state, budget);
                     lua_pushnumber(state, weight);
                     return 2;
                 });
}

void ClearAllBudgetWeight(ModPlayer* player)
{
    CallDesigner(RequireComputerPlayer(player), "ClearDesignerBudgetWeights");
}

void ClearBudgetTotal(ModPlayer* player, const char* budget)
{
    CallDesigner(RequireComputerPlayer(player), "ClearDesignerBudgetTotal",
                 [&](lua_State* state)
                 {
                     lua_pushstring(state, budget);
                     return 1;
                 });
}

void ClearAllBudgetTotals(ModPlayer* player)
{
    CallDesigner(RequireComputerPlayer(player), "ClearDesignerBudgetTotals");
}

// Locks

void Lock(AIPlayer& host, AIResource* resource)
{
    if (resource == nullptr)
    {
        return;
    }
    // Read before LockResource, because afterwards a newly locked squad could no longer be told
    // from one that was locked already. Locking a squad that is still locked is not counted again,
    // and resources of other types are not counted at all.
    const bool newSquad = resource->GetType() == AIObject::AIOT_Squad && !resource->IsLocked();
    host.LockResource(*resource);
    if (newSquad)
    {
        AIHostTally::CountSquadLocked();
    }
}

void Unlock(AIPlayer& host, AIResource* resource)
{
    if (resource != nullptr)
    {
        host.UnlockResource(*resource);
    }
}

AIResource* SquadRecordOf(AIPlayer& host, const Squad* squad)
{
    AISquadRegistry* squads = host.GetSquadRegistry();
    // Maps the simulation squad to the host's own record by id. Null, for a missing registry,
    // squad or record, is accepted by Lock and Unlock as nothing to do.
    return squads != nullptr && squad != nullptr ? squads->FindBySquadID(squad->GetID()) : nullptr;
}

void LockEntity(ModPlayer* player, Entity* entity)
{
    if (AIPlayer* host = RequireComputerPlayer(player))
    {
        // An entity for which no record is found leads to a null resource, which Lock ignores.
        Lock(*host, FindAIRecordOfEntity(entity, *host));
    }
}

void UnlockEntity(ModPlayer* player, Entity* entity)
{
    if (AIPlayer* host = RequireComputerPlayer(player))
    {
        Unlock(*host, FindAIRecordOfEntity(entity, *host));
    }
}

void LockSquad(ModPlayer* player, Squad* squad)
{
    if (AIPlayer* host = RequireComputerPlayer(player))
    {
        Lock(*host, SquadRecordOf(*host, squad));
    }
}

void UnlockSquad(ModPlayer* player, Squad* squad)
{
    if (AIPlayer* host = RequireComputerPlayer(player))
    {
        Unlock(*host, SquadRecordOf(*host, squad));
    }
}

// The host's settings

void SetProductionLimits(ModPlayer* player, unsigned long groupType, unsigned long blueprintId,
                         unsigned long limit)
{
    AIPlayer* host = RequireComputerPlayer(player);
    const PropertyBagGroupManager* blueprints = PropertyBagGroupManager::Instance();
    // The type is bounded before it is narrowed to int32_t, and the blueprint must exist under
    // that type. A pair that fails either test sets no limit and raises no script error.
    if (host != nullptr && blueprints != nullptr && groupType <= 1024 &&
        blueprints->GetGroup(static_cast<int32_t>(groupType), static_cast<uint32_t>(blueprintId)) !=
            nullptr)
    {
        host->SetProductionLimit(static_cast<int32_t>(groupType),
                                 static_cast<uint32_t>(blueprintId), static_cast<uint32_t>(limit));
    }
}

void ClearProductionLimits(ModPlayer* player)
{
    if (AIPlayer* host = RequireComputerPlayer(player))
    {
        host->ClearProductionLimits();
    }
}

// The host's statistics record of the military point that stands for the entity: a player's
// point first (in player order), else a point nobody owns; null when none is valid.
AIStatsMilitaryPoint* MilitaryPointOf(const AIPlayer& host, const Entity* entity)
{
    const AISharedStatistics* stats = host.GetSharedStatistics();
    if (stats == nullptr || entity == nullptr)
    {
        return nullptr;
    }
    const auto find = [entity](const AIStatsManager<AIStatsMilitaryPoint>& points)
    {
        for (AIStatsMilitaryPoint* point : points.GetObjects())
        {
            // An invalid record of the same entity is passed over, so a valid one further on, or
            // among the neutral points, can still be found.
            if (point != nullptr && point->GetEntity() == entity && point->IsValid())
            {
                return point;
            }
        }
        // The cast gives both returns of the lambda the same type; a bare nullptr would make its
        // return type deduction fail.
        return static_cast<AIStatsMilitaryPoint*>(nullptr);
    };
    for (const std::unique_ptr<AIPlayerStats>& record : stats->GetPlayerStats())
    {
        if (AIStatsMilitaryPoint* point = find(record->GetMilitaryPoints()))
        {
            return point;
        }
    }
    return find(stats->GetNeutralPoints());
}

void SetImportance(ModPlayer* player, Entity* entity, FiniteFloat importance)
{
    AIPlayer* host = RequireComputerPlayer(player);
    if (AIStatsMilitaryPoint* point = host != nullptr ? MilitaryPointOf(*host, entity) : nullptr)
    {
        // Changes only this host's statistics record. ClearImportance finds the record by the same
        // search, so the two act on the same point as long as ownership and validity stay
        // unchanged.
        point->SetImportance(importance.value);
    }
}

void ClearImportance(ModPlayer* player, Entity* entity)
{
    AIPlayer* host = RequireComputerPlayer(player);
    if (AIStatsMilitaryPoint* point = host != nullptr ? MilitaryPointOf(*host, entity) : nullptr)
    {
        point->ClearImportance();
    }
}

void SetDifficulty(ModPlayer* player, int difficulty)
{
    AIPlayer* host = RequireComputerPlayer(player);
    lua_State* state = CallingState();
    // Recorded even when the host runs elsewhere, so GetDifficulty gives the same answer on a
    // station without the host.
    PushRegistryTable(state, kDifficulties);
    lua_pushnumber(state, difficulty);
    lua_rawseti(state, -2, static_cast<int>(player->GetID()));
    lua_pop(state, 1);
    if (host != nullptr)
    {
        host->SetDifficulty(difficulty);
        // Runs after SetDifficulty so that the host's script resets with the new difficulty
        // already in place.
        CallDesigner(host, "Reset");
    }
}

int GetDifficulty(ModPlayer* player)
{
    RequireComputerPlayer(player);
    // The initial difficulty is the fallback, which GetScenarioDifficulty overwrites only when the
    // scenario has set one. An initial 1 with a scenario value of 3 gives 3; with no scenario
    // value it stays 1.
    int32_t difficulty = AIPlayer::GetInitialDifficulty(player);
    if (Velloc* owner = Velloc::FindOwner(CallingState()))
    {
        LuaAI::GetScenarioDifficulty(*owner, player->GetID(), difficulty);
    }
    return difficulty;
}

void SetTargetPlayer(ModPlayer* player, unsigned long targetId)
{
    AIPlayer* host = RequireComputerPlayer(player);
    const ModWorld* world = ModWorld::Instance();
    const Player* target =
        world != nullptr ? world->GetPlayerFromID(static_cast<uint32_t>(targetId)) : nullptr;
    // Rejects an unknown id and anyone on the player's own team, the player itself included. The
    // test stands before the host check so that the error does not depend on where the host runs;
    // its message names the commanding player, not the target.
    if (target == nullptr || GameTeamOf(target) == GameTeamOf(player))
    {
        RaiseNotEnabled(player->GetID());
    }
    if (host != nullptr)
    {
        host->GetMilitary().targetPlayerID = target->GetID();
    }
}

void ClearTargetPlayer(ModPlayer* player)
{
    if (AIPlayer* host = RequireComputerPlayer(player))
    {
        host->GetMilitary().targetPlayerID = Player::InvalidID;
    }
}

// The number of the step a call falls in: the world's tick counts the steps done before it.
int32_t CurrentFrame()
{
    const ModWorld* world = ModWorld::Instance();
    if (world == nullptr)
    {
        return 0;
    }
    // Inside a simulation step the current one is not yet in the tick, so 1 is added: tick 41
    // gives 42 during a step and 41 between steps.
    return static_cast<int32_t>(world->GetTick()) +
           (GameEventSys::SimulationScope::IsActive() ? 1 : 0);
}

uint32_t CountTasks(const AIPlayer& host)
{
    uint32_t count = 0;
    for (const AIPlayer::TaskEntry& entry : host.GetTasks())
    {
        // Entries can have a null task; only those with a task count.
        count += entry.task != nullptr ? 1 : 0;
    }
    return count;
}

void ForceAttack(ModPlayer* player, OptionalModPlayer target)
{
    AIPlayer* host = RequireComputerPlayer(player);
    // Without a target the left side is TEAM_NEUTRAL, so the call is accepted for any player that
    // is on a real team.
    if (GameTeamOf(target.player) == GameTeamOf(player))
    {
        RaiseNotEnabled(player->GetID());
    }
    if (host == nullptr)
    {
        return;
    }
    host->RunGuardedString(kForceAttackText);
    // Without a given target the host keeps the target player it already had.
    if (target.player != nullptr)
    {
        host->GetMilitary().targetPlayerID = target.player->GetID();
    }
    // The tally gets the number of tasks that really went away, not the number present: 7 before
    // and 2 left count as 5.
    const uint32_t before = CountTasks(*host);
    host->DeleteAllTasks();
    AIHostTally::CountForceAttack(CurrentFrame(), before - CountTasks(*host));
}

void SetVictoryPointPercentage(ModPlayer* player, float fraction)
{
    AIPlayer* host = RequireComputerPlayer(player);
    // Written as a negated range test so that a NaN, for which both comparisons are false, is
    // rejected too. The value is a fraction: 0.75 is accepted, 75 is an error.
    if (!(fraction >= 0.0f && fraction <= 1.0f))
    {
        RaiseNotEnabled(player->GetID());
    }
    if (host != nullptr)
    {
        host->GetTargetChoice().victoryPointPercentageOverride = fraction;
    }
}

// The host's squads: its own records, which differ between stations, so the scenario gets
// the neutral answers; the walks are AISquadRegistry's.

unsigned long GetAISquadID(ModPlayer* player, unsigned long /*squadId*/)
{
    RequireComputerPlayer(player);
    TraceNeutralAnswer("AI_GetAISquadID", "INVALID_AISQUADID");
    return LuaAI::kInvalidAISquadID;
}

unsigned long GetUnlockedAISquadID(ModPlayer* player, unsigned long /*squadId*/)
{
    RequireComputerPlayer(player);
    TraceNeutralAnswer("AI_GetUnlockedAISquadID", "INVALID_AISQUADID");
    return LuaAI::kInvalidAISquadID;
}

// Nil: pushed as the result.
LuaBinding::StackVar FindAISquadByID(ModPlayer* player, unsigned long /*squadId*/)
{
    RequireComputerPlayer(player);
    TraceNeutralAnswer("AI_FindAISquadByID", "nil");
    lua_State* state = CallingState();
    lua_pushnil(state);
    // The index is taken after the push, so it points at the nil just placed on top.
    return {state, lua_gettop(state)};
}

NilOr<const Squad> ConvertToSimSquad(NullableSquad squad)
{
    // A null or invalid AI squad turns into a null pointer in the wrapper. No player is involved,
    // so there is no computer player check.
    return {ConvertAISquadToSquad(squad.squad)};
}

bool IsSquadValid(NullableSquad squad)
{
    return squad.squad != nullptr && squad.squad->IsValid();
}

void UpdateStatics(ModPlayer* player)
{
    AIPlayer* host = RequireComputerPlayer(player);
    if (AICapturePointRegistry* points =
            host != nullptr ? host->GetCapturePointRegistry() : nullptr)
    {
        // Refreshes the capture point registry of this station's host; without a host or a
        // registry nothing happens.
        points->Refresh();
    }
}

// Owns the library object. A non-null pointer means that it is registered, since the constructor
// adds it to LuaLibMan and the destructor removes it.
std::unique_ptr<LuaAI> g_library;
}  // namespace

LuaAI::LuaAI()
{
    // The manager is given this object's address, so the object must stay in place until the
    // destructor removes it with the same name and pointer.
    LuaLibMan::AddLibrary(kName, this);
}

LuaAI::~LuaAI()
{
    LuaLibMan::RemLibrary(kName, this);
}

bool LuaAI::Register(Velloc& state)
{
    SetAIConstants(state, kDifficultyConstants);
    SetAIConstants(state, kComponentConstants);
    SetAIConstants(state, kConstants);
    // The generic parameter keeps each function's exact signature, from which the binding derives
    // how to read arguments and push the result. Changing a bound function's parameters therefore
    // changes what scripts must pass.
    const auto bind = [&](const char* name, auto function)
    { StoreLuaBindingObj(state, LuaBinding::Bind(state, name, function)); };
    bind("AI_IsAIPlayer", &IsAIPlayer);
    bind("AI_DoString", &DoString);
    bind("AI_Enable", &Enable);
    bind("AI_EnableAll", &EnableAll);
    bind("AI_IsEnabled", &IsEnabled);
    bind("AI_SetBuildDemand", &SetBuildDemand);
    bind("AI_SetBuildDemandPBG", &SetBuildDemandPBG);
    bind("AI_ClearBuildDemand", &ClearBuildDemand);
    bind("AI_EnableComponent", &EnableComponent);
    bind("AI_IsComponentEnabled", &IsComponentEnabled);
    bind("AI_LockEntity", &LockEntity);
    bind("AI_UnlockEntity", &UnlockEntity);
    bind("AI_LockSquad", &LockSquad);
    bind("AI_UnlockSquad", &UnlockSquad);
    bind("AI_SetProduductionLimits", &SetProductionLimits);
    bind("AI_ClearProductionLimits", &ClearProductionLimits);
    bind("AI_SetImportance", &SetImportance);
    bind("AI_ClearImportance", &ClearImportance);
    bind("AI_SetDifficulty", &SetDifficulty);
    bind("AI_GetDifficulty", &GetDifficulty);
    bind("AI_SetTargetPlayer", &SetTargetPlayer);
    bind("AI_ClearTargetPlayer", &ClearTargetPlayer);
    bind("AI_ForceAttack", &ForceAttack);
    bind("AI_SetVictoryPointPercentage", &SetVictoryPointPercentage);
    bind("AI_SetClassPreference", &SetClassPreference);
    bind("AI_SetAntiClassPreference", &SetAntiClassPreference);
    bind("AI_ClearClassPreference", &ClearClassPreference);
    bind("AI_SetBudgetWeight", &SetBudgetWeight);
    bind("AI_ClearAllBudgetWeight", &ClearAllBudgetWeight);
    bind("AI_ClearBudgetTotal", &ClearBudgetTotal);
    bind("AI_ClearAllBudgetTotals", &ClearAllBudgetTotals);
    bind("AI_GetAISquadID", &GetAISquadID);
    bind("AI_GetUnlockedAISquadID", &GetUnlockedAISquadID);
    bind("AI_ConvertToSimSquad", &ConvertToSimSquad);
    bind("AI_FindAISquadByID", &FindAISquadByID);
    bind("AI_IsSquadValid", &IsSquadValid);
    bind("AI_UpdateStatics", &UpdateStatics);
    return true;
}

bool LuaAI::CallDesignerFunction(AIPlayer& host, const char* name,
                                 const std::function<int(lua_State*)>& push, int results,
                                 const std::function<void(lua_State*)>& read)
{
    Velloc* velloc = host.GetState();
    if (velloc == nullptr)
    {
        return false;
    }
    lua_State* state = velloc->GetState();
    // The height is saved first so that lua_settop below can drop whatever the call leaves, be it
    // results, an error value or a global that is no function.
    const int top = lua_gettop(state);
    lua_getfield(state, LUA_GLOBALSINDEX, name);
    bool called = false;
    // A host script that does not define the function is tolerated: nothing is called and the
    // answer is false.
    if (lua_isfunction(state, -1))
    {
        const int arguments = push ? push(state) : 0;
        called = host.CallGuarded(arguments, results);
        // Results exist only after a successful call and must be read here, before the stack is
        // cut back.
        if (called && read)
        {
            read(state);
        }
    }
    lua_settop(state, top);
    return called;
}

bool LuaAI::IsComputerPlayer(uint32_t playerId)
{
    const ModSetup* setup = ModSetup::Instance();
    if (setup == nullptr)
    {
        return false;
    }
    const ModSetupRecord& record = setup->GetRecord();
    for (const ModPlayerMapEntry& entry : record.playerMap)
    {
        // One simulation id can be matched only through the player map. An entry whose slot index
        // lies outside the slots is skipped and the search goes on; a player without a usable
        // entry is no computer player.
        if (entry.simID == playerId && entry.setupIndex < record.slots.size())
        {
            const ModSlot& slot = record.slots[entry.setupIndex];
            return !slot.Human && !slot.Referee;
        }
    }
    return false;
}

bool LuaAI::GetScenarioChoice(Velloc& state, uint32_t playerId, bool& enabled)
{
    lua_State* lua = state.GetState();
    bool chosen = false;
    lua_getfield(lua, LUA_REGISTRYINDEX, kChoices);
    if (lua_istable(lua, -1))
    {
        lua_rawgeti(lua, -1, static_cast<int>(playerId));
        // The table is now at -2 because the single choice was pushed above it.
        lua_getfield(lua, -2, kAll);
        // The single choice (-2) before the choice for all (-1).
        for (int index : {-2, -1})
        {
            // A missing entry is nil and not a boolean, so a stored false still counts as a
            // choice. Without any choice the caller's value in enabled is left untouched.
            if (!chosen && lua_isboolean(lua, index))
            {
                enabled = lua_toboolean(lua, index) != 0;
                chosen = true;
            }
        }
        lua_pop(lua, 2);
    }
    lua_pop(lua, 1);
    return chosen;
}

bool LuaAI::GetScenarioDifficulty(Velloc& state, uint32_t playerId, int32_t& difficulty)
{
    lua_State* lua = state.GetState();
    lua_getfield(lua, LUA_REGISTRYINDEX, kDifficulties);
    bool set = false;
    if (lua_istable(lua, -1))
    {
        lua_rawgeti(lua, -1, static_cast<int>(playerId));
        // Checks the actual type because lua_isnumber would also accept a string that converts to
        // a number. Otherwise difficulty keeps the caller's value.
        if (lua_type(lua, -1) == LUA_TNUMBER)
        {
            difficulty = static_cast<int32_t>(lua_tonumber(lua, -1));
            set = true;
        }
        lua_pop(lua, 1);
    }
    lua_pop(lua, 1);
    return set;
}

bool LuaAI::IsEnabledByScenario(Velloc& state, uint32_t playerId)
{
    if (!IsComputerPlayer(playerId))
    {
        return false;
    }
    // Computer players start enabled outside the campaign and disabled in it, and a recorded
    // choice overrides that. The check above comes first, so no choice can enable a human player
    // or a referee.
    bool enabled = !IsCampaignGame();
    GetScenarioChoice(state, playerId, enabled);
    return enabled;
}

const Squad* ConvertAISquadToSquad(const AISquad* squad)
{
    // The validity test comes before GetSquad, so an AI squad that is no longer valid yields null.
    return squad != nullptr && squad->IsValid() ? squad->GetSquad() : nullptr;
}

namespace AILibraries
{
void Register()
{
    // Repeated calls keep the existing object, so the library is not added to the manager twice.
    if (g_library == nullptr)
    {
        g_library = std::make_unique<LuaAI>();
    }
    AIUtilLibrary::Install();
    dbTracef("AI -- Libraries '%s' and '%s' installed (found: %d)", LuaAI::kName,
             AIUtilLibrary::kName, LuaLibMan::FindLibrary(LuaAI::kName) != nullptr ? 1 : 0);
}

void Unregister()
{
    AIUtilLibrary::Uninstall();
    AIMilitaryLibrary::Uninstall();
    AITacticsLibrary::Uninstall();
    AICaptureLibrary::Uninstall();
    // Destroying the object removes the library from LuaLibMan and leaves the pointer null, so a
    // later Register creates a new one.
    g_library.reset();
}
}  // namespace AILibraries

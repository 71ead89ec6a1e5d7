#pragma once

// The library "AIUtil": the computer player's scripts read their AI player and file their
// requests through it. The library is process-wide and stateless; every function works on the
// objects it is given. RegisterAIUtil installs it into a host's Lua state (adding it to
// LuaLibMan first when it is not there yet); any other state that registers "AIUtil" by name
// gets the same functions.
//
// Binding rules (every function):
//   - an AIPlayer*, AISquad* or AICapturePoint* argument that is nil raises "AIPlayer* cannot be
//     nil!" (and so on); another kind of value raises "Invalid parameter %d (type expected=%s,
//     received=%s) in function %s"; so does a number that is no whole number where an integer is
//     expected;
//   - AI objects travel as handles (slot and generation of their VeskHandleTable), never as
//     addresses. A squad handle kept after its squad went, or one that names an invalid squad,
//     gets the neutral answer (false, 0, an empty amount, no task);
//   - a ResourceAmount result is a table with "requisition", "power" and "grakka".
//
// Constants: the AI object kinds (AI_Squad 0, AI_ProductionQueue 1, AI_CapturePoint 2), the
// task kinds (TASK_*), AD_*, RT_*, BS_*, COMBAT_*, RALLY_*, SNIPER_*, CT_*, PITEM_*, the
// scripting value kinds VESKTYPE_* and the script components COMPONENT_*.
//
// Functions:
//   getmetatype(value) -> the metatype of the value (0 for none)
//   AIPlayer_GetLocal(playerId) -> the registered AI player of that player ("Cannot push null
//     AIPlayer*" without one)
//   Request_Production(ai, group, priority, itemKind, blueprint): a production task (the
//     priority a finite number, the blueprint an upgrade for kinds 0, 2, 4 and a squad for 1, 3)
//   Request_AISquadProduction(aiSquad, group, priority, itemKind, blueprint): one for that
//     squad, filed with the squad's AI player (nothing for an invalid squad)
//   Request_Combat(ai, group, priority, options): a combat task; the options "combat_type",
//     "rally_location", "timeout_ticks_at_rally", "timeout_ticks_at_target" and the scores
//     "score_threat", "score_avoid_clumps_at_no_threat", "score_distance_to_squad",
//     "score_distance_to_base", "score_inertia" are 0 when absent or no number (a score that is
//     not finite is an error)
//   Request_PlayerAbility(ai, group, priority, ability),
//   Request_PlayerAbilitySingleTarget(ai, group, priority, ability, pos),
//   Request_PlayerAbilityDualTarget(ai, group, priority, ability, pos, pos2): a player-ability
//     task without, with one or with two targets (the blueprint an ability);
//   Request_EntityAbility(ai, group, priority, entity, ability): the entity's ability ordered at
//     once, no task (nothing for a nil entity or ability);
//   AIPlayer_AddAIScriptTask(ai, group, priority, table): a script task (aiscripttask.h)
//   the blueprint and ability queries PBG_*, AIAbility_*, AIPlayer_CanPlayerCastAbility
//     (ailuablueprint.h)
//   Request_Construction(ai, group, priority, blueprint, site), Request_FinishIncompleteStructure(
//     ai, group, priority), Request_Secure(ai, group, priority, blueprint), Request_Generator(ai,
//     group, priority, blueprint): the building tasks (aiconstructiontask.h; a structure
//     blueprint, a site of BS_Secure .. BS_Fence)
//   the production and construction queries AIProduction_*, Construction_*, PBG_GetCount,
//     PBG_GetLimit, PBG_SetLimit, PBG_ClearLimits, PBG_GetNumCanProduce,
//     PBG_GetNumRequestsForProducer, PBG_ProductionItemCount (ailuaproduction.h)
//   Request_Capture(ai, group, priority, options): a capture task (aicapturetask.h); the options
//     "mult_dist_to_capturer" (0) and "score_inertia" (2) keep their defaults when absent or no
//     number (one that is not finite is an error); Request_ImmobileCombat(ai, group, priority):
//     the immobile-combat task, which never starts
//   Request_Sniper(ai, group, priority, style): a sniper task (aisnipertask.h; SNIPER_Attack,
//     SNIPER_Defend, a larger style defends); Request_Resurrection(ai, group, priority,
//     squadBlueprint): a resurrect task for the first squad of that blueprint with an
//     unconscious member (airesurrecttask.h), nothing while there is none
//   the economy and capture point queries AIResource_* (ailuaresource.h)
//   AIPlayer_GetAttackPercentage(ai) -> the attacking combat tasks' share of the squads of the
//     attacking and defending ones (0 without any)
//   AIResource_GetNumCombatants(ai) -> the squad registry's fighting squads
//   Task_KillAll(ai), Task_KillGroup(ai, group), Task_KillInactiveTasksInGroup(ai, group)
//   Task_Count(ai, kind), Task_CountActive(ai, kind, filter), Task_CountProduction(ai, item),
//   Task_CountAISquadProduction(aiSquad), Task_CountCombat(ai, combatType),
//   Task_CountResources(ai, kind, objectKind),
//   Task_CountEmpty(ai, kind, objectKind), Task_CountPopulation(ai, active),
//   Task_CountPBG(ai, blueprint), Task_CountActivePBG(ai, blueprint, filter),
//   Task_CountCapturerPBG(ai), Task_CountInGroup(ai, group), Task_CountActiveInGroup(ai, group),
//   Task_CountIncompleteStructure(ai), Task_CountCost(ai, active),
//   Task_CountGroupCost(ai, group, active) -> counts and costs of the AI player's task list
//   Task_CalcInTaskCombatRating(ai), Task_GetInTaskClassRatingSum(ai),
//   Task_GetInTaskAntiClassRatingSum(ai): the rating of the squads in running tasks
//   SquadStats_GetCost/GetPop/GetBuildTicks(player, squadBlueprint[, kind]),
//   SquadStats_GetClass/GetPrimaryClassRating(squadBlueprint),
//   SquadStats_GetClassRating/GetAntiClassRating(squadBlueprint, armourType): tuning values
//   PlayerStats_GetTotal[Squad|History][Anti]ClassRatingSum(player): the statistics' sums
//   PlayerStats_Compare{Player,Team}CombatRating[Percentage]Diff(a, b): fight outcome / ratio
//   PlayerStats_EvaluateSquadPurchaseCombatRatingDiff(squadBlueprint, player, enemyTeam),
//   PlayerStats_EvaluateSquadUpgradePurchaseCombatRatingDiff(aiSquad, upgrade, player,
//     enemyTeam): what buying would gain against the team (ailuaratings.h)
//   AI_*, AIPlayer_Get*, WinCondition_*: players, teams, unit classes and victory points
//     (ailuaworld.h)

#include <cstddef>

#include <lua.hpp>

#include "engine/velloc/luabinding.h"
#include "game/gamemod/scripting/modparmtraits.h"

class AIPlayer;
class AISquad;
class LuaLibrary;
class PropertyBagGroup;
class Velloc;

namespace AIUtilLibrary
{
inline constexpr const char* kName = "AIUtil";

// Adds the library to LuaLibMan (nothing when it is there already); Uninstall removes it.
void Install();
void Uninstall();
}  // namespace AIUtilLibrary

// Installs "AIUtil" into the state; false when the state refused it.
bool RegisterAIUtil(Velloc& state);

// The value at `index` is a handle of that metatype (VESKTYPE_*), though perhaps one whose
// object has gone.
bool IsAIHandle(lua_State* state, int index, int metatype);

// A result that is nil for no object, else the object's handle (a null object's own handle
// would read as a gone object, not as nil).
template <class T>
struct NilOr
{
    T* object = nullptr;
};

template <class T>
struct LuaBinding::ParmTraits<NilOr<T>>
{
    static void Push(const NilOr<T>& value, lua_State* state)
    {
        if (value.object == nullptr)
        {
            lua_pushnil(state);
            return;
        }
        ParmTraits<T*>::Push(value.object, state);
    }
    static const char* GetTypeName() { return ParmTraits<T*>::GetTypeName(); }
};

// An AI squad argument: null when the handle's squad has gone (see above).
struct AISquadArg
{
    AISquad* squad = nullptr;
};

template <>
struct LuaBinding::ParmTraits<AISquadArg>
{
    static bool Pop(AISquadArg& out, lua_State* state, int index);
    static void Push(const AISquadArg& value, lua_State* state);
    static const char* GetTypeName() { return "AISquad*"; }
};

// An AI squad argument that may be nil or name a squad that has gone (null for both).
struct NullableSquad
{
    AISquad* squad = nullptr;
};

template <>
struct LuaBinding::ParmTraits<NullableSquad>
{
    static bool Pop(NullableSquad& out, lua_State* state, int index)
    {
        AISquadArg squad;
        const bool read =
            lua_isnil(state, index) || ParmTraits<AISquadArg>::Pop(squad, state, index);
        out.squad = squad.squad;
        return read;
    }
    static void Push(const NullableSquad& value, lua_State* state)
    {
        ParmTraits<AISquadArg>::Push(AISquadArg{value.squad}, state);
    }
    static const char* GetTypeName() { return ParmTraits<AISquadArg>::GetTypeName(); }
};

// A player argument that may be nil (null then).
struct OptionalModPlayer
{
    ModPlayer* player = nullptr;
};

template <>
struct LuaBinding::ParmTraits<OptionalModPlayer>
{
    static bool Pop(OptionalModPlayer& out, lua_State* state, int index)
    {
        out.player = nullptr;
        return lua_isnil(state, index) || ParmTraits<ModPlayer*>::Pop(out.player, state, index);
    }
    static void Push(const OptionalModPlayer& value, lua_State* state)
    {
        ParmTraits<ModPlayer*>::Push(value.player, state);
    }
    static const char* GetTypeName() { return ParmTraits<ModPlayer*>::GetTypeName(); }
};

// A finite number argument (a NaN or an infinity would break the ordering of a task list or a
// target list, so it is the argument error; the type text is "float").
struct FiniteFloat
{
    float value = 0.0f;
};

template <>
struct LuaBinding::ParmTraits<FiniteFloat>
{
    static bool Pop(FiniteFloat& out, lua_State* state, int index);
    static void Push(const FiniteFloat& value, lua_State* state);
    static const char* GetTypeName() { return "float"; }
};

// Adds the library to LuaLibMan under the name, unless a library is there already.
void InstallAILibrary(const char* name, LuaLibrary& library);

// A blueprint argument that may be nil (null then).
struct OptionalBlueprint
{
    const PropertyBagGroup* blueprint = nullptr;
};

template <>
struct LuaBinding::ParmTraits<OptionalBlueprint>
{
    static bool Pop(OptionalBlueprint& out, lua_State* state, int index);
    static void Push(const OptionalBlueprint& value, lua_State* state);
    static const char* GetTypeName();
};

// Named options of a table argument at `index`: the field's value is stored when it is a number
// (numeric strings count; the integer form truncates towards zero) or, for the boolean form, a
// Lua boolean; otherwise the output keeps its value. The stack is left as it was. True when
// stored.
bool ReadTableNumberField(lua_State* state, int index, const char* name, float& out);
bool ReadTableIntegerField(lua_State* state, int index, const char* name, int& out);
bool ReadTableBoolField(lua_State* state, int index, const char* name, bool& out);

// A named number a library sets in a state.
struct AILuaConstant
{
    const char* name;
    int value;
};
void SetAIConstant(Velloc& state, const AILuaConstant& constant);
// The difficulties (AD_*) and the script components (COMPONENT_*), which "aiinterface" sets in
// the scenario's state too.
extern const AILuaConstant kDifficultyConstants[4];
extern const AILuaConstant kComponentConstants[12];
// Sets the numbers in the order given.
template <size_t N>
void SetAIConstants(Velloc& state, const AILuaConstant (&constants)[N])
{
    for (const AILuaConstant& constant : constants)
    {
        SetAIConstant(state, constant);
    }
}

// An AI player argument that may be nil (null then): the function raises its own error for it.
struct OptionalAIPlayer
{
    AIPlayer* ai = nullptr;
};
// The AI player of the argument; nil raises "AIPlayer not valid".
AIPlayer& RequireAIPlayer(const OptionalAIPlayer& ai);

template <>
struct LuaBinding::ParmTraits<OptionalAIPlayer>
{
    static bool Pop(OptionalAIPlayer& out, lua_State* state, int index);
    static void Push(const OptionalAIPlayer& value, lua_State* state);
    static const char* GetTypeName();
};

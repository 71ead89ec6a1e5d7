/*
 * Exposes the host's settings to its Lua scripts as global variables and builds the default target
 * weights. A bound name is kept out of the globals table, so every access to it misses there and
 * falls to the metatable's handlers, which find the name's getter and setter in a registry table
 * and call them. Those closures carry the field's address, so a script's assignment changes the
 * C++ field at once. The bound objects must therefore stay in place for as long as scripts can
 * run.
 */
#include "game/gamemod/ai/aiplayersettings.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>

#include <lua.hpp>

#include "engine/debug/content.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/simulation/propertybags/aituninginfo.h"

namespace
{
// The registry key of a state's bound variables: a table of name -> {getter, setter}.
constexpr const char* kBoundVariables = "AI.boundVariables";
constexpr const char* kInvalidValue = "bound variable set to invalid value";

// A closure without its field (a script cannot make one, but a broken binding is its error,
// not the program's end) raises the script error.
void* FieldOf(lua_State* state, int line)
{
    if (!lua_islightuserdata(state, lua_upvalueindex(1)))
    {
        // luaL_error does not return, so the line after this block is reached only with a valid
        // pointer.
        luaL_error(state, "LUA -- Invalid LuaBinding Var stack (line %d)", line);
    }
    return lua_touserdata(state, lua_upvalueindex(1));
}

int GetFloat(lua_State* state)
{
    lua_pushnumber(state, static_cast<lua_Number>(*static_cast<float*>(FieldOf(state, 83))));
    return 1;
}

int SetFloat(lua_State* state)
{
    float* field = static_cast<float*>(FieldOf(state, 105));
    // Checks the type itself, because lua_isnumber would also accept a string such as "5".
    if (lua_type(state, -1) != LUA_TNUMBER)
    {
        return luaL_error(state, kInvalidValue);
    }
    *field = static_cast<float>(lua_tonumber(state, -1));
    return 0;
}

// Signed fields are read as unsigned too: a field holding -1 reads as 4294967295 where lua_Number
// is a double.
int GetInt(lua_State* state)
{
    const uint32_t value = *static_cast<uint32_t*>(FieldOf(state, 83));
    lua_pushnumber(state, static_cast<lua_Number>(value));
    return 1;
}

// Accepts both spellings of the same 32 bits: -1 and 4294967295 each store -1 in a signed field. A
// refused value leaves the field as it was.
int SetInt(lua_State* state)
{
    int32_t* field = static_cast<int32_t*>(FieldOf(state, 105));
    if (lua_type(state, -1) != LUA_TNUMBER)
    {
        return luaL_error(state, kInvalidValue);
    }
    const lua_Number number = lua_tonumber(state, -1);
    // A whole number of the 32-bit range, signed or unsigned (a player id).
    if (!std::isfinite(number) || number < static_cast<lua_Number>(INT32_MIN) ||
        number > static_cast<lua_Number>(UINT32_MAX))
    {
        return luaL_error(state, kInvalidValue);
    }
    // The range check has to come first, since casting a NaN or a number too large for the type is
    // undefined. For 2.5 the whole part is 2 and the remainder 0.5, so it is refused; 7.0 leaves 0
    // and passes.
    const int64_t whole = static_cast<int64_t>(number);
    if (std::fabs(number - static_cast<lua_Number>(whole)) >
        std::numeric_limits<lua_Number>::epsilon())
    {
        return luaL_error(state, kInvalidValue);
    }
    *field = static_cast<int32_t>(static_cast<uint32_t>(whole));
    return 0;
}

// __index of the globals: a bound variable's getter, else nil.
int IndexGlobals(lua_State* state)
{
    lua_getfield(state, LUA_REGISTRYINDEX, kBoundVariables);
    lua_pushvalue(state, 2);
    lua_rawget(state, -2);
    if (!lua_istable(state, -1))
    {
        lua_pushnil(state);
        return 1;
    }
    // Slot 1 of the pair is the getter; its single result becomes the value the script reads.
    lua_rawgeti(state, -1, 1);
    lua_call(state, 0, 1);
    return 1;
}

// __newindex of the globals: a bound variable's setter, else a plain global.
int NewIndexGlobals(lua_State* state)
{
    lua_getfield(state, LUA_REGISTRYINDEX, kBoundVariables);
    lua_pushvalue(state, 2);
    lua_rawget(state, -2);
    if (!lua_istable(state, -1))
    {
        // Cuts the stack back to table, key and value, as lua_rawset expects the last two on top.
        // The raw set is needed because an ordinary one would enter this handler again.
        lua_settop(state, 3);
        lua_rawset(state, 1);
        return 0;
    }
    // Slot 2 is the setter. The call is unprotected, so its error for a bad value surfaces at the
    // script's own assignment.
    lua_rawgeti(state, -1, 2);
    lua_pushvalue(state, 3);
    lua_call(state, 1, 0);
    return 0;
}

// The table of bound variables, made with the globals' metatable on first use; pushed.
void PushBoundVariables(lua_State* state)
{
    lua_getfield(state, LUA_REGISTRYINDEX, kBoundVariables);
    if (lua_istable(state, -1))
    {
        return;
    }
    lua_pop(state, 1);
    lua_newtable(state);
    // lua_setfield pops the copy, which leaves the table itself on the stack for the caller.
    lua_pushvalue(state, -1);
    lua_setfield(state, LUA_REGISTRYINDEX, kBoundVariables);
    lua_newtable(state);
    lua_pushcfunction(state, &IndexGlobals);
    lua_setfield(state, -2, "__index");
    lua_pushcfunction(state, &NewIndexGlobals);
    lua_setfield(state, -2, "__newindex");
    // Replaces any metatable the globals had. It happens once per state, as later calls find the
    // registry table and return early.
    lua_setmetatable(state, LUA_GLOBALSINDEX);
}

void Bind(lua_State* state, const char* name, void* field, lua_CFunction getter,
          lua_CFunction setter)
{
    PushBoundVariables(state);
    // A plain global of the name would hide the variable.
    lua_pushnil(state);
    // This set honours __newindex: when the globals lack the name, NewIndexGlobals runs. A name
    // must therefore be bound only once per state, because the setter of a bound one would be
    // handed nil and raise its error.
    lua_setfield(state, LUA_GLOBALSINDEX, name);
    // The pair's order, getter at 1 and setter at 2, is what the two handlers rely on.
    lua_createtable(state, 2, 0);
    lua_pushlightuserdata(state, field);
    lua_pushcclosure(state, getter, 1);
    lua_rawseti(state, -2, 1);
    lua_pushlightuserdata(state, field);
    lua_pushcclosure(state, setter, 1);
    lua_rawseti(state, -2, 2);
    lua_setfield(state, -2, name);
    lua_pop(state, 1);
}

void BindFloat(lua_State* state, const char* name, float& field)
{
    Bind(state, name, &field, &GetFloat, &SetFloat);
}

void BindInt(lua_State* state, const char* name, int32_t& field)
{
    Bind(state, name, &field, &GetInt, &SetInt);
}

// Shares the accessors of the signed overload; C++ allows an integer to be accessed through its
// signed or unsigned counterpart.
void BindInt(lua_State* state, const char* name, uint32_t& field)
{
    Bind(state, name, &field, &GetInt, &SetInt);
}
}  // namespace

AITargetChoice MakeDefaultTargetChoice()
{
    AITargetChoice choice;
    const AITuningInfo* tuning = GetAITuningInfo();
    if (tuning == nullptr)
    {
        static std::atomic<bool> reported{false};
        // The exchange lets exactly one caller see false, so the message is logged once per
        // process however many hosts start.
        if (!reported.exchange(true))
        {
            dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint, "modtuningAI",
                                  "No AI tuning blueprint: the computer players use the "
                                  "default tuning.");
        }
        // Kind 0 is skipped and the target limits are left alone, so these keep the struct's own
        // defaults.
        for (size_t kind = 1; kind < AITargetChoice::kKinds; ++kind)
        {
            choice.importance[kind] = 1.0f;
        }
        return choice;
    }
    for (size_t kind = 0; kind < AITargetChoice::kKinds; ++kind)
    {
        choice.importance[kind] = tuning->importance[kind];
    }
    // Overrides whatever the blueprint holds for kind 0, which also has no script variable.
    choice.importance[0] = 0.0f;
    choice.maxDefendTargets = tuning->maxDefendTargets;
    choice.maxAttackTargets = tuning->maxAttackTargets;
    return choice;
}

void BindAIPlayerSettings(Velloc& velloc, AIMilitarySettings& military, AITargetChoice& targets,
                          AIMiscSettings& misc)
{
    lua_State* state = velloc.GetState();
    BindFloat(state, "military_attackPercentage", military.attackPercentage);
    BindInt(state, "military_targetPlayerID", military.targetPlayerID);
    BindFloat(state, "military_advanceRatingPercentage", military.advanceRatingPercentage);
    BindInt(state, "military_advanceSquadCount", military.advanceSquadCount);
    BindInt(state, "military_advanceTimer", military.advanceTimer);
    BindFloat(state, "military_advanceInertiaMultiplier", military.advanceInertiaMultiplier);
    BindFloat(state, "military_fallbackRatingPercentage", military.fallbackRatingPercentage);
    BindFloat(state, "military_fallbackHealthPercentage", military.fallbackHealthPercentage);
    BindFloat(state, "military_fallbackCapacityPercentage", military.fallbackCapacityPercentage);
    BindFloat(state, "military_fallbackChance", military.fallbackChance);
    BindInt(state, "military_fallbackChanceReevaluateTicks",
            military.fallbackChanceReevaluateTicks);
    BindFloat(state, "military_fallbackHealthPercentageAlways",
              military.fallbackHealthPercentageAlways);
    BindFloat(state, "military_retreatHealthPercentage", military.retreatHealthPercentage);
    BindFloat(state, "military_retreatCapacityPercentage", military.retreatCapacityPercentage);
    BindFloat(state, "military_retreatPinnedOrSuppressedPercentage",
              military.retreatPinnedOrSuppressedPercentage);
    BindInt(state, "military_retreatChanceReevaluateTicks", military.retreatChanceReevaluateTicks);
    BindFloat(state, "military_interruptOnTaskHealthPercentage",
              military.interruptOnTaskHealthPercentage);
    BindFloat(state, "military_attackMovePercentage", military.attackMovePercentage);
    // A plain global, not a bound one: a script that assigns to it changes only its own copy.
    lua_pushnumber(state, static_cast<lua_Number>(Player::InvalidID));
    lua_setfield(state, LUA_GLOBALSINDEX, "PLAYER_INVALIDID");

    // The position in the list is the kind, so the order must match the importance array: entry 3
    // binds importance[3]. Raising kKinds without adding a name would leave a null pointer for the
    // loop below to pass on.
    static constexpr const char* kWeightNames[AITargetChoice::kKinds] = {
        "NONE",
        "targetChoice_powerPoint",
        "targetChoice_requisitionPoint",
        "targetChoice_victoryPoint",
        "targetChoice_hq",
        "targetChoice_spawner",
        "targetChoice_defence",
        "targetChoice_immobile_defence",
        "targetChoice_support_structure"};
    for (size_t kind = 1; kind < AITargetChoice::kKinds; ++kind)
    {
        BindFloat(state, kWeightNames[kind], targets.importance[kind]);
    }
    BindFloat(state, "targetChoice_victoryPointPercentageOverride",
              targets.victoryPointPercentageOverride);
    BindInt(state, "targetChoice_maxAttackTargets", targets.maxAttackTargets);

    BindFloat(state, "misc_taskAP", misc.taskAP);
    BindFloat(state, "misc_chanceToAvoid", misc.chanceToAvoid);
}

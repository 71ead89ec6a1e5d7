/*
 * Builds the "AIUtil" script library and holds the argument converters and table readers that its
 * function groups share. RegisterAIUtil first makes the library known to LuaLibMan, then asks the
 * state to register it by name, which leads to AILuaUtil::Register setting the constants and
 * binding the functions. When a script calls a bound function, the ParmTraits converters turn its
 * Lua arguments into C++ values, and a false from Pop marks the argument as unacceptable. The
 * table readers serve functions with named options and leave the Lua stack as they found it.
 */
#include "game/gamemod/ai/ailuautil.h"

#include <cmath>

#include "engine/corvane/vesk/corvaneparmtraits.h"
#include "engine/corvane/vesk/veskmetatype.h"
#include "engine/velloc/lualibman.h"
#include "engine/velloc/lualibrary.h"
#include "engine/velloc/luastackguard.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/ai/ailuablueprint.h"
#include "game/gamemod/ai/ailuaproduction.h"
#include "game/gamemod/ai/ailuaratings.h"
#include "game/gamemod/ai/ailuaresource.h"
#include "game/gamemod/ai/ailuasquad.h"
#include "game/gamemod/ai/ailuatasks.h"
#include "game/gamemod/ai/ailuathreat.h"
#include "game/gamemod/ai/ailuaworld.h"
#include "game/gamemod/scripting/gameparmtraits.h"
#include "shared/velloc/binding/luabind.h"

// The array size is repeated in the header's extern declaration, so adding an entry means changing
// both.
const AILuaConstant kDifficultyConstants[4] = {
    {"AD_Easy", 0},
    {"AD_Standard", 1},
    {"AD_Hard", 2},
    {"AD_Hardest", 3},
};
// The values are explicit and not in the order of the list, so entries may be moved but not
// renumbered. COMPONENT_COUNT is one past the highest component, 10, and must grow with a new one.
const AILuaConstant kComponentConstants[12] = {
    {"COMPONENT_Attacking", 2},     {"COMPONENT_Defending", 0},   {"COMPONENT_ForwardDefending", 1},
    {"COMPONENT_Resourcing", 3},    {"COMPONENT_BuildUnits", 4},  {"COMPONENT_BuildStructures", 5},
    {"COMPONENT_BuildResearch", 6}, {"COMPONENT_BuildAddOns", 7}, {"COMPONENT_Tactics", 8},
    {"COMPONENT_Securing", 9},      {"COMPONENT_Designer", 10},   {"COMPONENT_COUNT", 11},
};

namespace
{
// In the order the library sets them (then the difficulties and the components).
const AILuaConstant kConstants[] = {
    {"AI_Squad", 0},
    {"AI_ProductionQueue", 1},
    {"AI_CapturePoint", 2},
    {"TASK_Capture", 0},
    {"TASK_Construction", 2},
    {"TASK_CapturePointConstruction", 3},
    {"TASK_Production", 4},
    {"TASK_Combat", 1},
    {"TASK_Sniper", 5},
    {"TASK_Script", 9},
    {"TASK_PlayerAbility", 6},
    {"TASK_ImmobileCombat", 7},
    {"TASK_ResurrectHero", 8},
    {"RT_Requisition", 0},
    {"RT_Power", 1},
    {"RT_Grakka", 3},
    {"BS_Secure", 0},
    {"BS_NearBase", 1},
    {"BS_Defend", 2},
    {"BS_Mines", 3},
    {"BS_Fence", 4},
    {"COMBAT_Attack", 0},
    {"COMBAT_Defend", 1},
    {"COMBAT_Default", 2},
    {"RALLY_None", 0},
    {"RALLY_InBase", 1},
    {"RALLY_LastPosSafe", 2},
    {"RALLY_NearDefendPoint", 3},
    {"RALLY_ReinforcePoint", 4},
    {"SNIPER_Attack", 0},
    {"SNIPER_Defend", 1},
    {"CT_Personnel", 0},
    {"CT_Vehicle", 1},
    {"PITEM_Upgrade", 0},
    {"PITEM_Spawn", 1},
    {"PITEM_SquadUpgrade", 2},
    {"PITEM_SquadReinforce", 3},
    {"PITEM_PlayerUpgrade", 4},
    // A constant player travels in the same form as a player.
    {"VESKTYPE_PBG", VESKTYPE_BLUEPRINT},
    {"VESKTYPE_VESKPOS", VESKTYPE_VECTOR3},
    {"VESKTYPE_ENTITY", VESKTYPE_ENTITY},
    {"VESKTYPE_SQUAD", VESKTYPE_SQUAD},
    {"VESKTYPE_PLAYER", VESKTYPE_PLAYER},
    {"VESKTYPE_CONSTPLAYER", VESKTYPE_PLAYER},
    {"VESKTYPE_MARKER", VESKTYPE_MARKER},
    {"VESKTYPE_AIPLAYER", VESKTYPE_AIPLAYER},
    {"VESKTYPE_AISCRIPTTASK", VESKTYPE_AISCRIPTTASK},
};

// Turns an index relative to the top into one that survives later pushes: with 5 values on the
// stack, -1 becomes 5 + (-1) + 1 = 5. Positive indices are absolute already, and those at or below
// LUA_REGISTRYINDEX are pseudo-indices that name no stack slot, so both pass unchanged.
int Absolute(lua_State* state, int index)
{
    return index > 0 || index <= LUA_REGISTRYINDEX ? index : lua_gettop(state) + index + 1;
}

// The type test is strict, so the string "3" fails although Lua could convert it; 2.5 fails
// because its floor is 2. The value at `table` must be a table, as the raw read does not check
// that.
bool IsWholeNumberElement(lua_State* state, int table, int n)
{
    lua_rawgeti(state, table, n);
    const bool whole = lua_type(state, -1) == LUA_TNUMBER &&
                       std::floor(lua_tonumber(state, -1)) == lua_tonumber(state, -1);
    lua_pop(state, 1);
    return whole;
}

// The metatype of any value; 0 for a value without one.
unsigned GetMetaType(LuaBinding::StackVar value)
{
    // Kinds are tried from 1 because 0 is the answer for no match; the lowest matching kind wins.
    for (int type = 1; type < VESKTYPE_COUNT; ++type)
    {
        if (vesk_ismetatype(value.state, value.index, type))
        {
            return static_cast<unsigned>(type);
        }
    }
    return 0;
}

class AILuaUtil : public LuaLibrary
{
public:
    // Runs once for each state that registers the library. The groups get this library so that
    // their binding objects are stored with it.
    bool Register(Velloc& state) override
    {
        SetAIConstants(state, kConstants);
        SetAIConstants(state, kDifficultyConstants);
        SetAIConstants(state, kComponentConstants);
        StoreLuaBindingObj(state, LuaBinding::Bind(state, "getmetatype", &GetMetaType));
        AILuaTasks::Register(*this, state);
        AILuaRatings::Register(*this, state);
        AILuaSquad::Register(*this, state);
        AILuaThreat::Register(*this, state);
        AILuaProduction::Register(*this, state);
        AILuaWorld::Register(*this, state);
        AILuaResource::Register(*this, state);
        AILuaBlueprint::Register(*this, state);
        return true;
    }
};

// One instance serves all states, so the class must not gain data that belongs to a single state.
AILuaUtil g_library;
}  // namespace

namespace AIUtilLibrary
{
void Install()
{
    InstallAILibrary(kName, g_library);
}

void Uninstall()
{
    LuaLibMan::RemLibrary(kName, &g_library);
}
}  // namespace AIUtilLibrary

// The first library under a name stays, which makes repeated calls harmless. LuaLibMan is given
// the address, so the library must outlive its registration.
void InstallAILibrary(const char* name, LuaLibrary& library)
{
    if (LuaLibMan::FindLibrary(name) == nullptr)
    {
        LuaLibMan::AddLibrary(name, &library);
    }
}

bool LuaBinding::ParmTraits<FiniteFloat>::Pop(FiniteFloat& out, lua_State* state, int index)
{
    // Stricter than lua_isnumber, which would also accept a numeric string.
    if (lua_type(state, index) != LUA_TNUMBER)
    {
        return false;
    }
    out.value = static_cast<float>(lua_tonumber(state, index));
    // Tested after narrowing to float, so a finite double too large for a float, such as 1e39, is
    // refused as well. The output has been written even when this returns false.
    return std::isfinite(out.value);
}

void LuaBinding::ParmTraits<FiniteFloat>::Push(const FiniteFloat& value, lua_State* state)
{
    lua_pushnumber(state, static_cast<lua_Number>(value.value));
}

void SetAIConstant(Velloc& state, const AILuaConstant& constant)
{
    state.SetNumber(constant.name, constant.value);
}

AIPlayer& RequireAIPlayer(const OptionalAIPlayer& ai)
{
    // A nil argument gets past Pop on purpose and is caught here, so that the function raises this
    // text and not the general one for nil.
    if (ai.ai == nullptr)
    {
        ThrowLuaBindingException("AIPlayer not valid");
    }
    return *ai.ai;
}

bool LuaBinding::ParmTraits<OptionalAIPlayer>::Pop(OptionalAIPlayer& out, lua_State* state,
                                                   int index)
{
    out.ai = nullptr;
    // Nil must be tested first, because the plain AIPlayer* conversion raises an error for it. Any
    // other value follows the usual rules.
    return lua_isnil(state, index) || ParmTraits<AIPlayer*>::Pop(out.ai, state, index);
}

void LuaBinding::ParmTraits<OptionalAIPlayer>::Push(const OptionalAIPlayer& value, lua_State* state)
{
    // A null pointer is handed on as it is and not turned into nil; a result that may be nil needs
    // NilOr.
    ParmTraits<AIPlayer*>::Push(value.ai, state);
}

const char* LuaBinding::ParmTraits<OptionalAIPlayer>::GetTypeName()
{
    return ParmTraits<AIPlayer*>::GetTypeName();
}

bool RegisterAIUtil(Velloc& state)
{
    // Must come first: the state looks the library up by the name that Install adds.
    AIUtilLibrary::Install();
    return state.RegisterLibrary(AIUtilLibrary::kName);
}

bool LuaBinding::ParmTraits<AISquadArg>::Pop(AISquadArg& out, lua_State* state, int index)
{
    // Nil and foreign values are refused as for any AI squad; a squad handle the game made
    // whose squad has gone since reads as no squad.
    if (ParmTraits<AISquad*>::Pop(out.squad, state, index))
    {
        return true;
    }
    out.squad = nullptr;
    // True with a null squad means "a squad that has gone", and the function still runs; false
    // makes the call an argument error.
    return IsAIHandle(state, index, VESKTYPE_AISQUAD);
}

bool IsAIHandle(lua_State* state, int index, int metatype)
{
    // Made absolute once, for all three checks below. The metatype is tested first, so elements
    // are read only from a value that passed it. Elements 1 and 2 are the slot and generation, and
    // whether they still name a living object is not asked.
    const int table = Absolute(state, index);
    return vesk_ismetatype(state, table, metatype) && IsWholeNumberElement(state, table, 1) &&
           IsWholeNumberElement(state, table, 2);
}

void LuaBinding::ParmTraits<AISquadArg>::Push(const AISquadArg& value, lua_State* state)
{
    ParmTraits<AISquad*>::Push(value.squad, state);
}

bool LuaBinding::ParmTraits<OptionalBlueprint>::Pop(OptionalBlueprint& out, lua_State* state,
                                                    int index)
{
    out.blueprint = nullptr;
    return lua_isnil(state, index) ||
           ParmTraits<const PropertyBagGroup*>::Pop(out.blueprint, state, index);
}

void LuaBinding::ParmTraits<OptionalBlueprint>::Push(const OptionalBlueprint& value,
                                                     lua_State* state)
{
    ParmTraits<const PropertyBagGroup*>::Push(value.blueprint, state);
}

const char* LuaBinding::ParmTraits<OptionalBlueprint>::GetTypeName()
{
    return ParmTraits<const PropertyBagGroup*>::GetTypeName();
}

namespace
{
// Pushes the named field of the table at `index` (read raw: no metamethod runs); the caller's
// guard restores the stack.
void PushField(lua_State* state, int index, const char* name)
{
    // Must be resolved before the name is pushed: with 3 values on the stack, -1 means slot 3 now,
    // but would mean the name in slot 4 afterwards. The raw read then replaces the name with the
    // value, or with nil for a missing field.
    const int table = Absolute(state, index);
    lua_pushstring(state, name);
    lua_rawget(state, table);
}
}  // namespace

bool ReadTableNumberField(lua_State* state, int index, const char* name, float& out)
{
    LuaStackGuard guard(state);
    PushField(state, index, name);
    // Decides between a stored value and the caller's default; a missing field is nil and so no
    // number.
    const bool stored = lua_isnumber(state, -1) != 0;
    if (stored)
    {
        out = static_cast<float>(lua_tonumber(state, -1));
    }
    guard.LuaStackGuardRestore();
    return stored;
}

bool ReadTableIntegerField(lua_State* state, int index, const char* name, int& out)
{
    LuaStackGuard guard(state);
    PushField(state, index, name);
    // A number beyond the integers keeps the default as well.
    const lua_Number value = lua_tonumber(state, -1);
    // A field that is no number reads as 0 above, so the type test is what keeps that 0 out of the
    // output. A NaN fails the comparison and keeps the default too. Within the bound the cast is
    // defined, and -2.7 becomes -2.
    const bool stored = lua_isnumber(state, -1) != 0 && std::fabs(value) < 2147483648.0;
    if (stored)
    {
        out = static_cast<int>(value);
    }
    guard.LuaStackGuardRestore();
    return stored;
}

bool ReadTableBoolField(lua_State* state, int index, const char* name, bool& out)
{
    LuaStackGuard guard(state);
    PushField(state, index, name);
    // Only a real boolean counts. Lua treats every value but nil and false as true, so without
    // this test 0 or "false" would be stored as true.
    const bool stored = lua_isboolean(state, -1);
    if (stored)
    {
        out = lua_toboolean(state, -1) != 0;
    }
    guard.LuaStackGuardRestore();
    return stored;
}

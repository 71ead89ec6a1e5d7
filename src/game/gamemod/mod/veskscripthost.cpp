/*
 * Turns a dotted script path into a Lua function, calls it and reports the outcome as a
 * CallResult. Both kinds of call take the same route: a stack guard is set up, PushFunction walks
 * the path through PushPath and classifies what it finds, and only a real function goes on to
 * Vesk::CallProtected. A predicate also gets two arguments, and its one result is read as a truth
 * value.
 */
#include "game/gamemod/mod/veskscripthost.h"

#include <lua.hpp>

#include "engine/corvane/vesk/corvaneparmtraits.h"
#include "engine/velloc/luastackguard.h"
#include "game/gamemod/mod/vesk.h"

namespace
{
// CallPredicate counts one stack slot per argument, so each kind must push exactly one value. A
// kind without a case would push nothing and leave the call reading the wrong slots.
void PushArgument(lua_State* state, const ScriptArgument& argument)
{
    switch (argument.kind)
    {
        case ScriptArgument::SA_Entity:
            LuaBinding::ParmTraits<Entity*>::Push(argument.entity, state);
            break;
        case ScriptArgument::SA_Squad:
            LuaBinding::ParmTraits<Squad*>::Push(argument.squad, state);
            break;
        case ScriptArgument::SA_Player:
            LuaBinding::ParmTraits<Player*>::Push(argument.player, state);
            break;
        case ScriptArgument::SA_Position:
            LuaBinding::ParmTraits<Math::Vector3f>::Push(argument.position, state);
            break;
    }
}

// Leaves the function on the stack; the result says what the path led to.
ScenarioScriptHost::CallResult PushFunction(lua_State* state, std::string_view path)
{
    VeskScriptHost::PushPath(state, path);
    // Nil is tested first to tell a path that leads nowhere from one that leads to some other
    // value. The function test looks at the type only, so a table with a __call metamethod is
    // CR_NotFunction.
    if (lua_isnil(state, -1))
    {
        return ScenarioScriptHost::CR_NoFunction;
    }
    return lua_isfunction(state, -1) ? ScenarioScriptHost::CR_True
                                     : ScenarioScriptHost::CR_NotFunction;
}
}  // namespace

void VeskScriptHost::PushPath(lua_State* state, std::string_view path)
{
    if (!IsScriptFunctionPath(path))
    {
        lua_pushnil(state);
        return;
    }
    // The globals table goes on the stack as an ordinary value, so the loop can treat it like any
    // nested table.
    lua_pushvalue(state, LUA_GLOBALSINDEX);
    size_t start = 0;
    while (true)
    {
        if (!lua_istable(state, -1))
        {
            lua_pop(state, 1);
            lua_pushnil(state);
            return;
        }
        // For "a.bc.d", start is 0, 2 and 5, giving the parts "a", "bc" and "d"; the third search
        // finds no dot and ends the walk.
        const size_t dot = path.find('.', start);
        const std::string_view part = path.substr(
            start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        lua_pushlstring(state, part.data(), part.size());
        lua_rawget(state, -2);
        // Dropping the parent table keeps exactly one value on the stack per round, which the
        // table test and the callers rely on.
        lua_remove(state, -2);
        if (dot == std::string_view::npos)
        {
            return;
        }
        start = dot + 1;
    }
}

ScenarioScriptHost::CallResult VeskScriptHost::CallPlain(std::string_view path)
{
    lua_State* state = m_vesk.GetState().GetState();
    const LuaStackGuard guard(state);
    const CallResult found = PushFunction(state, path);
    if (found != CR_True)
    {
        return found;
    }
    // A string_view need not end in a null character, so the name is copied before c_str() is
    // handed on.
    const std::string name(path);
    return m_vesk.CallProtected(0, 0, "function", name.c_str()) ? CR_True : CR_Failed;
}

ScenarioScriptHost::CallResult VeskScriptHost::CallPredicate(std::string_view path,
                                                             const ScriptArgument& first,
                                                             const ScriptArgument& second)
{
    lua_State* state = m_vesk.GetState().GetState();
    const LuaStackGuard guard(state);
    const CallResult found = PushFunction(state, path);
    if (found != CR_True)
    {
        return found;
    }
    PushArgument(state, first);
    PushArgument(state, second);
    const std::string name(path);
    if (!m_vesk.CallProtected(2, 1, "function", name.c_str()))
    {
        return CR_Failed;
    }
    // This is stricter than Lua's own truth rule: the number 0 is false here though Lua counts it
    // as true, and nil or a string is a failure instead of an answer.
    switch (lua_type(state, -1))
    {
        case LUA_TBOOLEAN:
            return lua_toboolean(state, -1) != 0 ? CR_True : CR_False;
        case LUA_TNUMBER:
            return lua_tonumber(state, -1) != 0.0 ? CR_True : CR_False;
        default:
            return CR_Failed;
    }
}

void VeskScriptHost::FatalError(const std::string& text)
{
    m_vesk.FatalError(text);
}

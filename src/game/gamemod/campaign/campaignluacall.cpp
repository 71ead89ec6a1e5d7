/*
 * Runs a referenced Lua function and turns its one result into a C++ value. Each typed entry point
 * picks two small parts, a pusher that puts the arguments on the stack and reports how many, and a
 * converter that reads the result, and passes them to one shared helper. The helper owns the order
 * of steps: check the reference, push the function, push the arguments, call, convert.
 * CallLuaReference stands apart because it asks for no result.
 */
#include "game/gamemod/campaign/campaignluacall.h"

#include <cstddef>

#include "engine/base/saturate.h"
#include "engine/velloc/luastackguard.h"
#include "engine/velloc/luax.h"
#include "game/gamemod/campaign/campaignluastate.h"
#include "shared/velloc/binding/luaargs.h"

namespace
{
// Pushes the referenced function and the arguments, calls it with one result and converts
// that; the stack top is restored whatever happens.
template <class PushArguments, class Convert>
bool CallWithResult(lua_State* state, const Velloc::RefBase& function, PushArguments push,
                    Convert convert)
{
    // Tested before the guard is built, so a null state is never touched and a nil reference costs
    // no stack work.
    if (state == nullptr || function.IsNil())
    {
        return false;
    }
    const LuaStackGuard guard(state);
    luax_getref(state, function);
    // A reference can hold any Lua value, so the type is checked before arguments go on top of it.
    if (lua_type(state, -1) != LUA_TFUNCTION)
    {
        return false;
    }
    const int arguments = push(state);
    // The pushed count must match what `push` left on the stack, or Lua would take the wrong slot
    // as the function. A failed call short-circuits, so `convert` never reads a result that does
    // not exist.
    return luax_callalert(state, arguments, 1) && convert(state, -1);
}

int PushNothing(lua_State*)
{
    return 0;
}

auto PushText(const char* text)
{
    return [text](lua_State* state)
    {
        // lua_pushstring would push nil for a null pointer; the empty string keeps the argument a
        // string for the script. Lua copies the text, so the caller's pointer need only last until
        // the call.
        lua_pushstring(state, text != nullptr ? text : "");
        return 1;
    };
}

bool ToBool(lua_State* state, int index, bool& out)
{
    if (lua_type(state, index) == LUA_TBOOLEAN)
    {
        out = lua_toboolean(state, index) != 0;
        return true;
    }
    // Reached only by non-booleans. The string "0" counts as a number and gives false, "2" gives
    // true, while "abc" and nil fail.
    if (lua_isnumber(state, index) != 0)
    {
        out = lua_tonumber(state, index) != 0.0;
        return true;
    }
    return false;
}

bool ToInt(lua_State* state, int index, int32_t& out)
{
    int value = 0;
    // 3.0 gives 3; 2.5 is refused rather than rounded.
    if (!LuaToIntExact(value, state, index))
    {
        return false;
    }
    out = value;
    return true;
}

bool ToFloat(lua_State* state, int index, float& out)
{
    if (lua_isnumber(state, index) == 0)
    {
        return false;
    }
    // A Lua number such as 1e300 lies outside the range of float, where a plain cast would be
    // undefined.
    out = base::SaturateToFloat(lua_tonumber(state, index));
    return true;
}

bool ToText(lua_State* state, int index, std::string& out)
{
    if (lua_isstring(state, index) == 0)
    {
        return false;
    }
    size_t length = 0;
    const char* text = lua_tolstring(state, index, &length);
    // Assigned with its length, because a Lua string may hold zero bytes.
    out.assign(text, length);
    return true;
}

// The converters as the call helper takes them: on success the value goes to `out`.
template <class T, bool (*Read)(lua_State*, int, T&)>
auto Into(T& out)
{
    return [&out](lua_State* state, int index)
    {
        // Reads into a local first, so a refused result leaves the caller's `out` as it was.
        T value{};
        if (!Read(state, index, value))
        {
            return false;
        }
        out = std::move(value);
        return true;
    };
}
}  // namespace

bool CallLuaReference(lua_State* state, const Velloc::RefBase& function)
{
    if (state == nullptr || function.IsNil())
    {
        return false;
    }
    const LuaStackGuard guard(state);
    luax_getref(state, function);
    // Asks for zero results, so Lua drops whatever the function returns.
    return lua_type(state, -1) == LUA_TFUNCTION && luax_callalert(state, 0, 0);
}

bool CallLuaText(lua_State* state, const Velloc::RefBase& function, std::string& out)
{
    return CallWithResult(state, function, PushNothing, Into<std::string, ToText>(out));
}

bool CallLuaBool(lua_State* state, const Velloc::RefBase& function, bool& out)
{
    return CallWithResult(state, function, PushNothing, Into<bool, ToBool>(out));
}

bool CallLuaBoolWithText(lua_State* state, const Velloc::RefBase& function, const char* text,
                         bool& out)
{
    return CallWithResult(state, function, PushText(text), Into<bool, ToBool>(out));
}

bool CallLuaTextList(lua_State* state, const Velloc::RefBase& function,
                     std::vector<std::string>& out)
{
    return CallWithResult(state, function, PushNothing,
                          [&out](lua_State* thread, int index)
                          {
                              // ReadLuaTextList appends to its list, so a fresh one makes the
                              // result replace the old contents of `out` instead of extending
                              // them.
                              std::vector<std::string> texts;
                              if (!ReadLuaTextList(thread, index, texts))
                              {
                                  return false;
                              }
                              out = std::move(texts);
                              return true;
                          });
}

bool CallLuaIntWithNumber(lua_State* state, const Velloc::RefBase& function, int32_t number,
                          int32_t& out)
{
    const auto push = [number](lua_State* thread)
    {
        lua_pushnumber(thread, static_cast<lua_Number>(number));
        return 1;
    };
    return CallWithResult(state, function, push, Into<int32_t, ToInt>(out));
}

bool CallLuaInt(lua_State* state, const Velloc::RefBase& function, int32_t& out)
{
    return CallWithResult(state, function, PushNothing, Into<int32_t, ToInt>(out));
}

bool CallLuaNumberWithText(lua_State* state, const Velloc::RefBase& function, const char* text,
                           float& out)
{
    return CallWithResult(state, function, PushText(text), Into<float, ToFloat>(out));
}

bool CallLuaIntWithFourNumbers(lua_State* state, const Velloc::RefBase& function, int32_t a,
                               int32_t b, int32_t c, int32_t d, int32_t& out)
{
    const auto push = [a, b, c, d](lua_State* thread)
    {
        // Pushed left to right, so the script receives a, b, c, d as its first to fourth
        // parameters.
        for (int32_t number : {a, b, c, d})
        {
            lua_pushnumber(thread, static_cast<lua_Number>(number));
        }
        return 4;
    };
    return CallWithResult(state, function, push, Into<int32_t, ToInt>(out));
}

bool CallLuaTextWithText(lua_State* state, const Velloc::RefBase& function, const char* text,
                         std::string& out)
{
    return CallWithResult(state, function, PushText(text), Into<std::string, ToText>(out));
}

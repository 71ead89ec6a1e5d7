// Fuzz target: our bounded pattern functions against the Lua library's own. The input is an
// operation byte (find, match, gsub, gmatch), a start position byte, then the pattern up to
// the first 0xFF byte and the subject after it. Ours must never crash and leave the stack as
// it was; where ours completes (it stops deep or backtracking patterns with its error) and the
// pattern is short enough for the library's unbounded matcher, both give the same results or
// the same error message.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <lua.hpp>

#include "engine/velloc/velloc.h"
#include "fuzzcheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
// The library's matcher recurses once per item: patterns this short cannot exhaust its stack.
constexpr size_t kMaxComparedPattern = 48;
constexpr const char* kReplacement = "<%0|%1>";

using fuzzsupport::Check;

// Calls the operation in `lua`; every result (or the error) as one text.
std::string Run(lua_State* lua, int operation, int start, const std::string& pattern,
                const std::string& subject, bool& ok)
{
    const int top = lua_gettop(lua);
    static const char* const kNames[] = {"find", "match", "gsub", "gmatch"};
    lua_getfield(lua, LUA_GLOBALSINDEX, "string");
    lua_getfield(lua, -1, kNames[operation]);
    lua_remove(lua, -2);
    lua_pushlstring(lua, subject.data(), subject.size());
    lua_pushlstring(lua, pattern.data(), pattern.size());
    int arguments = 2;
    if (operation == 2)
    {
        lua_pushstring(lua, kReplacement);
        ++arguments;
    }
    else if (operation < 2)
    {
        lua_pushinteger(lua, start);
        ++arguments;
    }
    std::string out;
    ok = lua_pcall(lua, arguments, LUA_MULTRET, 0) == 0;
    if (ok && operation == 3)
    {
        // Walk the iterator: each call's captures, at most 64 calls.
        const int iterator = lua_gettop(lua);
        for (int call = 0; call < 64 && ok; ++call)
        {
            lua_pushvalue(lua, iterator);
            const int before = lua_gettop(lua) - 1;
            ok = lua_pcall(lua, 0, LUA_MULTRET, 0) == 0;
            if (!ok || lua_gettop(lua) == before)
            {
                break;
            }
            for (int i = before + 1; i <= lua_gettop(lua); ++i)
            {
                out += lua_isnumber(lua, i) != 0 ? "n" : "s";
                size_t length = 0;
                const char* text = lua_tolstring(lua, i, &length);
                out.append(text, length).append(";");
            }
            lua_settop(lua, before);
            out += "|";
        }
    }
    if (!ok)
    {
        size_t length = 0;
        const char* text = lua_tolstring(lua, -1, &length);
        out = "error: " + (text != nullptr ? std::string(text, length) : std::string());
    }
    else if (operation != 3)
    {
        for (int i = top + 1; i <= lua_gettop(lua); ++i)
        {
            out += lua_isnil(lua, i) ? "nil" : lua_isnumber(lua, i) != 0 ? "n" : "s";
            size_t length = 0;
            const char* text = lua_tolstring(lua, i, &length);
            if (text != nullptr)
            {
                out.append(text, length);
            }
            out += ";";
        }
    }
    lua_settop(lua, top);
    return out;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
    {
        return 0;
    }
    const int operation = data[0] % 4;
    const int start = static_cast<int8_t>(data[1]);
    const std::string rest(reinterpret_cast<const char*>(data + 2), size - 2);
    const size_t split = rest.find('\xFF');
    const std::string pattern = rest.substr(0, split);
    const std::string subject = split == std::string::npos ? std::string() : rest.substr(split + 1);

    static Velloc* ours = []
    {
        auto* state = new Velloc("fuzz patterns", true);
        state->SetMemoryLimit(state->GetMemoryUsed() + (64u << 20));
        return state;
    }();
    lua_State* oursLua = ours->GetState();
    const int top = lua_gettop(oursLua);
    bool oursOk = false;
    const std::string oursResult = Run(oursLua, operation, start, pattern, subject, oursOk);
    Check(lua_gettop(oursLua) == top);
    if (oursResult.find("pattern too complex") != std::string::npos ||
        oursResult.find("not enough memory") != std::string::npos ||
        pattern.size() > kMaxComparedPattern)
    {
        return 0;
    }
    static lua_State* library = []
    {
        lua_State* lua = luaL_newstate();
        luaL_openlibs(lua);
        return lua;
    }();
    bool libraryOk = false;
    const std::string libraryResult = Run(library, operation, start, pattern, subject, libraryOk);
    Check(oursOk == libraryOk);
    Check(oursResult == libraryResult);
    return 0;
}

// The string library's pattern functions: ours (bounded, in every Velloc) beside the Lua
// library's own (a plain state of the same Lua build) in one run, on the work scripts give them:
// "Ours/<case>" and "Library/<case>" give the time of one pass of the case's loop (100 calls).
//   0 find with a plain text       1 match with three captures
//   2 gsub of every word           3 gmatch over key = value pairs
//   4 a frontier and a balanced match

#include <benchmark/benchmark.h>

#include <string>

#include <lua.hpp>

#include "engine/velloc/velloc.h"

namespace
{
const char* const kCases[] = {
    "local s = string.rep('abcdefgh', 32) .. 'needle' for i = 1, 100 do s:find('needle', 1, true) "
    "end",
    "local s = 'date 2026-12-29 20:26' for i = 1, 100 do s:match('(%d+)-(%d+)-(%d+)') end",
    "local s = string.rep('the quick brown fox ', 8) for i = 1, 100 do s:gsub('%a+', '<%0>') end",
    "local s = string.rep('key = value, ', 8) for i = 1, 100 do for k, v in "
    "s:gmatch('(%w+)%s*=%s*(%w+)') do end end",
    "local s = 'THE (quick (brown)) fox jumps' for i = 1, 100 do s:find('%f[%a]%a+') "
    "s:match('%b()') end",
};

// Loads the case's loop once and runs it per iteration.
void RunCase(benchmark::State& loop, lua_State* lua)
{
    const char* text = kCases[loop.range(0)];
    if (luaL_loadstring(lua, text) != 0)
    {
        loop.SkipWithError(lua_tostring(lua, -1));
        return;
    }
    const int function = lua_gettop(lua);
    for (auto _ : loop)
    {
        lua_pushvalue(lua, function);
        if (lua_pcall(lua, 0, 0, 0) != 0)
        {
            loop.SkipWithError(lua_tostring(lua, -1));
            return;
        }
    }
    lua_settop(lua, function - 1);
}

void Ours(benchmark::State& loop)
{
    Velloc state("bench", true);
    RunCase(loop, state.GetState());
}

void Library(benchmark::State& loop)
{
    lua_State* lua = luaL_newstate();
    luaL_openlibs(lua);
    RunCase(loop, lua);
    lua_close(lua);
}

BENCHMARK(Ours)->DenseRange(0, 4);
BENCHMARK(Library)->DenseRange(0, 4);
}  // namespace

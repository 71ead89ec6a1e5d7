// Fuzz target: the Lua value stream a mission keeps its script data in, read from arbitrary
// bytes (the seeds are streams the writer made). A refused stream pushes nothing; an accepted
// value is written again, and reading that back and writing it once more gives the same bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <lua.hpp>

#include "engine/filesystem/bytestreamadapter.h"
#include "engine/filesystem/ramstream.h"
#include "engine/velloc/velloc.h"
#include "fuzzcheck.h"
#include "game/gamemod/campaign/campaignluavalue.h"

namespace
{
using fuzzsupport::Check;

// Writes the value on top of the stack into `out` (opened anew) and pops it.
void WriteTop(lua_State* state, fs::RamStream& out)
{
    Check(out.Open(256));
    fs::ByteStreamAdapter adapter(out);
    Check(WriteLuaValue(state, adapter, -1));
    lua_pop(state, 1);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Velloc s_state("fuzz", false);
    lua_State* state = s_state.GetState();
    // Weak tables read from the stream must not lose entries between the reads and writes.
    lua_gc(state, LUA_GCSTOP, 0);
    const int top = lua_gettop(state);

    fs::RamStream input;
    Check(input.Attach(data, size));
    fs::ByteStreamAdapter in(input);
    const int type = ReadLuaValue(state, in);
    if (type < 0)
    {
        Check(lua_gettop(state) == top);
        lua_gc(state, LUA_GCRESTART, 0);
        lua_gc(state, LUA_GCCOLLECT, 0);
        return 0;
    }
    Check(lua_gettop(state) == top + 1);

    fs::RamStream first;
    WriteTop(state, first);
    fs::RamStream firstView;
    Check(firstView.Attach(first.GetBuffer(), first.GetBufferLength()));
    fs::ByteStreamAdapter again(firstView);
    // Types without a payload came back as nil, and are written so.
    const bool asNil = type == LUA_TLIGHTUSERDATA || type == LUA_TFUNCTION ||
                       type == LUA_TUSERDATA || type == LUA_TTHREAD;
    Check(ReadLuaValue(state, again) == (asNil ? LUA_TNIL : type));
    Check(firstView.Tell() == firstView.Length());
    fs::RamStream second;
    WriteTop(state, second);
    Check(first.GetBufferLength() == second.GetBufferLength());
    Check(first.GetBufferLength() == 0 ||
          std::memcmp(first.GetBuffer(), second.GetBuffer(), first.GetBufferLength()) == 0);
    Check(lua_gettop(state) == top);
    lua_gc(state, LUA_GCRESTART, 0);
    lua_gc(state, LUA_GCCOLLECT, 0);
    return 0;
}

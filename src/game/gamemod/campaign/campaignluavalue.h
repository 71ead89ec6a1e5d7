#pragma once

// The Lua value stream a mission keeps its "vesk_data" table in. One value is an int32 Lua
// type followed by its payload: 1 boolean (one byte), 3 number (a float: numbers keep single
// precision), 4 string (the adapter's string), 5 table (int32 array length, key and value
// pairs, a nil value, then one byte: 1 when the metatable follows as a further value). Other
// types carry nothing and read back as nil.
//
// Keys are written in one fixed order, so the same table always gives the same bytes: numbers
// ascending, then strings by their bytes, then false and true, then table keys by the bytes of
// their key and value. Keys of other types (functions, userdata, threads) are left out.

#include <cstdint>

struct lua_State;
namespace fs
{
class ByteStreamAdapter;
}

namespace CampaignLuaValue
{
constexpr int32_t kMaxDepth = 64;  // nesting of tables, the outermost counted as 1
}

// Writes the value at `index` of the stack; the stack is left as it was. False, with a content
// error, for a table that contains itself or nests deeper than kMaxDepth: then the stream may
// hold part of the value (callers write into a scratch stream). A value of another type
// (function, userdata) is written as its type alone, with a content error.
bool WriteLuaValue(lua_State* state, fs::ByteStreamAdapter& out, int index);

// Reads one value and pushes it; answers the type read. -1 when the stream is short, corrupt,
// nests deeper than kMaxDepth or holds more entries than its bytes can: then nothing is
// pushed. The stream position is undefined after a refusal.
int ReadLuaValue(lua_State* state, fs::ByteStreamAdapter& in);

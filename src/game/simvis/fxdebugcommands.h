#pragma once

// The effects' console functions ("fx_dump", "fx_logenable", ... "fx_dumpTextures"): plain Lua
// C functions over the one effect manager, batch renderer and effect log, each doing nothing
// while its object does not exist. The "SimVis" library binds them in this table's order.

#include <cstddef>

struct lua_State;

namespace SimVis
{
struct FXDebugFunction
{
    const char* name;
    int (*function)(lua_State*);
};

// The twelve functions in their binding order.
constexpr size_t kFXDebugFunctionCount = 12;
const FXDebugFunction* GetFXDebugFunctions();

// Sets every function as a global of the state; clearing sets them to nil.
void RegisterFXDebugFunctions(lua_State* state);
void UnregisterFXDebugFunctions(lua_State* state);
}  // namespace SimVis

#pragma once

// One call of a Lua function kept as a registry reference, with fixed argument and result
// types. Each call pushes the referenced value (answering false when the reference is nil or
// the value is no function), pushes the arguments in order, calls with one result through the
// alerting protected call (a script error goes to the state's alert handler), converts the
// result and restores the stack top in every case. The output is written only when the call
// and the conversion both succeed.
//
// Conversions: a bool from a boolean or a number (non-zero is true); an int from a number
// within 2.220446e-16 of its integer conversion; a float from any number; a text from a string
// or a number. Numeric strings count as numbers, as in Lua. Any other value fails.
//
// The caller holds the binding lock (LuaBinding::GetMutex) around the call.

#include <cstdint>
#include <string>
#include <vector>

#include <lua.hpp>

#include "engine/velloc/velloc.h"

// No arguments and no result: true when the function was called and succeeded.
bool CallLuaReference(lua_State* state, const Velloc::RefBase& function);

bool CallLuaText(lua_State* state, const Velloc::RefBase& function, std::string& out);
bool CallLuaBool(lua_State* state, const Velloc::RefBase& function, bool& out);
bool CallLuaBoolWithText(lua_State* state, const Velloc::RefBase& function, const char* text,
                         bool& out);
// The result read with ReadLuaTextList.
bool CallLuaTextList(lua_State* state, const Velloc::RefBase& function,
                     std::vector<std::string>& out);
bool CallLuaIntWithNumber(lua_State* state, const Velloc::RefBase& function, int32_t number,
                          int32_t& out);
bool CallLuaInt(lua_State* state, const Velloc::RefBase& function, int32_t& out);
bool CallLuaNumberWithText(lua_State* state, const Velloc::RefBase& function, const char* text,
                           float& out);
bool CallLuaIntWithFourNumbers(lua_State* state, const Velloc::RefBase& function, int32_t a,
                               int32_t b, int32_t c, int32_t d, int32_t& out);
bool CallLuaTextWithText(lua_State* state, const Velloc::RefBase& function, const char* text,
                         std::string& out);

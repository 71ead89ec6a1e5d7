#pragma once

// Lua helpers over any thread of a Velloc state.

#include <cstddef>
#include <string>

#include <lua.hpp>

#include "engine/velloc/velloc.h"

// Pushes the referenced value (nil for a nil reference or one of another state).
void luax_getref(lua_State* thread, const Velloc::RefBase& ref);

// The global name of the referenced function in the thread's state; false when it has none.
bool luax_getrefname(lua_State* thread, const Velloc::RefBase& ref, char* buffer, size_t size);
bool luax_getrefname(lua_State* thread, const Velloc::RefBase& ref, std::string& out);

// A protected call of the function below `arguments` arguments on the stack, like lua_pcall.
// A Lua error is reported with its traceback through the state's alert handler and popped;
// the result is then false and the function and arguments are gone. On success `results`
// values are left.
bool luax_callalert(lua_State* thread, int arguments, int results);

// The same, keeping the error text (with its traceback) in `error` instead of alerting.
bool luax_callprotected(lua_State* thread, int arguments, int results, std::string* error);

// Pushes a field name for a table read.
void luax_pushvarname(lua_State* thread, const char* name);

// Text to the state's print handler.
void luax_print(lua_State* thread, const char* text);

// Loads source text as a function on top of the stack, or an error message; precompiled
// chunks are refused. Returns 0 or the Lua status.
int luax_loadtext(lua_State* thread, const char* text, size_t size, const char* chunkName);

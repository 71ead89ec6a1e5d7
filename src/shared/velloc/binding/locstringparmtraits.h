#pragma once

// The Lua form of localised text: an argument is a number (a string id, its localised text) or
// a string (unlocalised text, UTF-8); a result is pushed as its text (UTF-8).

#include <lua.hpp>

#include "engine/localizer/locstring.h"
#include "engine/velloc/luabinding.h"

template <>
struct LuaBinding::ParmTraits<LocString>
{
    static bool Pop(LocString& out, lua_State* state, int index);
    static void Push(const LocString& value, lua_State* state);
    static const char* GetTypeName() { return "LocString"; }
};

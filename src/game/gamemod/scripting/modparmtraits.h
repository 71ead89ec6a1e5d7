#pragma once

// The Lua forms of the game mod's own types: a ModPlayer travels as the engine's player handle
// (corvaneparmtraits.h) and names itself "ModPlayer*" / "const ModPlayer*" in argument errors.

#include "engine/corvane/vesk/corvaneparmtraits.h"

class ModPlayer;

template <>
struct LuaBinding::ParmTraits<ModPlayer*>
{
    static bool Pop(ModPlayer*& out, lua_State* state, int index);
    static void Push(ModPlayer* const& value, lua_State* state);
    static const char* GetTypeName() { return "ModPlayer*"; }
};

template <>
struct LuaBinding::ParmTraits<const ModPlayer*>
{
    static bool Pop(const ModPlayer*& out, lua_State* state, int index);
    static void Push(const ModPlayer* const& value, lua_State* state);
    static const char* GetTypeName() { return "const ModPlayer*"; }
};

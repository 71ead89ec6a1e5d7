#pragma once

// The Lua forms of the game's own value and handle types (all tables marked with their
// metatype):
//   const Modifier*         element 1: the modifier manager's identity of the modifier; a
//                           table whose identity no longer names a kept modifier gives null
//   AIPlayer*, AISquad*, AICapturePoint*, AIStatsMilitaryPoint*
//                           elements 1 and 2: slot and generation in the type's
//                           VeskHandleTable; a stale handle is the binder's argument error
//   ResourceAmount          fields "requisition", "power" and "grakka" (population has none)
// nil where a handle is expected is a script error of its own ("AISquad* cannot be nil!");
// any other value of the wrong kind is the binder's argument error.

#include <lua.hpp>

#include "engine/velloc/luabinding.h"
#include "game/gamemod/simulation/propertybags/resourceamount.h"

class AICapturePoint;
class AIPlayer;
class AISquad;
class AIStatsMilitaryPoint;
class Modifier;

template <>
struct LuaBinding::ParmTraits<const Modifier*>
{
    static bool Pop(const Modifier*& out, lua_State* state, int index);
    static void Push(const Modifier* const& value, lua_State* state);
    static const char* GetTypeName() { return "const Modifier*"; }
};

#define AFL2_VESK_AI_HANDLE_TRAITS(Type)                          \
    template <>                                                   \
    struct LuaBinding::ParmTraits<Type*>                          \
    {                                                             \
        static bool Pop(Type*& out, lua_State* state, int index); \
        static void Push(Type* const& value, lua_State* state);   \
        static const char* GetTypeName() { return #Type "*"; }    \
    };

AFL2_VESK_AI_HANDLE_TRAITS(AIPlayer)
AFL2_VESK_AI_HANDLE_TRAITS(AISquad)
AFL2_VESK_AI_HANDLE_TRAITS(AICapturePoint)
AFL2_VESK_AI_HANDLE_TRAITS(AIStatsMilitaryPoint)
#undef AFL2_VESK_AI_HANDLE_TRAITS

template <>
struct LuaBinding::ParmTraits<ResourceAmount>
{
    static bool Pop(ResourceAmount& out, lua_State* state, int index);
    static void Push(const ResourceAmount& value, lua_State* state);
    static const char* GetTypeName() { return "ResourceAmount"; }
};

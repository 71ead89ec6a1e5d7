#pragma once

// The Lua forms of the game's own value and handle types (all tables marked with their
// metatype):
//   const Modifier*         element 1: the modifier manager's identity of the modifier; a
//                           table whose identity no longer names a kept modifier gives null
//   AIPlayer*, AISquad*, AICapturePoint*, AIStatsMilitaryPoint*
//                           elements 1 and 2: slot and generation in the type's
//                           VeskHandleTable; a stale handle is the binder's argument error
//   ResourceAmount          fields "requisition", "power" and "grakka" (population has none)
//   EGroupRef, SGroupRef    "id": the group's id in the scripting system's entity or squad
//                           group manager (type texts "EGroup*" and "SGroup*")
//   const MarkerObj*        "id": the marker's id in the world's marker manager
// nil where a handle is expected is a script error of its own ("AISquad* cannot be nil!");
// any other value of the wrong kind is the binder's argument error.

#include <lua.hpp>

#include "engine/velloc/luabinding.h"
#include "game/gamemod/simulation/propertybags/resourceamount.h"

class AICapturePoint;
class AIPlayer;
class AISquad;
class AIStatsMilitaryPoint;
class GMGroupBase;
class Modifier;
struct MarkerObj;

// A group as a bound function receives it (never null once converted).
struct EGroupRef
{
    GMGroupBase* group = nullptr;
};
struct SGroupRef
{
    GMGroupBase* group = nullptr;
};
// A marker argument that may be nil (null then).
struct OptionalMarkerRef
{
    const MarkerObj* marker = nullptr;
};

template <>
struct LuaBinding::ParmTraits<const Modifier*>
{
    static bool Pop(const Modifier*& out, lua_State* state, int index);
    static void Push(const Modifier* const& value, lua_State* state);
    static const char* GetTypeName() { return "const Modifier*"; }
};

template <>
struct LuaBinding::ParmTraits<AIPlayer*>
{
    static bool Pop(AIPlayer*& out, lua_State* state, int index);
    static void Push(AIPlayer* const& value, lua_State* state);
    static const char* GetTypeName() { return "AIPlayer*"; }
};

template <>
struct LuaBinding::ParmTraits<AISquad*>
{
    static bool Pop(AISquad*& out, lua_State* state, int index);
    static void Push(AISquad* const& value, lua_State* state);
    static const char* GetTypeName() { return "AISquad*"; }
};

template <>
struct LuaBinding::ParmTraits<AICapturePoint*>
{
    static bool Pop(AICapturePoint*& out, lua_State* state, int index);
    static void Push(AICapturePoint* const& value, lua_State* state);
    static const char* GetTypeName() { return "AICapturePoint*"; }
};

template <>
struct LuaBinding::ParmTraits<AIStatsMilitaryPoint*>
{
    static bool Pop(AIStatsMilitaryPoint*& out, lua_State* state, int index);
    static void Push(AIStatsMilitaryPoint* const& value, lua_State* state);
    static const char* GetTypeName() { return "AIStatsMilitaryPoint*"; }
};

template <>
struct LuaBinding::ParmTraits<ResourceAmount>
{
    static bool Pop(ResourceAmount& out, lua_State* state, int index);
    static void Push(const ResourceAmount& value, lua_State* state);
    static const char* GetTypeName() { return "ResourceAmount"; }
};

template <>
struct LuaBinding::ParmTraits<EGroupRef>
{
    static bool Pop(EGroupRef& out, lua_State* state, int index);
    static void Push(const EGroupRef& value, lua_State* state);
    static const char* GetTypeName() { return "EGroup*"; }
};

template <>
struct LuaBinding::ParmTraits<SGroupRef>
{
    static bool Pop(SGroupRef& out, lua_State* state, int index);
    static void Push(const SGroupRef& value, lua_State* state);
    static const char* GetTypeName() { return "SGroup*"; }
};

template <>
struct LuaBinding::ParmTraits<const MarkerObj*>
{
    static bool Pop(const MarkerObj*& out, lua_State* state, int index);
    static void Push(const MarkerObj* const& value, lua_State* state);
    static const char* GetTypeName() { return "const MarkerObj*"; }
};

template <>
struct LuaBinding::ParmTraits<OptionalMarkerRef>
{
    static bool Pop(OptionalMarkerRef& out, lua_State* state, int index);
    static void Push(const OptionalMarkerRef& value, lua_State* state);
    static const char* GetTypeName() { return "const MarkerObj*"; }
};

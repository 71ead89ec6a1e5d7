#pragma once

// The Lua forms of the simulation core's objects for the binding layer. A player, entity or
// squad reaches Lua as a small table marked with its metatype (veskmetatype.h) that holds the
// object's id; Pop looks the id up in the current world (g_World), so a script that keeps a
// handle after its object is gone gets the binder's argument error, never a dangling pointer.
// A null object is pushed as nil. A Math::Vector3f is a table with the numbers x, y and z
// (pushed marked as a vector; a table marked with another metatype is refused). A blueprint
// (const PropertyBagGroup*) is a table marked as a blueprint with its "id" and its group "type",
// looked up in the blueprint database; one that is not loaded is refused.

#include <lua.hpp>

#include "engine/math/vector.h"
#include "engine/velloc/luabinding.h"

class Entity;
class Player;
class PropertyBagGroup;
class Squad;

template <>
struct LuaBinding::ParmTraits<Player*>
{
    static bool Pop(Player*& out, lua_State* state, int index);
    static void Push(Player* const& value, lua_State* state);
    static const char* GetTypeName() { return "Player*"; }
};

template <>
struct LuaBinding::ParmTraits<const Player*>
{
    static bool Pop(const Player*& out, lua_State* state, int index);
    static void Push(const Player* const& value, lua_State* state);
    static const char* GetTypeName() { return "const Player*"; }
};

template <>
struct LuaBinding::ParmTraits<Entity*>
{
    static bool Pop(Entity*& out, lua_State* state, int index);
    static void Push(Entity* const& value, lua_State* state);
    static const char* GetTypeName() { return "Entity*"; }
};

template <>
struct LuaBinding::ParmTraits<const Entity*>
{
    static bool Pop(const Entity*& out, lua_State* state, int index);
    static void Push(const Entity* const& value, lua_State* state);
    static const char* GetTypeName() { return "const Entity*"; }
};

template <>
struct LuaBinding::ParmTraits<Squad*>
{
    static bool Pop(Squad*& out, lua_State* state, int index);
    static void Push(Squad* const& value, lua_State* state);
    static const char* GetTypeName() { return "Squad*"; }
};

template <>
struct LuaBinding::ParmTraits<const Squad*>
{
    static bool Pop(const Squad*& out, lua_State* state, int index);
    static void Push(const Squad* const& value, lua_State* state);
    static const char* GetTypeName() { return "const Squad*"; }
};

template <>
struct LuaBinding::ParmTraits<Math::Vector3f>
{
    static bool Pop(Math::Vector3f& out, lua_State* state, int index);
    static void Push(const Math::Vector3f& value, lua_State* state);
    static const char* GetTypeName() { return "Math::Vector3f"; }
};

template <>
struct LuaBinding::ParmTraits<const PropertyBagGroup*>
{
    static bool Pop(const PropertyBagGroup*& out, lua_State* state, int index);
    static void Push(const PropertyBagGroup* const& value, lua_State* state);
    static const char* GetTypeName() { return "const PropertyBagGroup*"; }
};

/*
 * Marks Lua tables as game types and checks those marks. Each type has one metatable per Lua
 * state, made by the first vesk_setmetatype and stored in the registry under the address of that
 * type's entry in g_keys. vesk_ismetatype compares a table's metatable with the stored one by
 * identity, and the handle functions build on both to write and read an id.
 */
#include "engine/corvane/vesk/veskmetatype.h"

#include <cmath>

namespace
{
// Indexed by VeskMetaType, so the order must follow the enum: VESKTYPE_ENTITY is 8 and kNames[8]
// is "Entity". The enum starts at 1, hence the empty entry 0.
constexpr const char* kNames[VESKTYPE_COUNT] = {"",
                                                "AIPlayer",
                                                "AISquad",
                                                "AICapturePoint",
                                                "AIStatsMilitaryPoint",
                                                "Modifier",
                                                "ResourceAmount",
                                                "Player",
                                                "Entity",
                                                "Squad",
                                                "EGroup",
                                                "SGroup",
                                                "Blueprint",
                                                "Marker",
                                                "Vector3f",
                                                "AIScriptTask"};

// The registry key of a metatype's metatable: the address of its entry here, which no script
// can make.
char g_keys[VESKTYPE_COUNT];

void PushRegistryKey(lua_State* state, int type)
{
    lua_pushlightuserdata(state, &g_keys[type]);
}

// Guards the indexing of kNames and g_keys; 0 and VESKTYPE_COUNT are both refused.
bool IsKnown(int type)
{
    return type > 0 && type < VESKTYPE_COUNT;
}
}  // namespace

const char* vesk_metatypename(int type)
{
    return IsKnown(type) ? kNames[type] : "";
}

bool vesk_ismetatype(lua_State* state, int index, int type)
{
    if (!IsKnown(type) || lua_type(state, index) != LUA_TTABLE)
    {
        return false;
    }
    if (lua_getmetatable(state, index) == 0)
    {
        return false;
    }
    // If no table was marked with this type yet, the registry gives nil, which never equals a
    // metatable.
    PushRegistryKey(state, type);
    lua_rawget(state, LUA_REGISTRYINDEX);
    const bool same = lua_rawequal(state, -1, -2) != 0;
    lua_pop(state, 2);
    return same;
}

bool vesk_setmetatype(lua_State* state, int index, int type)
{
    if (!IsKnown(type) || lua_type(state, index) != LUA_TTABLE)
    {
        return false;
    }
    // Fixed before the pushes below, which would shift a relative index.
    const int table =
        index > 0 || index <= LUA_REGISTRYINDEX ? index : lua_gettop(state) + index + 1;
    PushRegistryKey(state, type);
    lua_rawget(state, LUA_REGISTRYINDEX);
    if (lua_isnil(state, -1))
    {
        lua_pop(state, 1);
        lua_createtable(state, 0, 1);
        lua_pushstring(state, vesk_metatypename(type));
        lua_setfield(state, -2, "__metatable");
        // The key and a copy of the metatable are consumed by lua_rawset; the original stays on
        // top for lua_setmetatable, just as when it was found in the registry.
        PushRegistryKey(state, type);
        lua_pushvalue(state, -2);
        lua_rawset(state, LUA_REGISTRYINDEX);
    }
    lua_setmetatable(state, table);
    return true;
}

void vesk_pushhandle(lua_State* state, int type, unsigned id)
{
    lua_createtable(state, 0, 1);
    lua_pushnumber(state, static_cast<lua_Number>(id));
    lua_setfield(state, -2, "id");
    vesk_setmetatype(state, -1, type);
}

bool vesk_gethandleid(lua_State* state, int index, int type, unsigned& id)
{
    if (!vesk_ismetatype(state, index, type))
    {
        return false;
    }
    lua_pushstring(state, "id");
    // The pushed key moved the table one slot down, so a relative -1 must now read -2.
    lua_rawget(state, index > 0 || index <= LUA_REGISTRYINDEX ? index : index - 1);
    bool ok = false;
    if (lua_type(state, -1) == LUA_TNUMBER)
    {
        const lua_Number value = lua_tonumber(state, -1);
        // Refuses negatives, NaN, fractions such as 2.5 and values past 32 bits before the cast.
        // `id` is written only on success.
        if (value >= 0.0 && value <= 4294967295.0 && std::floor(value) == value)
        {
            id = static_cast<unsigned>(value);
            ok = true;
        }
    }
    lua_pop(state, 1);
    return ok;
}

#pragma once

// Metatypes: the marks that say which game type a Lua table stands for. Each metatype is one
// metatable kept in the state's registry; its "__metatable" field is set, so a script's
// getmetatable sees a text in place of the metatable and setmetatable cannot change or remove
// the mark. A script cannot forge a mark: it can only copy tables that the game pushed.

#include <lua.hpp>

enum VeskMetaType : int
{
    VESKTYPE_AIPLAYER = 1,
    VESKTYPE_AISQUAD,
    VESKTYPE_AICAPTUREPOINT,
    VESKTYPE_AISTATSMILITARYPOINT,
    VESKMODTYPE_MODIFIER,
    VESKMODTYPE_RESOURCEAMOUNT,
    VESKTYPE_PLAYER,
    VESKTYPE_ENTITY,
    VESKTYPE_SQUAD,
    VESKTYPE_EGROUP,
    VESKTYPE_SGROUP,
    VESKTYPE_BLUEPRINT,
    VESKTYPE_MARKER,
    VESKTYPE_VECTOR3,
    VESKTYPE_AISCRIPTTASK,
    VESKTYPE_COUNT
};

// The metatype's name as "__metatable" shows it ("Entity", "Player"...); "" for other values.
const char* vesk_metatypename(int type);
// True when the value at `index` is a table marked with `type`.
bool vesk_ismetatype(lua_State* state, int index, int type);
// Marks the table at `index` with `type` (its metatable made on first use); false (nothing
// changed) when the value is no table or the type is unknown.
bool vesk_setmetatype(lua_State* state, int index, int type);
// Pushes a new table marked with `type` holding the field "id" = id.
void vesk_pushhandle(lua_State* state, int type, unsigned id);
// The "id" of a table marked with `type`; false when the value is not such a table or its id
// is no exact unsigned 32-bit number.
bool vesk_gethandleid(lua_State* state, int index, int type, unsigned& id);

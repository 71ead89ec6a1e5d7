/*
 * Reads localised text from the Lua stack and pushes it back; a value that does not fit makes Pop
 * return false and leaves the output alone.
 */
#include "shared/velloc/binding/locstringparmtraits.h"

#include <string>

#include "engine/localizer/localizer.h"
#include "shared/velloc/binding/luaargs.h"

bool LuaBinding::ParmTraits<LocString>::Pop(LocString& out, lua_State* state, int index)
{
    // The actual type decides, not lua_isnumber, which also accepts numeric strings: 12 is a
    // string id, "12" is plain text.
    if (lua_type(state, index) == LUA_TNUMBER)
    {
        unsigned id = 0;
        if (!LuaToUIntExact(id, state, index))
        {
            return false;
        }
        out = Localizer::GetString(id);
        return true;
    }
    if (lua_type(state, index) == LUA_TSTRING)
    {
        out = Localizer::String2LocString(lua_tostring(state, index));
        return true;
    }
    return false;
}

void LuaBinding::ParmTraits<LocString>::Push(const LocString& value, lua_State* state)
{
    const std::string text = Localizer::LocString2String(value);
    lua_pushlstring(state, text.data(), text.size());
}

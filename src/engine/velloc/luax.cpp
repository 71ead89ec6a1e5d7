/*
 * Pushes references, finds the global name of a function, loads source text and makes protected
 * calls on a thread of a Velloc state. luax_callalert builds on luax_callprotected, which puts a
 * traceback handler under the function and marks the call with Velloc::ProtectedRun so that the
 * state's limits apply. The failure text then goes to the Velloc that owns the thread, or to the
 * trace log when the thread has no owner.
 */
#include "engine/velloc/luax.h"

#include <algorithm>
#include <cstring>

#include "engine/debug/trace.h"
#include "engine/velloc/luastackguard.h"

namespace
{
constexpr int kTracebackLevels = 20;

// Message handler of the protected calls: the error text followed by the stack traceback.
int Traceback(lua_State* thread)
{
    // Numbers pass this test too, because Lua can turn them into text. Other values are swapped
    // for a description, so the concatenations below cannot raise an error of their own.
    if (!lua_isstring(thread, 1))
    {
        if (lua_isnoneornil(thread, 1))
        {
            lua_pushliteral(thread, "(error object is nil)");
        }
        else
        {
            lua_pushfstring(thread, "(error object is a %s value)", luaL_typename(thread, 1));
        }
        lua_replace(thread, 1);
    }
    lua_settop(thread, 1);
    lua_pushliteral(thread, "\nstack traceback:");
    lua_Debug info;
    // Level 0 is this handler itself, so the trace starts one level above it.
    int level = 1;
    while (lua_getstack(thread, level, &info) != 0)
    {
        // Levels 1 to 20 are written out; reaching level 21 adds the dots and ends the trace.
        if (level > kTracebackLevels)
        {
            lua_pushliteral(thread, "\n\t...");
            break;
        }
        lua_getinfo(thread, "Snl", &info);
        lua_pushfstring(thread, "\n\t%s:", info.short_src);
        if (info.currentline > 0)
        {
            lua_pushfstring(thread, "%d:", info.currentline);
        }
        if (*info.namewhat != '\0')
        {
            lua_pushfstring(thread, " in function '%s'", info.name);
        }
        else if (*info.what == 'm')
        {
            lua_pushliteral(thread, " in main chunk");
        }
        else if (*info.what == 'C' || *info.what == 't')
        {
            lua_pushliteral(thread, " ?");
        }
        else
        {
            lua_pushfstring(thread, " in function <%s:%d>", info.short_src, info.linedefined);
        }
        // Joining after each level leaves one value on the stack, so a long trace does not use
        // more stack slots.
        lua_concat(thread, lua_gettop(thread));
        ++level;
    }
    lua_concat(thread, lua_gettop(thread));
    return 1;
}
}  // namespace

void luax_getref(lua_State* thread, const Velloc::RefBase& ref)
{
    ref.Push(thread);
}

bool luax_getrefname(lua_State* thread, const Velloc::RefBase& ref, std::string& out)
{
    const LuaStackGuard guard(thread);
    ref.Push(thread);
    const int function = lua_gettop(thread);
    bool found = false;
    if (lua_isfunction(thread, function))
    {
        lua_pushnil(thread);
        while (lua_next(thread, LUA_GLOBALSINDEX) != 0)
        {
            // The key's type is tested before it is read as text: lua_tolstring would convert a
            // number key in place and upset lua_next.
            if (lua_type(thread, -2) == LUA_TSTRING && lua_rawequal(thread, -1, function) != 0)
            {
                size_t size = 0;
                const char* text = lua_tolstring(thread, -2, &size);
                std::string name(text, size);
                // The smallest name wins, so the answer does not depend on the table's order: a
                // function stored as both "b" and "a" is reported as "a".
                if (!found || name < out)
                {
                    out = std::move(name);
                    found = true;
                }
            }
            lua_pop(thread, 1);
        }
    }
    return found;
}

bool luax_getrefname(lua_State* thread, const Velloc::RefBase& ref, char* buffer, size_t size)
{
    std::string name;
    if (buffer == nullptr || size == 0 || !luax_getrefname(thread, ref, name))
    {
        return false;
    }
    // One byte is kept for the terminator, so "Update" in a buffer of 4 becomes "Upd".
    const size_t kept = std::min(name.size(), size - 1);
    std::memcpy(buffer, name.data(), kept);
    buffer[kept] = '\0';
    return true;
}

bool luax_callprotected(lua_State* thread, int arguments, int results, std::string* error)
{
    // With a top of 5 and two arguments the function is at index 3.
    const int function = lua_gettop(thread) - arguments;
    if (arguments < 0 || function < 1)
    {
        if (error != nullptr)
        {
            *error = "no function to call";
        }
        return false;
    }
    lua_pushcfunction(thread, Traceback);
    // The handler sits below the function, so its index stays valid while lua_pcall removes the
    // function and its arguments.
    lua_insert(thread, function);
    int status = 0;
    {
        const Velloc::ProtectedRun run(thread);
        status = lua_pcall(thread, arguments, results, function);
    }
    lua_remove(thread, function);
    if (status == 0)
    {
        return true;
    }
    if (error != nullptr)
    {
        // The text is copied before the pop, since Lua may collect the string once it is off the
        // stack.
        const char* message = lua_tostring(thread, -1);
        *error = message != nullptr ? message : "(no message)";
    }
    lua_pop(thread, 1);
    return false;
}

bool luax_callalert(lua_State* thread, int arguments, int results)
{
    std::string error;
    if (luax_callprotected(thread, arguments, results, &error))
    {
        return true;
    }
    Velloc* owner = Velloc::FindOwner(thread);
    if (owner != nullptr)
    {
        owner->SetLastError(error);
        owner->Alert(error.c_str());
    }
    else
    {
        dbTracef("LUA -- %s", error.c_str());
    }
    return false;
}

void luax_pushvarname(lua_State* thread, const char* name)
{
    lua_pushstring(thread, name != nullptr ? name : "");
}

void luax_print(lua_State* thread, const char* text)
{
    const Velloc* owner = Velloc::FindOwner(thread);
    if (owner != nullptr)
    {
        owner->Print(text);
    }
    else
    {
        dbTracef("LUA -- %s", text != nullptr ? text : "");
    }
}

int luax_loadtext(lua_State* thread, const char* text, size_t size, const char* chunkName)
{
    // Only the first byte is compared, and empty text skips the test and loads as an empty chunk.
    if (size > 0 && text[0] == LUA_SIGNATURE[0])
    {
        lua_pushfstring(thread, "%s: precompiled chunks are not accepted",
                        chunkName != nullptr ? chunkName : "?");
        return LUA_ERRSYNTAX;
    }
    return luaL_loadbuffer(thread, text, size, chunkName != nullptr ? chunkName : "?");
}

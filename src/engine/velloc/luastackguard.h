#pragma once

// Keeps the Lua stack top of a native function: LuaStackGuardRestore (run by the destructor
// at the latest) sets the top back to the value at construction, so the function leaves the
// stack as it found it on every ordinary path. While an error unwinds, the stack is left to
// the error handling, which discards it.

#include <exception>

#include <lua.hpp>

class LuaStackGuard
{
public:
    explicit LuaStackGuard(lua_State* state)
        : m_state(state), m_top(lua_gettop(state)), m_exceptions(std::uncaught_exceptions())
    {
    }
    ~LuaStackGuard()
    {
        if (std::uncaught_exceptions() == m_exceptions)
        {
            LuaStackGuardRestore();
        }
    }
    LuaStackGuard(const LuaStackGuard&) = delete;
    LuaStackGuard& operator=(const LuaStackGuard&) = delete;

    int GetSavedTop() const { return m_top; }
    void LuaStackGuardRestore() { lua_settop(m_state, m_top); }

private:
    lua_State* m_state;
    int m_top;
    int m_exceptions;
};

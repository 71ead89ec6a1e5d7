#pragma once

// Enters an optional table of a Velloc for the scope: when the current table has a table
// under the name it is pushed (and becomes current), otherwise nothing is pushed and the
// reader reads nothing. LuaTableGuardPop (run by the destructor at the latest) leaves it
// again, once, and only when it was pushed.

#include "engine/velloc/velloc.h"

class LuaTableScope
{
public:
    LuaTableScope(Velloc& state, const char* tableName);
    ~LuaTableScope();
    LuaTableScope(const LuaTableScope&) = delete;
    LuaTableScope& operator=(const LuaTableScope&) = delete;

    bool IsPushed() const { return m_pushed; }
    explicit operator bool() const { return m_pushed; }
    void LuaTableGuardPop();

private:
    Velloc& m_state;
    bool m_pushed = false;
};

/*
 * The flag set by a push is cleared before the first pop, so a later call or the destructor pops
 * nothing.
 */
#include "shared/velloc/binding/luatablescope.h"

LuaTableScope::LuaTableScope(Velloc& state, const char* tableName) : m_state(state)
{
    if (m_state.TableExists(tableName))
    {
        m_pushed = m_state.PushTable(tableName);
    }
}

LuaTableScope::~LuaTableScope()
{
    LuaTableGuardPop();
}

void LuaTableScope::LuaTableGuardPop()
{
    if (m_pushed)
    {
        m_pushed = false;
        m_state.PopTable();
    }
}

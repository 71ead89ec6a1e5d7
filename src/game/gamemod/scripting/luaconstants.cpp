/*
 * Writes named integers into the state's global table, pushed once before the loop and popped
 * after.
 */
#include "game/gamemod/scripting/luaconstants.h"

#include "engine/velloc/velloc.h"

void SetLuaConstants(Velloc& state, std::span<const LuaConstant> constants)
{
    state.PushTableGlobals();
    for (const LuaConstant& constant : constants)
    {
        state.SetNumber(constant.name, constant.value);
    }
    state.PopTable();
}

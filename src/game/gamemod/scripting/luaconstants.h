#pragma once

// Named numbers a scripting library puts into the state's globals when it registers.

#include <span>

class Velloc;

struct LuaConstant
{
    const char* name;
    int value;
};

void SetLuaConstants(Velloc& state, std::span<const LuaConstant> constants);

#pragma once

// The library "modblueprint": EBP_Exists(name) and SBP_Exists(name) tell whether the blueprint
// database holds a blueprint of that name, of any type.

#include "engine/velloc/lualibrary.h"

class LuaBlueprint : public LuaLibrary
{
public:
    static constexpr const char* kName = "modblueprint";
    bool Register(Velloc& state) override;
};

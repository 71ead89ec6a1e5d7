#pragma once

// The library "simterrain": simterrain_reloaddeformdata() reads every registered terrain
// deformation kind again from its data file. It does nothing before the deformation manager
// exists, and is refused in a multiplayer match, whose machines would no longer deform alike.

#include "engine/velloc/lualibrary.h"

class LuaSimTerrain : public LuaLibrary
{
public:
    static constexpr const char* kName = "simterrain";

    bool Register(Velloc& state) override;

    // The command's body; false when it did not reload.
    static bool ReloadDeformData();
};

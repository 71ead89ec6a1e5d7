#pragma once

// The engine layer's Lua library "GameEngine": the developer functions of the engine layer
// for scripts and the console. It binds "reload_property_group" (PropertyGroupReload) as a
// raw function. One object for the process, made on first use and joined to the Lua library
// registry; a match installs it into the global Lua state when it starts and removes it when
// it ends.

#include "engine/velloc/lualibrary.h"

class LuaGameEngine : public LuaLibrary
{
public:
    static constexpr const char* kName = "GameEngine";

    // Makes the library on the first call.
    static LuaGameEngine& Instance();

    LuaGameEngine();
    ~LuaGameEngine() override;

    bool Register(Velloc& state) override;
    bool Unregister(Velloc& state) override;
};

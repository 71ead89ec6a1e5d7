#pragma once

// The engine layer's Lua library "GameEngine": the developer functions of the engine layer
// for scripts and the console: "reload_property_group" (PropertyGroupReload) as a raw
// function, the renderer's switches, the super screenshot's options, the fog-of-war tint, the
// scenes' statistics channels ("Scene_<name>"), the job scheduler's forking (refused in a
// multiplayer match, where every machine must step alike) and the water reflection's eleven
// "water_reflection_*" functions with their settings record (made on register when there is
// none, destroyed on unregister); in a session started with "dev"
// also the terrain's debug commands ("dirt_..." and "grass_..."). One object for the process, made
// on first use and joined to the Lua library registry; a match installs it into the global Lua
// state when it starts and removes it when it ends.

#include <vector>

#include "engine/velloc/lualibrary.h"

class LuaGameEngine : public LuaLibrary
{
public:
    static constexpr const char* kName = "GameEngine";

    // Makes the library on the first call.
    static LuaGameEngine& Instance();

    LuaGameEngine();
    ~LuaGameEngine() override;

    // With the developer flag set, Register binds the terrain's debug commands and Unregister
    // clears them again.
    bool Register(Velloc& state) override;
    bool Unregister(Velloc& state) override;

    // The application's "dev" flag, handed over at game start before the libraries are
    // registered. Unregister clears the commands from every state Register bound them in.
    static void SetDeveloper(bool developer);
    static bool IsDeveloper();

    // The switches the functions set, read by the renderer.
    struct Switches
    {
        bool occlusionCullBox = false;
        bool wireframe[2] = {false, false};
        bool softParticles = false;
        bool minimalShader = false;
    };
    static Switches& GetSwitches();

private:
    std::vector<const Velloc*> m_terrainCommandStates;  // the states holding the commands
};

// "GameEngineVesk": the scripting system's fog-of-war tint switch "FOW_EnableTint".
class LuaGameEngineVesk : public LuaLibrary
{
public:
    static constexpr const char* kName = "GameEngineVesk";

    static LuaGameEngineVesk& Instance();

    LuaGameEngineVesk();
    ~LuaGameEngineVesk() override;

    bool Register(Velloc& state) override;
};

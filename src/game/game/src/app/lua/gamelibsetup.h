#pragma once

// The Lua libraries of the scenario scripting state: "game_setup" (LuaGameSetupLibrary), with
// which a scenario's set-up script changes a player's team in the match description, and
// "game_vesk" (LuaGameVesk), with which a scenario script runs a developer-console command.
// Both live from static initialisation to program exit.

#include "engine/velloc/lualibrary.h"

class GameInfo;

class LuaGameSetupLibrary : public LuaLibrary
{
public:
    static constexpr const char* kName = "game_setup";

    LuaGameSetupLibrary();
    ~LuaGameSetupLibrary() override;
    static LuaGameSetupLibrary& Instance();

    bool Register(Velloc& state) override;

    // The description changed: the application's, or the one installed (tests).
    static void SetGameInfo(GameInfo* gameInfo);

    // Players count from 1; a number outside the slots is a script error.
    void SetPlayerTeam(int player, int team);
};

class LuaGameVesk : public LuaLibrary
{
public:
    static constexpr const char* kName = "game_vesk";

    LuaGameVesk();
    ~LuaGameVesk() override;
    static LuaGameVesk& Instance();

    bool Register(Velloc& state) override;

    // With the developer flag and a developer console: the text runs as a console command.
    void DebugConsoleExecute(const char* command);
};

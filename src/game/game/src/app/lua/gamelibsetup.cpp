/*
 * Gives scenario scripts two small libraries: one writes a player's team into the match
 * description, the other passes text to the global Lua state as a console command. Each library
 * object enters itself in LuaLibMan when it is constructed, and its Register then binds its one
 * function to a state. GetInfo supplies the description to change, preferring one installed
 * through SetGameInfo to the application's.
 */
#include "game/game/src/app/lua/gamelibsetup.h"

#include "engine/platform/options.h"
#include "engine/velloc/globallua.h"
#include "engine/velloc/lualibman.h"
#include "game/game/src/app/console/console.h"
#include "game/game/src/app/gameapp.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
// Writable, because SetPlayerTeam changes the description through it. It is not owned, so it must
// stay alive until it is reset.
GameInfo* g_gameInfo = nullptr;

GameInfo* GetInfo()
{
    if (g_gameInfo != nullptr)
    {
        return g_gameInfo;
    }
    GameApp* app = GameApp::Instance();
    return app != nullptr ? &app->GetGameInfo() : nullptr;
}

bool IsDeveloper()
{
    const GameApp* app = GameApp::Instance();
    return app != nullptr ? app->IsDeveloperMode() : Plat::Options::Exist("dev");
}

// Made at static initialisation, so that the scenario state finds them by name.
[[maybe_unused]] const bool g_registered =
    (LuaGameSetupLibrary::Instance(), LuaGameVesk::Instance(), true);
}  // namespace

LuaGameSetupLibrary::LuaGameSetupLibrary()
{
    LuaLibMan::AddLibrary(kName, this);
}

LuaGameSetupLibrary::~LuaGameSetupLibrary()
{
    LuaLibMan::RemLibrary(kName, this);
}

LuaGameSetupLibrary& LuaGameSetupLibrary::Instance()
{
    static LuaGameSetupLibrary library;
    return library;
}

void LuaGameSetupLibrary::SetGameInfo(GameInfo* gameInfo)
{
    g_gameInfo = gameInfo;
}

bool LuaGameSetupLibrary::Register(Velloc& state)
{
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "Game_SetPlayerTeam", this,
                                               &LuaGameSetupLibrary::SetPlayerTeam));
    return true;
}

void LuaGameSetupLibrary::SetPlayerTeam(int player, int team)
{
    GameInfo* info = GetInfo();
    // Set-up scripts are map data: a player number outside the slots is refused.
    if (info == nullptr || player < 1 || static_cast<size_t>(player) > info->GetPlayerCount())
    {
        // With 4 slots, players 1 to 4 pass and map to index 0 to 3, while 0 and 5 raise the
        // error. The throw ends the call, so info is not null below.
        ThrowLuaBindingException("Game_SetPlayerTeam - invalid player (%d)", player);
    }
    // Checked before the cast, which would turn -1 into team 4294967295.
    if (team < 0)
    {
        ThrowLuaBindingException("Game_SetPlayerTeam - invalid team (%d)", team);
    }
    info->GetPlayer(static_cast<size_t>(player - 1)).team = static_cast<uint32_t>(team);
}

LuaGameVesk::LuaGameVesk()
{
    LuaLibMan::AddLibrary(kName, this);
}

LuaGameVesk::~LuaGameVesk()
{
    LuaLibMan::RemLibrary(kName, this);
}

LuaGameVesk& LuaGameVesk::Instance()
{
    static LuaGameVesk library;
    return library;
}

bool LuaGameVesk::Register(Velloc& state)
{
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "Vesk_DebugConsoleExecute", this,
                                               &LuaGameVesk::DebugConsoleExecute));
    return true;
}

// When a condition fails the command is dropped without a script error, so the calling script
// simply runs on.
void LuaGameVesk::DebugConsoleExecute(const char* command)
{
    // Console commands are Lua text run in the global state.
    if (command != nullptr && IsDeveloper() && Console::Instance() != nullptr)
    {
        MTGlobalLua::RunString(command, true);
    }
}

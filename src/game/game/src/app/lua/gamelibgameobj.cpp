#include "game/game/src/app/lua/gamelibgameobj.h"

#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include <lua.hpp>

#include "engine/base/utf.h"
#include "engine/debug/trace.h"
#include "engine/platform/options.h"
#include "engine/velloc/lualibman.h"
#include "game/game/src/app/gameapp.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/app/lua/gamelib.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
const GameInfo* g_gameInfo = nullptr;

void PrintTo(lua_State* thread, const char* text)
{
    if (const Velloc* owner = thread != nullptr ? Velloc::FindOwner(thread) : nullptr)
    {
        owner->Print(text);
    }
}

int SwitchPlayer(lua_State* state)
{
    const int top = lua_gettop(state);
    if (lua_type(state, 1) == LUA_TNUMBER)
    {
        const int32_t playerId = static_cast<int32_t>(lua_tointeger(state, 1));
        GameLuaSession* session = LuaGame::GetSession();
        if (session == nullptr || !session->SwitchLocalPlayer(playerId))
        {
            PrintTo(state, "failed to change local player");
        }
    }
    else
    {
        PrintTo(state, "incorrect number of parm");
    }
    lua_settop(state, top);
    return 0;
}

const LuaBinding::StaticBound kDeveloperRaw[] = {{"switchplayer", &SwitchPlayer}};
constexpr size_t kDeveloperRawCount = 1;

// Runs on the simulation channel: between two steps of the world.
class SaveGameTask : public TaskInterface::Task
{
public:
    explicit SaveGameTask(std::string path) : m_path(std::move(path)) {}
    int GetChannel() const override { return 1; }
    void Execute() override
    {
        if (GameLuaSession* session = LuaGame::GetSession())
        {
            session->SaveWorld(m_path);
        }
    }

private:
    std::string m_path;
};

bool IsDeveloper()
{
    const GameApp* app = GameApp::Instance();
    return app != nullptr ? app->IsDeveloperMode() : Plat::Options::Exist("dev");
}
}  // namespace

LLGameObj_Game::LLGameObj_Game()
{
    LuaLibMan::AddLibrary(kName, this);
}

LLGameObj_Game::~LLGameObj_Game()
{
    LuaLibMan::RemLibrary(kName, this);
}

LLGameObj_Game& LLGameObj_Game::Instance()
{
    static LLGameObj_Game library;
    return library;
}

void LLGameObj_Game::SetGameInfo(const GameInfo* gameInfo)
{
    g_gameInfo = gameInfo;
}

const GameInfo* LLGameObj_Game::GetInfo()
{
    if (g_gameInfo != nullptr)
    {
        return g_gameInfo;
    }
    GameApp* app = GameApp::Instance();
    return app != nullptr ? &app->GetGameInfo() : nullptr;
}

const char* LLGameObj_Game::KindText(int32_t kind)
{
    switch (kind)
    {
        case GameInfo::LocalHuman:
            return "local";
        case GameInfo::LocalComputer:
            return "ai local";
        case GameInfo::LocalObserver:
            return "local observer";
        case GameInfo::RemoteHuman:
            return "human remote";
        case GameInfo::RemoteComputer:
            return "ai remote";
        case GameInfo::RemoteObserver:
            return "remote observer";
        default:
            return "";
    }
}

bool LLGameObj_Game::Register(Velloc& state)
{
    return RegisterWith(state, IsDeveloper());
}

bool LLGameObj_Game::RegisterWith(Velloc& state, bool developer)
{
    for (const auto& [name, value] :
         {std::pair{"GT_SINGLEPLAYER_CAMPAIGN", GT_SINGLEPLAYER_CAMPAIGN},
          {"GT_SINGLEPLAYER_SKIRMISH", GT_SINGLEPLAYER_SKIRMISH},
          {"GT_MULTIPLAYER_CAMPAIGN", GT_MULTIPLAYER_CAMPAIGN},
          {"GT_MULTIPLAYER_SKIRMISH", GT_MULTIPLAYER_SKIRMISH},
          {"GT_SINGLEPLAYER_BASTION", GT_SINGLEPLAYER_BASTION},
          {"GT_MULTIPLAYER_BASTION", GT_MULTIPLAYER_BASTION},
          {"GT_SINGLEPLAYER_FFA_SOLO", GT_SINGLEPLAYER_FFA_SOLO},
          {"GT_MULTIPLAYER_FFA_SOLO", GT_MULTIPLAYER_FFA_SOLO},
          {"GT_SINGLEPLAYER_FFA_TEAM", GT_SINGLEPLAYER_FFA_TEAM},
          {"GT_MULTIPLAYER_FFA_TEAM", GT_MULTIPLAYER_FFA_TEAM},
          {"GT_PLAYBACK", GT_PLAYBACK}})
    {
        state.SetNumber(name, value);
    }
    auto bind = [&](const char* name, auto method)
    { StoreLuaBindingObj(state, LuaBinding::Bind(state, name, this, method)); };
    bind("RulesProfiler_Enable", &LLGameObj_Game::RulesProfilerEnable);
    bind("RulesProfiler_Activate", &LLGameObj_Game::RulesProfilerActivate);
    bind("RulesProfiler_IsActive", &LLGameObj_Game::RulesProfilerIsActive);
    bind("RulesProfiler_ScrollUp", &LLGameObj_Game::RulesProfilerScroll);
    bind("RulesProfiler_ScrollDown", &LLGameObj_Game::RulesProfilerScroll);
    bind("getlocalplayer", &LLGameObj_Game::GetLocalPlayer);
    bind("listplayers", &LLGameObj_Game::ListPlayers);
    bind("getgametype", &LLGameObj_Game::GetGameType);
    bind("isMultiPlayerGametype", &LLGameObj_Game::IsMultiPlayerGametype);
    bind("getmapname", &LLGameObj_Game::GetMapName);
    bind("getsimframe", &LLGameObj_Game::GetSimFrame);
    if (developer)
    {
        bind("Vesk_Reload", &LLGameObj_Game::VeskReload);
        bind("Vesk_DoFile", &LLGameObj_Game::VeskDoFile);
        bind("Vesk_DoString", &LLGameObj_Game::VeskDoString);
        bind("setsimframecap", &LLGameObj_Game::SetSimFrameCap);
        bind("setsimpause", &LLGameObj_Game::SetSimPause);
        bind("setmultithreading", &LLGameObj_Game::SetMultithreading);
        bind("simulateload", &LLGameObj_Game::SimulateLoad);
        bind("savegame", &LLGameObj_Game::SaveGame);
        LuaBinding::StaticBind(state, kDeveloperRaw, kDeveloperRawCount);
    }
    return true;
}

bool LLGameObj_Game::Unregister(Velloc& state)
{
    LuaBinding::StaticClear(state, kDeveloperRaw, kDeveloperRawCount);
    return LuaLibrary::Unregister(state);
}

void LLGameObj_Game::RulesProfilerEnable(bool) {}

void LLGameObj_Game::RulesProfilerActivate(bool) {}

bool LLGameObj_Game::RulesProfilerIsActive()
{
    return false;
}

void LLGameObj_Game::RulesProfilerScroll(int) {}

int LLGameObj_Game::GetLocalPlayer()
{
    const GameInfo* info = GetInfo();
    if (info == nullptr)
    {
        return 0;
    }
    for (size_t i = 0; i < info->GetPlayerCount(); ++i)
    {
        if (info->GetPlayer(i).kind == GameInfo::LocalHuman)
        {
            return info->GetPlayer(i).playerId;
        }
    }
    return 0;
}

void LLGameObj_Game::ListPlayers()
{
    lua_State* thread = LuaBinding::GetContext();
    PrintTo(thread, "players");
    PrintTo(thread, "-------");
    if (const GameInfo* info = GetInfo())
    {
        for (size_t i = 0; i < info->GetPlayerCount(); ++i)
        {
            const GameInfo::PlayerInfo& player = info->GetPlayer(i);
            if (!GameInfo::FieldsArmy(player.kind) && !GameInfo::IsPerson(player.kind))
            {
                continue;
            }
            char line[160];
            std::snprintf(line, sizeof(line), "%2d, %s, %s, %s", player.playerId,
                          base::Utf16ToUtf8(player.name).c_str(), KindText(player.kind), "alive");
            PrintTo(thread, line);
        }
    }
    PrintTo(thread, "");
}

int LLGameObj_Game::GetGameType()
{
    const GameInfo* info = GetInfo();
    return info != nullptr ? static_cast<int>(info->GetGameType()) : 0;
}

bool LLGameObj_Game::IsMultiPlayerGametype()
{
    return (static_cast<uint32_t>(GetGameType()) & GameInfo::kMultiplayerTypes) != 0;
}

const char* LLGameObj_Game::GetMapName()
{
    const GameInfo* info = GetInfo();
    m_mapName = info != nullptr ? info->GetScenarioInfo().GetFileName() : std::string();
    return m_mapName.c_str();
}

// The scenario scripting system is not part of this build: reloading and running scripts in
// it do nothing but say so.
void LLGameObj_Game::VeskReload()
{
    dbTracef("GAME -- No scenario scripting system to reload");
}

void LLGameObj_Game::VeskDoFile(const char* path)
{
    dbTracef("GAME -- No scenario scripting system to run '%s'", path != nullptr ? path : "");
}

void LLGameObj_Game::VeskDoString(const char*)
{
    dbTracef("GAME -- No scenario scripting system to run the text");
}

void LLGameObj_Game::SetSimFrameCap(float cap)
{
    if (GameLuaSession* session = LuaGame::GetSession())
    {
        session->SetSimFrameCap(static_cast<int32_t>(cap));
    }
}

void LLGameObj_Game::SetSimPause()
{
    GameLuaSession* session = LuaGame::GetSession();
    if (session == nullptr)
    {
        return;
    }
    const bool pause = !session->IsPaused();
    session->SetPaused(pause);
    char line[64];
    std::snprintf(line, sizeof(line), "Simulation is now %s", pause ? "paused" : "running");
    PrintTo(LuaBinding::GetContext(), line);
}

void LLGameObj_Game::SetMultithreading(bool on)
{
    if (GameLuaSession* session = LuaGame::GetSession())
    {
        session->SetThreadingMode(on ? 1 : 2);
    }
    dbTracef("CONSOLE: Simulation -- SetMultithreading( %s )", on ? "true" : "false");
}

void LLGameObj_Game::SimulateLoad(float) {}

uint32_t LLGameObj_Game::GetSimFrame()
{
    const GameLuaSession* session = LuaGame::GetSession();
    return session != nullptr ? session->GetSimTick() : 0;
}

void LLGameObj_Game::SaveGame(const char* path)
{
    GameLuaSession* session = LuaGame::GetSession();
    if (session == nullptr || path == nullptr || *path == '\0')
    {
        PrintTo(LuaBinding::GetContext(), "no match to save, or no file name");
        return;
    }
    session->GetTaskQueue().AddTask(std::make_unique<SaveGameTask>(path));
}

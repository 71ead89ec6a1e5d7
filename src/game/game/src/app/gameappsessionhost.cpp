#include "game/game/src/app/gameappsessionhost.h"

#include <cstring>
#include <memory>

#include "engine/corvane/player.h"
#include "engine/corvane/world.h"
#include "engine/debug/trace.h"
#include "game/game/src/app/console/console.h"
#include "game/game/src/app/gameapp.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/app/lua/execscripts.h"
#include "game/game/src/app/lua/gamelib.h"
#include "game/game/src/app/lua/matchluasession.h"
#include "game/gameengine/engineworld.h"
#include "game/gameengine/worldmanager.h"

GameAppSessionHost::GameAppSessionHost(GameApp& app) : m_app(app) {}

GameAppSessionHost::~GameAppSessionHost()
{
    if (m_librariesInstalled)
    {
        UninstallMatchLuaLibraries();
    }
}

GameInfo& GameAppSessionHost::GetGameInfo()
{
    return m_app.GetGameInfo();
}

std::unique_ptr<World> GameAppSessionHost::CreateWorld(const GameInfo& info)
{
    // A scenario file must open as a scenario container before its world is made. A saved
    // game's world comes from its save file, which is not read here yet.
    const ScenarioInfo& scenario = info.GetScenarioInfo();
    const int32_t type = scenario.GetFileType();
    if (type != ScenarioInfo::kFileTypeSavedGame)
    {
        WorldManager* worlds = WorldManager::Instance();
        if (worlds == nullptr ||
            (scenario.GetPathOverride().empty() && type != ScenarioInfo::kFileTypeScenario &&
             type != ScenarioInfo::kFileTypeWorldBuilder))
        {
            dbTracef("GAME -- Unable to load scenario '%s': '%s'", scenario.GetPath().c_str(),
                     worlds == nullptr ? "no world manager" : "unknown scenario file type");
            dbTracef("GEWorld loading failed!");
            return nullptr;
        }
        if (!worlds->PreloadScenario(scenario))
        {
            dbTracef("GEWorld loading failed!");
            return nullptr;
        }
        // The scenario's world must load; the match still runs on the core's world.
        if (worlds->LoadGameWorld(scenario) == nullptr)
        {
            return nullptr;
        }
    }
    auto world = std::make_unique<World>();
    uint32_t next = Player::Base_PlayerID;
    for (size_t i = 0; i < info.GetPlayerCount(); ++i)
    {
        const GameInfo::PlayerKind kind = info.GetPlayer(i).kind;
        if (kind == GameInfo::LocalHuman || kind == GameInfo::LocalComputer ||
            kind == GameInfo::RemoteHuman || kind == GameInfo::RemoteComputer)
        {
            world->AddPlayer(std::make_unique<Player>(next++));
        }
    }
    return world;
}

GameRecorder* GameAppSessionHost::GetRecorder()
{
    return m_app.GetGameRecorder();
}

void GameAppSessionHost::SetExitRunning()
{
    m_app.GetGameExitInfo().endCode = 1;
    m_app.GetGameExitInfo().won = false;
}

void GameAppSessionHost::SetEndCode(int32_t code)
{
    m_app.GetGameExitInfo().endCode = code;
}

int32_t GameAppSessionHost::GetEndCode() const
{
    return m_app.GetGameExitInfo().endCode;
}

void GameAppSessionHost::RequestGameStop()
{
    m_app.RequestGameStop();
}

void GameAppSessionHost::QuitProgram(int32_t exitCode)
{
    m_app.Quit(exitCode);
}

void GameAppSessionHost::AddFileLogComment(const char* text)
{
    m_app.AddFileLogComment(text);
}

void GameAppSessionHost::ShowMessage(const char* text)
{
    dbTracef("APP -- Message box: %s", text);
}

bool GameAppSessionHost::IsMultithreadLoading() const
{
    return m_app.IsMultithreadLoading();
}

void GameAppSessionHost::OnMatchStarted(GameObj& session)
{
    m_luaSession = std::make_unique<MatchLuaSession>(session, m_app.GetGameInfo());
}

InitList::LoadResult GameAppSessionHost::LoadStep(const char* name)
{
    // "LUA": the match's libraries join the global Lua state.
    if (std::strcmp(name, kLuaStep) == 0 && m_luaSession != nullptr)
    {
        InstallMatchLuaLibraries(m_luaSession.get());
        m_librariesInstalled = true;
    }
    return InitList::Done;
}

void GameAppSessionHost::UnloadStep(const char* name)
{
    if (std::strcmp(name, kLuaStep) == 0 && m_librariesInstalled)
    {
        UninstallMatchLuaLibraries();
        m_librariesInstalled = false;
    }
}

void GameAppSessionHost::RunMissionStartScripts()
{
    RunMissionStartExecScripts();
}

void GameAppSessionHost::OnMatchFrame()
{
    if (Console* console = Console::Instance())
    {
        console->UpdateTimers();
    }
}

void GameAppSessionHost::RunGameEndScripts()
{
    RunGameEndExecScripts();
}

void GameAppSessionHost::OnMatchEnded(const MatchSummary& summary)
{
    if (m_librariesInstalled)
    {
        UninstallMatchLuaLibraries();
        m_librariesInstalled = false;
    }
    m_luaSession.reset();
    m_app.OnMatchEnded(summary);
}

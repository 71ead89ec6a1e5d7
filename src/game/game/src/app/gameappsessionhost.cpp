#include "game/game/src/app/gameappsessionhost.h"

#include <memory>

#include "engine/corvane/player.h"
#include "engine/corvane/world.h"
#include "engine/debug/trace.h"
#include "game/game/src/app/gameapp.h"
#include "game/game/src/app/gameinfo.h"

GameInfo& GameAppSessionHost::GetGameInfo()
{
    return m_app.GetGameInfo();
}

std::unique_ptr<World> GameAppSessionHost::CreateWorld(const GameInfo& info)
{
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

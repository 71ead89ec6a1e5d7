#include "game/game/src/gameobj/gameobj.h"

#include "engine/debug/trace.h"
#include "game/game/src/gameobj/synchronizationinterface.h"

GameObj::GameObj()
{
    dbTracef("1 GameObj::m_loadState = LOAD_None");
}

GameObj::~GameObj()
{
    if (m_running)
    {
        ShutdownGameObj();
    }
}

void GameObj::StartGameObj(std::unique_ptr<SynchronizationInterface> strategy,
                           std::shared_ptr<LoadArbitrator> loadArbitrator,
                           std::shared_ptr<GameObjController> controller,
                           std::shared_ptr<LagArbitrator> lagArbitrator,
                           std::shared_ptr<ConcessionArbitrator> concessionArbitrator)
{
    if (m_running)
    {
        ShutdownGameObj();
    }
    m_strategy = std::move(strategy);
    m_loadArbitrator = std::move(loadArbitrator);
    m_controller = std::move(controller);
    m_lagArbitrator = std::move(lagArbitrator);
    m_concessionArbitrator = std::move(concessionArbitrator);
    m_running = true;
    m_quitting = false;
    m_leaving = false;
    m_updates = 0;
    m_gameTime = 0.0f;
    dbTracef("GAME -- Starting the game session");
}

int32_t GameObj::Update(bool, bool, float seconds)
{
    if (!m_running)
    {
        return 0;
    }
    ++m_updates;
    m_gameTime += seconds;
    return 0;
}

void GameObj::EndGameObj()
{
    ShutdownGameObj();
}

void GameObj::ShutdownGameObj()
{
    dbTracef("GameObj::ShutdownGameObj");
    if (m_strategy != nullptr)
    {
        m_strategy->Stop();
    }
    m_strategy.reset();
    m_loadArbitrator.reset();
    m_controller.reset();
    m_lagArbitrator.reset();
    m_concessionArbitrator.reset();
    m_running = false;
    m_quitting = false;
    m_leaving = false;
    m_loadState = LOAD_None;
}

void GameObj::LeaveMatch(bool)
{
    if (m_running)
    {
        m_leaving = true;
        dbTracef("GameObj::LeaveMatch");
    }
}

void GameObj::QuitGame(bool)
{
    if (m_running)
    {
        m_quitting = true;
        dbTracef("GameObj::QuitGame");
    }
}

#pragma once

// The game session: one object that the application creates with the front end and keeps
// until the front end shuts. A match runs from StartGameObj to ShutdownGameObj; between
// matches the session is idle in the load state LOAD_None. This is the session as the
// application drives it: the match's start with its synchronisation strategy and network
// helpers, the per-frame update, the leave and quit requests and the end.
// Main thread.

#include <cstdint>
#include <memory>

class SynchronizationInterface;
class LoadArbitrator;
class GameObjController;
class LagArbitrator;
class ConcessionArbitrator;

class GameObj
{
public:
    enum LoadState : int32_t
    {
        LOAD_Stats = 0,
        LOAD_Game = 1,
        LOAD_WaitOthers = 2,
        LOAD_Animatic = 3,
        LOAD_Done = 4,
        LOAD_None = 5,  // idle or playing
    };

    // Traces "1 GameObj::m_loadState = LOAD_None".
    GameObj();
    ~GameObj();
    GameObj(const GameObj&) = delete;
    GameObj& operator=(const GameObj&) = delete;

    // A match. A single-player start passes only the strategy; a network start all five
    // (the strategy may be missing when the network had no match information).
    void StartGameObj(std::unique_ptr<SynchronizationInterface> strategy,
                      std::shared_ptr<LoadArbitrator> loadArbitrator,
                      std::shared_ptr<GameObjController> controller,
                      std::shared_ptr<LagArbitrator> lagArbitrator,
                      std::shared_ptr<ConcessionArbitrator> concessionArbitrator);
    // Once per game frame: whether the window is active, whether the platform overlay is
    // shown, the frame's game time. The number of frames simulated (0 or 1).
    int32_t Update(bool active, bool overlayShown, float seconds);
    // Network teardown, then ShutdownGameObj.
    void EndGameObj();
    // Ends the match; the session is idle again.
    void ShutdownGameObj();

    // The local player leaves the match / quits the game; `confirm` asks the user first.
    void LeaveMatch(bool confirm);
    void QuitGame(bool confirm);

    // Queries
    LoadState GetLoadState() const { return m_loadState; }
    bool IsMatchRunning() const { return m_running; }
    // The world's tick; 0 without a world.
    uint32_t GetTick() const { return 0; }
    // Whether the session has its visual side (GameVis); not before a world is shown.
    bool HasVisualSide() const { return false; }
    SynchronizationInterface* GetStrategy() const { return m_strategy.get(); }
    bool HasNetworkHelpers() const { return m_loadArbitrator || m_controller; }
    bool IsQuitting() const { return m_quitting; }
    bool IsLeaving() const { return m_leaving; }
    int32_t GetUpdateCount() const { return m_updates; }
    float GetGameTime() const { return m_gameTime; }

private:
    LoadState m_loadState = LOAD_None;
    bool m_running = false;
    bool m_quitting = false;
    bool m_leaving = false;
    int32_t m_updates = 0;
    float m_gameTime = 0.0f;
    std::unique_ptr<SynchronizationInterface> m_strategy;
    std::shared_ptr<LoadArbitrator> m_loadArbitrator;
    std::shared_ptr<GameObjController> m_controller;
    std::shared_ptr<LagArbitrator> m_lagArbitrator;
    std::shared_ptr<ConcessionArbitrator> m_concessionArbitrator;
};

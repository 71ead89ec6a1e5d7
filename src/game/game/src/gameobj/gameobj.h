#pragma once

// The game session: one object that the application creates with the front end and keeps
// until the front end shuts. A match runs from StartGameObj to ShutdownGameObj; between
// matches the session is idle in the load state LOAD_None. The session owns the simulation
// controller (and through it the strategy), steps the load-state machine through the "Game
// Load" list, runs the per-frame update with the simulation step (on the main thread or as a
// job of the scheduler) and offers SimSafeCall for code that must not interleave with a step.
//
// Main thread, except the simulation step, which may run as a job on a worker thread; the
// main thread then reads and changes only the three atomic step flags.

#include <cstdint>
#include <functional>
#include <memory>

#include "game/game/src/gameobj/network/networklistenerwrapper.h"
#include "game/game/src/gameobj/simulationsession.h"

class AnimatorRecordingSink;
class ConcessionArbitrator;
class EngineWorld;
class GameInfo;
class GameObjController;
class GameObjHost;
class GameObjLobbyListener;
struct MatchSummary;
class GameSyncTask;
class LagArbitrator;
class LoadArbitrator;
class SimulationController;
class SyncErrorHandler;
class SynchronizationInterface;
class World;
namespace InitList
{
class Manager;
}

class GameObj : private SimulationSession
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

    // End reasons of the lobby listener; kEndReasonNone while nothing is pending.
    static constexpr int32_t kEndReasonNone = 1;
    // End codes the session sets.
    static constexpr int32_t kEndCodeAbort = 3;       // "Abort": leaving, the end of a replay
    static constexpr int32_t kEndCodeLoadError = 11;  // "Game Error Loading"

    static constexpr int32_t kStatReaderNone = 3;

    // The worker-thread step mode requests.
    static constexpr int32_t kStepModeWorker = 1;
    static constexpr int32_t kStepModeMain = 2;

    using SafeCall = void (*)(void* argument);

    // Traces "1 GameObj::m_loadState = LOAD_None". `host`: the program around the session;
    // null takes GameObjHost::Instance() at each match start.
    explicit GameObj(GameObjHost* host = nullptr);
    ~GameObj() override;
    GameObj(const GameObj&) = delete;
    GameObj& operator=(const GameObj&) = delete;

    // A match. A single-player start passes only the strategy; a network start all five.
    // Refused (false, nothing changed) without a strategy.
    bool StartGameObj(std::unique_ptr<SynchronizationInterface> strategy,
                      std::shared_ptr<LoadArbitrator> loadArbitrator,
                      std::shared_ptr<GameObjController> controller,
                      std::shared_ptr<LagArbitrator> lagArbitrator,
                      std::shared_ptr<ConcessionArbitrator> concessionArbitrator);
    // Once per game frame: whether the window is active, whether the platform overlay is
    // shown, the frame's game time. The number of frames simulated (0 or 1; 0 while steps run
    // as jobs).
    int32_t Update(bool active, bool overlayShown, float seconds);
    // Network teardown, then ShutdownGameObj.
    void EndGameObj();
    // Ends the match; the session is idle again.
    void ShutdownGameObj();

    // Runs `function` at once when no step can interleave with it (the controller is paused,
    // or no step job is in flight), else at the next PreSimulate that shows a simulated frame.
    void SimSafeCall(SafeCall function, void* argument);
    // Presentation work from inside a step (message boxes, notices): queued on the game task
    // queue's presentation channel, run by the next Update on the main thread.
    void QueuePresentation(std::function<void()> work);

    // The local player leaves the match / quits the game; `confirm` asks the user first.
    void LeaveMatch(bool confirm);
    void QuitGame(bool confirm);

    // The lobby listener's end reason (kEndReasonNone: nothing pending); another value
    // abandons a loading match.
    void SetLobbyEndReason(int32_t reason);
    int32_t GetLobbyEndReason() const;
    // The statistics reader's state: 0 reading, 1 failed, 2 read, kStatReaderNone when the
    // match has no reader (the match description's flag stays as it is).
    void SetStatReaderState(int32_t state);
    void SetPresentationActive(bool enabled);
    // kStepModeWorker or kStepModeMain, applied at the next PreSimulate.
    void RequestStepMode(int32_t mode);
    // The player whose control the UI takes at the next step.
    void SetPendingLocalPlayer(int32_t playerId);
    void SetPaused(bool paused);

    // Queries
    LoadState GetLoadState() const;
    bool IsMatchRunning() const;
    // The world's tick; 0 without a world.
    uint32_t GetTick() const;
    bool HasWorld() const;
    World* GetWorld() const;
    // The match's world with the engine's records beside it; null without a world.
    EngineWorld* GetEngineWorld() const;
    // Whether the session has its visual side (GameVis); not before the mission began.
    bool HasVisualSide() const;
    SynchronizationInterface* GetStrategy() const;
    SimulationController* GetController() const;
    InitList::Manager& GetGameLoadList();
    GameSyncTask& GetSyncTasks();
    bool IsNetworkGame() const;
    bool HasNetworkHelpers() const;
    bool IsQuitting() const;
    bool IsLeaving() const;
    bool IsStepOnWorker() const;
    bool IsStepJobRunning() const;
    // Waits until a step running on the worker has finished, so the world can be read whole
    // (a save); the next step starts at the next frame.
    void FinishRunningStep();
    bool IsPaused() const;
    int32_t GetUpdateCount() const;
    float GetGameTime() const;
    int32_t GetPendingLocalPlayer() const;
    // What the last match did (frames, commands, sync errors, verified replay checksums).
    const MatchSummary& GetLastMatchSummary() const;
    // The animator requests of the running or last match handed over while no visual layer
    // listened (headless).
    const AnimatorRecordingSink& GetAnimatorRecording() const;

    // The step from loading into play (run by the load-state machine).
    void MissionBegin();

    // Network
    // The session's network-listener list: each network event reaches every delegate in the
    // order added. The list is made by the first addition and lives until the end of the
    // match; a delegate is never added twice, and removing an absent one changes nothing.
    void AddNetworkListener(const NetworkEventDelegate& delegate);
    void RemoveNetworkListener(const NetworkEventDelegate& delegate);
    // Null before the first addition of the match.
    NetworkListenerWrapper* GetNetworkListener() const;
    // The lobby listener and the sync-error handler of the running match; null between matches.
    GameObjLobbyListener* GetLobbyListener() const;
    SyncErrorHandler* GetSyncErrorHandler() const;
    // Stores the end reason with which the session leaves the match.
    void GameQuitForSteam(int32_t endReason);
    int32_t GetEndReason() const;
    // Whether a divergence ended this match; cleared at the next match start.
    bool IsSyncErrorSeen() const;

private:
    struct Data;

    // Match loading (gameobjload.cpp)
    void RegisterGameLoad();
    void RunLoadStep();
    void LoadingDone();
    void CheckLoadDone();
    void OnAnimaticDone();
    void UpdateLoadState();
    void SetLoadState(LoadState state, const char* trace);
    bool LoadSession();
    void UnloadSession();
    bool LoadPlayerSetup();
    bool LoadSimulation();
    void UnloadSimulation();

    // The simulation step
    bool CanSimulate(float dt);
    // The tasks of the simulation channel, with the world's random stream unlocked.
    void RunSimulationTasks();
    void PreSimulate(bool step);
    int32_t Simulate(float dt, bool step);
    void PostSimulate();
    void UpdateStepJob(float dt);
    void WaitForStepJob();
    // The animator requests handed over, into the installed sink, else the headless recording.
    void ExecuteAnimatorRequests();

    GameInfo& Info() const;
    void TakeMatchSummary();

    // Network (gameobjnetwork.cpp)
    class SyncHost;
    class LobbyHost;
    // At the match start, after the controller exists: the lobby listener, the sync checking
    // and the delegates of the controller and the load arbitrator.
    void StartNetworkSession();
    // The "Sync Checking" step: the sync-error handler's load and unload. The handler itself
    // lives from the match start until the load list was unloaded.
    void LoadSyncChecking();
    void UnloadSyncChecking();
    void ReleaseSyncErrorHandler();
    // At the match end: removes the delegates, deletes the listener list and the lobby
    // listener, and ends the sync checking (after a sync error the program quits with the
    // match's end code).
    void EndNetworkSession();

    // SimulationSession
    const GameInfo& GetGameInfo() const override;
    void ExecuteRecordedCommand(const RecordedCommandEntry& entry) override;
    void OnSyncErrors(const std::vector<SyncErrorRecord>& errors) override;
    void SchedulePeerForDestruction(uint64_t station, uint32_t frame) override;
    void OnReplayEnded() override;
    std::string GetWorldCommandName(uint32_t commandId) const override;

    bool m_alive = true;
    std::unique_ptr<Data> m_data;
};

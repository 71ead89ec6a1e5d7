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

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/game/src/gameobj/gameobjhost.h"
#include "game/game/src/gameobj/network/networklistenerwrapper.h"
#include "game/game/src/gameobj/simulationsession.h"

class GameAI;
class GameNIS;
class ActorAnimator;
class AnimatorRecordingSink;
class CameraGameplay;
class CameraHitTestingInterface;
class CameraInterface;
class CameraKeyControls;
class ConcessionArbitrator;
class EngineWorld;
class GameInfo;
class GameObjChat;
class GameObjController;
class GameObjHost;
class GameObjLobbyListener;
class GameUI;
struct MatchSummary;
class GameSyncTask;
class LagArbitrator;
class LoadArbitrator;
class MainThreadQueue;
class AnimatorDispatchExecutor;
class ModMessage;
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
    static constexpr int32_t kEndCodeRunning = 1;   // "Game In Progress"
    static constexpr int32_t kEndCodeGameOver = 2;  // "Game over"
    static constexpr int32_t kEndCodeAbort = 3;     // "Abort": leaving, the end of a replay
    static constexpr int32_t kEndCodeConnectionLost = 4;
    static constexpr int32_t kEndCodeKickedOut = 6;  // voted out by the other players
    static constexpr int32_t kEndCodeSyncError = 7;
    static constexpr int32_t kEndCodeLoadError = 11;  // "Game Error Loading"
    // A game-mod script's fatal error in a match nobody watches (a headless host).
    static constexpr int32_t kEndCodeScriptError = 21;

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
    // Presentation work from inside a step or from the main thread (message boxes, notices): a
    // call on the animator hand-off, run on the main thread by the Update that executes the
    // requests of the step it was issued in; dropped unrun when the match ends first.
    void QueuePresentation(std::function<void()> work);

    // The local player leaves the match / quits the game; `confirm` asks the user first (the
    // host's message box). The answer is taken at the frame boundary: 1 (or 3) leaves.
    void LeaveMatch(bool confirm);
    void QuitGame(bool confirm);
    void OnLeaveMatch(int32_t answer);
    void OnQuitFinal(int32_t answer);
    // The world declared the game over: "Game over", the end screen, the statistics, and
    // with a party outside survival the party countdown.
    void OnGameOver();
    // A tick of the party countdown after a game over (gameobjparty.cpp): a system chat line
    // at 10 and at 5 seconds and below; at 0 the match is left. Presentation only.
    static constexpr int32_t kPartyCountdownSeconds = 10;
    void OnPartyCountdown(int32_t seconds);

    // The lobby listener's end reason (kEndReasonNone: nothing pending); another value
    // abandons a loading match.
    void SetLobbyEndReason(int32_t reason);
    int32_t GetLobbyEndReason() const;
    // The statistics reader's state: 0 reading, 1 failed, 2 read, kStatReaderNone when the
    // match has no reader (the match description's flag stays as it is).
    void SetStatReaderState(int32_t state);
    // An answer of the statistics service to the session's reader; the reader's state (also
    // while it is not running: done).
    void OnStatisticsEvent(const StatReader::Event& event);
    const StatReader& GetStatReader() const;
    void SetPresentationActive(bool enabled);
    // The camera hit testing, made with the gameplay camera: the session keeps it and hands it
    // to the in-game UI (null takes it back from both); it goes with the match.
    void SetCameraHitTesting(std::unique_ptr<CameraHitTestingInterface> hitTesting);
    // kStepModeWorker or kStepModeMain, applied at the next PreSimulate.
    void RequestStepMode(int32_t mode);
    // The player whose control the UI takes at the next step.
    void SetPendingLocalPlayer(int32_t playerId);
    void SetPaused(bool paused);
    // The run flag: while false the frame update steps no simulation and the world's sounds
    // start no more (a scripted animatic plays); the simulation channel's tasks still run at
    // each frame boundary. The end of the match sets it again.
    void SetStepAllowed(bool allowed);
    bool IsStepAllowed() const;

    // Players leaving the match (gameobjdrops.cpp)
    // The leave reason a station announced: 1 leaves the match, 2 was voted out.
    static constexpr uint32_t kLeaveVotedOut = 2;
    struct DroppedPeer
    {
        uint64_t station = 0;
        int32_t reason = 0;        // the network's disconnection reason
        uint32_t leaveReason = 0;  // as announced, 0 for none
        uint64_t migrationTarget = ~uint64_t{0};
    };
    struct ScheduledDrop
    {
        int32_t playerId = 0;
        uint32_t reason = 0;  // the announced leave reason, the kill type of a killed human
        uint32_t frame = 0;
        uint64_t station = 0;  // the departing station
    };
    // The network reports a station gone (main thread). Reports after the first, or after the
    // strategy scheduled the station, only trace.
    void OnRemoteStationDisconnected(uint64_t station, int32_t reason, uint64_t target);
    // This machine lost the match: "Game over" unless an end code is set; quitting.
    void OnLocalStationDisconnected(uint64_t station, int32_t reason);
    // A station's departure notice (its sender, from the transport).
    void OnPlayerLeavingAnnounced(uint64_t station, uint32_t reason);
    // Kills a world player outside the command stream, in a network game or a replay, with the
    // kill reason mapped from `type` (MapKillType).
    void SimKillPlayer(int32_t playerId, int32_t type);
    static int32_t MapKillType(int32_t type);
    // Declares a world player a winner (game event 106) or beaten (game event 107, killed with
    // the kill reason 2) outside the command stream, in a network game or a replay.
    void SimSetPlayerWon(uint32_t playerId);
    void SimSetPlayerLost(uint32_t playerId);
    // Hands slot `slot` to the computer player of `station` (a computer player of this
    // machine when it is the local station). Applied at the frame boundary.
    void MigrateAIPlayer(size_t slot, uint64_t station);
    // The team of the only living humans, 255 when none is left or two teams have some.
    uint8_t FindOnlyHumanTeam() const;
    // A ranked match left with one human team: ends in the simulation through recorded
    // commands, or with an end code and a message when the network says why it broke.
    void EndGameWithOnlyOneHumanTeam(uint32_t team, uint32_t humanTeam);
    // The developer function: a computer player for the local player; false when there is no
    // local player, it has one already, or none can be made.
    bool GiveLocalPlayerAI();
    // The developer function: the local player takes over the local computer player
    // `playerId`, whose computer player goes to the old local player, at the frame boundary.
    // True for the own id; false without a local player or for another kind of slot.
    bool SwitchLocalPlayer(int32_t playerId);
    // A computer player failed (it has disabled itself): counted; with a local human in the
    // match it pauses (mode 2) and the next update shows the error's HUD line, otherwise the
    // match goes on (a match of computer players alone never waits for an answer).
    void OnAIError();
    uint32_t GetAIFailureCount() const;
    // The scenario script's error: the match pauses (mode 3; a replay goes on); the next
    // update shows the HUD line and the error text, or, with "silentbugreport", stops the
    // program. Main thread.
    void OnVeskFatal(const std::string& text);
    // A game-mod script's fatal error (ReportFatalScriptError): as OnVeskFatal with a front end
    // to show it; on a headless host, where a paused match would wait for ever, the text is
    // traced and kept and the match ends with kEndCodeScriptError. Main thread.
    void OnFatalScriptError(const std::string& text);
    // The text of the last script error of the match; empty when none.
    const std::string& GetFatalScriptErrorText() const;
    // Called by every update of a running match: a single-player match in the background or
    // under the platform overlay pauses (mode 0, or 6 for the overlay); the pause lifts by
    // itself on return only when the render device was lost.
    void ApplyFocusRule(bool active, bool overlayShown);
    const std::vector<std::shared_ptr<GameAI>>& GetAIPlayers() const;
    std::vector<ScheduledDrop> GetDropSchedule() const;
    // The stations reported lost and not yet scheduled.
    size_t GetDroppedPeerCount() const;
    // The leave reason a station announced, 0 for none.
    uint32_t GetAnnouncedLeaveReason(uint64_t station) const;
    bool IsSessionLost() const;
    // The match chat; null outside a network match or a replay.
    GameObjChat* GetChat() const;
    // The session's owner of the in-game cinematics.
    GameNIS* GetNISController() const;
    // The local slot's world player id; 0 without a local player.
    uint32_t GetLocalPlayerID() const;
    // Pause and leave requests of the network (gameobjpause.cpp, gameobjend.cpp)
    // A peer's pause flag: honoured only in a multiplayer campaign, at most kPauseRequestsPerMinute
    // a minute from one station; elsewhere a peer cannot pause or show everyone's menu.
    static constexpr int32_t kPauseRequestsPerMinute = 6;
    void OnMsgPauseRequest(bool paused, uint64_t station);
    // Pause modes: 0 user or focus, 1 user without the menu, 2 computer-player error, 3 script
    // error, 4 a peer of a multiplayer campaign, 5 a join request, 6 the platform overlay.
    // A resume lifts only the pause of its own mode (0 also lifts 1; 4 and 5 only themselves).
    // Multiplayer skirmish, survival and free-for-all matches never stop: a pause there shows
    // or hides the in-game menu.
    void Pause(int32_t mode, bool pauseMusic, uint64_t station);
    void UnPause(int32_t mode, uint64_t station);
    bool IsPausedOrPending() const;
    // A campaign partner asks to join: the match pauses (mode 5) and the local player answers;
    // 5 leaves for the campaign hub, any other answer resumes.
    void ShowCoopJoinRequest(const std::u16string& name);
    void SimSafeOnApproveCoopJoin(int32_t answer);
    // The campaign's leave to its hub: `confirm` asks the user first; the answer is taken at
    // the frame boundary: 1 leaves with end code 3, the statistics and the stop to the hub.
    void LeaveToHub(bool confirm);
    void OnLeaveToHub(int32_t answer);
    int32_t GetPauseMode() const;
    bool IsPauseMenuShown() const;
    // Pause requests of peers refused (outside the campaign, or over the rate).
    int32_t GetRefusedPauseRequests() const;
    // This machine was voted out: end code 6, the departure notice, the match left.
    void ShutdownSessionVotedOut();
    // The arbitrators of a network match (gameobjarbitrators.cpp)
    // The lag and concession arbitrators over this session and the installed match session;
    // the network start makes them and hands them to StartGameObj.
    std::shared_ptr<LagArbitrator> MakeLagArbitrator(bool longGrace);
    std::shared_ptr<ConcessionArbitrator> MakeConcessionArbitrator();
    // Those of the running match; null outside a network match.
    LagArbitrator* GetLagArbitrator() const;
    ConcessionArbitrator* GetConcessionArbitrator() const;
    LoadArbitrator* GetLoadArbitrator() const;
    // Shows the match loading screen through the host: at the match start and over the
    // application's restart of a running match.
    void ShowLoadPanel();
    // The lag arbitrator's figures for the vote box; 0 without one.
    int32_t GetLagSeconds(uint64_t station) const;
    int32_t GetLagReportCount(uint64_t station) const;
    // A station used up its lag grace: unless a vote on it is open, the in-game UI opens the
    // kick vote, outside co-operative games, with two remote humans or more, while playing
    // with an in-game UI and a living local player.
    void OnPlayerLagging(uint64_t station);
    // The local user asks to kick the member with that user id: a message box (title
    // 9110291, text 9104386) whose answer 1, taken at the frame boundary, asks the match
    // service to kick its station. False when no member has the id.
    bool ConfirmKick(uint64_t userId);
    void SimSafeOnKickOut(int32_t result);
    // The concede question of the HUD, shown or closed; only while playing with an in-game UI.
    void OnShowConcedeConfirmation(bool show);
    // Reports the match and simulation statistics once per match; false when they were
    // reported already or a report failed (a failed one may be retried).
    bool ReportStats();
    bool IsStatsReported() const;
    // True when this machine joined a network match another machine hosts, by the host of the
    // match while all its stations played it: a machine that becomes the host as the match
    // ends (its host left first) is still a joiner. False for the host and outside a network
    // match. Only the host reports the match's simulation statistics.
    bool IsMatchJoiner() const;
    // The end code of the running match; it is set once: a code other than 1 stays unless a
    // deliberate resume puts 1 back. False when a code was already set.
    bool SetEndCode(int32_t code);
    void ResumeEndCode();
    int32_t GetEndCode() const;

    // The in-game UI's side of the session (lives as long as the session).
    GameUI& GetGameUI() const;
    // The match description of the running (or last) match, and the host of the match.
    const GameInfo& GetMatchInfo() const;
    GameObjHost* GetHost() const;
    // The presentation start of a running match with a visual side, once at its mission start:
    // the gameplay camera (when a camera manager runs), its key controls (default pan keys,
    // input off until the UI turns it on) and the camera interface over them, the camera hit
    // testing (when a visual manager runs), the match's message controller, then the in-game
    // UI; with "dev" the UI's Lua functions and the camera library join the global Lua state,
    // and the UI's camera pan bindings replace the default keys. A second call makes all of it
    // again (the UI too, over the new camera interface). All of it goes at the match's end.
    void StartPresentation();
    CameraInterface* GetCameraInterface() const;
    // The presentation start's gameplay camera (owned by the camera manager) and key controls;
    // null before it and after the match.
    CameraGameplay* GetGameplayCamera() const;
    CameraKeyControls* GetCameraKeyControls() const;
    // The restart of the match: nothing unless `answer` is 1; the session quits and the
    // application restarts the match.
    void RestartGame(int32_t answer);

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
    bool IsPresentationActive() const;
    // Null until the gameplay camera is set up.
    CameraHitTestingInterface* GetCameraHitTesting() const;
    int32_t GetUpdateCount() const;
    float GetGameTime() const;
    int32_t GetPendingLocalPlayer() const;
    // What the last match did (frames, commands, sync errors, verified replay checksums).
    const MatchSummary& GetLastMatchSummary() const;
    // The animator requests of the running or last match handed over while no visual layer
    // listened (headless).
    const AnimatorRecordingSink& GetAnimatorRecording() const;
    // The session's queue of main-thread work, from construction to destruction; the view
    // update runs it once per rendered frame.
    MainThreadQueue& GetMainThreadQueue() const;
    // The visual side's sink of the match while a visual manager runs; null otherwise.
    AnimatorDispatchExecutor* GetVisualExecutor() const;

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
    // The terrain's animator over the world's ground, handed to the terrain actor queue.
    void StartTerrainAnimator();
    void StopTerrainAnimator();

    // The simulation step
    bool CanSimulate(float dt);
    // The tasks of the simulation channel, with the world's random stream unlocked.
    void RunSimulationTasks();
    void PreSimulate(bool step);
    int32_t Simulate(float dt, bool step);
    void PostSimulate();
    void UpdateStepJob(float dt);
    void WaitForStepJob();
    // The animator requests handed over, into the installed sink, else the visual side's
    // executor, else the headless recording.
    void ExecuteAnimatorRequests();
    ActorAnimator& GetAnimatorSink();
    // The executor of the visual side when a visual manager runs (at the match's start, before
    // any of its records run).
    void StartVisualExecutor();
    // At the mission's begin (main thread, no step running): the holder's mirror of the world
    // attached, told of the visuals made so far and of every later one. Stopped at the end
    // while the world still stands.
    void StartMirror();
    // The presentation start's message controller when the match has none yet.
    void StartModMessages();
    // What the presentation start made, gone (the UI's Lua functions before the UI).
    void StopPresentation();
    void StopMirror();
    // The frame hand-over's swap of the mirror's sync lists, once a frame and only while no
    // step runs.
    void SwapMirrorLists();
    // Once the world has loaded, before its records run: the executor shows what the local
    // player sees, and takes the visuals a saved game brought back.
    void ShowVisualsOfWorld();
    // After the records ran: the update list learns of a new simulated frame and where in
    // the step the frame stands, its visuals move, then the visual scene updates.
    void UpdateVisuals(float dt);

    GameInfo& Info() const;
    void TakeMatchSummary();
    // The battle speech at the frame boundary (made at the first frame of the match).
    void UpdateSpeechForFrame(float dt);
    // The battle speech's counts for the summary (the session's speech, or the in-game UI's).
    void KeepSpeechCounts(uint32_t queued, uint32_t played);

    // Network (gameobjnetwork.cpp)
    class SyncHost;
    class LobbyHost;
    // At the match start, after the controller exists: the lobby listener, the sync checking
    // and the delegates of the controller and the load arbitrator.
    void StartNetworkSession();
    // Takes this machine's role in the network match while it is connected, no station has
    // left and the match runs; kept once taken.
    void NoteHostRole();
    void HideLoadPanel();
    // The "Sync Checking" step: the sync-error handler's load and unload. The handler itself
    // lives from the match start until the load list was unloaded.
    void LoadSyncChecking();
    void UnloadSyncChecking();
    void ReleaseSyncErrorHandler();
    class ChatMatch;
    class ModNetwork;
    class ReplayTarget;
    void StartChat();
    void EndChat();
    // Arbitrators (gameobjarbitrators.cpp)
    class LagHost;
    class ConcessionHost;
    // The kick vote about `station`, opened by `asker` (0: the lag rule of this machine).
    void OpenKickVote(uint64_t station, uint64_t asker);
    void ShowLowFrameRate(uint64_t station);
    void QueueHudNotice(const GameObjHost::HudNotice& notice);
    // Allies: players of one team of the match description.
    bool AreTeammates(uint32_t a, uint32_t b) const;
    uint64_t GetLocalStation() const;
    // A mod message to every other machine; false when not connected.
    bool SendModMessage(const ModMessage& message);
    // Drops (gameobjdrops.cpp)
    // Each simulated frame of a network game: the drops whose frame has come.
    void KillDroppedPlayers();
    // Tells the in-game UI that the players of `station` dropped, and the chat when they were
    // voted out (main thread).
    void ShowPlayerDropped(uint64_t station, uint32_t leaveReason);
    // The lowest station with a living world player that has not left by this frame.
    uint64_t ChooseMigrationTarget(uint64_t departing) const;
    static void ApplyMigrations(void* self);
    static void ApplyLocalPlayerSwitch(void* self);
    void ClearDrops();
    bool LoadComputerPlayers();
    void UnloadComputerPlayers();
    bool StartComputerPlayers();
    void StopComputerPlayers();
    void RecordKill(int32_t playerId, uint32_t type);
    void RecordWin(int32_t playerId);
    void SimSetPlayerOutcome(uint32_t playerId, bool won);
    void RecordLoss(int32_t playerId);
    // The lobby listener's per-frame update while playing: a pending co-operative join, an
    // end reason that ends the match, the account notice (gameobjend.cpp).
    void LobbyUpdate();
    // An account event's end reason: the quit box, then OnQuitForSteamFinal; a local-network
    // match ignores it. A single-player match resumes after the box.
    void GameQuitForSteamInternal();
    void OnQuitForSteamFinal(int32_t answer);
    bool IsLocalNetworkGame() const;
    // Performs a pending pause at the session update (gameobjpause.cpp).
    void DoPause();
    void ApplyCoopJoinAnswer();
    // The pending error displays of the script and the computer players (gameobjpause.cpp).
    void ShowPendingErrors();
    void ResetPauseState();
    // Kills the local player as a leave does (type 1).
    void KillLocalPlayerForLeave();
    // The departure notice of the local player (1 leaves, 2 voted out), when in a match.
    void AnnouncePlayerLeaving(uint32_t reason);
    // The party countdown (gameobjparty.cpp): whether a party is connected, the start at 10
    // seconds, and the ticks each session update makes of the frame's time.
    static bool HasConnectedParty();
    void StartPartyCountdown();
    void UpdatePartyCountdown(float dt);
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

// Leaves everything online the match involves (gameobjparty.cpp): the quick match's search,
// every party that is joining, connected or leaving, in the party object's order, then the
// online match unless its disconnection has finished.
void LeaveNetworkMatch();

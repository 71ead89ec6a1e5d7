#pragma once

// The game session's private data record (gameobj.h). Only the session's own sources include
// it.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/corvane/world.h"
#include "engine/tessar/scheduler.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/app/initlist/initlistmanager.h"
#include "game/game/src/app/initlist/loadthread.h"
#include "game/game/src/gameobj/gamenis.h"
#include "game/game/src/gameobj/gameobj.h"
#include "game/game/src/gameobj/gameobjhost.h"
#include "game/game/src/gameobj/gameui.h"
#include "game/game/src/gameobj/network/gameobjchat.h"
#include "game/game/src/gameobj/network/gameobjlobbylistener.h"
#include "game/game/src/gameobj/network/ingamemessage2chatadapter.h"
#include "game/game/src/gameobj/network/modmessagecontroller.h"
#include "game/game/src/gameobj/network/networklistenerwrapper.h"
#include "game/game/src/gameobj/network/statreader.h"
#include "game/game/src/gameobj/replay/gamerecorder2chatadapter.h"
#include "game/game/src/gameobj/simulationcontroller.h"
#include "game/game/src/gameobj/sync/gamesynctask.h"
#include "game/game/src/gameobj/sync/syncerrorhandler.h"
#include "game/gameengine/engineworld.h"
#include "game/gameengine/ui/camerahittesting.h"
#include "game/gameengine/ui/camerainterface.h"
#include "game/gameengine/ui/camerakeycontrols.h"
#include "game/gamemod/mod/teamcolourrecordingsink.h"
#include "game/gamemod/mod/uiworld.h"
#include "game/gamemodui/speechsession.h"
#include "game/simvis/animatordispatchexecutor.h"
#include "game/simvis/mainthreadqueue.h"

struct GameObj::Data
{
    explicit Data(GameObjHost* fixedHost);

    GameObjHost* fixedHost;  // the host given at construction, else null
    GameObjHost* host;       // the host of the running match
    GameInfo ownInfo;        // the match description without a host

    std::unique_ptr<EngineWorld> engineWorld;  // the match's world and the engine's beside it
    World* world = nullptr;                    // engineWorld's world
    int32_t pendingLocalPlayer = -1;
    std::unique_ptr<GameSyncTask> syncTasks;
    LoadState loadState = LOAD_None;
    InitList::Manager gameLoad{"Game Load"};
    bool loadStepDue = false;
    bool loadCompleted = false;
    std::unique_ptr<GameLoadThread> loadThread;
    uint32_t loadStartTime = 0;
    uint32_t localPlayer = 0;  // world player id of the local slot; 0 for none
    bool localPlayerPlaying = false;
    std::string sessionGuid = GameInfo::kEmptyGuid;
    std::unique_ptr<SimulationController> controller;
    bool running = false;
    bool quitting = false;
    bool leaving = false;
    bool presentationActive = true;
    bool stepAllowed = true;  // false while a scripted animatic holds the steps
    bool gameVisStarted = false;
    int32_t endReason = 1;
    int32_t lobbyEndReason = kEndReasonNone;
    int32_t statReaderState = 0;
    StatReader statReader;  // runs when the host has a statistics service
    bool statReaderRunning = false;
    bool deletePanelWhenRunning = false;
    bool loadPanelShown = false;
    std::shared_ptr<LoadArbitrator> loadArbitrator;
    std::shared_ptr<GameObjController> controllerLink;
    std::shared_ptr<LagArbitrator> lagArbitrator;
    std::shared_ptr<ConcessionArbitrator> concessionArbitrator;

    // The worker step driver
    Tessar::JobHandle stepJob;
    float stepAccumulated = 0.0f;
    bool stepOnWorker = false;
    int32_t stepModeRequest = 0;
    // Changed only by atomic exchange
    std::atomic<int32_t> stepInProgress{0};
    std::atomic<int32_t> gameOverPending{0};
    std::atomic<int32_t> simStepped{0};

    bool pausePending = false;
    bool pauseWanted = false;
    // The pause state (gameobjpause.cpp)
    bool paused = false;  // paused by a mode (the controller is paused too)
    int32_t pauseMode = 0;
    bool pauseModePending = false;
    bool pauseMusic = true;
    uint64_t pauseRequester = 0;
    bool pauseMenuShown = false;
    std::map<uint64_t, std::vector<int64_t>> pauseRequestTimes;  // station, seconds
    int32_t refusedPauseRequests = 0;
    bool autoPaused = false;  // the focus rule paused and lifts the pause
    // The error displays: the script's (HUD line 1754) and the computer players' (1757).
    bool veskErrorShown = false;
    bool veskErrorPending = false;
    std::string veskErrorText;
    bool aiErrorShown = false;
    bool aiErrorPending = false;
    uint32_t aiFailures = 0;  // since the match began
    // The statistics reports of the match (gameobjend.cpp)
    bool matchStatsReported = false;
    bool simStatsReported = false;
    bool statsReported = false;
    // This machine's role in the network match as all its stations played it: 1 it hosts, 0
    // it joined, -1 not known yet (or no network match). A host chosen after the host left
    // does not take it over.
    int8_t hostRole = -1;
    int32_t leaveAnswer = 0;
    // The party countdown after a game over: the seconds left and the last tick made (0:
    // not running).
    float partyCountdownLeft = 0.0f;
    int32_t partyCountdownShown = 0;
    bool votedOut = false;
    uint32_t chatLinesShown = 0;
    // Render models the wargear precache of the match load loaded.
    size_t wargearModelsPrecached = 0;
    // The battle speech of the running match (presentation; made at its first frame).
    std::unique_ptr<SpeechSession> speech;
    uint32_t speechQueued = 0;
    uint32_t speechPlayed = 0;
    // The camera hit testing of the gameplay camera (presentation), lent to the in-game UI.
    std::unique_ptr<CameraHitTestingInterface> cameraHitTesting;
    // The in-game cinematics (presentation).
    GameNIS nis;
    // The session's side of the in-game UI (made with the session).
    std::unique_ptr<GameUI> gameUI;
    // The camera of the running match as the in-game UI reaches it, over the gameplay camera
    // (the camera manager's) and its key controls (presentation start).
    std::unique_ptr<CameraInterface> cameraInterface;
    CameraGameplay* gameplayCamera = nullptr;
    std::unique_ptr<CameraKeyControls> cameraKeys;
    bool cameraLibrary = false;    // the presentation start registered "luacameralib"
    bool uiLuaRegistered = false;  // the in-game UI's functions are in the global Lua state
    // The in-game UI's mirror of the world (the game-mod holder's), attached from the mission's
    // begin to the match's end; its sync lists swap at most once a frame.
    UIWorldInterface* mirror = nullptr;
    bool mirrorSwapped = false;
    std::vector<std::pair<int32_t, uint32_t>> takeovers;  // player id, frame
    int32_t quitAnswer = 0;
    int32_t updates = 0;
    float gameTime = 0.0f;
    MatchSummary lastSummary;
    // The animator hand-off's sink while no visual layer installed one (headless); it hands
    // the entities' colour schemes to the team-colour manager.
    TeamColourRecordingSink animatorRecording;
    // The main-thread work of the session (presentation calls, area destructions, terrain
    // deformations); its deformation queue is made when a scenario has loaded.
    std::unique_ptr<MainThreadQueue> mainThread = std::make_unique<MainThreadQueue>();
    // The visual side's sink when a visual manager runs (made at the simulation's load,
    // before the load's records run); its next sink is the recording above.
    std::unique_ptr<AnimatorDispatchExecutor> executor;
    uint32_t executorFrame = 0;  // the simulated frame its update list was last told of

    // Network (gameobjnetwork.cpp)
    std::unique_ptr<NetworkListenerWrapper> networkListener;
    std::unique_ptr<GameObjLobbyListener::Host> lobbyHost;
    std::unique_ptr<GameObjLobbyListener> lobbyListener;
    std::unique_ptr<SyncErrorHandler::Host> syncHost;
    std::unique_ptr<SyncErrorHandler> syncErrorHandler;
    NetworkEventDelegate controllerDelegate;
    NetworkEventDelegate loadArbitratorDelegate;

    // The match chat and the mod messages (network matches; the chat also in a replay)
    std::unique_ptr<GameObjChat::Match> chatMatch;
    std::unique_ptr<GameObjChat> chat;
    std::unique_ptr<InGameMessage2ChatAdapter> chatDisplay;
    std::unique_ptr<GameRecorder2ChatAdapter> chatRecording;
    NetworkEventDelegate chatDelegate;
    std::unique_ptr<ModMessageController::Network> modNetwork;
    std::unique_ptr<ModMessageController> modMessages;
    NetworkEventDelegate modDelegate;
    NetworkEventDelegate controllerLinkDelegate;
    NetworkEventDelegate lagArbitratorDelegate;
    NetworkEventDelegate concessionDelegate;

    // Players leaving (gameobjdrops.cpp). The maps are written on the main thread and read by
    // the step; the schedule and the departures belong to the step.
    mutable std::mutex dropMutex;  // guards the three maps and pendingMigrations
    std::map<uint64_t, DroppedPeer> droppedPeers;
    std::map<uint64_t, uint32_t> dropReasons;
    std::map<uint64_t, DroppedPeer> scheduledPeers;
    std::vector<ScheduledDrop> dropSchedule;
    std::map<uint64_t, uint32_t> departureFrames;  // station, frame of its drop
    struct PendingMigration
    {
        size_t slot = 0;
        uint64_t station = 0;
    };
    std::vector<PendingMigration> pendingMigrations;
    std::vector<std::shared_ptr<GameAI>> aiPlayers;
    int64_t kickCandidate = -1;
    int32_t kickAnswer = 0;            // the kick box's answer, taken at the frame boundary
    int32_t coopJoinAnswer = 0;        // the join request's answer, applied once its pause holds
    bool coopJoinCursorShown = false;  // the join box made the hidden cursor visible
    int32_t localPlayerSwitch = -1;    // the player SwitchLocalPlayer hands the local control to
    bool sessionLost = false;
};

#pragma once

// The application object's private data record (gameapp.h). Only the application's own
// sources include it.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/recursivemutex.h"
#include "engine/platform/timer.h"
#include "engine/util/perfblock.h"
#include "engine/util/random.h"
#include "engine/util/statgraph.h"
#include "game/game/src/app/appdata.h"
#include "game/game/src/app/console/consolestdinbridge.h"
#include "game/game/src/app/console/performancerecorder.h"
#include "game/game/src/app/console/statgraphsinks.h"
#include "game/game/src/app/gameapp.h"
#include "game/game/src/app/gameappsessionhost.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/app/gamevisframe.h"
#include "game/game/src/app/init/appinitlists.h"
#include "game/game/src/app/matchpresentation.h"
#include "game/game/src/app/onlineservicesetup.h"
#include "game/game/src/app/profile/appprofileobserver.h"
#include "game/game/src/app/stats/simstatsreport.h"
#include "game/game/src/frontend/scaleformfrontend/frontend.h"
#include "game/game/src/gameobj/gameobj.h"
#include "game/game/src/gameobj/replay/gamerecorder.h"
#include "game/gameengine/scenarioinfo.h"
#include "game/gameengine/ui/inputcodetable.h"
#include "game/gameengine/ui/keycommandtable.h"
#include "game/gamemod/contentmanagement/contentmanager.h"
#include "game/scaleform/sfmovie.h"
#include "game/scaleform/uidriver.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"
#include "shared/userinterfaceproxies/statgraphrenderer.h"

// The statistics channels made by Init, in this order.
enum AppStatChannel : int
{
    STAT_Fps,
    STAT_FpsAverage,
    STAT_FpsDelta,
    STAT_Triangles,
    STAT_TextureChanges,
    STAT_Vertices,
    STAT_DynamicVertices,
    STAT_SkinnedVertices,
    STAT_GameObj,
    STAT_GameVis,
    STAT_ScreenUpdate,
    STAT_LoopRender,
    STAT_SwapBuffers,
    STAT_MemSizeCurrent,
    STAT_MemSizeMax,
    STAT_MemAllocCurrent,
    STAT_MemAllocMax,
    STAT_SoundMurmelCpu,
    STAT_SoundDriverCpu,
    STAT_SoundTotalCpu,
    STAT_SoundUsedVoices,
    STAT_SoundLowIntensityMusic,
    STAT_SoundHighIntensityMusic,
    STAT_SoundVuMeter,
    STAT_FrameTime,
    STAT_GameDeltaTime,
    STAT_SimTicks,
    STAT_Count,
};

struct GameApp::Data
{
    static constexpr int kNetworkChannelPairs = 8;

    Data() : appData(gameInfo), random(4) {}

    // The five phase lists
    AppInitLists lists;
    bool modLoaded = false;
    // Statistics-graph sinks (the "Statgraph" step)
    std::unique_ptr<StatGraphRenderer> statRenderSink;
    std::unique_ptr<StatGraphFileSink> statFileSink;
    bool statFileSinkRegistered = false;
    AppProfileObserver profileObserver;
    std::array<StatGraph::Handle, kNetworkChannelPairs> netSent{};
    std::array<StatGraph::Handle, kNetworkChannelPairs> netReceived{};
    bool developerMode = false;
    // Front end and session
    std::unique_ptr<FrontEnd> frontEnd;
    std::unique_ptr<GameRecorder> recorder;
    std::unique_ptr<GameAppSessionHost> sessionHost;  // outlives the session
    std::unique_ptr<GameObj> gameObj;
    int32_t mode = MODE_None;
    GameInfo gameInfo;
    int32_t pendingTransition = TRANSITION_None;
    int32_t currentTransition = TRANSITION_None;
    // Running
    bool running = false;
    int32_t exitCode = 0;
    bool restartRequested = false;
    bool forceActive = false;
    int32_t restartKind = 0;
    // Frame timing
    Plat::Timer frameTimer;
    float fixedFrameRate = 0.0f;
    float previousFrameRate = 0.0f;
    bool uiUpdate = true;
    bool visualSide = true;
    int32_t renderedFrames = 0;
    bool frontEndFrame = false;
    AppData appData;
    // Seeded with 4 here, then reseeded from the cycle counter by the application.
    Random random{4};
    std::unique_ptr<ScenarioInfo> pendingScenario;
    std::unique_ptr<FilePathLogger> fileLogger;
    // Standard input to the console while it exists with "dev" (started once).
    std::unique_ptr<ConsoleStdinBridge> consoleInput;
    bool consoleInputStarted = false;
    std::unique_ptr<InputCodeTable> inputCodes;
    KeyCommandTable keyCommands;  // the engine's fixed key commands, for the whole run
    std::unique_ptr<PerfBlock> frameTotal;
    std::unique_ptr<PerfBlock> gameTimer;
    std::unique_ptr<PerfBlock> visualTimer;
    GameVisFrame visFrame;  // the game's visual frame, its clock started with the match
    std::unique_ptr<MatchPresentation> presentation;  // the visual frame's services, or null
    FrameTimeSource* frameTimeSource = nullptr;
    float timeSinceKeyboardInput = 0.0f;
    float timeSinceMouseInput = 0.0f;
    std::unique_ptr<PerfBlock> renderTimer;
    float swapTime = 0.0f;
    std::array<StatGraph::Handle, STAT_Count> channels{};
    bool statGraphShown = false;
    bool musicGraphs = false;
    bool soundLevelGraph = false;
    PerformanceRecorder performanceRecorder;
    MatchSummary lastMatch;
    bool playedMatch = false;
    std::string savedReplay;
    // How the last match's loading screen ended ("multiplayer layout, 2 player rows, complete,
    // picture game_load.png"); empty before one ended.
    std::string loadScreenSummary;
    uint64_t savedReplayBytes = 0;
    bool blueprintsRead = false;
    size_t blueprintGroups = 0;
    uint32_t dataChecksum = 0;
    bool overlayShown = false;
    GameExitInfo exitInfo;
    // The match report submitted last: its rows, its submission (0: none) and what became of
    // its post as the last frame saw it.
    SimStatsReport::Counts lastReportRows;
    uint32_t lastReportSubmission = 0;
    Net::StatsInterface::PostState lastReportPost = Net::StatsInterface::kPostUnknown;
    int32_t matchesStarted = 0;
    mutable Plat::RecursiveMutex mutex;  // guards matchState
    int32_t matchState = 0;
    SFMovie* overlayMovie = nullptr;
    std::unique_ptr<SFMovie> ownedOverlayMovie;  // the overlay movie when the application owns it
    bool overlayPassesInput = false;             // events the overlay does not take reach the game
    ContentManager contentManager;
    int64_t lastMultiplayerScreenshot = 0;
    bool pushToTalkDown = false;
    StartupInvitation startupInvitation;  // "+connect_lobby", asked once the user is logged in
    // Bookkeeping of this program
    bool presentFailed = false;
    int32_t frames = 0;
    int32_t frontEndFrames = 0;
    int32_t frontEndFrameLimit = 0;      // the switch "frontendframes", 0 for none
    std::unique_ptr<UIDriver> uiDriver;  // the switch "uiscript"
    int crashCallback = -1;
    std::string tracePath;
    std::string locale;
};

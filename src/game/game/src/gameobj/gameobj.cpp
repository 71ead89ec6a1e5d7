/*
 * Carries one match from StartGameObj through loading, per-frame updates and ShutdownGameObj, with
 * nearly all state held in one Data block. Update is the heartbeat: it advances the load, settles
 * quits and pauses, lets the simulation step on this thread or in a scheduler job, and then brings
 * the visuals, mirror and UI up to date. A step's results reach the presentation through
 * AnimatorDispatch, handed over between steps so that no half-finished step is shown. Two atomic
 * flags tell the main thread that a step is in progress and that one has finished. Teardown waits
 * for the job first, then releases things in an order that keeps borrowed pointers valid.
 */
#include "game/game/src/gameobj/gameobj.h"

#include <chrono>
#include <thread>
#include <utility>

#include "engine/base/utf.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/debug/format.h"
#include "engine/debug/trace.h"
#include "engine/memory/mempool.h"
#include "engine/murmel/pooledcontainer.h"
#include "engine/platform/fpu.h"
#include "engine/platform/options.h"
#include "engine/platform/time.h"
#include "engine/util/resource/inventory.h"
#include "game/game/src/gameobj/ai/gameai.h"
#include "game/game/src/gameobj/arbitrators/lagarbitrator.h"
#include "game/game/src/gameobj/gameobjdata.h"
#include "game/game/src/gameobj/gameui.h"
#include "game/game/src/gameobj/network/loadarbitrator.h"
#include "game/game/src/gameobj/replay/gamerecorder.h"
#include "game/game/src/gameobj/sync/playbacksynchronization.h"
#include "game/game/src/gameobj/sync/synchronizationinterface.h"
#include "game/gameengine/fowtexture.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/terrainactorqueue.h"
#include "game/gamemod/mod/vesk.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemodui/luauihiddenpositions.h"
#include "game/gamemodui/modui.h"
#include "game/simvis/animatorvisual.h"
#include "game/simvis/terrainanimatorimp.h"
#include "game/viz/vizmanager.h"
#include "shared/havok/havok.h"

namespace
{
// Simulate traces this number but passes the host the literal "1751", so the two have to be
// changed together.
constexpr int32_t kHudMessageDefeated = 1751;
// Compared with <=, so the steps that begin at ticks 0, 1 and 2 are traced and the one at tick 3
// is not.
constexpr uint32_t kLoadDebugTicks = 2;
// WaitForStepJob sleeps this long between checks, so it can return roughly 20 ms after the job has
// finished.
constexpr auto kStepJobPoll = std::chrono::milliseconds(20);

// A deferred SimSafeCall.
class SafeCallTask : public TaskInterface::Task
{
public:
    // The function is not checked here because SimSafeCall has already turned null away. The
    // argument is a bare pointer, so what it points to has to live until the task has run or
    // ClearAll has dropped it.
    SafeCallTask(GameObj::SafeCall function, void* argument)
        : m_function(function), m_argument(argument)
    {
    }
    // This channel is emptied by RunSimulationTasks, which is called between steps, so the
    // function does not run while the world is being stepped.
    int GetChannel() const override { return TaskInterface::TC_SimulationFrame; }
    void Execute() override { m_function(m_argument); }

private:
    GameObj::SafeCall m_function;
    void* m_argument;
};

GameObjHost* s_hostInstance = nullptr;
}  // namespace

// The host

GameObjHost* GameObjHost::Instance()
{
    return s_hostInstance;
}

// Takes no ownership. StartGameObj reads the instance anew for a session that has no fixed host,
// so a change takes effect with the next match and not in the running one.
void GameObjHost::SetInstance(GameObjHost* host)
{
    s_hostInstance = host;
}

Plat::RecursiveMutex& GameObjHost::DefaultScriptMutex()
{
    // Built on the first call, which C++ makes thread-safe for a local static, and shared by every
    // session whose host brings no mutex of its own.
    static Plat::RecursiveMutex s_mutex;
    return s_mutex;
}

Plat::RecursiveMutex& GameObjHost::GetScriptMutex()
{
    return DefaultScriptMutex();
}

void GameObjHost::ShowHudNotice(const HudNotice& notice)
{
    dbTracef("GAME -- HUD notice %d: station %I64u, asker %I64u, player %d, flag %d, reason %d",
             static_cast<int>(notice.kind), notice.station, notice.asker,
             static_cast<int>(notice.playerId), notice.flag ? 1 : 0,
             static_cast<int>(notice.reason));
}

bool GameObjHost::HasSwitch(const char* name) const
{
    return Plat::Options::Exist(name);
}

// The base host offers no in-game UI. Null is a normal answer: TakeMatchSummary, for one, leaves
// its UI text blank when there is none.
std::unique_ptr<InGameUI> GameObjHost::CreateInGameUI(const UICreationContext& /*context*/,
                                                      uint32_t /*localPlayer*/,
                                                      UIWorldInterface* /*mirror*/)
{
    return nullptr;
}

// The session

GameObj::Data::Data(GameObjHost* fixed) : fixedHost(fixed), host(fixed) {}

GameObj::GameObj(GameObjHost* host) : m_data(std::make_unique<Data>(host))
{
    // The script mutex is chosen once, from the host given to the constructor. A host that
    // StartGameObj later takes from Instance() does not change it.
    m_data->syncTasks = std::make_unique<GameSyncTask>(
        host != nullptr ? host->GetScriptMutex() : GameObjHost::DefaultScriptMutex());
    m_data->gameUI = std::make_unique<GameUI>(*this);
    RegisterGameLoad();
    dbTracef("1 GameObj::m_loadState = LOAD_None");
    // Worker stepping needs a scheduler and the absence of the switch. The choice is not final,
    // since PreSimulate can change it on request.
    m_data->stepOnWorker = Tessar::Scheduler::GetInstance() != nullptr &&
                           !Plat::Options::Exist("no_sim_multithreading");
}

GameObj::~GameObj()
{
    // A match still running is taken down while the load list and the UI exist, because
    // ShutdownGameObj uses both.
    if (m_data->running)
    {
        ShutdownGameObj();
    }
    m_data->gameLoad.ClearRegister();
    m_data->gameUI.reset();
    // The cinematic's actor visuals go while their executor is still there.
    m_data->nis.SetVisualExecutor(nullptr);
    m_alive = false;
}

// Gives the host's match settings, or the session's own when there is no host. The answer depends
// on d.host, so StartGameObj settles the host before it asks, and a reference should not be kept
// across a start.
GameInfo& GameObj::Info() const
{
    return m_data->host != nullptr ? m_data->host->GetGameInfo() : m_data->ownInfo;
}

const GameInfo& GameObj::GetMatchInfo() const
{
    return Info();
}

GameObjHost* GameObj::GetHost() const
{
    return m_data->host;
}

GameUI& GameObj::GetGameUI() const
{
    return *m_data->gameUI;
}

// Answer 1 is the yes; any other leaves the match alone. The quitting flag then makes Update hold
// the simulation while the host arranges the restart.
void GameObj::RestartGame(int32_t answer)
{
    Data& d = *m_data;
    if (answer != 1)
    {
        return;
    }
    d.quitting = true;
    if (d.host != nullptr)
    {
        d.host->RequestRestart();
    }
}

// Returns false only for a missing strategy. That test comes before the running match is shut
// down, so a refused start leaves the current match untouched. On success the match is merely set
// to loading; Update does the rest.
bool GameObj::StartGameObj(std::unique_ptr<SynchronizationInterface> strategy,
                           std::shared_ptr<LoadArbitrator> loadArbitrator,
                           std::shared_ptr<GameObjController> controller,
                           std::shared_ptr<LagArbitrator> lagArbitrator,
                           std::shared_ptr<ConcessionArbitrator> concessionArbitrator)
{
    Data& d = *m_data;
    if (strategy == nullptr)
    {
        dbTracef(
            "GameObj::StartGameObj - error, no synchronisation strategy: the match does not "
            "start.");
        return false;
    }
    // The old match ends before d.host is chosen again, so its end callbacks reach the host it was
    // started with.
    if (d.running)
    {
        ShutdownGameObj();
    }
    d.host = d.fixedHost != nullptr ? d.fixedHost : GameObjHost::Instance();
    GameInfo& info = Info();
    const uint32_t type = info.GetGameType();
    const std::string scenario = base::Utf16ToUtf8(info.GetScenarioInfo().GetName());
    // 1. The start trace
    if ((type & (GameInfo::kCampaignTypes | 0x14u | GameInfo::kBastionTypes)) != 0)
    {
        const uint32_t humans = info.GetPlayerKindCount(GameInfo::LocalHuman) +
                                info.GetPlayerKindCount(GameInfo::RemoteHuman);
        const uint32_t computers = info.GetPlayerKindCount(GameInfo::RemoteComputer) +
                                   info.GetPlayerKindCount(GameInfo::LocalComputer);
        dbTracef("GAME -- *** Beginning mission %s (%d Humans, %d Computers) ***", scenario.c_str(),
                 static_cast<int>(humans), static_cast<int>(computers));
    }
    else if (type == GT_PLAYBACK)
    {
        dbTracef("GAME -- Beginning playback %s", info.GetReplayName().c_str());
    }
    // Requests issued outside any match belong to none.
    AnimatorDispatch::Instance().Clear();
    d.animatorRecording.Clear();
    StartVisualExecutor();
    // 2.-3. The end reason and the network helpers
    d.endReason = 1;
    d.lobbyEndReason = kEndReasonNone;
    // With no reader the state is fixed at kStatReaderNone; otherwise it starts at 0 and is
    // replaced by the reader's own state once that is started below.
    d.statReaderState = d.host != nullptr && d.host->HasStatReader() ? 0 : kStatReaderNone;
    d.loadArbitrator = std::move(loadArbitrator);
    d.controllerLink = std::move(controller);
    d.lagArbitrator = std::move(lagArbitrator);
    d.concessionArbitrator = std::move(concessionArbitrator);
    // 4. A single-machine match checks its sync minimally
    if (!IsNetworkGame() && type != GT_PLAYBACK)
    {
        info.SetSyncCheckLevel(2);
    }
    // 5.-7.
    d.pendingLocalPlayer = -1;
    d.localPlayer = 0;
    d.localPlayerPlaying = false;
    ResetPauseState();
    ClearDrops();
    d.matchStatsReported = false;
    d.votedOut = false;
    d.chatLinesShown = 0;
    d.partyCountdownLeft = 0.0f;
    d.partyCountdownShown = 0;
    d.takeovers.clear();
    d.simStatsReported = false;
    d.statsReported = false;
    if (IsNetworkGame())
    {
        d.sessionGuid = info.GetGuid();
        dbTracef("GameObj::StartGameObj - info, network session GUID set to [%s].",
                 d.sessionGuid.c_str());
    }
    if (d.host != nullptr)
    {
        d.host->SetExitRunning();
    }
    // 8.-9. The controller, with the recorder while the match is recorded
    GameRecorder* recorder = d.host != nullptr ? d.host->GetRecorder() : nullptr;
    // The controller gets the recorder only when this match is recorded, so a recorder that merely
    // exists takes no part in the steps.
    const bool recording = recorder != nullptr && info.IsRecording();
    // The controller takes over the strategy, so pointers from GetStrategy end with the
    // controller. The session hands itself in as well, for callbacks such as OnSyncErrors and
    // OnReplayEnded.
    d.controller =
        std::make_unique<SimulationController>(std::move(strategy), recording ? recorder : nullptr,
                                               static_cast<SimulationSession&>(*this));
    // -1 stands for a role not yet known. It is noted right after the network session starts, and
    // PreSimulate tries again for as long as it stays -1.
    d.hostRole = -1;
    StartNetworkSession();
    NoteHostRole();
    d.quitting = false;
    d.leaving = false;
    // Set before the host's OnMatchStarted, so a host that asks IsMatchRunning from there gets
    // true.
    d.running = true;
    d.updates = 0;
    d.gameTime = 0.0f;
    if (recording)
    {
        recorder->StartRecording(info, 0);
    }
    // A recorded match's hidden spawn points do not depend on this machine's camera, so that
    // its playback finds the same ones.
    HiddenPosition::SetMatchRecorded(recording);
    if (d.host != nullptr)
    {
        d.host->OnMatchStarted(*this);
    }
    // 10.-12. The loading screen, the visual side and the load
    ShowLoadPanel();
    d.gameVisStarted = false;
    d.loadStepDue = true;
    d.loadCompleted = false;
    dbTracef("2 GameObj::m_loadState = LOAD_Stats");
    // Any state but LOAD_None keeps Update in its loading branch, so no step is taken until the
    // load has run through.
    d.loadState = LOAD_Stats;
    // The players' online statistics, read while the match waits in LOAD_Stats.
    StatReader::Service* statistics = d.host != nullptr ? d.host->GetStatReaderService() : nullptr;
    // OnStatisticsEvent ignores events unless this is set, so a host without a statistics service
    // leaves the reader idle.
    d.statReaderRunning = statistics != nullptr;
    if (d.statReaderRunning)
    {
        d.statReader.Start(info, statistics);
        d.statReaderState = d.statReader.GetState();
    }
    d.loadStartTime = Plat::Time::GetTimeMilliseconds();
    Inv::Inventory::Flush();
    const std::string comment = "[MISSION_LOAD] '" + scenario + "'";
    if (d.host != nullptr)
    {
        d.host->AddFileLogComment(comment.c_str());
    }
    return true;
}

void GameObj::ShowLoadPanel()
{
    // Noted even without a host, so that the shown state reads the same either way.
    m_data->loadPanelShown = true;
    if (m_data->host != nullptr)
    {
        m_data->host->ShowLoadPanel();
    }
}

// Can be called repeatedly: the host is told only if the panel was up, and the flag is then
// cleared. Both Update and ShutdownGameObj rely on this.
void GameObj::HideLoadPanel()
{
    if (m_data->loadPanelShown && m_data->host != nullptr)
    {
        m_data->host->HideLoadPanel();
    }
    m_data->loadPanelShown = false;
}

// Runs one frame on the main thread and returns the number of frames simulated in it. With worker
// stepping the result is 0 even when steps advance, because the job's count is not passed back.
int32_t GameObj::Update(bool active, bool overlayShown, float dt)
{
    Data& d = *m_data;
    if (!d.running)
    {
        return 0;
    }
    ++d.updates;
    d.gameTime += dt;
    // Allows one mirror swap per Update. PreSimulate may do it ahead of the step, and the hand-off
    // further down then finds it done.
    d.mirrorSwapped = false;
    // 2. Loading
    if (d.loadState != LOAD_None)
    {
        UpdateLoadState();
        // A load that finishes in this call goes on into the rest of the frame. One that is still
        // busy, or that ended the match, stops here.
        if (d.loadState != LOAD_None || !d.running)
        {
            return 0;
        }
    }
    // 3. The loading screen goes once two frames were simulated
    if ((d.deletePanelWhenRunning && GetTick() >= 2) || d.endReason != 1)
    {
        if (d.loadPanelShown)
        {
            dbTracef("LOAD_DEBUG_TEMP %d -- Delete Game Load Panel", static_cast<int>(GetTick()));
            HideLoadPanel();
        }
        d.deletePanelWhenRunning = false;
    }
    // 4.-5. The lobby and the account events
    LobbyUpdate();
    if (d.endReason != kEndReasonNone)
    {
        GameQuitForSteamInternal();
    }
    // 6. Game over
    if (d.gameOverPending.exchange(0) != 0)
    {
        dbTracef("GAME -- Game over at tick %u", GetTick());
        OnGameOver();
    }
    UpdatePartyCountdown(dt);
    // 7.-8. The focus rule and the error displays of the last pauses
    if (!d.quitting)
    {
        ApplyFocusRule(active, overlayShown);
    }
    ShowPendingErrors();
    // 9. A pending pause, once no step job runs
    if (d.pausePending && !(d.stepOnWorker && IsStepJobRunning()))
    {
        d.controller->Pause(d.pauseWanted, 0);
        d.pausePending = false;
    }
    if (d.pauseModePending && !(d.stepOnWorker && IsStepJobRunning()))
    {
        DoPause();
    }
    ApplyCoopJoinAnswer();
    // The lag grace and votes, while playing
    if (d.lagArbitrator != nullptr && d.loadState == LOAD_None)
    {
        d.lagArbitrator->Update(dt);
    }
    // 10. The simulation
    int32_t simulated = 0;
    // Each of these conditions has its counterpart in the held test below; a new reason to stop
    // stepping needs adding to both, or queued tasks would wait.
    if (!d.quitting && d.presentationActive && d.stepAllowed && d.gameOverPending.load() == 0)
    {
        if (!active && !IsNetworkGame())
        {
            // a single-player match stands still in the background
        }
        else if (d.stepOnWorker)
        {
            UpdateStepJob(dt);
        }
        else
        {
            const bool step = CanSimulate(dt);
            // Called even when no step is due, because it also completes the previous step: its UI
            // update, its queued tasks and the game-over check.
            PreSimulate(step);
            simulated = Simulate(dt, step);
            if (simulated > 0)
            {
                PostSimulate();
            }
            // Only a frame that raised the flag in PreSimulate lowers it again.
            if (step)
            {
                d.stepInProgress.exchange(0);
            }
        }
    }
    // Channel 1 runs before the next simulated frame. While the simulation is held (paused, an
    // ended replay, game over, quitting, in the background, an animatic) no frame comes, so its
    // tasks (the quit, safe calls) run at this frame boundary instead of waiting for good.
    const bool held = d.quitting || !d.presentationActive || !d.stepAllowed ||
                      d.gameOverPending.load() != 0 || (!active && !IsNetworkGame()) ||
                      (d.controller != nullptr && d.controller->IsPaused()) ||
                      (d.world != nullptr && d.world->IsGameOver());
    // Being held stops new steps but not a job already under way, so the tasks wait for that job
    // to finish.
    if (held && !IsStepJobRunning())
    {
        RunSimulationTasks();
    }
    // The fog-of-war texture from the grid as the last step left it.
    if (d.running && !IsStepJobRunning())
    {
        UpdateFOWTextureForFrame(d.localPlayer);
        UpdateSpeechForFrame(dt);
    }
    // 14. The hand-off (the animator requests and calls of the steps that finished, and those
    // issued on the main thread since), then the presentation tasks of channel 0
    if (!IsStepJobRunning())
    {
        AnimatorDispatch::Instance().HandOver();
        SwapMirrorLists();
    }
    // Outside the test above, so what was handed over earlier is still carried out while a job
    // computes the next step.
    ExecuteAnimatorRequests();
    // The mirror replays what the steps changed once the requests made their visuals.
    if (d.mirror != nullptr)
    {
        d.mirror->SyncFromSimulation();
    }
    UpdateVisuals(dt);
    // The in-game UI's frame once the visuals stand where the requests put them.
    d.gameUI->UpdateFrame(dt, IsStepJobRunning());
    d.syncTasks->RunTasks(TaskInterface::TC_Presentation);
    if (d.host != nullptr && d.running)
    {
        d.host->OnMatchFrame();
    }
    return simulated;
}

// Tells whether a step is due. The controller's clock gets dt only when it is neither paused nor
// past the end of the game, so time spent paused does not build up into a burst of steps.
bool GameObj::CanSimulate(float dt)
{
    Data& d = *m_data;
    if (d.controller == nullptr || d.controller->IsPaused() ||
        (d.world != nullptr && d.world->IsGameOver()))
    {
        return false;
    }
    return d.controller->Update(dt);
}

// Runs the queued between-steps work with the world's random generator unlocked, and locks it
// again afterwards. The caller must make sure that no step is running.
void GameObj::RunSimulationTasks()
{
    Data& d = *m_data;
    if (d.world != nullptr)
    {
        d.world->UnLockRandom();
    }
    d.syncTasks->RunTasks(TaskInterface::TC_SimulationFrame);
    // The world is tested again, not remembered, so a task that ended the match leaves nothing to
    // lock.
    if (d.world != nullptr)
    {
        d.world->LockRandom();
    }
}

// The main-thread work between two steps. In worker mode it runs before the job is scheduled, so
// it may touch the world and the UI without meeting a step.
void GameObj::PreSimulate(bool step)
{
    Data& d = *m_data;
    // Zero means no request. kStepModeWorker selects the job, and any other value selects the main
    // thread.
    if (d.stepModeRequest != 0)
    {
        d.stepOnWorker = d.stepModeRequest == kStepModeWorker;
        d.stepModeRequest = 0;
    }
    // Raised before the step begins, so from here on SimSafeCall queues instead of calling
    // straight away.
    if (step)
    {
        d.stepInProgress.exchange(1);
    }
    if (d.hostRole == -1)
    {
        NoteHostRole();
    }
    if (d.pendingLocalPlayer != -1)
    {
        dbTracef("GAME -- The UI takes control of player %d",
                 static_cast<int>(d.pendingLocalPlayer));
        d.gameUI->SelectPlayer(static_cast<uint32_t>(d.pendingLocalPlayer));
        d.pendingLocalPlayer = -1;
    }
    // Entered once after a step that advanced the simulation. Frames without a finished step skip
    // the UI update and the tasks.
    if (d.simStepped.exchange(0) != 0)
    {
        // Between steps: the finished step's animator requests go over together.
        AnimatorDispatch::Instance().HandOver();
        SwapMirrorLists();
        d.gameUI->UpdateUI();
        RunSimulationTasks();
        // Only the flag is raised here; the next Update sees it and calls OnGameOver at its own
        // place in the frame.
        if (d.world != nullptr && d.world->IsGameOver())
        {
            d.gameOverPending.exchange(1);
        }
    }
}

// Performs the step and returns how many frames the controller advanced. It may run on a worker
// thread, so anything for the screen goes through QueuePresentation.
int32_t GameObj::Simulate(float dt, bool step)
{
    static_cast<void>(dt);
    Data& d = *m_data;
    // Read once before the step, so all traces of this call carry the tick it began with, although
    // the step itself moves the tick on.
    const uint32_t tick = GetTick();
    const bool debugTick = tick <= kLoadDebugTicks;
    if (debugTick)
    {
        dbTracef("LOAD_DEBUG_TEMP %d -- GameObj Simulate", static_cast<int>(tick));
    }
    // Other code in the process can change the floating-point control word, and with it the
    // rounding of results. It is restored before the step so that the same input gives the same
    // numbers.
    if (Plat::Fpu::CheckAndRestore())
    {
        dbTracef("GAME -- Resetting fp control word.");
    }
    if (debugTick)
    {
        dbTracef("LOAD_DEBUG_TEMP %d -- Simulation Controller Simulate", static_cast<int>(tick));
    }
    const int32_t n = d.controller->Simulate(step);
    // The mirror's per-step state, taken on the thread that stepped.
    if (n > 0 && d.mirror != nullptr)
    {
        d.mirror->PublishSimulationState();
    }
    if (IsNetworkGame() && debugTick)
    {
        dbTracef("LOAD_DEBUG_TEMP %d -- Kill Dropped", static_cast<int>(tick));
    }
    // Dropped players are removed only after a step that advanced, so the removal falls between
    // two simulated frames.
    if (IsNetworkGame() && n > 0)
    {
        KillDroppedPlayers();
    }
    if (n > 0 && Info().GetGameType() != GT_PLAYBACK)
    {
        for (const std::shared_ptr<GameAI>& ai : d.aiPlayers)
        {
            ai->Simulate(d.gameTime);
        }
    }
    // The local player's defeat is shown by the presentation, on the main thread.
    if (d.localPlayerPlaying && d.localPlayer != 0 && d.world != nullptr)
    {
        const Player* player = d.world->GetPlayerFromID(d.localPlayer);
        if (player != nullptr && player->IsKilled())
        {
            // Cleared first, so the defeat is announced once and not after each later step.
            d.localPlayerPlaying = false;
            // The host pointer is copied so that the queued call does not read the session's data
            // when it runs on the main thread later.
            GameObjHost* host = d.host;
            QueuePresentation(
                [host]
                {
                    if (host != nullptr)
                    {
                        host->ShowMessage("1751");
                    }
                    dbTracef("GAME -- HUD message %d", kHudMessageDefeated);
                });
        }
    }
    if (debugTick)
    {
        dbTracef("LOAD_DEBUG_TEMP %d -- GameObj Simulate Complete", static_cast<int>(tick));
    }
    return n;
}

// May be called on the worker; the atomic flag is how the main thread learns in PreSimulate that a
// step is complete.
void GameObj::PostSimulate()
{
    m_data->simStepped.exchange(1);
}

void GameObj::UpdateStepJob(float dt)
{
    Data& d = *m_data;
    if (d.stepJob.IsValid())
    {
        if (!d.stepJob.IsFinished())
        {
            d.stepAccumulated += dt;
            return;
        }
        // The finished job is let go before PreSimulate, which then works on the results it left.
        d.stepJob = Tessar::JobHandle();
    }
    d.stepAccumulated += dt;
    const bool step = CanSimulate(dt);
    PreSimulate(step);
    Tessar::Scheduler* scheduler = Tessar::Scheduler::GetInstance();
    if (step && scheduler != nullptr)
    {
        // Captured by value because the member is set to zero right after scheduling, while the
        // job may already be running.
        const float accumulated = d.stepAccumulated;
        d.stepJob = scheduler->Schedule(
            [this, accumulated]
            {
                if (Simulate(accumulated, true) > 0)
                {
                    PostSimulate();
                }
                // Lowered last, after PostSimulate, so safe calls are queued right up to the end
                // of the step.
                m_data->stepInProgress.exchange(0);
            });
        d.stepAccumulated = 0.0f;
    }
    else if (step)
    {
        // The scheduler went away: the step runs here.
        if (Simulate(d.stepAccumulated, true) > 0)
        {
            PostSimulate();
        }
        d.stepInProgress.exchange(0);
        d.stepAccumulated = 0.0f;
    }
}

void GameObj::FinishRunningStep()
{
    WaitForStepJob();
}

// Blocks the caller until no step is in flight and leaves the handle empty. ShutdownGameObj
// depends on it before it touches the world.
void GameObj::WaitForStepJob()
{
    while (m_data->stepJob.IsValid() && !m_data->stepJob.IsFinished())
    {
        std::this_thread::sleep_for(kStepJobPoll);
    }
    m_data->stepJob = Tessar::JobHandle();
}

// Runs the function at a moment when no step is under way: at once on the calling thread if that
// is so already, otherwise queued for the next gap between steps. A queued argument must stay
// valid until then.
void GameObj::SimSafeCall(SafeCall function, void* argument)
{
    if (function == nullptr)
    {
        return;
    }
    Data& d = *m_data;
    // Both tests are needed. The flag covers steps on the main thread, which have no job, and the
    // time between PreSimulate and scheduling; the handle covers the job itself.
    const bool stepInFlight = d.stepInProgress.load() != 0 || IsStepJobRunning();
    if (d.controller == nullptr || d.controller->IsPaused() || !stepInFlight)
    {
        function(argument);
        return;
    }
    d.syncTasks->AddTask(std::make_unique<SafeCallTask>(function, argument));
}

// Lets code on the step thread hand work to the main thread, where Update carries it out after the
// hand-over. Calls still waiting at shutdown are dropped, so nothing essential should depend on
// one.
void GameObj::QueuePresentation(std::function<void()> work)
{
    AnimatorDispatch::Instance().IssueCall(std::move(work));
}

void GameObj::EndGameObj()
{
    dbTracef("GameObj::EndGameObj");
    // A match can end while the presentation or the steps are held. Both are released first, and
    // SetStepAllowed also resumes the sounds, which would otherwise stay paused after the match.
    m_data->presentationActive = true;
    if (!m_data->stepAllowed)
    {
        SetStepAllowed(true);
    }
    ShutdownGameObj();
}

// Picks where animator requests go: an installed animator first, then this match's visual
// executor, and the plain recording when neither exists. It is asked anew for each execution, so a
// change takes effect at once.
ActorAnimator& GameObj::GetAnimatorSink()
{
    if (ActorAnimator::IsInstalled())
    {
        return ActorAnimator::Instance();
    }
    if (m_data->executor != nullptr)
    {
        return *m_data->executor;
    }
    return m_data->animatorRecording;
}

AnimatorDispatchExecutor* GameObj::GetVisualExecutor() const
{
    return m_data->executor.get();
}

// Without a visual manager the executor stays null. That is a supported way to run: requests then
// end in the recording, and the other methods here check for null.
void GameObj::StartVisualExecutor()
{
    Data& d = *m_data;
    // The cinematic controller borrows the executor, so its pointer is cleared before the old one
    // is destroyed.
    d.nis.SetVisualExecutor(nullptr);
    d.executor.reset();
    if (Viz::Manager::Instance() == nullptr)
    {
        return;
    }
    d.executor = std::make_unique<AnimatorDispatchExecutor>();
    d.nis.SetVisualExecutor(d.executor.get());
    // Team colours and the recordings go on as without a visual layer.
    d.executor->SetNextSink(&d.animatorRecording);
    d.executor->SetMainThreadQueue(d.mainThread.get());
    d.executorFrame = 0;
}

// Creates the UI's copy of the world once per match. A second call, a world that is not a ModWorld
// or a missing game interface leaves things as they are. The session keeps only a borrowed
// pointer.
void GameObj::StartMirror()
{
    Data& d = *m_data;
    auto* world = dynamic_cast<ModWorld*>(d.world);
    ModGameInterface* game = ModGameInterface::Instance();
    if (world == nullptr || game == nullptr || d.mirror != nullptr)
    {
        return;
    }
    d.mirror = game->CreateUIWorld();
    if (d.mirror == nullptr)
    {
        return;
    }
    d.mirror->SetLocalPlayer(d.localPlayer != 0 ? world->GetPlayerFromID(d.localPlayer) : nullptr);
    d.mirror->SetReplay(Info().GetGameType() == GT_PLAYBACK);
    UIWorldInterface* mirror = d.mirror;
    if (d.executor != nullptr)
    {
        // Visuals that exist already are registered here, before the mirror attaches to the world.
        // Those made later arrive through the callback at the end, so both halves are needed to
        // cover all entities.
        world->VisitEntitiesInIdOrder(
            [&](Entity* entity)
            {
                if (Visual* visual = d.executor->FindVisual(entity->GetID()))
                {
                    mirror->RegisterEntityVisual(visual, entity->GetID());
                }
            });
    }
    d.mirror->AttachToWorld(*world);
    if (d.executor == nullptr)
    {
        return;
    }
    // The callback holds the bare mirror pointer, which is why StopMirror clears it before letting
    // the mirror go.
    d.executor->SetVisualMade([mirror](Visual* visual, uint32_t id)
                              { mirror->RegisterEntityVisual(visual, id); });
}

void GameObj::StopMirror()
{
    Data& d = *m_data;
    if (d.mirror == nullptr)
    {
        return;
    }
    if (d.executor != nullptr)
    {
        d.executor->SetVisualMade({});
    }
    d.mirror->DetachFromWorld();
    d.mirror = nullptr;
}

// Exchanges the mirror's two sync buffers, at most once per Update and not while a job runs, since
// Simulate publishes to the mirror from the stepping thread.
void GameObj::SwapMirrorLists()
{
    Data& d = *m_data;
    if (d.mirror == nullptr || d.mirrorSwapped || IsStepJobRunning())
    {
        return;
    }
    d.mirror->SwapSyncBuffers();
    d.mirrorSwapped = true;
}

// Connects the loaded world with the visual side. It needs both the executor and the world, so it
// has no effect before the load has made them.
void GameObj::ShowVisualsOfWorld()
{
    Data& d = *m_data;
    if (d.executor == nullptr || d.world == nullptr)
    {
        return;
    }
    // The visuals a saved game's presentation folder brought back wait for their actors.
    if (d.engineWorld != nullptr)
    {
        Viz::Manager* visuals = Viz::Manager::Instance();
        for (const int32_t id : d.engineWorld->TakeLoadedVisuals())
        {
            auto* visual = visuals != nullptr
                               ? dynamic_cast<AnimatorVisual*>(visuals->GetObject(id))
                               : nullptr;
            // An object that is no AnimatorVisual, or that has handle 0, has no actor to wait for
            // and is passed over.
            if (visual != nullptr && visual->GetHandleID() != 0)
            {
                d.executor->AdoptLoaded(visual->GetHandleID(), visual);
            }
        }
    }
    // Without a player of its own the machine watches as an observer.
    int32_t localIndex = d.localPlayer == 0 ? AnimatorDispatchExecutor::kObserverIndex : -1;
    for (size_t index = 0; index < d.world->GetPlayerCount(); ++index)
    {
        const Player* player = d.world->GetPlayerAt(index);
        if (player != nullptr && player->GetID() == d.localPlayer)
        {
            localIndex = static_cast<int32_t>(index);
            break;
        }
    }
    d.executor->SetLocalPlayerIndex(localIndex);
    const auto* modWorld = dynamic_cast<const ModWorld*>(d.world);
    Vesk* vesk = modWorld != nullptr ? modWorld->GetVesk() : nullptr;
    // The last argument lets the cinematic controller ask whether the world can be read just now;
    // the answer is no while a step job runs.
    d.nis.SetActorWorld(d.world, vesk != nullptr ? &vesk->GetEGroupManager() : nullptr,
                        [this] { return !IsStepJobRunning(); });
    d.executor->SetAllyTest(
        [this](uint32_t ownerID)
        {
            Data& data = *m_data;
            // The relationships are read between steps only; meanwhile the ally's action.
            if (data.world == nullptr || IsStepJobRunning())
            {
                return true;
            }
            const Player* local = data.world->GetPlayerFromID(data.localPlayer);
            const Player* owner = data.world->GetPlayerFromID(ownerID);
            if (local == nullptr || owner == nullptr)
            {
                return true;
            }
            return local == owner ||
                   data.world->QueryRelationship(*local, *owner) == World::REL_Ally;
        });
    // Starting from the current tick keeps UpdateVisuals from marking a new frame before the
    // simulation has moved on.
    d.executorFrame = GetTick();
    dbTracef("GAME -- The visual side shows the match for player index %d",
             static_cast<int>(localIndex));
}

void GameObj::UpdateVisuals(float dt)
{
    Data& d = *m_data;
    if (d.executor == nullptr)
    {
        return;
    }
    VisBehaviourUpdateList& list = d.executor->GetUpdateList();
    // The tick is read only while no job is changing it. Several screen frames can share one tick,
    // and the list is marked once per change: going from 41 to 42 marks it, and further frames at
    // 42 do not.
    if (!IsStepJobRunning())
    {
        const uint32_t tick = GetTick();
        if (tick != d.executorFrame)
        {
            d.executorFrame = tick;
            list.MarkNewFrame();
        }
    }
    // The fraction places visuals between two simulated frames. Without a controller, 1.0 puts
    // them fully at the latest one.
    list.SetFraction(d.controller != nullptr ? d.controller->GetStepFraction() : 1.0f);
    list.ProcessNewFrame();
    if (Viz::Manager* visuals = Viz::Manager::Instance())
    {
        visuals->Update(dt);
    }
    // The terrain's actions: what the queue holds runs, then their frame.
    if (ModGameInterface* game = ModGameInterface::Instance())
    {
        const Player* local = d.world != nullptr && d.localPlayer != 0
                                  ? d.world->GetPlayerFromID(d.localPlayer)
                                  : nullptr;
        game->GetTerrainActorQueue().Update(local);
    }
    if (TerrainAnimatorImp* terrain = TerrainAnimator::Instance())
    {
        terrain->Update(dt);
    }
}

void GameObj::ExecuteAnimatorRequests()
{
    AnimatorDispatch::Instance().Execute(GetAnimatorSink());
}

MainThreadQueue& GameObj::GetMainThreadQueue() const
{
    return *m_data->mainThread;
}

// Stays readable after the match: StartGameObj clears it, ShutdownGameObj does not.
const AnimatorRecordingSink& GameObj::GetAnimatorRecording() const
{
    return m_data->animatorRecording;
}

// Takes the match apart in dependency order: the host's end callbacks and the summary while
// everything still exists, then the users of the world, then the controller, the world and the
// executor, and last the flags.
void GameObj::ShutdownGameObj()
{
    Data& d = *m_data;
    dbTracef("GameObj::ShutdownGameObj");
    WaitForStepJob();
    // A second call ends here, so EndGameObj may be used when no match is running.
    if (!d.running)
    {
        return;
    }
    if (d.host != nullptr)
    {
        d.host->RunGameEndScripts();
        d.host->OnMatchEnding();
    }
    // The summary reads the mirror, the speech session, the controller and the world, all of which
    // go away below.
    TakeMatchSummary();
    StopPresentation();
    StopMirror();
    // Passing null makes ModUI forget the object before it is destroyed.
    SetCameraHitTesting(nullptr);
    // The speech session was given pointers to the world and a player, so it goes before the world
    // does.
    d.speech.reset();
    d.loadThread.reset();
    EndNetworkSession();
    d.loadArbitrator.reset();
    d.controllerLink.reset();
    d.lagArbitrator.reset();
    d.concessionArbitrator.reset();
    GameInfo& info = Info();
    const std::string scenario = base::Utf16ToUtf8(info.GetScenarioInfo().GetName());
    if (d.world != nullptr)
    {
        d.world->UnLockRandom();
        dbTracef("GAME -- Ending the scenario script");
        d.world->LockRandom();
    }
    HideLoadPanel();
    const std::string comment = "[MISSION_END] '" + scenario + "'";
    if (d.host != nullptr)
    {
        d.host->AddFileLogComment(comment.c_str());
    }
    dbTracef("GAME -- Ending mission - '%d'",
             static_cast<int>(d.host != nullptr ? d.host->GetEndCode() : 0));
    d.loadStepDue = false;
    d.gameVisStarted = false;
    d.gameLoad.Unload();
    ReleaseSyncErrorHandler();
    GameRecorder* recorder = d.host != nullptr ? d.host->GetRecorder() : nullptr;
    // Recording is closed while the controller, which holds the recorder's pointer, still exists.
    if (recorder != nullptr && recorder->IsRecording())
    {
        recorder->StopRecording(info.GetGameType());
    }
    HiddenPosition::SetMatchRecorded(false);
    if (d.controller != nullptr)
    {
        // The strategy belongs to the controller, so it is stopped before the reset below destroys
        // it.
        d.controller->GetStrategy().Stop();
    }
    d.controller.reset();
    {
        // The world's objects go with it and may still send game events.
        GameEventSys::SimulationScope simulation;
        d.engineWorld.reset();
    }
    // What the last step and the world's teardown told the actors still reaches the
    // presentation, and the main-thread work runs once more; the session's own calls for the
    // match die with it.
    AnimatorDispatch::Instance().DropCalls();
    d.mainThread->Finish(GetAnimatorSink());
    // The visuals stay with the visual manager; the executor's behaviours go.
    d.nis.SetVisualExecutor(nullptr);
    // Also drops the callback that captured this session.
    d.nis.SetActorWorld(nullptr, nullptr, {});
    d.executor.reset();
    // Its terrain went with the world.
    d.mainThread->DestroyTerrainDeformationQueue();
    d.world = nullptr;
    d.sessionGuid = GameInfo::kEmptyGuid;
    d.localPlayer = 0;
    d.localPlayerPlaying = false;
    d.pendingLocalPlayer = -1;
    d.pausePending = false;
    ResetPauseState();
    ClearDrops();
    d.aiPlayers.clear();
    // Flags and tasks left from this match would otherwise act on the next one, for example by
    // raising a game over on its first frame.
    d.stepInProgress.exchange(0);
    d.gameOverPending.exchange(0);
    d.simStepped.exchange(0);
    d.syncTasks->ClearAll();
    // Cleared only now, so code called during the teardown above still sees a running match, while
    // the host's OnMatchEnded sees an ended one.
    d.running = false;
    d.quitting = false;
    d.leaving = false;
    d.loadState = LOAD_None;
    d.stepAccumulated = 0.0f;
    if (d.host != nullptr)
    {
        d.host->OnMatchEnded(d.lastSummary);
    }
    Inv::Inventory::Flush();
    // The physics pages the match's resources held go back, then every pool gives its room back.
    Havok::CollectHavokPoolGarbage();
    MemPoolCompactAll();
}

void GameObj::SetLobbyEndReason(int32_t reason)
{
    m_data->lobbyEndReason = reason;
}

int32_t GameObj::GetLobbyEndReason() const
{
    return m_data->lobbyEndReason;
}

void GameObj::OnStatisticsEvent(const StatReader::Event& event)
{
    Data& d = *m_data;
    if (d.statReaderRunning)
    {
        d.statReader.OnLeaderboardEvent(event);
        d.statReaderState = d.statReader.GetState();
    }
}

const StatReader& GameObj::GetStatReader() const
{
    return m_data->statReader;
}

void GameObj::SetStatReaderState(int32_t state)
{
    m_data->statReaderState = state;
}

void GameObj::SetPresentationActive(bool enabled)
{
    m_data->presentationActive = enabled;
}

// Only notes the wish. PreSimulate applies it between steps, and a later request replaces an
// earlier one.
void GameObj::RequestStepMode(int32_t mode)
{
    m_data->stepModeRequest = mode;
}

void GameObj::SetPendingLocalPlayer(int32_t playerId)
{
    m_data->pendingLocalPlayer = playerId;
}

// Only notes the wish, which Update passes on once no job runs. The last call wins, so pausing and
// resuming within one frame leaves the match running. Without a controller nothing is left
// pending.
void GameObj::SetPaused(bool paused)
{
    m_data->pausePending = m_data->controller != nullptr;
    m_data->pauseWanted = paused;
}

void GameObj::SetStepAllowed(bool allowed)
{
    m_data->stepAllowed = allowed;
    // The world's sounds start no more while the steps are held.
    murmel::pauseSounds(!allowed);
}

bool GameObj::IsStepAllowed() const
{
    return m_data->stepAllowed;
}

// Queries

GameObj::LoadState GameObj::GetLoadState() const
{
    return m_data->loadState;
}

bool GameObj::IsMatchRunning() const
{
    return m_data->running;
}

// Reads 0 while there is no world, which also keeps Update's check for tick 2 false.
uint32_t GameObj::GetTick() const
{
    return m_data->world != nullptr ? m_data->world->GetTick() : 0;
}

bool GameObj::HasWorld() const
{
    return m_data->world != nullptr;
}

World* GameObj::GetWorld() const
{
    return m_data->world;
}

EngineWorld* GameObj::GetEngineWorld() const
{
    return m_data->engineWorld.get();
}

void GameObj::SetCameraHitTesting(std::unique_ptr<CameraHitTestingInterface> hitTesting)
{
    Data& d = *m_data;
    if (ModUI* ui = ModUI::Instance(); ui != nullptr)
    {
        // The UI gets the new pointer before the assignment below destroys the old object, so it
        // is not left with a dead one.
        ui->SetCameraHitTesting(hitTesting.get());
    }
    d.cameraHitTesting = std::move(hitTesting);
}

CameraHitTestingInterface* GameObj::GetCameraHitTesting() const
{
    return m_data->cameraHitTesting.get();
}

bool GameObj::HasVisualSide() const
{
    return m_data->gameVisStarted;
}

SynchronizationInterface* GameObj::GetStrategy() const
{
    return m_data->controller != nullptr ? &m_data->controller->GetStrategy() : nullptr;
}

SimulationController* GameObj::GetController() const
{
    return m_data->controller.get();
}

InitList::Manager& GameObj::GetGameLoadList()
{
    return m_data->gameLoad;
}

GameSyncTask& GameObj::GetSyncTasks()
{
    return *m_data->syncTasks;
}

bool GameObj::IsNetworkGame() const
{
    return (Info().GetGameType() & GameInfo::kMultiplayerTypes) != 0;
}

bool GameObj::HasNetworkHelpers() const
{
    return m_data->loadArbitrator != nullptr || m_data->controllerLink != nullptr;
}

bool GameObj::IsQuitting() const
{
    return m_data->quitting;
}

bool GameObj::IsLeaving() const
{
    return m_data->leaving;
}

bool GameObj::IsStepOnWorker() const
{
    return m_data->stepOnWorker;
}

// A job that has finished but has not been collected yet counts as not running, so the main thread
// may already work on the world.
bool GameObj::IsStepJobRunning() const
{
    return m_data->stepJob.IsValid() && !m_data->stepJob.IsFinished();
}

bool GameObj::IsPresentationActive() const
{
    return m_data->presentationActive;
}

bool GameObj::IsPaused() const
{
    return m_data->controller != nullptr && m_data->controller->IsPaused();
}

int32_t GameObj::GetUpdateCount() const
{
    return m_data->updates;
}

float GameObj::GetGameTime() const
{
    return m_data->gameTime;
}

int32_t GameObj::GetPendingLocalPlayer() const
{
    return m_data->pendingLocalPlayer;
}

// SimulationSession

const GameInfo& GameObj::GetGameInfo() const
{
    return Info();
}

void GameObj::OnSyncErrors(const std::vector<SyncErrorRecord>& errors)
{
    if (m_data->syncErrorHandler != nullptr)
    {
        m_data->syncErrorHandler->OnSyncErrors(errors);
    }
}

// Setting quitting makes Update hold the simulation, and it also turns a repeated call into a
// no-op.
void GameObj::OnReplayEnded()
{
    Data& d = *m_data;
    if (d.quitting)
    {
        return;
    }
    // The replay stands on its last frame; a very short one leaves by itself.
    d.quitting = true;
    QueuePresentation([] { dbTracef("GAME -- The replay has ended"); });
    // A header value of 2 makes the replay leave by itself, and 3 leaves it standing on its last
    // frame.
    if (Info().GetReplayHeaderValue() <= 2)
    {
        // SafeCall is a plain function pointer, so the lambda captures nothing and gets the
        // session as its argument. If a step is in flight the call is queued, and Update runs it
        // at a frame boundary because quitting holds the simulation.
        SimSafeCall(
            [](void* self)
            {
                GameObjHost* host = static_cast<GameObj*>(self)->m_data->host;
                if (host != nullptr)
                {
                    host->SetEndCode(kEndCodeAbort);
                    host->RequestGameStop();
                }
            },
            this);
    }
}

std::string GameObj::GetWorldCommandName(uint32_t commandId) const
{
    return ModWorld::GetWorldCommandName(commandId);
}

GameNIS* GameObj::GetNISController() const
{
    return &m_data->nis;
}

uint32_t GameObj::GetLocalPlayerID() const
{
    return m_data->localPlayer;
}

// Keeps the numbers apart from their source, since the UI's speech manager or the session's own
// may be gone when the summary is written.
void GameObj::KeepSpeechCounts(uint32_t queued, uint32_t played)
{
    m_data->speechQueued = queued;
    m_data->speechPlayed = played;
}

void GameObj::UpdateSpeechForFrame(float dt)
{
    Data& d = *m_data;
    auto* world = dynamic_cast<ModWorld*>(d.world);
    if (world == nullptr)
    {
        return;
    }
    // While the in-game UI runs, the battle speech is its own.
    if (const ModUI* ui = ModUI::Instance(); ui != nullptr && ui->GetSpeechManager() != nullptr)
    {
        KeepSpeechCounts(ui->GetSpeechManager()->GetCounts().queued,
                         ui->GetSpeechManager()->GetCounts().played);
        // The session's own speech is dropped so that lines are not spoken twice. Should the UI's
        // manager disappear, the code below builds a new session.
        d.speech.reset();
        return;
    }
    if (d.speech == nullptr)
    {
        const ModSetup* setup = ModSetup::Instance();
        // Without a local player the speech follows the first player of game team 0.
        const Player* speaker =
            d.localPlayer != 0 ? world->GetPlayerFromID(d.localPlayer) : nullptr;
        // The loop ends as soon as a speaker is found, so a known local player skips it
        // altogether. If nobody is on team 0, the session is created with a null speaker.
        for (size_t i = 0; speaker == nullptr && i < world->GetPlayerCount(); ++i)
        {
            const Player* player = world->GetPlayerAt(i);
            if (player->GetID() != Player::InvalidID &&
                world->GetAlliance().GetGameTeamID(player->GetID()) == 0)
            {
                speaker = player;
            }
        }
        d.speech = std::make_unique<SpeechSession>(
            world, speaker, setup != nullptr ? setup->GetRecord().gameType : 0);
    }
    d.speech->Frame(dt);
}

// Fills the record of the match that is handed to the host and kept for later questions. It starts
// from a blank summary, so parts that do not exist now keep their default values.
void GameObj::TakeMatchSummary()
{
    Data& d = *m_data;
    d.lastSummary = MatchSummary();
    d.lastSummary.gameType = Info().GetGameType();
    d.lastSummary.frames = GetTick();
    d.lastSummary.scenario = Info().GetScenarioInfo().GetFileName();
    d.lastSummary.endCode = GetEndCode();
    d.lastSummary.statisticsReported = d.statsReported;
    d.lastSummary.chatLines = d.chatLinesShown;
    d.lastSummary.takeovers = d.takeovers;
    if (const InGameUI* ui = d.gameUI->GetInGameUI())
    {
        const UIWorldInterface::MirrorCounts mirror =
            d.mirror != nullptr ? d.mirror->GetMirrorCounts() : UIWorldInterface::MirrorCounts{};
        d.lastSummary.inGameUI =
            db::Format("%s, mirror %llu entities %llu squads %llu players", ui->Describe().c_str(),
                       static_cast<unsigned long long>(mirror.entities),
                       static_cast<unsigned long long>(mirror.squads),
                       static_cast<unsigned long long>(mirror.players));
    }
    if (const ModUI* modUI = ModUI::Instance())
    {
        d.lastSummary.worldUI = modUI->DescribeWorldSide();
        d.lastSummary.miniMap = modUI->DescribeMiniMap();
        d.lastSummary.commandCard = modUI->DescribeCommandCard();
        d.lastSummary.scriptedHud = modUI->DescribeScriptedHud();
        d.lastSummary.playbackUI = modUI->DescribePlayback();
        d.lastSummary.music = modUI->DescribeMusic();
        d.lastSummary.talkingHead = modUI->DescribeTalkingHead();
        d.lastSummary.scriptedScene = modUI->DescribeScriptedScene();
    }
    d.lastSummary.aiFailures = d.aiFailures;
    // The session's own speech has the latest counts. When the UI did the speaking there is no
    // such session, and the counts kept by UpdateSpeechForFrame stand.
    if (d.speech != nullptr)
    {
        const SpeechManager::Counts speech = d.speech->GetManager().GetCounts();
        KeepSpeechCounts(speech.queued, speech.played);
    }
    d.lastSummary.speechQueued = d.speechQueued;
    d.lastSummary.speechPlayed = d.speechPlayed;
    if (d.world != nullptr)
    {
        d.lastSummary.players = static_cast<uint32_t>(d.world->GetPlayerCount());
        d.lastSummary.squads = static_cast<uint32_t>(d.world->GetSquadCount());
        d.lastSummary.entities = static_cast<uint32_t>(d.world->GetEntityCount());
        d.lastSummary.state = d.world->DescribeMatchState();
        // The line break is added only after existing text: with an empty state and 12 models the
        // result is the single line "render models: wargear render models precached 12".
        d.lastSummary.state +=
            db::Format("%srender models: wargear render models precached %zu",
                       d.lastSummary.state.empty() ? "" : "\n", d.wargearModelsPrecached);
        d.lastSummary.gameOver = d.world->DescribeGameOver();
    }
    if (d.controller != nullptr)
    {
        d.lastSummary.commands = d.controller->GetExecutedCommands();
        d.lastSummary.syncErrors = d.controller->GetSyncErrorCount();
        d.lastSummary.simRate = d.controller->GetSimRate();
        // Other strategies fail this cast, so the checksum and resume fields keep their defaults
        // outside a playback.
        if (const auto* playback =
                dynamic_cast<const PlaybackSynchronization*>(&d.controller->GetStrategy()))
        {
            d.lastSummary.verifiedChecksums = playback->GetComparedChecksums();
            d.lastSummary.resumedAtTick = playback->GetResumeTick();
        }
    }
    GameRecorder* recorder = d.host != nullptr ? d.host->GetRecorder() : nullptr;
    // A recorder may also be present in a live match, so the replay fields are filled for
    // playbacks only.
    if (d.lastSummary.gameType == GT_PLAYBACK && recorder != nullptr)
    {
        d.lastSummary.replayFrames = recorder->GetReadFrameCount();
        d.lastSummary.replayFrameCount = Info().GetReplayHeaderValue();
        d.lastSummary.replayIncomplete = recorder->IsReplayIncomplete();
    }
}

// Refers to the stored summary, which the next shutdown overwrites; copy it to keep it longer.
const MatchSummary& GameObj::GetLastMatchSummary() const
{
    return m_data->lastSummary;
}

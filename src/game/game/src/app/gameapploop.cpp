// The application's frame: Loop, the frame's rendering and its statistics.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <iostream>
#include <string>

#include "engine/base/utf.h"
#include "engine/debug/trace.h"
#include "engine/memory/mmoverloads.h"
#include "engine/murmel/murmel.h"
#include "engine/platform/input.h"
#include "engine/platform/time.h"
#include "engine/platform/window.h"
#include "engine/prismel/device.h"
#include "game/game/src/app/console/console.h"
#include "game/game/src/app/gameapp.h"
#include "game/game/src/app/gameappdata.h"
#include "game/game/src/app/networkmatchsetup.h"
#include "game/game/src/app/uiworldprojection.h"
#include "game/game/src/gameobj/gamenis.h"
#include "game/game/src/gameobj/simulationcontroller.h"
#include "game/gamemodui/modui.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/viz/atmosphereblender.h"
#include "game/viz/shaderstatsdisplay.h"
#include "kits/steam/steamclient.h"
#include "shared/font/fontdb.h"
#include "shared/fx/fxmanager.h"
#include "shared/network/core/networkmanagerinternal.h"
#include "shared/network/internal/interfaces/match/matchinternal.h"

namespace
{
// Caps the frame rate that SubmitFrameStatistics submits: a frame shorter than 0.2 ms (1 / 5000 s)
// still counts as 5000 fps, so a near-empty frame cannot blow up the graph.
constexpr float kMaxFps = 5000.0f;
constexpr uint32_t kClearColour = 0xff000000u;
// Used both ways: it multiplies seconds into microseconds for the channels (0.016 s becomes 16000)
// and divides a clock difference in microseconds back into seconds in RenderFrame.
constexpr float kMicroseconds = 1.0e6f;
constexpr FontDB::Rect kPerformanceTextRect = {0.01f, 0.5f, 0.02f, 0.5f};
constexpr uint32_t kWhite = 0xFFFFFFFFu;

void Submit(StatGraph::Handle channel, float value)
{
    StatGraph::ChannelSubmit(channel, value);
}

// A block that was never created reads as zero seconds, so the statistics can be submitted without
// testing each timer first.
float Seconds(const std::unique_ptr<PerfBlock>& block)
{
    return block != nullptr ? static_cast<float>(block->GetSeconds()) : 0.0f;
}

bool RenderDeviceUsable()
{
    pm::Device* device = pm::Device::Instance();
    return device != nullptr && device->IsUsable();
}
}  // namespace

namespace
{
// What the visual frame reads of the game session.
GameVisFrame::SessionState VisualFrameState(GameObj& session)
{
    GameVisFrame::SessionState state;
    state.visualSideActive = session.HasVisualSide();
    state.paused = session.IsPausedOrPending();
    state.presentationActive = session.IsPresentationActive();
    const GameNIS* nis = session.GetNISController();
    state.hasCinematicController = nis != nullptr;
    state.cinematicPlayerActive = nis != nullptr && nis->IsPlayerActive();
    SimulationController* controller = session.GetController();
    // Without a controller the rate is zero, while ticksPerSecond below is the constant default
    // rate and does not follow the controller.
    state.simRate = controller != nullptr ? controller->GetSimRate() : 0.0f;
    state.ticksPerSecond = SimulationController::kDefaultRate;
    state.ticks = static_cast<int32_t>(session.GetTick());
    state.mainThreadQueue = &session.GetMainThreadQueue();
    return state;
}
}  // namespace

// Runs one frame in a fixed order: quit request, times, pending transition, input, session or
// front end, UI, network, drawing, sound, statistics, UI script. Quit does not leave the function
// early: the frame is finished and the caller learns from the returned running flag whether to go
// on.
bool GameApp::Loop()
{
    Data& d = *m_data;
    ++d.frames;
    d.frameTotal->Start();

    if (Plat::Window::ShutdownRequested())
    {
        const GameObj* session = d.gameObj.get();
        // A session refuses the shutdown in every load state but these three; with no session
        // nothing is refused here. A refused request is only traced, and the window is asked again
        // next frame.
        const bool sessionAllows = session == nullptr ||
                                   session->GetLoadState() == GameObj::LOAD_WaitOthers ||
                                   session->GetLoadState() == GameObj::LOAD_Animatic ||
                                   session->GetLoadState() == GameObj::LOAD_None;
        const bool frontEndRefuses =
            d.mode == MODE_FrontEnd && d.frontEnd != nullptr && !d.frontEnd->CanQuit();
        const bool canShutdown = sessionAllows && !frontEndRefuses && !d.lists.IsAnyLoading();
        dbTracef("GameApp::Loop - shutdown requested (canShutdown=%d)", canShutdown ? 1 : 0);
        if (canShutdown)
        {
            Quit(0);
        }
    }

    // Decided once and kept, so that input, the session, the visual side and the drawing agree on
    // it even if the window loses its focus in mid-frame.
    const bool render = (Plat::Window::IsActive() || d.forceActive) && RenderDeviceUsable();

    // The cap keeps a long stall from reaching the updates as one huge step: whatever the timer
    // measured, at most kMaxFrameTime passes.
    const float realTime = std::min(d.frameTimer.GetDeltaTime(), kMaxFrameTime);
    float gameTime = realTime;
    // A fixed rate wins over a time source and ignores the measured time: at 30 frames a second
    // each frame advances the game by 1/30 s, however long it really took. Only gameTime changes;
    // realTime still drives the input timers and the drawing.
    if (d.fixedFrameRate > 0.0f)
    {
        gameTime = 1.0f / d.fixedFrameRate;
    }
    else if (d.frameTimeSource != nullptr)
    {
        // Starts as the real time, and the result counts only when the source returns true;
        // otherwise gameTime stays the measured time.
        float supplied = realTime;
        if (d.frameTimeSource->GetFrameTime(supplied))
        {
            gameTime = supplied;
        }
    }

    // Comes before the update branches below, which read the mode, the session and the front end
    // afresh, so a change made here already holds for this frame's update.
    RunPendingTransition();

    // Headless, a developer types console commands on standard input.
    if (Console* console = Console::Instance(); console != nullptr && console->IsDevEnabled())
    {
        // The flag, not the pointer, guards the creation: once the else branch has dropped the
        // bridge, none is made again while the flag stands. That is why the pointer is tested
        // before the pump.
        if (!d.consoleInputStarted)
        {
            d.consoleInputStarted = true;
            // A background run reading its terminal gets a read error instead of a stop.
            std::signal(SIGTTIN, SIG_IGN);
            d.consoleInput = std::make_unique<ConsoleStdinBridge>(STDIN_FILENO);
        }
        if (d.consoleInput != nullptr)
        {
            d.consoleInput->Pump(*console, std::cout);
        }
    }
    else
    {
        d.consoleInput.reset();
    }

    d.timeSinceKeyboardInput += realTime;
    d.timeSinceMouseInput += realTime;

    if (render)
    {
        if (d.overlayMovie != nullptr && d.overlayMovie->IsVisible())
        {
            // The loading overlay takes the events first; only a match's loading screen lets
            // the others reach the game below.
            InputHandlerStack* stack =
                d.overlayPassesInput ? InputHandlerStack::Instance() : nullptr;
            Plat::InputEvent event;
            while (Plat::Input::PopEvent(event))
            {
                // The event has already left the queue here: when the overlay does not take it and
                // the stack is null, it is dropped.
                if (!d.overlayMovie->OnInputEvent(event, false, false) && stack != nullptr)
                {
                    stack->DispatchEvent(event);
                }
            }
        }
        else if (InputHandlerStack* stack = InputHandlerStack::Instance())
        {
            stack->DispatchEvents();
        }
    }

    UpdateMatchState();

    if (FXManager* effects = FXManager::Instance())
    {
        effects->BeginFrame();
    }

    if (d.mode == MODE_FrontEnd && d.frontEnd != nullptr)
    {
        // Remembered for RenderFrame, which clears the target for a front-end frame. When neither
        // branch runs, the value of the earlier frame stays.
        d.frontEndFrame = true;
        d.frontEnd->Update(render, gameTime);
    }
    else if (d.mode == MODE_Game && d.gameObj != nullptr)
    {
        d.frontEndFrame = false;
        d.visFrame.PreFrame(d.gameObj->HasVisualSide());
        d.gameTimer->Start();
        d.gameObj->Update(render, d.overlayShown, gameTime);
        d.gameTimer->Stop();
        if (render)
        {
            d.visualTimer->Start();
            // Must follow the session's update, since the state is read from the session at this
            // point and would otherwise be one frame old.
            d.visFrame.Frame(d.visualSide, gameTime, VisualFrameState(*d.gameObj));
            d.visualTimer->Stop();
        }
        if (d.presentation != nullptr)
        {
            d.presentation->OnFrameEnd();
        }
    }

    if (AtmosphereBlender* blender = GetBlender())
    {
        blender->UpdateBlend(gameTime);
    }

    if (d.uiUpdate)
    {
        // A visible overlay takes the whole UI update: the movie manager's movies do not advance
        // until it is hidden.
        if (d.overlayMovie != nullptr && d.overlayMovie->IsVisible())
        {
            d.overlayMovie->Update(gameTime);
        }
        else if (SFMovieManager* movies = SFMovieManager::Instance())
        {
            movies->Update(gameTime);
        }
    }

    if (d.mode == MODE_FrontEnd && d.frontEnd != nullptr)
    {
        d.frontEnd->UpdateSecond(gameTime);
    }

    if (Net::NetworkManager* network = Net::NetworkManager::Get())
    {
        network->Update();
        // The match report's post outcome, for the run's summary.
        if (Net::StatsInterface* stats = network->GetStatsInterface();
            stats != nullptr && d.lastReportSubmission != 0)
        {
            d.lastReportPost = stats->GetPostState(d.lastReportSubmission);
        }
        d.startupInvitation.Poll(network, SteamKit::IsOnlineServiceConfigured());
        NetworkMatchSetup::Step();
    }

    if (render)
    {
        // Must come before SubmitRenderStatistics, which reads the render timer and the swap time
        // that this call sets.
        RenderFrame(realTime);
        if (d.uiUpdate)
        {
            ++d.renderedFrames;
        }
        SubmitRenderStatistics();
    }
    else if (d.overlayMovie != nullptr)
    {
        // Nothing is drawn, yet while an overlay movie exists an empty scene is still presented.
        // The outcome goes to presentFailed, so the next RenderFrame knows whether to recover the
        // device.
        if (pm::Device* device = pm::Device::Instance(); device != nullptr && device->BeginScene())
        {
            device->EndScene();
            d.presentFailed = !device->Present();
        }
    }

    if (murmel::initialized())
    {
        // With a fixed frame rate the program's clock is the frame count (a capture, a
        // repeatable run): sounds end on it too.
        murmel::update(d.fixedFrameRate > 0.0f ? gameTime : realTime);
        const murmel::Info info = murmel::getInfo();
        Submit(d.channels[STAT_SoundMurmelCpu], info.murmelCpu);
        Submit(d.channels[STAT_SoundDriverCpu], info.driverCpu);
        Submit(d.channels[STAT_SoundTotalCpu], info.totalCpu);
        Submit(d.channels[STAT_SoundUsedVoices], static_cast<float>(info.usedVoices));
        Submit(d.channels[STAT_SoundLowIntensityMusic], info.lowIntensityMusic);
        Submit(d.channels[STAT_SoundHighIntensityMusic], info.highIntensityMusic);
        Submit(d.channels[STAT_SoundVuMeter], info.vuMeter);
    }

    // Stopped before the statistics read it, and before the UI script runs, so the script's own
    // work does not count as frame time.
    d.frameTotal->Stop();
    SubmitFrameStatistics(gameTime);

    // A UI script plays the player's part after the frame is drawn: its events are seen after
    // the next poll, and its shots show the frame just drawn. Its world steps aim through the
    // running match's camera.
    if (d.uiDriver != nullptr)
    {
        UpdateUIWorldProjection(*d.uiDriver, d.gameObj, d.mode == MODE_Game);
    }
    // A driver that has already failed is not run again. It gets the session's tick, or -1 when
    // there is no session.
    if (d.uiDriver != nullptr && !d.uiDriver->HasFailed() &&
        !d.uiDriver->RunFrame(d.gameObj != nullptr ? static_cast<int32_t>(d.gameObj->GetTick())
                                                   : -1))
    {
        Quit(kExitUIScriptFailed);
    }

    // The frame limit counts the frames of a started front end: however long its start work
    // takes on the loader thread, the limited run sees the front end at work.
    if (d.mode == MODE_FrontEnd && (d.frontEnd == nullptr || !d.frontEnd->IsStarting()))
    {
        ++d.frontEndFrames;
        // A limit of zero or less means no limit. With a limit of 3 the third counted frame quits;
        // the test of the running flag keeps an application that is already stopping from being
        // told again.
        if (d.frontEndFrameLimit > 0 && d.frontEndFrames >= d.frontEndFrameLimit && d.running)
        {
            dbTracef("APP -- %d front-end frames run (switch 'frontendframes'), quitting",
                     d.frontEndFrames);
            Quit(0);
        }
    }
    return d.running;
}

// Copies the network match's state into the shared data. With no network, no match or no
// connection the state is 1.
void GameApp::UpdateMatchState()
{
    Net::NetworkManagerInternal* network = Net::NetworkManagerInternal::Get();
    const Net::MatchInternal* match = network != nullptr ? network->GetMatch() : nullptr;
    const int32_t state = match != nullptr && match->IsConnected() ? match->GetMatchState() : 1;
    // The state is worked out before the lock is taken, so the mutex is held only for the
    // assignment.
    const std::lock_guard<Plat::RecursiveMutex> lock(m_data->mutex);
    m_data->matchState = state;
}

// Draws from back to front: front end, movies and overlay first, then the console, the graphs and
// the debug text. Each exit after the timer's start has to stop it, and each scene begun has to be
// ended before Present.
void GameApp::RenderFrame(float frameTime)
{
    Data& d = *m_data;
    pm::Device* device = pm::Device::Instance();
    if (device == nullptr)
    {
        return;
    }
    d.renderTimer->Start();
    // Set when the last Present failed or the last scene could not begin; the device is given the
    // chance to recover before a new scene is tried.
    if (d.presentFailed)
    {
        device->Recover();
    }
    // Without a scene there is nothing to end or present. The flag makes the next frame try a
    // recovery, and swapTime keeps the value of an earlier frame.
    if (!device->BeginScene())
    {
        d.renderTimer->Stop();
        d.presentFailed = true;
        return;
    }
    const bool overlayVisible = d.overlayMovie != nullptr && d.overlayMovie->IsVisible();
    // A match frame without a visible overlay is not cleared here.
    if (d.frontEndFrame || overlayVisible)
    {
        device->Clear(pm::kClearColour | pm::kClearDepth | pm::kClearStencil, kClearColour, 1.0f,
                      0);
    }
    if (d.uiUpdate)
    {
        // Asks whether the overlay exists, not whether it is visible. With a session in any load
        // state but the animatic, the overlay then replaces the front end and the movies; during
        // an animatic the movies are drawn instead.
        const bool overlayOnly = d.overlayMovie != nullptr && d.gameObj != nullptr &&
                                 d.gameObj->GetLoadState() != GameObj::LOAD_Animatic;
        if (overlayOnly)
        {
            d.overlayMovie->Render();
        }
        else
        {
            if (d.mode == MODE_FrontEnd && d.frontEnd != nullptr)
            {
                d.frontEnd->Render();
            }
            if (SFMovieManager* movies = SFMovieManager::Instance())
            {
                movies->RenderLayers();
                movies->RenderTopMovie();
            }
            // Without a match the overlay (the restarting screen) lies over the front end.
            if (overlayVisible && d.gameObj == nullptr)
            {
                d.overlayMovie->Render();
            }
        }
    }
    if (Console* console = Console::Instance(); console != nullptr && console->IsDrawing())
    {
        console->Render(frameTime);
    }
    StatGraph::Render(d.statGraphShown);
    ShaderStatsDisplay::Advance(frameTime);
    if (FontDB* fonts = FontDB::Instance())
    {
        fonts->BeginRender();
        if (PerformanceRecorder::IsDebugDisplayOn())
        {
            std::string report;
            d.performanceRecorder.Report(report);
            const std::u16string text = base::Utf8ToUtf16("PerformanceRecorder:\n" + report);
            fonts->DrawText(kPerformanceTextRect, text, "", kWhite, false, false);
        }
        fonts->EndRender();
    }
    device->EndScene();
    // Only Present is timed, so that SubmitRenderStatistics can tell the drawing from the wait for
    // the swap.
    const int64_t swapStart = Plat::Time::GetClock().NowMicroseconds();
    d.presentFailed = !device->Present();
    d.swapTime =
        static_cast<float>(Plat::Time::GetClock().NowMicroseconds() - swapStart) / kMicroseconds;
    d.renderTimer->Stop();
}

// Submits what the frame just drawn cost: device counts, the timers in microseconds, effects and
// memory.
void GameApp::SubmitRenderStatistics()
{
    Data& d = *m_data;
    if (pm::Device* device = pm::Device::Instance())
    {
        const pm::RenderStats& stats = device->GetRenderStats();
        Submit(d.channels[STAT_Triangles], static_cast<float>(stats.triangles));
        Submit(d.channels[STAT_TextureChanges], static_cast<float>(stats.textureChanges));
        Submit(d.channels[STAT_Vertices], static_cast<float>(stats.vertices));
        Submit(d.channels[STAT_DynamicVertices], static_cast<float>(stats.dynamicVertices));
        Submit(d.channels[STAT_SkinnedVertices], static_cast<float>(stats.skinnedVertices));
    }
    const float render = Seconds(d.renderTimer);
    Submit(d.channels[STAT_GameObj], Seconds(d.gameTimer) * kMicroseconds);
    Submit(d.channels[STAT_GameVis], Seconds(d.visualTimer) * kMicroseconds);
    Submit(d.channels[STAT_ScreenUpdate], render * kMicroseconds);
    // The render timer includes the swap, so it is taken off: 16 ms of rendering with a 10 ms swap
    // leaves 6000 microseconds. When no scene began, swapTime is from an earlier frame and may
    // exceed the render time; the floor of zero catches that.
    Submit(d.channels[STAT_LoopRender], std::max(render - d.swapTime, 0.0f) * kMicroseconds);
    Submit(d.channels[STAT_SwapBuffers], d.swapTime * kMicroseconds);
    if (FXManager* effects = FXManager::Instance();
        effects != nullptr && d.gameObj != nullptr && d.gameObj->HasVisualSide())
    {
        effects->SubmitStats();
    }
    const MMAllocationStats memory = MMOverloads::GetStatistics();
    Submit(d.channels[STAT_MemSizeCurrent], static_cast<float>(memory.currentBytes));
    Submit(d.channels[STAT_MemSizeMax], static_cast<float>(memory.peakBytes));
    Submit(d.channels[STAT_MemAllocCurrent], static_cast<float>(memory.currentAllocations));
    Submit(d.channels[STAT_MemAllocMax], static_cast<float>(memory.peakAllocations));
}

// Expects the frame timer to be stopped. The frame time goes in before its channel's average is
// read back.
void GameApp::SubmitFrameStatistics(float gameTime)
{
    Data& d = *m_data;
    const float t = Seconds(d.frameTotal);
    // A zero time gives 0 fps instead of a division by zero; 0.1 ms would give 10000 and is cut to
    // 5000.
    const float fps = t > 0.0f ? std::min(1.0f / t, kMaxFps) : 0.0f;
    Submit(d.channels[STAT_Fps], fps);
    Submit(d.channels[STAT_FrameTime], t * kMicroseconds);
    StatGraph::Channel frameTime;
    if (StatGraph::GetChannel(d.channels[STAT_FrameTime], frameTime) && frameTime.average > 0.0f)
    {
        // Derived from the average time, not by averaging the rates: frames of 10 ms and 30 ms,
        // weighted alike, average 20 ms and give 50 fps, where the mean of 100 and 33.3 would
        // claim about 67.
        Submit(d.channels[STAT_FpsAverage], kMicroseconds / frameTime.average);
    }
    Submit(d.channels[STAT_GameDeltaTime], gameTime);
    // The recorder is fed only in this load state, so frames spent in the other load states do not
    // enter its figures.
    if (d.mode == MODE_Game && d.gameObj != nullptr &&
        d.gameObj->GetLoadState() == GameObj::LOAD_None)
    {
        Submit(d.channels[STAT_SimTicks], static_cast<float>(d.gameObj->GetTick()));
        d.performanceRecorder.Update();
    }
    // Needs the previous frame's rate, so it has to come before the line that overwrites it: 60
    // fps followed by 45 submits 15.
    Submit(d.channels[STAT_FpsDelta], std::fabs(fps - d.previousFrameRate));
    d.previousFrameRate = fps;
}

// Switching the music channels on also brings up the graph display, as they would not be seen
// without it; switching them off leaves the display as it is. The in-game UI, when there is one,
// gets the same flag.
void GameApp::ToggleMusicGraphs()
{
    Data& d = *m_data;
    d.musicGraphs = !d.musicGraphs;
    if (d.musicGraphs)
    {
        d.statGraphShown = true;
    }
    StatGraph::ChannelEnable(d.channels[STAT_SoundLowIntensityMusic], d.musicGraphs);
    StatGraph::ChannelEnable(d.channels[STAT_SoundHighIntensityMusic], d.musicGraphs);
    if (ModUI* ui = ModUI::Instance())
    {
        ui->SetMusicGraphs(d.musicGraphs);
    }
}

// Unlike the music toggle, this changes only the channel and does not bring up the graph display.
void GameApp::ToggleSoundLevelGraph()
{
    Data& d = *m_data;
    d.soundLevelGraph = !d.soundLevelGraph;
    StatGraph::ChannelEnable(d.channels[STAT_SoundVuMeter], d.soundLevelGraph);
}

void GameApp::ToggleNetworkQueueGraphs()
{
    // No flag is stored: the first channel's state decides for the whole group, so channels that
    // were switched one by one fall into step again.
    const bool on = !StatGraph::ChannelEnabled("netTargetQueue");
    if (on)
    {
        m_data->statGraphShown = true;
    }
    for (const char* name : {"netTargetQueue", "netRemoteQueue", "netLocalQueue",
                             "netPerfectPeriod", "netTargetPeriod", "simRate"})
    {
        StatGraph::ChannelEnable(name, on);
    }
    StatGraph::ChannelEnable("netCurrentPeriod", true);
}

bool GameApp::IsStatGraphShown() const
{
    return m_data->statGraphShown;
}

// Counts the frames that Loop ran in front-end mode, leaving out those during which the front end
// was still starting.
int32_t GameApp::GetFrontEndFrameCount() const
{
    return m_data->frontEndFrames;
}

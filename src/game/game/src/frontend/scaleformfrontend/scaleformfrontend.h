#pragma once

// The Flash front end. Starting it runs its start work (StartWork) on a loader thread
// (ScaleformLoadThread) while the frames only poll it; then it begins its load list
// (FEHelpers::LoadingScreenHelper), stepped once per front-end frame; when the list is done the
// front end shows its main menu. A failed start work quits the program (from the main thread).
// Headless there is no menu to choose from: it waits until the program quits. While started it
// is the front end's message-box manager, whose boxes and monitors it updates every frame.
// Main thread.

#include <atomic>
#include <cstdint>
#include <memory>

#include "game/game/src/frontend/scaleformfrontend/femessageboxmanager.h"
#include "game/game/src/frontend/scaleformfrontend/frontend.h"
#include "game/game/src/frontend/scaleformfrontend/loadingscreenhelper.h"
#include "game/game/src/frontend/scaleformfrontend/modaltracker.h"

class ScaleformFrontEnd : public FrontEnd
{
public:
    enum State : int32_t
    {
        kStateIdle = 0,
        kStateLoading = 1,
        kStateMainMenu = 2,
        kStateFailed = 3,
        kStateShut = 4,
        kStateStarting = 5,  // the start work runs on the loader thread
    };

    ScaleformFrontEnd();
    ~ScaleformFrontEnd() override;

    bool Start(int32_t reason, const ScenarioInfo* scenario) override;
    void Shutdown(int32_t reason) override;
    void Update(bool render, float seconds) override;
    void UpdateSecond(float seconds) override;
    void Render() override;
    void Quit() override;
    bool CanQuit() override;
    bool IsStarting() const override { return m_loadTask != nullptr; }
    void Precache() override;

    State GetState() const { return m_state; }
    int32_t GetStartReason() const { return m_startReason; }
    int32_t GetPrecacheCount() const { return m_precaches.load(); }
    MessageBoxManager& GetMessageBoxes() { return m_messageBoxes; }
    ModalTracker& GetModalTracker() { return m_modal; }

    // The front end's start work for a start reason, on the loader thread: reasons 2 and 9
    // precache the front end's resources; 1, 5 and 6 need nothing more; any other resets the
    // mod setup (failing with the exit code -24) and precaches unless it is 6 or 7. The main
    // thread touches neither the mod setup nor the precache while it runs.
    bool StartWork(int32_t reason);

private:
    class ScaleformLoadThread;

    State m_state = kStateIdle;
    int32_t m_startReason = 0;
    std::atomic<int32_t> m_precaches{0};
    std::unique_ptr<FEHelpers::LoadingScreenHelper> m_loading;
    ModalTracker m_modal;
    FEMessageBoxManager m_messageBoxes{&m_modal};
    std::atomic<int32_t> m_startExitCode{0};  // set by a failed start work
    // Last: destroyed (and so joined) before everything its work touches.
    std::unique_ptr<ScaleformLoadThread> m_loadTask;
};

class ScaleformFrontEndFactory : public FrontEndFactory
{
public:
    std::unique_ptr<FrontEnd> Create() override;
};

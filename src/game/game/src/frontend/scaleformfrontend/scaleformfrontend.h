#pragma once

// The Flash front end. Starting it begins its load list (FEHelpers::LoadingScreenHelper),
// stepped once per front-end frame; when the list is done the front end shows its main menu.
// Headless there is no menu to choose from: it waits until the program quits. While started it
// is the front end's message-box manager, whose boxes and monitors it updates every frame.
// Main thread.

#include <cstdint>
#include <memory>

#include "game/game/src/app/monitors/messageboxmanager.h"
#include "game/game/src/frontend/scaleformfrontend/frontend.h"
#include "game/game/src/frontend/scaleformfrontend/loadingscreenhelper.h"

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
    void Precache() override;

    State GetState() const { return m_state; }
    int32_t GetStartReason() const { return m_startReason; }
    int32_t GetPrecacheCount() const { return m_precaches; }
    MessageBoxManager& GetMessageBoxes() { return m_messageBoxes; }

private:
    State m_state = kStateIdle;
    int32_t m_startReason = 0;
    int32_t m_precaches = 0;
    std::unique_ptr<FEHelpers::LoadingScreenHelper> m_loading;
    MessageBoxManager m_messageBoxes;
};

class ScaleformFrontEndFactory : public FrontEndFactory
{
public:
    std::unique_ptr<FrontEnd> Create() override;
};

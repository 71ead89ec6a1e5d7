#pragma once

#include <cstdint>
#include <string>

#include "engine/platform/application.h"

// The one application object of the program. At this stage it brings up the logs, runs an
// empty front end for a fixed number of frames and quits; the full start-up lists, front end
// and game session grow on these same operations.
class GameApp : public Plat::App::Application
{
public:
    // Frames the empty front end runs before it quits by itself.
    static constexpr int32_t kEmptyFrontEndFrames = 60;

    GameApp();
    ~GameApp() override;
    GameApp(const GameApp&) = delete;
    GameApp& operator=(const GameApp&) = delete;

    static GameApp* Instance();

    // Application operations, in the platform's slot order.
    const char* GetApplicationName() override;
    int Init() override;
    int Shutdown() override;
    int Run() override;
    void ShutdownDevices() override;
    void Restart(int kind) override;
    bool Loop() override;
    bool ShouldSleepWhenInactive() override;
    bool IsRestartRequested() override;
    void ClearRestartRequest() override;
    bool IsForceActive() override;

    // Ends the frame loop; the exit code becomes Shutdown's result.
    void Quit(int32_t exitCode);

    int32_t GetFrameCount() const { return m_frames; }
    const std::string& GetTracePath() const { return m_tracePath; }
    const std::string& GetLocale() const { return m_locale; }

private:
    bool m_running = false;
    bool m_restartRequested = false;
    bool m_forceActive = false;
    int32_t m_restartKind = 0;
    int32_t m_exitCode = 0;
    int32_t m_frames = 0;
    std::string m_tracePath;
    std::string m_locale;
};

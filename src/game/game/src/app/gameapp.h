#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/platform/application.h"
#include "engine/util/filepathlogger.h"
#include "game/game/src/app/appinitlists.h"

class MiniDmpSender;

// The one application object of the program. At this stage Init loads the "GlobalInit" list
// and Shutdown unloads it, Run loads "LoadDevicesInit" and ShutdownDevices unloads it, and
// an empty front end runs for a fixed number of frames and quits; the front end and the game
// session grow on these same operations.
class GameApp : public Plat::App::Application
{
public:
    // Frames the empty front end runs before it quits by itself.
    static constexpr int32_t kEmptyFrontEndFrames = 60;
    // Exit codes of the start-up.
    static constexpr int32_t kExitGlobalInitFailed = 1;
    static constexpr int32_t kExitDevicesFailed = 2;

    GameApp();
    ~GameApp() override;
    GameApp(const GameApp&) = delete;
    GameApp& operator=(const GameApp&) = delete;

    static GameApp* Instance();
    // The process's crash-report sender: database "AFL2", application "AFL2", version
    // "0.0.0.0", identifier "AppIdNil", flags 0x2016.
    static MiniDmpSender& GetCrashSender();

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
    // A comment line in the file lists of the switch "filelog"; nothing without it.
    void AddFileLogComment(const char* text);

    AppInitLists& GetInitLists() { return m_lists; }
    bool IsDeveloperMode() const { return m_developerMode; }
    FilePathLogger* GetFileLogger() const { return m_fileLogger.get(); }
    int32_t GetFrameCount() const { return m_frames; }
    const std::string& GetTracePath() const { return m_tracePath; }
    const std::string& GetLocale() const { return m_locale; }

private:
    bool InitGlobal();

    AppInitLists m_lists;
    bool m_developerMode = false;
    std::unique_ptr<FilePathLogger> m_fileLogger;
    bool m_running = false;
    bool m_restartRequested = false;
    bool m_forceActive = false;
    int32_t m_restartKind = 0;
    int32_t m_exitCode = 0;
    int32_t m_frames = 0;
    std::string m_tracePath;
    std::string m_locale;
};

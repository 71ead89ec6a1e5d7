#include "game/game/src/app/gameapp.h"

#include <sys/stat.h>

#include "engine/debug/content.h"
#include "engine/debug/crash.h"
#include "engine/debug/trace.h"
#include "engine/platform/file.h"
#include "engine/platform/fpu.h"
#include "engine/platform/options.h"
#include "engine/platform/time.h"

namespace
{
GameApp* s_instance = nullptr;

constexpr const char* kLogFolder = "Logfiles/";

// The log folder under the user storage folder; "logs" on the command line moves it.
std::string LogFolder()
{
    const char* option = Plat::Options::Get("logs");
    std::string folder = (option != nullptr && option[0] != '\0')
                             ? std::string(option)
                             : Plat::File::GetPathUserStorage() + kLogFolder;
    if (folder.back() != '/')
    {
        folder += '/';
    }
    ::mkdir(folder.c_str(), 0755);
    return folder;
}
}  // namespace

GameApp::GameApp()
{
    s_instance = this;
}

GameApp::~GameApp()
{
    if (s_instance == this)
    {
        s_instance = nullptr;
    }
}

GameApp* GameApp::Instance()
{
    return s_instance;
}

const char* GameApp::GetApplicationName()
{
    return "Ashfall II - Vendrake";
}

int GameApp::Init()
{
    dbTrace::SetClock([] { return static_cast<int64_t>(Plat::Time::GetTimeMilliseconds()); });
    const std::string logs = LogFolder();
    m_tracePath = logs + "trace.txt";
    dbTrace::OpenTraceFile(m_tracePath);
    dbContent::OpenLog(logs + "warnings.txt");
    dbCrash::SetCrashFolder(logs);
    m_forceActive = Plat::Options::Exist("forceactive");
    dbTracef("APP -- Init");
    return 0;
}

int GameApp::Shutdown()
{
    dbTracef("APP -- Shutdown, exit code %d", m_exitCode);
    dbContent::CloseLog();
    dbTrace::CloseTraceFile();
    return m_exitCode;
}

int GameApp::Run()
{
    // Starting the devices puts the floating-point unit into the program's state, the one
    // every frame then checks for.
    Plat::Fpu::Write(Plat::Fpu::Wanted());
    dbTracef("APP -- Run: starting the front end");
    m_running = true;
    return 0;
}

void GameApp::ShutdownDevices()
{
    dbTracef("APP -- Devices shut down after %d frames", m_frames);
}

void GameApp::Restart(int kind)
{
    dbTracef("GameApp::Restart(%d)", kind);
    m_running = false;
    m_restartRequested = true;
    m_restartKind = kind;
}

bool GameApp::Loop()
{
    ++m_frames;
    if (m_frames >= kEmptyFrontEndFrames)
    {
        Quit(0);
    }
    return m_running;
}

bool GameApp::ShouldSleepWhenInactive()
{
    return true;
}

bool GameApp::IsRestartRequested()
{
    return m_restartRequested;
}

void GameApp::ClearRestartRequest()
{
    m_restartRequested = false;
}

bool GameApp::IsForceActive()
{
    return m_forceActive;
}

void GameApp::Quit(int32_t exitCode)
{
    m_exitCode = exitCode;
    m_running = false;
}

#include "game/game/src/app/gameapp.h"

#include "engine/debug/crash.h"
#include "engine/debug/trace.h"
#include "engine/platform/fpu.h"
#include "engine/platform/time.h"
#include "game/game/src/app/appconfig.h"
#include "game/game/src/app/appinit.h"
#include "game/game/src/app/appswitches.h"
#include "game/game/src/app/userfolders.h"
#include "kits/crashreporter/minidmpsender.h"

namespace
{
GameApp* s_instance = nullptr;

constexpr const char* kCrashVersion = "AFL2.3.19.6123";
constexpr int kExeVersionMajor = 3;
constexpr int kExeVersionMinor = 19;
constexpr const char* kBuild = "6123";
}  // namespace

GameApp::GameApp()
{
    s_instance = this;
    db::CrashSetSender(&GetCrashSender());
    db::CrashSetVersion(kCrashVersion);
    m_lists.RegisterSteps(AppInitLists::Context{&m_developerMode, &m_fileLogger});
}

GameApp::~GameApp()
{
    db::CrashSendShutdownCrashReport();
    if (s_instance == this)
    {
        db::CrashSetSender(nullptr);
        s_instance = nullptr;
    }
}

GameApp* GameApp::Instance()
{
    return s_instance;
}

MiniDmpSender& GameApp::GetCrashSender()
{
    // Built on first use, during the construction of the application object, so it outlives
    // that object.
    static MiniDmpSender sender("AFL2", "AFL2", "0.0.0.0", "AppIdNil", 0x2016);
    return sender;
}

const char* GameApp::GetApplicationName()
{
    return "Ashfall II - Vendrake";
}

int GameApp::Init()
{
    dbTrace::SetClock([] { return static_cast<int64_t>(Plat::Time::GetTimeMilliseconds()); });
    if (!InitGlobal())
    {
        m_exitCode = kExitGlobalInitFailed;
        return kExitGlobalInitFailed;
    }
    return 0;
}

bool GameApp::InitGlobal()
{
    m_developerMode = AppSwitches::Exist("dev");
    InitList::Manager& global = m_lists.Get(AppInitLists::kGlobalInit);
    if (!global.LoadAll())
    {
        // The outer loop does not call Shutdown after a failed Init: what did start is
        // stopped here, so the logs are closed and nothing is left half set up.
        dbTracef("APP -- '%s' failed at '%s'", global.GetName().c_str(),
                 global.GetFailedEntryName().c_str());
        global.Unload();
        return false;
    }
    if (AppConfig* config = AppConfig::Instance())
    {
        m_locale = config->GetLocaleName();
    }
    m_tracePath = UserFolders::GetFolder("LOG") + AppInit::kTraceFileName;
    dbTracef("GAME -- Ashfall 2, EXE Version: %d.%d, Build %s", kExeVersionMajor, kExeVersionMinor,
             kBuild);
    AddFileLogComment("[APP START]");
    return true;
}

int GameApp::Shutdown()
{
    dbTracef("APP -- Shutdown, exit code %d", m_exitCode);
    AddFileLogComment("[APP STOP]");
    m_lists.Get(AppInitLists::kGlobalInit).Unload();
    return m_exitCode;
}

int GameApp::Run()
{
    if (!m_lists.Get(AppInitLists::kLoadDevicesInit).LoadAll())
    {
        m_exitCode = kExitDevicesFailed;
        return kExitDevicesFailed;
    }
    m_forceActive = AppSwitches::Exist("forceactive");
    AddFileLogComment("[APP RUN]");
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
    m_lists.Get(AppInitLists::kLoadDevicesInit).Unload();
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

void GameApp::AddFileLogComment(const char* text)
{
    if (m_fileLogger != nullptr)
    {
        m_fileLogger->AddComment(text);
    }
}

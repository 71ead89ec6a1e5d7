#include "game/game/src/app/gameapp.h"

#include <sys/stat.h>

#include <optional>
#include <string>

#include "engine/debug/content.h"
#include "engine/debug/crash.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/archivemanager.h"
#include "engine/localizer/localizer.h"
#include "engine/platform/file.h"
#include "engine/platform/fpu.h"
#include "engine/platform/options.h"
#include "engine/platform/time.h"
#include "engine/util/configfile.h"

namespace
{
GameApp* s_instance = nullptr;

constexpr const char* kLogFolder = "Logfiles/";
constexpr const char* kEngineSettingsFile = "Lumenar.ini";
constexpr const char* kLocaleFile = "Locale.ini";
constexpr const char* kDefaultLocale = "english";
constexpr int32_t kDataArchivePriority = 200;
constexpr int32_t kDataFolderPriority = 100;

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
// The engine settings file of the installation; missing keys keep their defaults.
void LoadEngineSettings(ConfigFile& settings)
{
    if (!settings.Load(kEngineSettingsFile))
    {
        dbTracef("APP -- No engine settings: %s", settings.GetLastError().c_str());
    }
}

// Mounts the game data under "DATA" from the engine settings' archive and folder lists.
void MountGameData(const ConfigFile& settings)
{
    const auto lookup = [&settings](const std::string& key) -> std::optional<std::string> {
        std::string value;
        if (!settings.GetString(key.c_str(), value))
        {
            return std::nullopt;
        }
        return value;
    };
    if (!fs::ArchiveManager::MountFromSettings("DATA", lookup, kDataArchivePriority,
                                               kDataFolderPriority))
    {
        dbTracef("APP -- Some game data could not be mounted");
    }
}

// "Locale.ini", section "locale", key "lang"; english when absent.
std::string ReadLocaleName()
{
    ConfigFile localeFile;
    std::string locale = kDefaultLocale;
    if (localeFile.Load(kLocaleFile) && localeFile.SelectSection("locale"))
    {
        localeFile.GetString("lang", locale);
    }
    return locale;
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

    ConfigFile engineSettings;
    LoadEngineSettings(engineSettings);
    MountGameData(engineSettings);

    m_locale = ReadLocaleName();
    Localizer::SetLocale(m_locale);
    const std::string table = "GameAssets/Locale/" + m_locale;
    if (!Localizer::ResLoad(table))
    {
        dbTracef("Game Init - Unable to load any localized text from '%s'!", table.c_str());
        return 1;
    }
    dbTracef("APP -- Locale '%s' loaded from '%s'", m_locale.c_str(), table.c_str());
    return 0;
}

int GameApp::Shutdown()
{
    dbTracef("APP -- Shutdown, exit code %d", m_exitCode);
    Localizer::ResUnload();
    fs::ArchiveManager::Shutdown();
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

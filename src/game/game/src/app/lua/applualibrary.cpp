/*
 * Gives Lua scripts a set of named functions that act on the application, the stat graphs, the
 * command line and the localizer. CreateOnce builds the single library object, whose constructor
 * joins the library registry; Register then binds the names into a script state. Most bound
 * methods look up the application when called and do nothing, or return a neutral value, while
 * there is none. The object itself keeps only the stat graph file sink and the profile series,
 * which all states bound to it share.
 */
#include "game/game/src/app/lua/applualibrary.h"

#include <lua.hpp>

#include "engine/localizer/localizer.h"
#include "engine/platform/options.h"
#include "engine/platform/time.h"
#include "engine/util/statgraph.h"
#include "engine/velloc/lualibman.h"
#include "game/game/src/app/appconfig.h"
#include "game/game/src/app/console/performancerecorder.h"
#include "game/game/src/app/console/statgraphsinks.h"
#include "game/game/src/app/gameapp.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/app/lua/gamelib.h"
#include "game/game/src/frontend/scaleformfrontend/frontend.h"
#include "game/game/src/gameobj/gameobj.h"
#include "game/gamemod/scripting/lualocalizer.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
AppLuaLibrary* g_library = nullptr;

// Flips the UI update and makes the visual side follow it, so the two agree afterwards even if
// they differed before. With the UI off and the visual side on, as the other toggle can leave
// them, one call turns both on. Returning 0 tells Lua that there are no results.
int RenderToggle(lua_State*)
{
    if (GameApp* app = GameApp::Instance())
    {
        const bool on = !app->GetUIUpdate();
        app->SetUIUpdate(on);
        app->SetVisualSide(on);
    }
    return 0;
}

int NoRenderWithUpdateToggle(lua_State*)
{
    if (GameApp* app = GameApp::Instance())
    {
        app->SetUIUpdate(!app->GetUIUpdate());
        // Forced on rather than flipped, so this toggle also brings back a visual side that
        // RenderToggle switched off.
        app->SetVisualSide(true);
    }
    return 0;
}

const LuaBinding::StaticBound kDeveloperRaw[] = {
    {"render", &RenderToggle},
    {"norenderwithupdate_toggle", &NoRenderWithUpdateToggle},
};
constexpr size_t kDeveloperRawCount = sizeof(kDeveloperRaw) / sizeof(kDeveloperRaw[0]);

}  // namespace

void AppLuaLibrary::CreateOnce()
{
    // A function-local object: the library registry it joins is made while it is constructed,
    // so the registry outlives it at exit.
    static AppLuaLibrary library;
    // Set only once construction has finished, so Instance returns null until the first
    // CreateOnce. Later calls store the same address again.
    g_library = &library;
}

AppLuaLibrary* AppLuaLibrary::Instance()
{
    return g_library;
}

AppLuaLibrary::AppLuaLibrary()
{
    LuaLibMan::AddLibrary(kName, this);
}

AppLuaLibrary::~AppLuaLibrary()
{
    // The stat graph was given a raw pointer to the sink, so it has to let go before the member
    // m_fileSink is destroyed.
    if (m_fileSinkRegistered)
    {
        StatGraph::Unregister(m_fileSink.get());
    }
    LuaLibMan::RemLibrary(kName, this);
}

bool AppLuaLibrary::Register(Velloc& state)
{
    return RegisterWith(state, LuaGame::IsDeveloper());
}

// Takes the developer flag as an argument, so the set of names is decided by the caller; Register
// passes the game's own setting.
bool AppLuaLibrary::RegisterWith(Velloc& state, bool developer)
{
    // Ties a script name to a member function of this object and stores the binding in the state.
    auto bind = [&](const char* name, auto method)
    { StoreLuaBindingObj(state, LuaBinding::Bind(state, name, this, method)); };
    bind("restart", &AppLuaLibrary::Restart);
    bind("quit", &AppLuaLibrary::Quit);
    bind("app_currenttime", &AppLuaLibrary::CurrentTime);
    bind("app_isgamealive", &AppLuaLibrary::IsGameAlive);
    bind("cursor_show", &AppLuaLibrary::CursorShow);
    bind("cursor_hide", &AppLuaLibrary::CursorHide);
    bind("statgraph_save", &AppLuaLibrary::StatGraphSave);
    for (const char* name :
         {"sound_enableCollectMurmelData", "sound_toggleVoiceGroups", "sound_toggleVolumeGroups",
          "sound_toggleSampleStats", "sound_toggleStreamingStats"})
    {
        // These names share one empty method, so scripts that call them still find a function.
        bind(name, &AppLuaLibrary::NoEffect);
    }
    bind("sound_toggleMusicStats", &AppLuaLibrary::ToggleMusicStats);
    bind("sound_toggleVUMeterStats", &AppLuaLibrary::ToggleVUMeterStats);
    bind("crash", &AppLuaLibrary::Crash);
    bind("app_errorcount", &AppLuaLibrary::ErrorCount);
    bind("app_missingcount", &AppLuaLibrary::MissingCount);
    bind("cmdline_exist", &AppLuaLibrary::CmdLineExist);
    bind("cmdline_string", &AppLuaLibrary::CmdLineString);
    bind("getbuildnumber", &AppLuaLibrary::GetBuildNumber);
    bind("getbuildtype", &AppLuaLibrary::GetBuildType);
    bind("app_toggleLocStrings", &AppLuaLibrary::ToggleLocStrings);
    bind("app_togglePerfRecorderDebug", &AppLuaLibrary::TogglePerfRecorderDebug);
    bind("app_resetrenderframecount", &AppLuaLibrary::ResetRenderFrameCount);
    bind("app_getrenderframecount", &AppLuaLibrary::GetRenderFrameCount);
    bind("network_show", &AppLuaLibrary::NetworkShow);
    bind("network_sessionname", &AppLuaLibrary::NetworkSessionName);
    bind("network_ishost", &AppLuaLibrary::NetworkIsHost);
    bind("Loc_TolvikShouldBeVisible", &AppLuaLibrary::TolvikShouldBeVisible);
    // In other states these names are not bound by this library at all, rather than bound to
    // something that does nothing.
    if (developer)
    {
        bind("app_fixedframerate", &AppLuaLibrary::FixedFrameRate);
        bind("app_addfileloggercomment", &AppLuaLibrary::AddFileLoggerComment);
        bind("app_startprofileseries", &AppLuaLibrary::StartProfileSeries);
        bind("app_stopprofileseries", &AppLuaLibrary::StopProfileSeries);
        LuaBinding::StaticBind(state, kDeveloperRaw, kDeveloperRawCount);
    }
    return true;
}

bool AppLuaLibrary::Unregister(Velloc& state)
{
    // The raw functions were added with StaticBind, not as stored binding objects, so they are
    // cleared separately. This runs whether or not the state was registered for a developer, since
    // that flag is not kept.
    LuaBinding::StaticClear(state, kDeveloperRaw, kDeveloperRawCount);
    return LuaLibrary::Unregister(state);
}

void AppLuaLibrary::Restart()
{
    GameApp* app = GameApp::Instance();
    // The game type is tested as a bit mask: a type sharing no bit with kSinglePlayerTypes leaves
    // the request unmade.
    if (app != nullptr && (app->GetGameInfo().GetGameType() & GameInfo::kSinglePlayerTypes) != 0)
    {
        app->RequestRestart();
    }
}

void AppLuaLibrary::Quit()
{
    GameApp* app = GameApp::Instance();
    if (app == nullptr)
    {
        return;
    }
    // The front end and a running game each have their own way to quit. In a different mode, or
    // when the object for the mode is null, the call has no effect.
    if (app->GetMode() == GameApp::MODE_FrontEnd)
    {
        if (FrontEnd* frontEnd = app->GetFrontEnd())
        {
            frontEnd->Quit();
        }
    }
    else if (app->GetMode() == GameApp::MODE_Game)
    {
        if (GameObj* game = app->GetGameObj())
        {
            game->QuitGame(false);
        }
    }
}

float AppLuaLibrary::CurrentTime()
{
    // Milliseconds to seconds: 1500 gives 1.5.
    return static_cast<float>(Plat::Time::GetTimeMilliseconds()) * 0.001f;
}

bool AppLuaLibrary::IsGameAlive()
{
    const GameApp* app = GameApp::Instance();
    // Every mode but the front end counts, not just MODE_Game.
    return app != nullptr && app->GetMode() != GameApp::MODE_FrontEnd;
}

// The platform layer draws no cursor of its own: showing and hiding change nothing.
void AppLuaLibrary::CursorShow() {}

void AppLuaLibrary::CursorHide() {}

int AppLuaLibrary::StatGraphSave(bool on)
{
    // Acts only on a change, so repeated calls with the same value neither register the sink twice
    // nor unregister it twice.
    if (on && !m_fileSinkRegistered)
    {
        if (!m_fileSink)
        {
            const GameApp* app = GameApp::Instance();
            const std::string folder = app != nullptr ? app->GetTracePath() : std::string(".");
            // Built at the first switch-on and kept after switching off, so the trace folder is
            // read once and later calls reuse the same sink.
            m_fileSink = std::make_unique<StatGraphFileSink>(folder + "/statgraph.txt");
        }
        StatGraph::Register(m_fileSink.get());
        m_fileSinkRegistered = true;
    }
    else if (!on && m_fileSinkRegistered)
    {
        StatGraph::Unregister(m_fileSink.get());
        m_fileSinkRegistered = false;
    }
    return 0;
}

void AppLuaLibrary::NoEffect() {}

void AppLuaLibrary::ToggleMusicStats()
{
    if (GameApp* app = GameApp::Instance())
    {
        app->ToggleMusicGraphs();
    }
}

void AppLuaLibrary::ToggleVUMeterStats()
{
    if (GameApp* app = GameApp::Instance())
    {
        app->ToggleSoundLevelGraph();
    }
}

void AppLuaLibrary::Crash(const char*) {}

// The logging library keeps no error or missing-file counters yet.
unsigned AppLuaLibrary::ErrorCount()
{
    return 0;
}

unsigned AppLuaLibrary::MissingCount()
{
    return 0;
}

bool AppLuaLibrary::CmdLineExist(const char* name)
{
    return name != nullptr && Plat::Options::Exist(name);
}

const char* AppLuaLibrary::CmdLineString(const char* name)
{
    // A missing name and an option without a value both end as an empty string, so the method
    // never returns null.
    const char* value = name != nullptr ? Plat::Options::Get(name) : nullptr;
    return value != nullptr ? value : "";
}

const char* AppLuaLibrary::GetBuildNumber()
{
    return kBuildNumber;
}

const char* AppLuaLibrary::GetBuildType()
{
    return kBuildType;
}

void AppLuaLibrary::ToggleLocStrings()
{
    // Mode 0 becomes 1, and any other mode goes back to 0.
    Localizer::SetOperatingMode(Localizer::GetOperatingMode() == 0 ? 1 : 0);
}

void AppLuaLibrary::TogglePerfRecorderDebug()
{
    PerformanceRecorder::SetDebugDisplay(!PerformanceRecorder::IsDebugDisplayOn());
}

void AppLuaLibrary::ResetRenderFrameCount()
{
    if (GameApp* app = GameApp::Instance())
    {
        app->ResetRenderedFrameCount();
    }
}

unsigned AppLuaLibrary::GetRenderFrameCount()
{
    const GameApp* app = GameApp::Instance();
    return app != nullptr ? static_cast<unsigned>(app->GetRenderedFrameCount()) : 0;
}

void AppLuaLibrary::NetworkShow()
{
    if (GameApp* app = GameApp::Instance())
    {
        app->ToggleNetworkQueueGraphs();
    }
}

const char* AppLuaLibrary::NetworkSessionName()
{
    return "nosession";
}

bool AppLuaLibrary::NetworkIsHost()
{
    return false;
}

void AppLuaLibrary::FixedFrameRate(float rate)
{
    if (GameApp* app = GameApp::Instance())
    {
        // Zero and negative rates are passed on as 0, and so is NaN, because its comparison is
        // false.
        app->SetFixedFrameRate(rate > 0.0f ? rate : 0.0f);
    }
}

void AppLuaLibrary::AddFileLoggerComment(const char* text)
{
    if (GameApp* app = GameApp::Instance())
    {
        app->AddFileLogComment(text != nullptr ? text : "");
    }
}

void AppLuaLibrary::StartProfileSeries(const char* name)
{
    // A null or empty name leaves the current series as it is; a valid one restarts the count at
    // 0, even if a series is already in state 1.
    if (name != nullptr && *name != '\0')
    {
        m_series.state = 1;
        m_series.count = 0;
        m_series.name = name;
    }
}

void AppLuaLibrary::StopProfileSeries()
{
    // Changes only the state: the name and count of the series stay readable until the next start.
    m_series.state = 2;
}

// The local machine's locale decides, so only the application's state has it.
bool AppLuaLibrary::TolvikShouldBeVisible()
{
    const AppConfig* config = AppConfig::Instance();
    return LuaLocalizer::TolvikShouldBeVisible(config != nullptr ? config->GetLocaleName() : "");
}

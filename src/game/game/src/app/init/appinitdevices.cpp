// The steps of the list "LoadDevicesInit" (the graphics step is appdisplay.cpp).
#include <memory>
#include <string>

#include "engine/debug/trace.h"
#include "engine/filesystem/filepath.h"
#include "engine/localizer/localizer.h"
#include "engine/murmel/audiodriver.h"
#include "engine/platform/window.h"
#include "engine/util/configfile.h"
#include "engine/util/resource/inventory.h"
#include "engine/util/systemconfig.h"
#include "engine/velloc/globallua.h"
#include "game/dirt/splatcommandfunction.h"
#include "game/game/src/app/appaudio.h"
#include "game/game/src/app/appconfig.h"
#include "game/game/src/app/appsettings.h"
#include "game/game/src/app/appswitches.h"
#include "game/game/src/app/console/console.h"
#include "game/game/src/app/init/appinit.h"
#include "game/game/src/app/networkmatchsetup.h"
#include "game/gameengine/ui/inputhandlerstack.h"
#include "game/gamemodui/uikeys.h"
#include "game/scaleform/sfmovieloader.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/uirenderresources.h"
#include "game/simvis/simvis.h"
#include "shared/font/fontdb.h"
#include "shared/fontproxy/fontrenderimp.h"
#include "shared/fontproxy/fonttypefacefactoryfreetype.h"
#include "shared/fx/fxcommandfunction.h"
#include "shared/fx/fxmanager.h"
#include "shared/havok/havok.h"
#include "shared/network/internal/interfaces/onlinehelpers.h"
#include "shared/renderanim/atmospherestate.h"
#include "shared/renderanim/cameramanager.h"
#include "shared/renderanim/moviemanager.h"
#include "shared/renderanim/renderanim.h"
#include "shared/userinterfaceproxies/cursormanager.h"
#include "shared/userinterfaceproxies/debugrenderproxyimp.h"
#include "shared/userinterfaceproxies/renderproxy.h"

namespace AppInit
{
namespace
{
constexpr uint32_t kErrorTitleId = 300;
constexpr uint32_t kMemoryTextId = 303;
constexpr uint32_t kPageFileTextId = 304;
constexpr const char* kAppHandler = "App";
constexpr const char* kScaleformHandler = "Scaleform";
constexpr const char* kDataRoot = "Data:";

// Uses the fallback when the id has no text or an empty one, so a message box never comes up blank
// for want of a translation.
std::string Localised(uint32_t id, const char* fallback)
{
    LocString text;
    return Localizer::GetString(text, id) && !text.IsEmpty() ? Localizer::LocString2String(text)
                                                             : std::string(fallback);
}

// A step over two functions of no arguments: the load's result decides.
template <bool (*LoadFunction)(), void (*UnloadFunction)()>
class FunctionStep : public InitList::Entry
{
public:
    InitList::LoadResult Load() override
    {
        m_loaded = LoadFunction();
        return m_loaded ? InitList::Done : InitList::Failed;
    }
    // Calls the unload function whatever the load returned, unlike CommandDatabaseStep, which
    // skips its unload after a failed load.
    void Unload() override
    {
        UnloadFunction();
        m_loaded = false;
    }

private:
    bool m_loaded = false;
};

// Holds nothing between Load and Unload. By the time Failed is returned, RunSystemTests has
// already shown the user the reason.
class SysTests : public InitList::Entry
{
public:
    InitList::LoadResult Load() override
    {
        return RunSystemTests(Plat::SystemTests::QueryMemoryFigures()) ? InitList::Done
                                                                       : InitList::Failed;
    }
    void Unload() override {}
};

class ConfigSettings : public InitList::Entry
{
public:
    // A null path becomes an empty string, because building a std::string from a null pointer is
    // undefined.
    explicit ConfigSettings(const char* path) : m_path(path != nullptr ? path : "") {}

    InitList::LoadResult Load() override
    {
        // The conversion rewrites its argument in place, so it works on a copy; m_path must keep
        // the alias form for Unload.
        std::string path = m_path;
        // The checks run left to right and stop at the first that fails: the store must exist
        // before Instance is used, and the path must be converted before it is loaded.
        const bool loaded = SystemConfig::IsInitialized() &&
                            fs::FilePath::ConvertFromAlias(path, fs::ByteStream::ModeRead) &&
                            SystemConfig::Instance().Load(path);
        // A settings file that cannot be read, as on a first start, does not fail the step. The
        // outcome is only recorded for AppSettings, and the step reports Done either way.
        AppSettings::SetSettingsLoaded(loaded);
        return InitList::Done;
    }

    void Unload() override
    {
        std::string path = m_path;
        // The alias is resolved afresh for writing instead of reusing the path found for reading.
        // If the store is gone or the alias does not resolve, nothing is saved and no error is
        // raised.
        if (SystemConfig::IsInitialized() &&
            fs::FilePath::ConvertFromAlias(path, fs::ByteStream::ModeWrite))
        {
            SystemConfig::Instance().Save(path);
        }
    }

private:
    std::string m_path;
};

// "Command DB": the command blueprints, then the global actions.
class CommandDatabaseStep : public InitList::Entry
{
public:
    InitList::LoadResult Load() override
    {
        // The loader answers with an integer in InitList's codes. Only Done counts as loaded; any
        // other value becomes Failed.
        const int32_t result =
            SimVis::LoadCommandDatabases(SimVis::kDataFolder, SimVis::kActionFolder);
        m_loaded = result == InitList::Done;
        return m_loaded ? InitList::Done : InitList::Failed;
    }
    void Unload() override
    {
        // Unloads only what a successful Load brought in. Clearing the flag afterwards makes a
        // second Unload harmless.
        if (m_loaded)
        {
            SimVis::UnloadCommandDatabases();
        }
        m_loaded = false;
    }

private:
    bool m_loaded = false;
};

class NetworkStep : public InitList::Entry
{
public:
    InitList::LoadResult Load() override
    {
        Net::SetOverlayNotificationCorner(2);
        return InitList::Done;
    }
    // A network game set up by the set-up script (hosted or joined) leaves with the program.
    void Unload() override { NetworkMatchSetup::Remove(); }
};

// Done when the layer runs afterwards, failed otherwise.
bool LoadHavok()
{
    Havok::HavokStartup(kDataRoot);
    // An error text is traced but does not decide the result: the step fails only when the layer
    // is not ready afterwards.
    if (!Havok::GetErrorText().empty())
    {
        dbTracef("GAME -- Havok failed to start: %s", Havok::GetErrorText().c_str());
    }
    return Havok::IsHavokReady();
}

bool LoadRenderAnim()
{
    return ra::Startup(kDataRoot);
}

// The animation loaders go first, then the module.
void UnloadRenderAnim()
{
    ra::AnimLoaderRegistry::Instance().Clear();
    ra::Shutdown();
}

bool LoadInventory()
{
    Inv::Inventory::Setup(true);
    return true;
}

void UnloadInventory()
{
    Inv::Inventory::Shutdown();
    // The flush follows the inventory's shutdown and is skipped when there is no audio driver.
    if (murmel::AudioDriver* driver = murmel::AudioDriver::Instance())
    {
        driver->flush();
    }
}

// Puts up the UI layer and its input path. Load makes the render resources first, then the movie
// loader and last the movie manager; Unload cuts off the input before it takes any of them down.
class UISystem : public InitList::Entry
{
public:
    UISystem(InputHandlerStack::Handler appHandler, const std::string* locale)
        : m_appHandler(std::move(appHandler)), m_locale(locale)
    {
    }

    InitList::LoadResult Load() override
    {
        // The HUD's keys, once the dictionary is there and before any panel asks for them.
        BuildUIKeys();
        UIRenderResources::Startup();
        RenderProxy::Init();
        InputHandlerStack* stack = InputHandlerStack::Instance();
        // Without a stack the UI still loads, only with no input handlers. An empty handler is not
        // pushed, since calling an empty std::function throws.
        if (stack != nullptr && m_appHandler)
        {
            stack->PushHandler(kAppHandler, m_appHandler);
        }
        // The locale is read through its pointer here, so the string may be filled in after the
        // step was made. A null pointer gives an empty locale.
        SFMovieLoader::Create(m_locale != nullptr ? m_locale->c_str() : "");
        // The loader gets its render configuration right after it is made and before the movie
        // manager exists.
        UIRenderResources::InstallRenderConfig(SFMovieLoader::GetLoader());
        SFMovieManager::Create();
        if (stack != nullptr)
        {
            // The handler looks the manager up on every event instead of capturing it. An event
            // that comes while there is no manager is reported as not handled.
            stack->PushHandler(kScaleformHandler,
                               [](const Plat::InputEvent& event, bool flag)
                               {
                                   SFMovieManager* movies = SFMovieManager::Instance();
                                   return movies != nullptr && movies->HandleInput(event, flag);
                               });
        }
        return InitList::Done;
    }

    void Unload() override
    {
        // Handlers go first, so that no input reaches the movies while the layer is coming down.
        if (InputHandlerStack* stack = InputHandlerStack::Instance())
        {
            stack->RemoveHandler(kAppHandler);
            stack->RemoveHandler(kScaleformHandler);
        }
        UIRenderResources::Shutdown();
        RenderProxy::Shutdown();
        Inv::Inventory::Flush();
        // The manager goes before the loader, the reverse of how Load made them.
        SFMovieManager::Destroy();
        SFMovieLoader::Destroy();
    }

private:
    // Load pushes a copy, so the step keeps its own handler and can load again after an Unload.
    InputHandlerStack::Handler m_appHandler;
    // Not owned; the string must still exist when Load runs.
    const std::string* m_locale;
};

class DebugRenderStep : public InitList::Entry
{
public:
    InitList::LoadResult Load() override
    {
        // Made on the first Load only. Unload merely unregisters the proxy, so a later Load
        // registers the same object again.
        if (m_proxy == nullptr)
        {
            m_proxy = std::make_unique<DebugRenderProxyImp>();
        }
        DebugRender::Register(m_proxy.get());
        return InitList::Done;
    }
    // The proxy is unregistered here and deleted with the step.
    void Unload() override { DebugRender::Unregister(m_proxy.get()); }

private:
    std::unique_ptr<DebugRenderProxyImp> m_proxy;
};

bool LoadFonts()
{
    // False from Create is not an error here: the database already exists, so the renderer, the
    // typeface factory and the fonts are not set up a second time.
    if (!FontDB::Create())
    {
        return true;  // made already
    }
    FontDB& fonts = *FontDB::Instance();
    // The renderer and the typeface factory are handed over, with ownership, before the folder is
    // loaded. The folder's result decides whether the step succeeds.
    fonts.SetRenderer(std::make_unique<FontRenderImp>());
    fonts.RegisterTypefaceFactory(std::make_unique<FontTypefaceFactoryFreeType>());
    return fonts.LoadFontFolder("Data:Font");
}

bool LoadCursorManager()
{
    return CursorManager::Create();
}

// The effects over "Data:ART\FX\" (fails, with the reason traced, without the fallback
// effect); the level-of-detail tables in use are traced, one line per density level.
bool LoadFX()
{
    // Failing here leaves before the two listeners are installed, so no callback is set for a
    // manager that did not start.
    if (!FXManager::Startup("Data:ART\\FX\\", false, false, nullptr))
    {
        return false;
    }
    // Instance is used without a null check because Startup has just succeeded.
    const FXLodTables& tables = FXManager::Instance()->GetLodTables();
    for (size_t level = 0; level < static_cast<size_t>(FXLodTables::kLevels); ++level)
    {
        dbTracef("FX -- density %d: near %d, far %d, render limit %d, object limit %d, max LOD %d",
                 static_cast<int>(level), tables.nearDistance[level], tables.farDistance[level],
                 tables.renderLimit[level], tables.objectLimit[level], tables.maxLevel[level]);
    }
    // Every wind block an atmosphere reads becomes the wind the effects move in.
    ra::SetWindListener(
        [](const Math::Vector3f& wind)
        {
            // The manager is looked up on each call, so wind that arrives while there is none is
            // simply dropped. The lighting listener below works the same way.
            if (FXManager* effects = FXManager::Instance())
            {
                effects->SetWind(wind);
            }
        });
    // So does the effect lighting of every sun light an atmosphere applies.
    ra::SetEffectLightingListener(
        [](const ra::EffectLighting& lighting)
        {
            if (FXManager* effects = FXManager::Instance())
            {
                effects->SetLighting(lighting.sunColour, lighting.ambientColour,
                                     lighting.multiplier, lighting.addition,
                                     lighting.sunOrientation);
            }
        });
    return true;
}

void UnloadFX()
{
    // Both listeners are cleared before the manager is shut down, so that no wind or lighting is
    // passed to it while it is being torn down.
    ra::SetEffectLightingListener(nullptr);
    ra::SetWindListener(nullptr);
    FXManager::Shutdown();
}

class ConsoleStep : public InitList::Entry
{
public:
    InitList::LoadResult Load() override
    {
        AppConfig* config = AppConfig::Instance();
        std::string key;
        std::string font;
        // Without a configuration both strings stay empty, and the step takes the same way out as
        // for a missing key.
        if (config != nullptr)
        {
            ConfigFile& engine = config->GetEngineConfig();
            engine.SelectSection("");
            engine.GetString("consoleKey", key);
            engine.GetString("consoleFont", font);
        }
        // A missing key leaves the program without a console; the start-up goes on.
        if (key.empty())
        {
            dbTracef("GAME -- Missing 'consoleKey' from application config file.");
            return InitList::Done;
        }
        // The key alone is not enough. With a key but no font there is no console either, and the
        // step still reports Done.
        if (font.empty())
        {
            dbTracef("GAME -- Missing 'consoleFont' from application config file.");
            return InitList::Done;
        }
        // Reached only when both settings hold text. The callback passed here ignores its flag.
        Console::Create([](bool) {}, key, font);
        return InitList::Done;
    }
    // Also runs when Load made no console, since the step does not record whether it did.
    void Unload() override { Console::Destroy(); }
};

bool LoadMovieManager()
{
    MovieManager::Create();
    // Create's outcome is judged by whether an instance exists afterwards, not by a return value.
    if (MovieManager::Instance() == nullptr)
    {
        dbTracef("GAME -- The movie manager could not be created");
        return false;
    }
    return true;
}

class SoundStep : public InitList::Entry
{
public:
    explicit SoundStep(std::function<std::string()> scenarioFolder)
        : m_scenarioFolder(std::move(scenarioFolder))
    {
    }
    InitList::LoadResult Load() override
    {
        // The folder is asked for at Load, not when the step is made, so it is the scenario
        // current at that moment. An empty function gives an empty folder instead of throwing. The
        // step reports Done however the audio set-up goes.
        AppAudio::StartAudio(m_scenarioFolder ? m_scenarioFolder() : std::string());
        return InitList::Done;
    }
    void Unload() override { AppAudio::StopAudio(); }

private:
    std::function<std::string()> m_scenarioFolder;
};

bool LoadCamera()
{
    ra::CameraManager::Create();
    return true;
}

bool LoadSimVis()
{
    SimVis::RequireDefaultBlueprint();
    // The only call here that can fail the step. Nothing has been registered yet at this point, so
    // a failure leaves no commands or Lua library behind.
    if (!SimVis::Initialize(1))
    {
        dbTracef("GAME -- The simulation visuals failed to start");
        return false;
    }
    SimVis::RegisterSplatCommands();
    // Commands without blueprints are traced and the start-up goes on; the effect commands below
    // are treated alike.
    if (!Dirt::RegisterSplatCommandFunctions())
    {
        dbTracef("GAME -- The splat commands have no command blueprints");
    }
    // The effects started before the command blueprints existed.
    if (!RegisterFXCommandFunctions())
    {
        dbTracef("GAME -- The effect commands have no command blueprints");
    }
    MTGlobalLua::RegisterLibrary(SimVis::kLuaLibraryName);
    return true;
}

void UnloadSimVis()
{
    // Takes the commands off in the reverse order of LoadSimVis, and before the module itself
    // shuts down.
    UnregisterFXCommandFunctions();
    Dirt::UnregisterSplatCommandFunctions();
    SimVis::Shutdown();
}

}  // namespace

bool RunSystemTests(const Plat::SystemTests::MemoryFigures& figures)
{
    // The switch turns off the page-file test only; the memory test still runs.
    const bool checkPageFile = !AppSwitches::Exist("disablepagefilecheck");
    const Plat::SystemTests::Outcome outcome = Plat::SystemTests::Run(figures, checkPageFile);
    if (outcome == Plat::SystemTests::Outcome::Passed)
    {
        return true;
    }
    const std::string title = Localised(kErrorTitleId, "Error");
    // Any failure other than MemoryTooLow gets the page-file text. For example, MemoryTooLow with
    // no localised text under 303 shows "Memory error".
    const std::string text = outcome == Plat::SystemTests::Outcome::MemoryTooLow
                                 ? Localised(kMemoryTextId, "Memory error")
                                 : Localised(kPageFileTextId, "Pagefile error");
    Plat::Window::ShowMessage(title.c_str(), text.c_str(), 0);
    return false;
}

std::unique_ptr<InitList::Entry> InitSysTests()
{
    return std::make_unique<SysTests>();
}

std::unique_ptr<InitList::Entry> LoadSaveConfigSettings(const char* path)
{
    // The path is needed only during this call, because the step copies it into a string of its
    // own.
    return std::make_unique<ConfigSettings>(path);
}

std::unique_ptr<InitList::Entry> InitCommandBPDatabase()
{
    return std::make_unique<CommandDatabaseStep>();
}

std::unique_ptr<InitList::Entry> InitNetwork()
{
    return std::make_unique<NetworkStep>();
}

std::unique_ptr<InitList::Entry> InitHavok()
{
    // The two functions are template arguments, so each pair gives a step type of its own and no
    // function pointers are stored.
    return std::make_unique<FunctionStep<&LoadHavok, &Havok::HavokShutdown>>();
}

std::unique_ptr<InitList::Entry> InitRenderAnim()
{
    return std::make_unique<FunctionStep<&LoadRenderAnim, &UnloadRenderAnim>>();
}

std::unique_ptr<InitList::Entry> InitInventory()
{
    return std::make_unique<FunctionStep<&LoadInventory, &UnloadInventory>>();
}

std::unique_ptr<InitList::Entry> InitUI(InputHandlerStack::Handler appHandler,
                                        const std::string* locale)
{
    // The handler is moved into the step, but the locale stays a pointer to the caller's string,
    // which has to live until Load.
    return std::make_unique<UISystem>(std::move(appHandler), locale);
}

std::unique_ptr<InitList::Entry> InitDebugRender()
{
    return std::make_unique<DebugRenderStep>();
}

std::unique_ptr<InitList::Entry> InitFonts()
{
    return std::make_unique<FunctionStep<&LoadFonts, &FontDB::Destroy>>();
}

std::unique_ptr<InitList::Entry> InitCursor()
{
    return std::make_unique<FunctionStep<&LoadCursorManager, &CursorManager::Destroy>>();
}

std::unique_ptr<InitList::Entry> InitFX()
{
    return std::make_unique<FunctionStep<&LoadFX, &UnloadFX>>();
}

std::unique_ptr<InitList::Entry> InitConsole()
{
    return std::make_unique<ConsoleStep>();
}

std::unique_ptr<InitList::Entry> InitMovieManager()
{
    return std::make_unique<FunctionStep<&LoadMovieManager, &MovieManager::Destroy>>();
}

std::unique_ptr<InitList::Entry> InitSoundSystem(std::function<std::string()> scenarioFolder)
{
    // Only stores the function; the scenario folder is not asked for until the step loads.
    return std::make_unique<SoundStep>(std::move(scenarioFolder));
}

std::unique_ptr<InitList::Entry> InitCamera()
{
    return std::make_unique<FunctionStep<&LoadCamera, &ra::CameraManager::Destroy>>();
}

std::unique_ptr<InitList::Entry> InitSimVis()
{
    return std::make_unique<FunctionStep<&LoadSimVis, &UnloadSimVis>>();
}
}  // namespace AppInit

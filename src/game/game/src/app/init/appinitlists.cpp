/*
 * Builds the start-up and shutdown of the program as one InitList manager per phase, filled from a
 * constant table. Each row of the table names a phase, a step and a small factory function;
 * RegisterSteps calls the factory with the shared context and gives the resulting entry to the
 * list of that phase. The constructor has to create the lists first. Registering only builds the
 * entries, while their Load and Unload do the actual work later. Most factories just pass fields
 * of the context on to the functions of AppInit.
 */
#include "game/game/src/app/init/appinitlists.h"

#include "game/game/src/app/appdisplay.h"
#include "game/game/src/app/init/appinit.h"

namespace
{
using Step = AppInitLists::Step;
using Context = AppInitLists::Context;

std::unique_ptr<InitList::Entry> MakeCoreSystems(const Context& context)
{
    return AppInit::InitCoreSystems(context.developerMode);
}

std::unique_ptr<InitList::Entry> MakeModAndFilesystem(const Context&)
{
    return AppInit::InitModAndFilesystem();
}

std::unique_ptr<InitList::Entry> MakeTessar(const Context&)
{
    return AppInit::InitTessar();
}

std::unique_ptr<InitList::Entry> MakeWindow(const Context&)
{
    return AppInit::InitWindow();
}

std::unique_ptr<InitList::Entry> MakeScene(const Context&)
{
    return AppInit::InitScene();
}

std::unique_ptr<InitList::Entry> MakeFileLogger(const Context& context)
{
    return AppInit::InitFileLogger(context.fileLogger);
}

// The context is read while the steps are registered, so its fields have to be filled in before
// RegisterSteps; a guid set later would not reach this entry.
std::unique_ptr<InitList::Entry> MakeUniqueCheck(const Context& context)
{
    return AppInit::InitUniqueCheck(context.applicationGuid);
}

std::unique_ptr<InitList::Entry> MakeParentalControl(const Context&)
{
    return AppInit::InitParentalControl();
}

// "App Lua" reads the developer flag when it loads and when it unloads.
class AppLuaStep : public InitList::Entry
{
public:
    // Keeps the pointer and not the value, so the flag may still change between registration and
    // load. The flag must stay alive until then; a null pointer counts as false.
    explicit AppLuaStep(const bool* developerMode) : m_developerMode(developerMode) {}
    InitList::LoadResult Load() override
    {
        // The value is remembered so that the unload removes the set of libraries that was
        // registered, even if the flag has changed in the meantime.
        m_loadedDeveloper = m_developerMode != nullptr && *m_developerMode;
        AppInit::LoadAppLua(m_loadedDeveloper);
        return InitList::Done;
    }
    void Unload() override { AppInit::UnloadAppLua(m_loadedDeveloper); }

private:
    const bool* m_developerMode;
    bool m_loadedDeveloper = false;
};

std::unique_ptr<InitList::Entry> MakeAppLua(const Context& context)
{
    return std::make_unique<AppLuaStep>(context.developerMode);
}

std::unique_ptr<InitList::Entry> MakeProfileManager(const Context& context)
{
    return AppInit::InitProfileManager(context.profileObserver);
}

// Gets the same content manager as the network step below: this step fills the catalog, that one
// only reads it.
std::unique_ptr<InitList::Entry> MakeSystemConfig(const Context& context)
{
    return AppInit::InitSystemConfig(context.contentManager);
}

std::unique_ptr<InitList::Entry> MakeVantorOnlineData(const Context&)
{
    return AppInit::InitVantorOnlineData();
}

std::unique_ptr<InitList::Entry> MakeNetworkGlobal(const Context& context)
{
    return AppInit::InitNetworkGlobal(context.contentManager);
}

std::unique_ptr<InitList::Entry> MakeSysTests(const Context&)
{
    return AppInit::InitSysTests();
}

std::unique_ptr<InitList::Entry> MakeConfigSettings(const Context&)
{
    return AppInit::LoadSaveConfigSettings(AppInit::kSettingsPath);
}

std::unique_ptr<InitList::Entry> MakeCommandDB(const Context&)
{
    return AppInit::InitCommandBPDatabase();
}

// Graphics has no entry class of its own: the two static functions of AppDisplay are wrapped as
// the load and the unload.
std::unique_ptr<InitList::Entry> MakeGraphics(const Context&)
{
    return std::make_unique<InitList::EntryFunctions>(&AppDisplay::LoadGraphics,
                                                      &AppDisplay::UnloadGraphics);
}

std::unique_ptr<InitList::Entry> MakeNetwork(const Context&)
{
    return AppInit::InitNetwork();
}

std::unique_ptr<InitList::Entry> MakeHavok(const Context&)
{
    return AppInit::InitHavok();
}

std::unique_ptr<InitList::Entry> MakeRenderAnim(const Context&)
{
    return AppInit::InitRenderAnim();
}

std::unique_ptr<InitList::Entry> MakeInventory(const Context&)
{
    return AppInit::InitInventory();
}

std::unique_ptr<InitList::Entry> MakeUI(const Context& context)
{
    return AppInit::InitUI(context.inputHandler, context.locale);
}

std::unique_ptr<InitList::Entry> MakeDebugRender(const Context&)
{
    return AppInit::InitDebugRender();
}

std::unique_ptr<InitList::Entry> MakeFonts(const Context&)
{
    return AppInit::InitFonts();
}

std::unique_ptr<InitList::Entry> MakeCursor(const Context&)
{
    return AppInit::InitCursor();
}

std::unique_ptr<InitList::Entry> MakeFX(const Context&)
{
    return AppInit::InitFX();
}

// Both halves come from the context as delegates, so whoever fills the context decides what this
// step does.
std::unique_ptr<InitList::Entry> MakeStatGraph(const Context& context)
{
    return std::make_unique<InitList::EntryDelegates>(context.statGraphLoad,
                                                      context.statGraphUnload);
}

std::unique_ptr<InitList::Entry> MakeConsole(const Context&)
{
    return AppInit::InitConsole();
}

std::unique_ptr<InitList::Entry> MakeMovieManager(const Context&)
{
    return AppInit::InitMovieManager();
}

std::unique_ptr<InitList::Entry> MakeSound(const Context& context)
{
    return AppInit::InitSoundSystem(context.scenarioFolder);
}

std::unique_ptr<InitList::Entry> MakeCamera(const Context&)
{
    return AppInit::InitCamera();
}

std::unique_ptr<InitList::Entry> MakeSimVis(const Context&)
{
    return AppInit::InitSimVis();
}

// The load function goes through the LoadVoid adapter, whereas the unload function is passed as it
// is.
std::unique_ptr<InitList::Entry> MakeWorldManager(const Context&)
{
    return std::make_unique<InitList::EntryVoidFunctions>(
        InitList::LoadVoid(&AppInit::LoadWorldManager), &AppInit::UnloadWorldManager);
}

std::unique_ptr<InitList::Entry> MakeModCursors(const Context&)
{
    return AppInit::InitModCursors();
}

std::unique_ptr<InitList::Entry> MakeTeamColourManager(const Context&)
{
    return AppInit::InitTeamColourManager();
}

// Does nothing on load; the delegate from the context is its unload half, so the reset happens
// when the front-end list is taken down.
std::unique_ptr<InitList::Entry> MakeProfileReset(const Context& context)
{
    return std::make_unique<InitList::EntryNoLoadDelegate>(InitList::NoLoad{},
                                                           context.profileReset);
}

// Indexed by the phase number in the constructor, so the order must follow the Phase values. No
// row of the step table uses "ProfileInit", yet its list is created like the others.
constexpr const char* kPhaseNames[AppInitLists::kPhaseCount] = {
    "GlobalInit", "LoadDevicesInit", "ModLoadInit", "FrontEndInit", "ProfileInit"};

constexpr AppInitLists::Phase kGlobal = AppInitLists::kGlobalInit;
constexpr AppInitLists::Phase kDevices = AppInitLists::kLoadDevicesInit;
constexpr AppInitLists::Phase kMod = AppInitLists::kModLoadInit;
constexpr AppInitLists::Phase kFrontEnd = AppInitLists::kFrontEndInit;

// Rows are registered from top to bottom, so their order is the order within each list. "System
// Config" has to stay ahead of "NetworkGlobal", because it loads the catalog from which the
// network step takes chat channels, quick match tuning and the news feed. A null factory marks a
// step that exists in name only.
constexpr Step kSteps[] = {
    {kGlobal, "Core Systems", &MakeCoreSystems},
    {kGlobal, "MOD & Filesystem", &MakeModAndFilesystem},
    {kGlobal, "Init Tessar", &MakeTessar},
    {kGlobal, "Render Window", &MakeWindow},
    {kGlobal, "Scene", &MakeScene},
    // There is no background file loader: its start and stop do nothing.
    {kGlobal, "Load Scheduler", nullptr},
    {kGlobal, "FileLogger", &MakeFileLogger},
    {kGlobal, "Resource Tags", nullptr},
    {kGlobal, "Unique Check", &MakeUniqueCheck},
    {kGlobal, "Parental Control", &MakeParentalControl},
    {kGlobal, "App Lua", &MakeAppLua},
    {kGlobal, "Profile Manager", &MakeProfileManager},
    {kGlobal, "System Config", &MakeSystemConfig},
    {kGlobal, "Vantor Online Data", &MakeVantorOnlineData},
    {kGlobal, "NetworkGlobal", &MakeNetworkGlobal},
    {kDevices, "System Tests", &MakeSysTests},
    {kDevices, "Load/Save Config Settings", &MakeConfigSettings},
    {kDevices, "Command DB", &MakeCommandDB},
    {kDevices, "Graphics", &MakeGraphics},
    {kDevices, "Network", &MakeNetwork},
    {kDevices, "Havok", &MakeHavok},
    {kDevices, "Render Anim", &MakeRenderAnim},
    {kDevices, "Inventory", &MakeInventory},
    {kDevices, "UI System", &MakeUI},
    {kDevices, "Debug Render", &MakeDebugRender},
    {kDevices, "Fonts", &MakeFonts},
    {kDevices, "Cursor", &MakeCursor},
    {kDevices, "Special FX", &MakeFX},
    {kDevices, "Statgraph", &MakeStatGraph},
    {kDevices, "Debug Console", &MakeConsole},
    {kDevices, "Movie Manager", &MakeMovieManager},
    {kDevices, "Sound", &MakeSound},
    {kDevices, "Camera Settings", &MakeCamera},
    {kDevices, "SimVis", &MakeSimVis},
    {kMod, "World Manager", &MakeWorldManager},
    {kMod, "Cursors", &MakeModCursors},
    {kMod, "TeamColour Manager", &MakeTeamColourManager},
    {kFrontEnd, "Profile Reset", &MakeProfileReset},
};

using IdleStep = InitList::EntryTemplate<InitList::NoLoad, InitList::NoUnload>;
}  // namespace

// Creates a list for every phase, even one without steps, so the other methods can use m_lists
// without testing for null.
AppInitLists::AppInitLists()
{
    for (int phase = 0; phase < kPhaseCount; ++phase)
    {
        m_lists[phase] = std::make_unique<InitList::Manager>(kPhaseNames[phase]);
    }
}

// Meant for one call per object: a second call would build and register another entry for each
// row.
void AppInitLists::RegisterSteps(const Context& context)
{
    for (const Step& step : kSteps)
    {
        // A row without a factory gets an entry whose load and unload do nothing, so its name and
        // weight still appear in the list.
        std::unique_ptr<InitList::Entry> entry =
            step.make != nullptr
                ? step.make(context)
                : std::make_unique<IdleStep>(InitList::NoLoad{}, InitList::NoUnload{});
        // The entry is moved into the list, which owns it from here on. All steps carry the same
        // weight, however long they take.
        m_lists[step.phase]->Register(std::move(entry), step.name, kStepWeight);
    }
}

// Stops at the first list that is loading. Lists that are only registered, or have finished, do
// not count.
bool AppInitLists::IsAnyLoading() const
{
    for (const auto& list : m_lists)
    {
        if (list->GetState() == InitList::Manager::kStateLoading)
        {
            return true;
        }
    }
    return false;
}

// The span refers to the constant table itself, so it stays valid for the whole run and nothing is
// copied.
std::span<const AppInitLists::Step> AppInitLists::GetStepTable()
{
    return kSteps;
}

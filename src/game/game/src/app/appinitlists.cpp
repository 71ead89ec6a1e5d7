/*
 * Builds the five phase lists and fills them from one constant table, in which each row names a
 * phase, a step and the factory that makes it. The constructor creates the empty lists,
 * RegisterSteps then turns every row into an entry owned by its phase's list, and the lists'
 * managers do the loading and unloading. To add a step or give one a real implementation, change
 * its row in the table.
 */
#include "game/game/src/app/appinitlists.h"

#include "game/game/src/app/appinit.h"

namespace
{
using Step = AppInitLists::Step;
using Context = AppInitLists::Context;

// Adapts the factory to the signature the table needs. The flag is handed on as a pointer and not
// read here, so it must outlive the entry.
std::unique_ptr<InitList::Entry> MakeCoreSystems(const Context& context)
{
    return AppInit::InitCoreSystems(context.developerMode);
}

std::unique_ptr<InitList::Entry> MakeModAndFilesystem(const Context&)
{
    return AppInit::InitModAndFilesystem();
}

std::unique_ptr<InitList::Entry> MakeFileLogger(const Context& context)
{
    return AppInit::InitFileLogger(context.fileLogger);
}

// Indexed by Phase value, so the order must follow the enum.
constexpr const char* kPhaseNames[AppInitLists::kPhaseCount] = {
    "GlobalInit", "LoadDevicesInit", "ModLoadInit", "FrontEndInit", "ProfileInit"};

constexpr AppInitLists::Phase kGlobal = AppInitLists::kGlobalInit;
constexpr AppInitLists::Phase kDevices = AppInitLists::kLoadDevicesInit;
constexpr AppInitLists::Phase kMod = AppInitLists::kModLoadInit;
constexpr AppInitLists::Phase kFrontEnd = AppInitLists::kFrontEndInit;

// Rows of one phase are registered from top to bottom, so a step that relies on another belongs
// below it.
constexpr Step kSteps[] = {
    {kGlobal, "Core Systems", &MakeCoreSystems},
    {kGlobal, "MOD & Filesystem", &MakeModAndFilesystem},
    {kGlobal, "Init Tessar", nullptr},
    {kGlobal, "Render Window", nullptr},
    {kGlobal, "Scene", nullptr},
    {kGlobal, "Load Scheduler", nullptr},
    {kGlobal, "FileLogger", &MakeFileLogger},
    {kGlobal, "Resource Tags", nullptr},
    {kGlobal, "Unique Check", nullptr},
    {kGlobal, "Parental Control", nullptr},
    {kGlobal, "App Lua", nullptr},
    {kGlobal, "Profile Manager", nullptr},
    {kGlobal, "System Config", nullptr},
    {kGlobal, "Vantor Online Data", nullptr},
    {kGlobal, "NetworkGlobal", nullptr},
    {kDevices, "System Tests", nullptr},
    {kDevices, "Load/Save Config Settings", nullptr},
    {kDevices, "Command DB", nullptr},
    {kDevices, "Graphics", nullptr},
    {kDevices, "Network", nullptr},
    {kDevices, "Havok", nullptr},
    {kDevices, "Render Anim", nullptr},
    {kDevices, "Inventory", nullptr},
    {kDevices, "UI System", nullptr},
    {kDevices, "Debug Render", nullptr},
    {kDevices, "Fonts", nullptr},
    {kDevices, "Cursor", nullptr},
    {kDevices, "Special FX", nullptr},
    {kDevices, "Statgraph", nullptr},
    {kDevices, "Debug Console", nullptr},
    {kDevices, "Movie Manager", nullptr},
    {kDevices, "Sound", nullptr},
    {kDevices, "Camera Settings", nullptr},
    {kDevices, "SimVis", nullptr},
    {kMod, "World Manager", nullptr},
    {kMod, "Cursors", nullptr},
    {kMod, "TeamColour Manager", nullptr},
    {kFrontEnd, "Profile Reset", nullptr},
};

using IdleStep = InitList::EntryTemplate<InitList::NoLoad, InitList::NoUnload>;
}  // namespace

AppInitLists::AppInitLists()
{
    for (int phase = 0; phase < kPhaseCount; ++phase)
    {
        // Every list exists from here on, which Get and RegisterSteps rely on, as they dereference
        // without a check.
        m_lists[phase] = std::make_unique<InitList::Manager>(kPhaseNames[phase]);
    }
}

void AppInitLists::RegisterSteps(const Context& context)
{
    for (const Step& step : kSteps)
    {
        // A row without a factory still gets an entry, so its name and weight count in the list:
        // the 15 "GlobalInit" rows add up to a weight of 15 although only three have a factory.
        // Calling this a second time would register every step again.
        std::unique_ptr<InitList::Entry> entry =
            step.make != nullptr
                ? step.make(context)
                : std::make_unique<IdleStep>(InitList::NoLoad{}, InitList::NoUnload{});
        m_lists[step.phase]->Register(std::move(entry), step.name, kStepWeight);
    }
}

// Stops at the first list found loading; a list in any other state counts as not loading.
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

std::span<const AppInitLists::Step> AppInitLists::GetStepTable()
{
    // The span views a constant array with static lifetime, so callers may keep it.
    return kSteps;
}

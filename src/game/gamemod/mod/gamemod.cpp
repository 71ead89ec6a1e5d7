/*
 * Brings the game mod up and down around one ModSetup object. Start-up needs a current mod,
 * unloads what was loaded before, starts the managers and then fills the set-up object with races
 * and win conditions. Shutting down goes the other way, with the managers last.
 */
#include "game/gamemod/mod/gamemod.h"

#include <cstdio>
#include <memory>
#include <string>

#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/debug/content.h"
#include "engine/debug/trace.h"
#include "game/gamemod/mod/modmanager.h"
#include "game/gamemod/mod/modmanagers.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/raceblueprintloader.h"
#include "game/gamemod/mod/winconditions.h"

namespace
{
// Also serves as the loaded flag: IsGameModLoaded and ShutDownGameMod only ask whether it is set.
std::unique_ptr<ModSetup> g_setup;
// Survives unloading and changes only with the next successful load.
size_t g_contentErrorsAtLoad = 0;

// Content errors do not stop the mod (the match still starts), so they are told where a
// newcomer looks: on standard error, with the log that lists them.
void ReportContentErrors()
{
    const size_t errors = dbContent::GetErrorCount();
    g_contentErrorsAtLoad = errors;
    const std::string log = dbContent::GetLogPath();
    dbTracef("MOD -- %zu content errors (warnings log '%s')", errors, log.c_str());
    if (errors > 0)
    {
        std::fprintf(stderr, "MOD -- The game data has %zu content errors; they are listed in %s\n",
                     errors, log.empty() ? "the trace log" : log.c_str());
    }
}
}  // namespace

bool StartUpGameMod()
{
    ModManager* manager = ModManager::Instance();
    const ModInfo* mod = manager != nullptr ? manager->GetCurrentMod() : nullptr;
    if (mod == nullptr)
    {
        dbTracef("MOD -- No mod runs, the game mod cannot load");
        return false;
    }
    // Starting twice is therefore a reload. The check for a current mod comes first, so failing
    // there leaves a loaded mod in place.
    ShutDownGameMod();
    if (!ModManagers::StartUp())
    {
        dbTracef("MOD -- Game mod '%s' failed to load its managers", mod->name.c_str());
        return false;
    }
    g_setup = std::make_unique<ModSetup>();
    ModSetup::SetInstance(g_setup.get());
    g_setup->Reset();
    // Without a blueprint database the races are skipped and the start still succeeds.
    if (const PropertyBagGroupManager* blueprints = PropertyBagGroupManager::Instance())
    {
        RaceBlueprintLoader::LoadRaces(*g_setup, *blueprints);
    }
    WinConditions::AddToSetup(*g_setup, WinConditions::Scan());
    dbTracef("MOD -- Game mod '%s' loaded", mod->name.c_str());
    // Comes last so that the count includes errors logged while races and win conditions were
    // added.
    ReportContentErrors();
    return true;
}

void ShutDownGameMod()
{
    if (g_setup == nullptr)
    {
        return;
    }
    // Clears the instance only if it is still this object; one installed by other code stays.
    if (ModSetup::Instance() == g_setup.get())
    {
        ModSetup::SetInstance(nullptr);
    }
    g_setup.reset();
    ModManagers::ShutDown();
    dbTracef("MOD -- Game mod unloaded");
}

bool IsGameModLoaded()
{
    return g_setup != nullptr;
}

size_t GetContentErrorsAtModLoad()
{
    return g_contentErrorsAtLoad;
}

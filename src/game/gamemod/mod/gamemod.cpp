#include "game/gamemod/mod/gamemod.h"

#include <memory>

#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/debug/trace.h"
#include "game/gamemod/mod/modmanager.h"
#include "game/gamemod/mod/modmanagers.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/raceblueprintloader.h"
#include "game/gamemod/mod/winconditions.h"

namespace
{
std::unique_ptr<ModSetup> g_setup;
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
    ShutDownGameMod();
    if (!ModManagers::StartUp())
    {
        dbTracef("MOD -- Game mod '%s' failed to load its managers", mod->name.c_str());
        return false;
    }
    g_setup = std::make_unique<ModSetup>();
    ModSetup::SetInstance(g_setup.get());
    g_setup->Reset();
    if (const PropertyBagGroupManager* blueprints = PropertyBagGroupManager::Instance())
    {
        RaceBlueprintLoader::LoadRaces(*g_setup, *blueprints);
    }
    WinConditions::AddToSetup(*g_setup, WinConditions::Scan());
    dbTracef("MOD -- Game mod '%s' loaded", mod->name.c_str());
    return true;
}

void ShutDownGameMod()
{
    if (g_setup == nullptr)
    {
        return;
    }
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

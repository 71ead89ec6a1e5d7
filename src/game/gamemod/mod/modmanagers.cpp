/*
 * Starts and stops the game mod's managers through one InitList::Manager, built from a table of
 * load and unload functions. StartUp registers the rows in table order and loads them; when one
 * fails, it unloads the list and drops it, so once StartUp has returned, a list that exists means
 * everything loaded. Small adapters give managers with other interfaces the signature the table
 * needs. The blueprint database gets the longest of them, which also keeps its first errors for
 * later display.
 */
#include "game/gamemod/mod/modmanagers.h"

#include <algorithm>
#include <memory>

#include "engine/corvane/collision/terraindeformmanager.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/debug/trace.h"
#include "engine/memory/mempool.h"
#include "engine/platform/fpu.h"
#include "engine/util/crc/crcblock.h"
#include "engine/util/crc/synccheck.h"
#include "game/game/src/app/initlist/initlistentry.h"
#include "game/game/src/app/initlist/initlistmanager.h"
#include "game/gamemod/mod/gamemodstatics.h"
#include "game/gamemod/mod/modebp.h"
#include "game/gamemod/mod/modterraindeformation.h"
#include "game/gamemod/mod/voicechatmanager.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/formation/destinationformationmanager.h"
#include "game/gamemod/simulation/modifiers/modifiermanager.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/registergamebagkinds.h"

namespace ModManagers
{
namespace
{
constexpr float kManagerWeight = 1.0f;

std::unique_ptr<InitList::Manager> g_managers;
std::vector<std::string> g_firstErrors;

bool LoadFamilies()
{
    return FamilyManager::Create(GameBlueprints::kBasePath);
}

void UnloadFamilies()
{
    FamilyManager::Destroy();
}

void UnloadBlueprints()
{
    // Without a database there is nothing to clear, and the remaining steps still run. The groups
    // go first, then their manager, and the bag kinds they were built from last.
    if (PropertyBagGroupManager* manager = PropertyBagGroupManager::Instance())
    {
        manager->Clear();
    }
    PropertyBagGroupManager::Destroy();
    GameBlueprints::UnregisterGameBagKinds();
}

bool LoadBlueprints()
{
    // Blueprint values are read at the simulation's floating-point precision.
    if (Plat::Fpu::CheckAndRestore())
    {
        dbTracef("GAME -- Resetting fp control word.");
    }
    if (!GameModStatics::RegisterGameModStatics())
    {
        dbTracef("MOD -- The blueprint bag kinds could not all be registered");
        // This function has created no database at this point, so only the bag kinds have to be
        // withdrawn.
        GameBlueprints::UnregisterGameBagKinds();
        return false;
    }
    PropertyBagGroupManager& manager = PropertyBagGroupManager::Create();
    GameBlueprints::SetUpDatabase(manager);
    // The result is not acted on until the counts and the checksum are traced, so the log shows
    // them for a failed load too.
    const bool clean = manager.LoadAll();
    const auto& errors = manager.GetLoadErrors();
    // Copies the texts, because the manager that owns them is destroyed on failure. The minimum
    // keeps the range inside the list: 2 errors copy 2, 10 errors copy 4.
    g_firstErrors.assign(errors.begin(), errors.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                              errors.size(), kTracedErrors)));
    for (const int32_t type : manager.GetTypes())
    {
        dbTracef("MOD -- Blueprints of group type %d: %zu", type, manager.GetGroupCount(type));
    }
    dbTracef("MOD -- Blueprints: %zu groups, blueprint checksum %08X", manager.GetGroupCount(),
             manager.ComputeSyncChecksum());
    // Tested apart from the load result: a folder that loads without errors but holds no tuning
    // group is refused as well. When both go wrong, only the tuning message is traced here, though
    // the first errors are kept.
    if (manager.GetGroupCount(BGT_Tuning) == 0)
    {
        dbTracef("MOD -- Failed to load tuning file!  The game will not be playable!");
        UnloadBlueprints();
        return false;
    }
    if (!clean)
    {
        dbTracef("MOD -- The blueprints have %zu errors (warnings log); the first:", errors.size());
        for (const std::string& error : g_firstErrors)
        {
            dbTracef("MOD -- %s", error.c_str());
        }
        // `errors` refers into the manager, so its count has to be traced before this call.
        UnloadBlueprints();
        return false;
    }
    return true;
}

bool LoadBlueprintIndex()
{
    const PropertyBagGroupManager* blueprints = PropertyBagGroupManager::Instance();
    // The index is built from the database that "Property Bag Manager" leaves behind; without one
    // the load fails.
    return blueprints != nullptr && ModEBP::Initialise(*blueprints);
}

void UnloadBlueprintIndex()
{
    ModEBP::Shutdown();
}

// The action descriptions: the registry is there from the start; its shutdown deletes every
// description (the blueprints that point into it have been unloaded before).
bool StartActionInfos()
{
    return true;
}

void ShutDownActionInfos()
{
    ActionInfoRegistry::Global().DestroyAll();
}

// The group moves' destination pattern is optional: without it (its manager says why once) every
// squad of a group move goes to the destination itself, so the start-up goes on.
bool LoadDestinationFormation()
{
    DestinationFormationManager::Load();
    return true;
}

// Managers whose owners come later: entries that succeed and do nothing.
bool LoadNothing()
{
    return true;
}

void UnloadNothing() {}

// One row of the list. The functions receive no context, so each manager has to be reached through
// static state of its own.
struct ManagerEntry
{
    const char* name;
    bool (*load)();
    void (*unload)();
};

// Rows load from top to bottom and unload from bottom to top. "Property Bag Manager" has to stay
// below "ActionInfoManager", so that the blueprints are gone before the descriptions they point
// into are deleted, and above "ModEBP", which reads the database while loading.
constexpr ManagerEntry kManagers[] = {
    {"Family Manager", &LoadFamilies, &UnloadFamilies},
    {"ModifierManager", &ModifierManager::Create, &ModifierManager::Destroy},
    {"ActionInfoManager", &StartActionInfos, &ShutDownActionInfos},
    {"ModTerrainDeformation", &ModTerrainDeformation::Create, &ModTerrainDeformation::Destroy},
    {"TerrainDeformManager", &TerrainDeformManager::Create, &TerrainDeformManager::Destroy},
    {"Property Bag Manager", &LoadBlueprints, &UnloadBlueprints},
    {"ModEBP", &LoadBlueprintIndex, &UnloadBlueprintIndex},
    {"StatLogging", &LoadNothing, &UnloadNothing},
    {"DestinationFormation", &LoadDestinationFormation, &DestinationFormationManager::Unload},
    {"VoiceChatManager", &CreateVoiceChatManager, &DestroyVoiceChatManager},
};
}  // namespace

bool StartUp()
{
    // A repeated start-up unloads the old list first, so the managers are loaded afresh and not
    // twice over.
    ShutDown();
    g_managers = std::make_unique<InitList::Manager>("ModInit");
    for (const ManagerEntry& entry : kManagers)
    {
        g_managers->Register(std::make_unique<InitList::EntryFunctions>(entry.load, entry.unload),
                             entry.name, kManagerWeight);
    }
    if (!g_managers->LoadAll())
    {
        dbTracef("MOD -- The mod's manager '%s' failed to load",
                 g_managers->GetFailedEntryName().c_str());
        // Releases the managers loaded before the one that failed. The trace above has to come
        // first, since the failed entry's name is asked of the list.
        g_managers->Unload();
        g_managers.reset();
        return false;
    }
    MemPoolCompactAll();
    return true;
}

void ShutDown()
{
    if (g_managers != nullptr)
    {
        g_managers->Unload();
        // Leaves the pointer null, so a second ShutDown does nothing and AreLoaded turns false.
        g_managers.reset();
    }
}

void AddBlueprintDatabaseSyncSection(CRCBlock& block)
{
    // The key is looked up once, on the first call, and reused after that.
    static const Dictionary::Key s_section =
        keyedCRCEntry::s_dictionary.GetKey("PropertyBagGroupManager");
    PushCRCSection(block, s_section);
    // Only the token depends on the database; the section is opened and closed either way, so the
    // block keeps its structure without one.
    if (const PropertyBagGroupManager* database = PropertyBagGroupManager::Instance())
    {
        database->GetSyncToken(block);
    }
    PopCRCSection(block);
}

bool AreLoaded()
{
    return g_managers != nullptr;
}

const InitList::Manager* GetList()
{
    return g_managers.get();
}

const std::vector<std::string>& GetFirstLoadErrors()
{
    // Refers to the stored list itself, which the next blueprint load overwrites; ShutDown leaves
    // it as it is.
    return g_firstErrors;
}
}  // namespace ModManagers

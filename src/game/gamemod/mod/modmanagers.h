#pragma once

// The game mod's named managers, the list "ModInit", loaded in this order when the game mod
// loads and unloaded with it:
//   "Family Manager"        the family type-name tables of the blueprint folder;
//   "ModifierManager", "ActionInfoManager", "ModTerrainDeformation", "TerrainDeformManager";
//   "Property Bag Manager"  the floating-point check, the game-mod registrations, the
//                           blueprint database: the base path "Attrib:Simulation\Attrib\" with
//                           one folder per group type, and every blueprint group of the mod;
//   "ModEBP"                the blueprint index by race (ModEBP): fails without a race, an
//                           entity or a squad blueprint;
//   "StatLogging", "DestinationFormation", "VoiceChatManager".
// Entries whose owners arrive with later work succeed and do nothing.
// A manager that fails makes the start-up fail: a blueprint folder with errors (all listed in
// the warnings log, the first traced last) or without a tuning blueprint is no playable mod.
// Main thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CRCBlock;

namespace InitList
{
class Manager;
}

namespace ModManagers
{
// Loads the managers in order, then gives the memory pools' free blocks back; false (nothing
// left loaded) when one fails.
bool StartUp();
// Unloads them in reverse order; nothing when they are not loaded.
void ShutDown();
bool AreLoaded();
// The loaded list; null when not loaded.
const InitList::Manager* GetList();

// Appends the section "PropertyBagGroupManager" holding the blueprint database's sync token
// (an empty section while no database exists).
void AddBlueprintDatabaseSyncSection(CRCBlock& block);

// The first errors of the last blueprint load that failed (at most kTracedErrors; empty after
// a load without errors), kept for the terminal after the database is gone.
inline constexpr size_t kTracedErrors = 4;
const std::vector<std::string>& GetFirstLoadErrors();
}  // namespace ModManagers

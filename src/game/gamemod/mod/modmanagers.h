#pragma once

// The game mod's named managers, loaded when the game mod loads and unloaded with it:
//   "Family Manager"        the family type-name tables of the blueprint folder;
//   "Property Bag Manager"  the blueprint database: the bag kinds, the base path
//                           "Attrib:Simulation\Attrib\" with one folder per group type, and
//                           every blueprint group of the mod.
// A manager that fails makes the start-up fail: a blueprint folder with errors (all listed in
// the warnings log, the first traced last) or without a tuning blueprint is no playable mod.
// Main thread.

#include <cstddef>
#include <cstdint>

namespace ModManagers
{
// Loads the managers in order; false (nothing left loaded) when one fails.
bool StartUp();
// Unloads them in reverse order; nothing when they are not loaded.
void ShutDown();
bool AreLoaded();

// The errors traced again at the end of a failed blueprint load, for the terminal.
inline constexpr size_t kTracedErrors = 4;
}  // namespace ModManagers

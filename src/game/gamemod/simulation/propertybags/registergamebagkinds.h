#pragma once

// The program's blueprint kinds and folders: the 122 bag kinds with their keys, group types
// and required flags, and the folder of each group type below the blueprint base path.
// Registered explicitly by the mod's start-up (and by attribtool and tests), never by static
// initialisers.

#include <cstdint>
#include <span>

class PropertyBagGroupManager;

namespace GameBlueprints
{
inline constexpr const char* kBasePath = "Attrib:Simulation\\Attrib\\";
inline constexpr size_t kBagKindCount = 122;

struct TypeFolder
{
    const char* folder;
    int32_t type;
};
// In the order they are added.
std::span<const TypeFolder> GetTypeFolders();

// Registers every kind (once; later calls do nothing) and interns the key constants. False
// when a kind could not be registered (its key was taken by another registration).
bool RegisterGameBagKinds();
void UnregisterGameBagKinds();

// Sets the base path and adds one folder per group type.
void SetUpDatabase(PropertyBagGroupManager& manager, const char* basePath = kBasePath);
}  // namespace GameBlueprints

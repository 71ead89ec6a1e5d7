#pragma once

#include <cstddef>

// Loading and unloading the game mod for the front end: the mod that the mod manager runs is
// loaded, first its named managers (modmanagers.h: the family tables and the blueprint
// database), then the mod's set-up object (ModSetup), which this module owns and installs as
// ModSetup::Instance while the mod is loaded. Main thread.

// False (traced) when no mod runs or a manager fails; on success the set-up object exists and
// is reset.
bool StartUpGameMod();
// Destroys the set-up object and clears the instance; nothing when no mod is loaded.
void ShutDownGameMod();
bool IsGameModLoaded();
// The content errors logged when the mod last loaded (every error up to then, the blueprints'
// included), which StartUpGameMod reports on standard error when there are any.
size_t GetContentErrorsAtModLoad();

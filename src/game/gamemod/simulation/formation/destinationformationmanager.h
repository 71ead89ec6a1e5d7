#pragma once

// The named manager "DestinationFormation": the process-wide destination pattern of group
// moves, read from "data:config/destination_formation.lua" when the game mod loads and freed
// when it unloads. A file that is missing or bad leaves no pattern: the load reports failure,
// says so once in the trace, and group moves then send every squad to the destination itself.
// Main thread.

#include "game/gamemod/simulation/formation/destinationformation.h"

namespace DestinationFormationManager
{
inline constexpr const char* kPath = "data:config/destination_formation.lua";

// Reads the file at `path` (the default one when null); false without a pattern.
bool Load(const char* path = nullptr);
void Unload();
// The loaded pattern, null without one.
const DestinationFormation* GetPattern();
}  // namespace DestinationFormationManager

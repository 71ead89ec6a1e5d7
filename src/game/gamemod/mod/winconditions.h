#pragma once

// The win conditions of this installation: the scripts "<name>.vesk" found by a local scan of
// "DATA:Simulation/Vesk/WinConditions/", in name order, each known by the CRC-32 of its bytes,
// with an optional "<name>_local.lua" whose table "Localization" gives its texts ("title",
// "description", "win_message", "lose_message", string ids of the localised texts) and whose
// table "Config" its colours ("primaryColour", "secondaryColour", hexadecimal). A match
// description chooses win conditions by CRC or by name, never by path: only scripts of the
// local scan are ever run. Main thread (the scan) and the simulation thread (the lookup).

#include <string_view>
#include <vector>

#include "game/gamemod/mod/modsetup.h"

namespace WinConditions
{
inline constexpr const char* kFolder = "DATA:Simulation/Vesk/WinConditions/";

// The scripts of the folder, by name; a name seen twice (another case) is listed once, since
// every lookup by name ignores case.
std::vector<ModWinCondition> Scan(const char* folder = kFolder);
// Adds each script to the mod's list of win conditions.
void AddToSetup(ModSetup& setup, const std::vector<ModWinCondition>& scripts);
// By name (ignoring case) or, failing that, by the CRC written as a decimal number; null when
// the installation has no such script.
const ModWinCondition* Find(const std::vector<ModWinCondition>& scripts,
                            std::string_view nameOrCRC);
}  // namespace WinConditions

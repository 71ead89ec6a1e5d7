#pragma once

// The win conditions of this installation: the scripts "<name>.vesk" found by a local scan of
// "DATA:Simulation/Vesk/WinConditions/", each with an optional "<name>_local.lua" whose
// "display_name" names it in the front end. A match description chooses win conditions by
// id (the CRC-32 of the lower-case name) or by name, never by path: only scripts of the local
// scan are ever run. Main thread (the scan) and the simulation thread (the lookup).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class ModSetup;

namespace WinConditions
{
inline constexpr const char* kFolder = "DATA:Simulation/Vesk/WinConditions/";

struct Script
{
    std::string name;  // the file name without extension, lower case
    uint32_t id = 0;   // CRC-32 of `name`
    std::string path;  // the aliased path of the script
    std::u16string displayName;
};

uint32_t IdForName(std::string_view name);

// The scripts of the folder, by name; a name seen twice (another case) is listed once.
std::vector<Script> Scan(const char* folder = kFolder);
// Adds each script to the mod's list of win conditions.
void AddToSetup(ModSetup& setup, const std::vector<Script>& scripts);
// By name (ignoring case) or, failing that, by the id written as a decimal number; null when
// the installation has no such script.
const Script* Find(const std::vector<Script>& scripts, std::string_view nameOrId);
}  // namespace WinConditions

#pragma once

// Reading the mod's race blueprints into the match set-up: one Lua data file per race in the
// race blueprint folder, each with the table "race_bag" (docs/formats/races.md). Races are
// added in file-name order, which is their blueprint order.

#include <cstddef>
#include <string>

class ModSetup;

class RaceBlueprintLoader
{
public:
    static constexpr const char* kRaceFolder = "Data:Simulation/Attrib/RaceBPs/";
    static constexpr size_t kMaxRaceNameLength = 63;
    static constexpr size_t kMaxTextLength = 255;
    static constexpr size_t kMaxHeroes = 32;

    RaceBlueprintLoader() = delete;

    // Adds every race blueprint of the folder that reads; a file that does not (no
    // "race_bag", a race id outside 0..254 or one already taken) is left out with a trace.
    // Returns the number of races added.
    static size_t LoadRaces(ModSetup& setup, const std::string& folder = kRaceFolder);
};

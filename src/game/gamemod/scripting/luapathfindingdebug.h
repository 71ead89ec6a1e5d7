#pragma once

// The developer library "pathfindingdebug": the pathfinding debug level and the pathfinder's
// memory and sector reports.
//   pf_verbose(level), pf_anal(level), pf_old(on)   stored switches nothing reads yet
//   pf_debug(level), pf_getdebug()                  the pathfinding debug level
//   pf_memusage()                                   the world pathfinder's memory report
//   pf_sectorcount()                                traces "Sector count: %d"
// The switches are process-wide and presentation only: nothing the simulation computes reads
// them.

#include <cstdint>

#include "engine/velloc/lualibrary.h"

class LuaPathfindingDebug : public LuaLibrary
{
public:
    static constexpr const char* kName = "pathfindingdebug";

    struct Switches
    {
        int32_t debugLevel = 0;
        int32_t verboseLevel = 0;
        int32_t analysisLevel = 0;
        bool oldPathfinder = false;
    };

    bool Register(Velloc& state) override;

    // What the grid search's timing and the pathfinding debug drawing read.
    static int32_t GetDebugLevel() { return GetSwitches().debugLevel; }
    static Switches& GetSwitches();
};

#pragma once

// The library "statlogging": scripts read the match statistics the logger keeps per player
// (StatLogging::Instance, read only) and fill a balance log, a text file they write line by
// line for game-balance analysis.
//   Stats_PlayerCount(), Stats_PlayerAt(index) (0 past the count), Stats_TotalDuration() (-1
//   while nothing is collected)
//   Stats_KillsTotal(player) and Stats_EntitiesKilled(player) (the same value),
//   Stats_SoldiersKilled, Stats_VehiclesKilled, Stats_StructuresKilled, Stats_InfantryLost,
//   Stats_VehiclesLost, Stats_BuildingsLost, Stats_TotalSquadsLost (player)
//   Stats_ResGathered(player), Stats_ResSpent(player)       resource-amount tables
//   Stats_UnitTotalKills, Stats_UnitSoldierKills, Stats_UnitVehicleKills,
//   Stats_UnitStructureKills (player, squad blueprint id)    0 for an unknown blueprint
//   Stats_ActiveArmyCost(player, resource) (0), Stats_DumpFramesToDisk(name) and
//   Stats_DumpFramesToDiskTemp(name) (nothing), Stats_GetScenarioName()
//   Stats_BeginBalanceStatsDump(name), Stats_BalancePrint(text), Stats_EndBalanceStatsDump()
// The balance log is "GameStats-<name>-<duration>" (duration as "%05d") with the extension
// "csv" in the log folder; the name must be a plain file name (no separator, "..", alias or
// drive), else it is refused with a trace. Prints write the text as it is, no line end added.
// A player id without statistics reads as 0.

#include <string>

#include "engine/velloc/lualibrary.h"

class LogFile;

class LuaStatLoggingLib : public LuaLibrary
{
public:
    static constexpr const char* kName = "statlogging";
    static constexpr size_t kMaxLogNameLength = 259;

    bool Register(Velloc& state) override;

    // The balance log's file name for a script's name and a duration counter; false (traced)
    // for a name that is not a plain file name or a result longer than kMaxLogNameLength.
    static bool MakeBalanceLogName(const char* name, int duration, std::string& out);
    // The library's balance log, for the shell's and tests' view of it.
    static LogFile& GetBalanceLog();
};

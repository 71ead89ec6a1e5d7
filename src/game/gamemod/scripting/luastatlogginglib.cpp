/*
 * Gives scripts the match statistics to read and one text log to fill. The queries forward to
 * StatLogging::Instance() and hand its answer straight back, after narrowing script ids to 32
 * bits. The log works as a sequence: begin builds a checked file name and creates the file, print
 * adds text and end closes it. These steps share the single LogFile that BalanceLog() owns, which
 * GetBalanceLog also exposes to C++ callers.
 */
#include "game/gamemod/scripting/luastatlogginglib.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/corvane/vesk/corvaneparmtraits.h"
#include "engine/debug/format.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/filepath.h"
#include "engine/util/logfile.h"
#include "game/gamemod/contentmanagement/statlogging.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/scripting/gameparmtraits.h"
#include "game/gamemod/simulation/propertybags/resourceamount.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
constexpr const char* kBalanceLogExtension = "csv";

// The log is built on first use and lives until the program ends. It belongs to no script state,
// so scripts of different states would write to the same one.
LogFile& BalanceLog()
{
    static LogFile s_log;
    return s_log;
}

StatLogging& Stats()
{
    return StatLogging::Instance();
}

// Player ids reach scripts as unsigned longs; the logger keys its entries by 32-bit ids.
uint32_t PlayerId(unsigned long player)
{
    return static_cast<uint32_t>(player);
}

unsigned PlayerCount()
{
    return static_cast<unsigned>(Stats().GetPlayerCount());
}

// 0 for an index not below the count.
unsigned long PlayerAt(unsigned index)
{
    // The unsigned comparison comes before the cast: an index of 4294967295 would turn into -1 as
    // an int32_t, but is already answered with 0 here.
    return index < PlayerCount() ? Stats().GetPlayerIDAt(static_cast<int32_t>(index)) : 0;
}

// Besides answering scripts, this counter goes into the balance log's file name.
int TotalDuration()
{
    return Stats().GetTotalDuration();
}

int KillsTotal(unsigned long player)
{
    return Stats().GetKillsTotal(PlayerId(player));
}

int SoldiersKilled(unsigned long player)
{
    return Stats().GetSoldiersKilled(PlayerId(player));
}

int VehiclesKilled(unsigned long player)
{
    return Stats().GetVehiclesKilled(PlayerId(player));
}

int StructuresKilled(unsigned long player)
{
    return Stats().GetStructuresKilled(PlayerId(player));
}

int InfantryLost(unsigned long player)
{
    return Stats().GetInfantryLost(PlayerId(player));
}

int VehiclesLost(unsigned long player)
{
    return Stats().GetVehiclesLost(PlayerId(player));
}

int BuildingsLost(unsigned long player)
{
    return Stats().GetBuildingsLost(PlayerId(player));
}

int TotalSquadsLost(unsigned long player)
{
    return Stats().GetTotalSquadsLost(PlayerId(player));
}

// Returned by value, so a script gets the amounts as they stand at the call.
ResourceAmount ResGathered(unsigned long player)
{
    return Stats().GetResGathered(PlayerId(player));
}

ResourceAmount ResSpent(unsigned long player)
{
    return Stats().GetResSpent(PlayerId(player));
}

// The unit queries need two ids, the player's and the blueprint's, and both are narrowed to the
// logger's 32 bits.
int UnitTotalKills(unsigned long player, unsigned long blueprint)
{
    return Stats().GetUnitTotalKills(PlayerId(player), static_cast<uint32_t>(blueprint));
}

int UnitSoldierKills(unsigned long player, unsigned long blueprint)
{
    return Stats().GetUnitSoldierKills(PlayerId(player), static_cast<uint32_t>(blueprint));
}

int UnitVehicleKills(unsigned long player, unsigned long blueprint)
{
    return Stats().GetUnitVehicleKills(PlayerId(player), static_cast<uint32_t>(blueprint));
}

int UnitStructureKills(unsigned long player, unsigned long blueprint)
{
    return Stats().GetUnitStructureKills(PlayerId(player), static_cast<uint32_t>(blueprint));
}

// The army's standing cost is not counted: every resource reads 0.
float ActiveArmyCost(Player*, int)
{
    // The parameters have no names because neither is read; they stay in the signature so that the
    // binding still matches a call with a player and a resource.
    return 0.0f;
}

// Only the dump's file name is made; nothing is written.
void DumpFramesToDisk(const char* name)
{
    static_cast<void>(Stats().DumpFramesToDisk(name));
}

const char* GetScenarioName()
{
    const ModSetup* setup = ModSetup::Instance();
    // Before a setup exists scripts get an empty string rather than nil, so they can join it to
    // other text without a test.
    return setup != nullptr ? setup->GetRecord().scenarioFileName.c_str() : "";
}

void BeginBalanceStatsDump(const char* name)
{
    LogFile& log = BalanceLog();
    if (log.IsOpened())
    {
        dbTracef("Balance logfile '%s' is already open!", name);
    }
    std::string file;
    // The duration is read here, so the file name carries the counter from the start of the dump.
    // A refused name returns before CreateLog and leaves the log as it was.
    if (!LuaStatLoggingLib::MakeBalanceLogName(name, TotalDuration(), file))
    {
        return;
    }
    // With automatic newlines off, a script can build one CSV row from several prints but must
    // write the line end itself. With automatic flushing off, text may wait in the buffer until
    // the log is closed.
    log.CreateLog(file.c_str(), kBalanceLogExtension, LogFile::kDateStamp, LogFile::kNoCrashReport,
                  LogFile::kNoAutoNewline, LogFile::kNoAutoFlush);
}

// The script's text goes in as it is: it is never taken as a format.
void BalancePrint(const char* text)
{
    BalanceLog().puts(text);
}

// Closes the file but keeps the LogFile object, which the next begin uses again.
void EndBalanceStatsDump()
{
    BalanceLog().Close();
}
}  // namespace

bool LuaStatLoggingLib::MakeBalanceLogName(const char* name, int duration, std::string& out)
{
    // The null test must come first, as the name check reads the string. Both cases share one
    // trace, which prints a null name as empty.
    if (name == nullptr || !fs::FilePath::IsPlainFileName(name))
    {
        dbTracef("STATS -- Balance log name '%s' refused: not a plain file name",
                 name != nullptr ? name : "");
        return false;
    }
    // Name "skirmish" at duration 42 gives GameStats-skirmish-00042. Five is the least width, not
    // the greatest: 123456 keeps its six digits, and the -1 of a logger that collects nothing
    // becomes -0001.
    std::string file = db::Format("GameStats-%s-%05d", name, duration);
    // The limit covers the name without its extension. The fixed parts and a five-digit duration
    // take 16 characters, which leaves 243 for the script's name.
    if (file.size() > kMaxLogNameLength)
    {
        dbTracef("STATS -- Balance log name '%s' refused: too long", name);
        return false;
    }
    // The caller's string is written only on success; after a refusal it still holds its old
    // value.
    out = std::move(file);
    return true;
}

LogFile& LuaStatLoggingLib::GetBalanceLog()
{
    return BalanceLog();
}

bool LuaStatLoggingLib::Register(Velloc& state)
{
    auto bind = [&](const char* name, auto function)
    { StoreLuaBindingObj(state, LuaBinding::Bind(state, name, function)); };
    bind("Stats_PlayerCount", &PlayerCount);
    bind("Stats_PlayerAt", &PlayerAt);
    bind("Stats_TotalDuration", &TotalDuration);
    bind("Stats_KillsTotal", &KillsTotal);
    bind("Stats_EntitiesKilled", &KillsTotal);
    bind("Stats_SoldiersKilled", &SoldiersKilled);
    bind("Stats_VehiclesKilled", &VehiclesKilled);
    bind("Stats_StructuresKilled", &StructuresKilled);
    bind("Stats_InfantryLost", &InfantryLost);
    bind("Stats_VehiclesLost", &VehiclesLost);
    bind("Stats_BuildingsLost", &BuildingsLost);
    bind("Stats_TotalSquadsLost", &TotalSquadsLost);
    bind("Stats_ResGathered", &ResGathered);
    bind("Stats_ResSpent", &ResSpent);
    bind("Stats_UnitTotalKills", &UnitTotalKills);
    bind("Stats_UnitSoldierKills", &UnitSoldierKills);
    bind("Stats_UnitVehicleKills", &UnitVehicleKills);
    bind("Stats_UnitStructureKills", &UnitStructureKills);
    bind("Stats_ActiveArmyCost", &ActiveArmyCost);
    bind("Stats_DumpFramesToDisk", &DumpFramesToDisk);
    // Both dump names share one body, so calling either has the same effect.
    bind("Stats_DumpFramesToDiskTemp", &DumpFramesToDisk);
    bind("Stats_GetScenarioName", &GetScenarioName);
    bind("Stats_BeginBalanceStatsDump", &BeginBalanceStatsDump);
    bind("Stats_BalancePrint", &BalancePrint);
    bind("Stats_EndBalanceStatsDump", &EndBalanceStatsDump);
    return true;
}

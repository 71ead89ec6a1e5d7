/*
 * Collects the player's match count and facts about the machine, then sends them with the match's
 * own data as one report of two nested tables. CountMatch and ReadPlatformFacts fill plain structs
 * that Send takes as arguments, so both must run before it. CountMatch also raises the stored
 * total, so it belongs once to each match. Send declares the whole schema before it opens a row,
 * and carries one success flag through to the end, where the report is either completed or
 * dropped.
 */
#include "game/game/src/app/stats/matchstartreport.h"

#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>

#include "engine/util/configfile.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/app/stats/statsvalue.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"

namespace
{
// Reads name, number and unit in turn, so a key is found only if every line before it has all
// three parts. The number is held in 64 bits because it can exceed 32: 34359738367 kB becomes
// 33554431 MB, which fits the result. Empty when the key is not found.
std::optional<int32_t> MeminfoMB(const std::string& key)
{
    std::ifstream in("/proc/meminfo");
    std::string name;
    long long kb = 0;
    std::string unit;
    while (in >> name >> kb >> unit)
    {
        if (name == key + ":")
        {
            return static_cast<int32_t>(kb / 1024);
        }
    }
    return std::nullopt;
}

// Takes the first line that starts with the key, which is the first processor's when several are
// listed. The fraction is cut off: "cpu MHz : 2899.998" gives 2899. A missing key or file gives 0.
int32_t CpuInfoValue(const std::string& key)
{
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line))
    {
        if (line.rfind(key, 0) == 0)
        {
            const size_t colon = line.find(':');
            if (colon != std::string::npos)
            {
                return static_cast<int32_t>(std::atof(line.c_str() + colon + 1));
            }
        }
    }
    return 0;
}
}  // namespace

// Returns the count before this match and stores the count including it: a stored 7 gives before 7
// and isFirst 0, and 8 is written. A stored 0 gives isFirst 1, and a negative total is treated as
// 0 matches but not as a first one.
MatchStartReport::MatchCount MatchStartReport::CountMatch(ConfigFile& settings)
{
    // Kept as a copy so the caller's section can be selected again before returning.
    const std::string section = settings.GetCurrentSection();
    settings.SelectSection("");
    MatchCount count;
    int32_t total = 0;
    if (settings.GetInt(kTotalMatchesKey, total))
    {
        count.before = total > 0 ? total : 0;
        count.isFirst = total == 0 ? 1 : 0;
    }
    else
    {
        // With no total stored, the demo setting decides whether this is the first match; 1 stands
        // when that is not stored either.
        int32_t showDemo = 1;
        settings.GetInt(kShowPvpDemoKey, showDemo);
        count.isFirst = showDemo;
    }
    // At the largest int32_t the total stays put, as adding 1 would overflow.
    const int32_t after =
        count.before < std::numeric_limits<int32_t>::max() ? count.before + 1 : count.before;
    settings.SetInt(kTotalMatchesKey, after);
    settings.SelectSection(section.c_str());
    return count;
}

MatchStartReport::PlatformFacts MatchStartReport::ReadPlatformFacts(const std::string& userFolder)
{
    PlatformFacts facts;
    facts.processorLevel = CpuInfoValue("cpu family");
    // The tab ends the key, so that the "model name" line does not match the prefix.
    facts.processorRevision = CpuInfoValue("model\t");
    facts.processorSpeed = CpuInfoValue("cpu MHz");
    // sysconf answers -1 on failure, which is reported as 0.
    const long processors = sysconf(_SC_NPROCESSORS_ONLN);
    facts.logicalProcessors = processors > 0 ? static_cast<int32_t>(processors) : 0;
    facts.physicalMemoryMB = MeminfoMB("MemTotal");
    facts.availableMemoryMB = MeminfoMB("MemAvailable");
    facts.virtualMemoryMB = MeminfoMB("VmallocTotal");
    utsname name{};
    if (uname(&name) == 0)
    {
        int major = 0;
        int minor = 0;
        // Only the two leading numbers count: release "6.8.0-45-generic" gives 6 and 8. Both must
        // parse, or neither version field is filled.
        if (std::sscanf(name.release, "%d.%d", &major, &minor) == 2)
        {
            facts.osMajor = major;
            facts.osMinor = minor;
        }
        const std::string machine = name.machine;
        facts.processorArchitecture = machine == "x86_64" ? 9 : (machine == "aarch64" ? 12 : 0);
    }
    if (const char* language = std::getenv("LANG"); language != nullptr && *language != '\0')
    {
        facts.osLanguage = std::string(language);
    }
    // The struct keyword is required, because statvfs is also the name of the function called
    // below.
    struct statvfs disk
    {
    };
    if (statvfs(userFolder.c_str(), &disk) == 0)
    {
        // f_bavail counts blocks of f_frsize bytes open to unprivileged users. Widening before the
        // multiplication keeps large disks exact: 2000000 blocks of 4096 bytes are 8192000000
        // bytes, more than 32 bits hold.
        facts.freeDiskBytes = static_cast<uint64_t>(disk.f_bavail) * disk.f_frsize;
    }
    facts.deviceDescription = "headless";
    return facts;
}

// Once BeginReport succeeds, every path ends in exactly one EndReport call. The result is true
// only if each step and that last call succeed.
bool MatchStartReport::Send(Net::StatsInterface& stats, const GameInfo& info,
                            int32_t transitionCode, uint64_t localOnlineId, const MatchCount& count,
                            const PlatformFacts& facts)
{
    const int32_t level = static_cast<int32_t>(stats.GetServiceValue());
    // Returns without EndReport, since the report in progress is not this call's to end.
    if (!stats.BeginReport(info.GetOnlineId()))
    {
        return false;  // another report is being built
    }
    using S = Net::StatsInterface;
    struct Declared
    {
        const char* name;
        int32_t type;
        int32_t id;
    };
    bool ok = stats.SetReportName("AFL2", 3);
    const int32_t match = stats.AddTable(S::kTopLevel, "MatchStart");
    Declared matchFields[] = {
        {"OnlineID", S::kTypeUnsignedInt64, -1}, {"GUID", S::kTypeString, -1},
        {"ScenarioName", S::kTypeString, -1},    {"MatchType_id", S::kTypeInt, -1},
        {"StartType_id", S::kTypeInt, -1},       {"PlayerCountHuman", S::kTypeInt, -1},
        {"PlayerCount", S::kTypeInt, -1},        {"LocalPlayerOnlineID", S::kTypeUnsignedInt64, -1},
        {"StatsLevelInt", S::kTypeInt, -1},      {"IsFirst", S::kTypeInt, -1},
        {"TotalMatches", S::kTypeInt, -1},
    };
    // A failed field clears ok but the loop goes on; the checks after the declarations then stop
    // the report before any row is opened.
    for (Declared& field : matchFields)
    {
        field.id = stats.AddField(match, field.name, field.type);
        ok = ok && field.id >= 0;
    }
    const int32_t config = stats.AddTable(match, "ComputerConfig");
    // The full list is declared on every machine, so the schema does not depend on which facts
    // could be read.
    Declared configFields[] = {
        {"ProcessorArchitecture", S::kTypeInt, -1},
        {"ProcessorLevel", S::kTypeInt, -1},
        {"ProcessorRevision", S::kTypeInt, -1},
        {"LogicalProcessorCount", S::kTypeInt, -1},
        {"ProcessorSpeed", S::kTypeInt, -1},
        {"PhysicalMemory", S::kTypeInt, -1},
        {"AvailableMemory", S::kTypeInt, -1},
        {"VirtualMemory", S::kTypeInt, -1},
        {"D3DdeviceDescription", S::kTypeString, -1},
        {"VideoVendor", S::kTypeInt, -1},
        {"VideoDriverVersLow", S::kTypeUnsignedInt, -1},
        {"VideoDriverVersHigh", S::kTypeInt, -1},
        {"VideoMemory", S::kTypeInt, -1},
        {"VideoShaderModel", S::kTypeInt, -1},
        {"GameLanguage", S::kTypeInt, -1},
        {"VideoHRes", S::kTypeInt, -1},
        {"VideoVRes", S::kTypeInt, -1},
        {"VideoCustomSettings", S::kTypeInt, -1},
        {"OSMajorVer", S::kTypeInt, -1},
        {"OSMinorVer", S::kTypeInt, -1},
        {"MAC", S::kTypeString, -1},
        {"OSLanguage", S::kTypeString, -1},
        {"FreeHDSpace", S::kTypeUnsignedInt64, -1},
    };
    for (Declared& field : configFields)
    {
        field.id = stats.AddField(config, field.name, field.type);
        ok = ok && field.id >= 0;
    }
    uint32_t crc = 0;
    ok = ok && match >= 0 && config >= 0 && stats.FinishSchema(crc) && stats.BeginRow(match);
    const uint32_t humans = info.GetPlayerKindCount(GameInfo::LocalHuman) +
                            info.GetPlayerKindCount(GameInfo::RemoteHuman);
    // Values pair with matchFields by position, so both lists must have the same length and order;
    // a field added to one needs its value at the same place in the other.
    const StatsValue::Value matchValues[] = {
        info.GetOnlineId(),
        info.GetGuid(),
        std::string(info.GetScenarioInfo().GetFileName()),
        static_cast<int32_t>(info.GetGameType()),
        transitionCode,
        static_cast<int32_t>(humans),
        static_cast<int32_t>(info.GetPlayerCount()),
        localOnlineId,
        level,
        count.isFirst,
        count.before,
    };
    for (size_t i = 0; ok && i < std::size(matchFields); ++i)
    {
        ok = StatsValue::Set(stats, matchFields[i].id, matchValues[i]);
    }
    // The config row opens while the match row is still open, because its table is a child of
    // MatchStart.
    ok = ok && stats.BeginRow(config);
    // Looks the field up by name, so values can be skipped or reordered freely. A name that is not
    // declared sets nothing and leaves ok as it was.
    auto set = [&stats, &configFields, &ok](const char* name, const StatsValue::Value& value)
    {
        for (const Declared& field : configFields)
        {
            if (std::string(field.name) == name)
            {
                ok = ok && StatsValue::Set(stats, field.id, value);
            }
        }
    };
    set("ProcessorArchitecture", facts.processorArchitecture);
    set("ProcessorLevel", facts.processorLevel);
    set("ProcessorRevision", facts.processorRevision);
    set("LogicalProcessorCount", facts.logicalProcessors);
    set("ProcessorSpeed", facts.processorSpeed);
    // An unknown fact is left out instead of being sent as 0, which would read as a measured
    // value.
    if (facts.physicalMemoryMB)
    {
        set("PhysicalMemory", *facts.physicalMemoryMB);
    }
    if (facts.availableMemoryMB)
    {
        set("AvailableMemory", *facts.availableMemoryMB);
    }
    if (facts.virtualMemoryMB)
    {
        set("VirtualMemory", *facts.virtualMemoryMB);
    }
    set("D3DdeviceDescription", facts.deviceDescription);
    set("VideoHRes", facts.displayWidth);
    set("VideoVRes", facts.displayHeight);
    if (facts.osMajor)
    {
        set("OSMajorVer", *facts.osMajor);
    }
    if (facts.osMinor)
    {
        set("OSMinorVer", *facts.osMinor);
    }
    if (facts.osLanguage)
    {
        set("OSLanguage", *facts.osLanguage);
    }
    if (facts.freeDiskBytes)
    {
        set("FreeHDSpace", *facts.freeDiskBytes);
    }
    // The first call closes the config row, the second the match row around it.
    ok = ok && stats.EndRow() && stats.EndRow();
    if (!ok)
    {
        stats.EndReport(false);
        return false;
    }
    return stats.EndReport(true);
}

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
#include "game/game/src/app/stats/statsservice.h"

namespace
{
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

MatchStartReport::MatchCount MatchStartReport::CountMatch(ConfigFile& settings)
{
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
        int32_t showDemo = 1;
        settings.GetInt(kShowPvpDemoKey, showDemo);
        count.isFirst = showDemo;
    }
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
    facts.processorRevision = CpuInfoValue("model\t");
    facts.processorSpeed = CpuInfoValue("cpu MHz");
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
    struct statvfs disk
    {
    };
    if (statvfs(userFolder.c_str(), &disk) == 0)
    {
        facts.freeDiskBytes = static_cast<uint64_t>(disk.f_bavail) * disk.f_frsize;
    }
    facts.deviceDescription = "headless";
    return facts;
}

bool MatchStartReport::Send(StatsService& service, const GameInfo& info, int32_t transitionCode,
                            uint64_t localOnlineId, const MatchCount& count,
                            const PlatformFacts& facts)
{
    const int32_t level = service.GetLevel();
    if (!service.OpenSchema(info.GetOnlineId()))
    {
        return false;
    }
    service.SetTitle("AFL2", 3);
    using T = StatsService::FieldType;
    const int32_t match = service.AddStructure("MatchStart", StatsService::kRoot);
    struct Declared
    {
        const char* name;
        T type;
        int32_t id;
    };
    Declared matchFields[] = {
        {"OnlineID", T::kUnsignedInt64, -1}, {"GUID", T::kString, -1},
        {"ScenarioName", T::kString, -1},    {"MatchType_id", T::kInt, -1},
        {"StartType_id", T::kInt, -1},       {"PlayerCountHuman", T::kInt, -1},
        {"PlayerCount", T::kInt, -1},        {"LocalPlayerOnlineID", T::kUnsignedInt64, -1},
        {"StatsLevelInt", T::kInt, -1},      {"IsFirst", T::kInt, -1},
        {"TotalMatches", T::kInt, -1},
    };
    for (Declared& field : matchFields)
    {
        field.id = service.AddField(match, field.name, field.type);
    }
    const int32_t config = service.AddStructure("ComputerConfig", match);
    Declared configFields[] = {
        {"ProcessorArchitecture", T::kInt, -1},
        {"ProcessorLevel", T::kInt, -1},
        {"ProcessorRevision", T::kInt, -1},
        {"LogicalProcessorCount", T::kInt, -1},
        {"ProcessorSpeed", T::kInt, -1},
        {"PhysicalMemory", T::kInt, -1},
        {"AvailableMemory", T::kInt, -1},
        {"VirtualMemory", T::kInt, -1},
        {"D3DdeviceDescription", T::kString, -1},
        {"VideoVendor", T::kInt, -1},
        {"VideoDriverVersLow", T::kUnsignedInt, -1},
        {"VideoDriverVersHigh", T::kInt, -1},
        {"VideoMemory", T::kInt, -1},
        {"VideoShaderModel", T::kInt, -1},
        {"GameLanguage", T::kInt, -1},
        {"VideoHRes", T::kInt, -1},
        {"VideoVRes", T::kInt, -1},
        {"VideoCustomSettings", T::kInt, -1},
        {"OSMajorVer", T::kInt, -1},
        {"OSMinorVer", T::kInt, -1},
        {"MAC", T::kString, -1},
        {"OSLanguage", T::kString, -1},
        {"FreeHDSpace", T::kUnsignedInt64, -1},
    };
    for (Declared& field : configFields)
    {
        field.id = service.AddField(config, field.name, field.type);
    }
    uint32_t checksum = 0;
    if (match < 0 || config < 0 || !service.FinishSchema(checksum) || !service.BeginRow(match))
    {
        service.Abandon();
        return false;
    }
    const uint32_t humans = info.GetPlayerKindCount(GameInfo::LocalHuman) +
                            info.GetPlayerKindCount(GameInfo::RemoteHuman);
    const StatsService::Value matchValues[] = {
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
    for (size_t i = 0; i < std::size(matchFields); ++i)
    {
        service.SetValue(matchFields[i].id, matchValues[i]);
    }
    if (!service.BeginRow(config))
    {
        service.Abandon();
        return false;
    }
    auto set = [&service, &configFields](const char* name, const StatsService::Value& value)
    {
        for (const Declared& field : configFields)
        {
            if (std::string(field.name) == name)
            {
                service.SetValue(field.id, value);
            }
        }
    };
    set("ProcessorArchitecture", facts.processorArchitecture);
    set("ProcessorLevel", facts.processorLevel);
    set("ProcessorRevision", facts.processorRevision);
    set("LogicalProcessorCount", facts.logicalProcessors);
    set("ProcessorSpeed", facts.processorSpeed);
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
    if (!service.EndRow() || !service.EndRow() || !service.Submit())
    {
        service.Abandon();
        return false;
    }
    return true;
}

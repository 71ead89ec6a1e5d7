#pragma once

// The "MatchStart" statistics report sent right after a game start, with its nested
// "ComputerConfig" record describing the machine. The machine's facts come from /proc,
// sysconf, uname and statvfs; a fact the platform cannot give is left unset. No hardware
// identifier is collected: the "MAC" field is declared and stays unset.

#include <cstdint>
#include <optional>
#include <string>

class ConfigFile;
class GameInfo;

namespace Net
{
class StatsInterface;
}

class MatchStartReport
{
public:
    struct PlatformFacts
    {
        int32_t processorArchitecture = 0;
        int32_t processorLevel = 0;
        int32_t processorRevision = 0;
        int32_t logicalProcessors = 0;
        int32_t processorSpeed = 0;  // MHz
        std::optional<int32_t> physicalMemoryMB;
        std::optional<int32_t> availableMemoryMB;
        std::optional<int32_t> virtualMemoryMB;
        std::string deviceDescription;
        int32_t displayWidth = 0;
        int32_t displayHeight = 0;
        std::optional<int32_t> osMajor;
        std::optional<int32_t> osMinor;
        std::optional<std::string> osLanguage;
        std::optional<uint64_t> freeDiskBytes;
    };
    // What the match counts of the user's earlier matches.
    struct MatchCount
    {
        int32_t before = 0;  // matches counted before this one
        int32_t isFirst = 1;
    };

    static constexpr const char* kTotalMatchesKey = "total_matches";
    static constexpr const char* kShowPvpDemoKey = "show_pvp_demo";

    // Counts the match in the user settings (the unnamed section): the count before it and
    // whether it is the first ("total_matches" 0; without the key, "show_pvp_demo", 1 when
    // that is missing too); then "total_matches" is one more. A negative count reads as 0 and
    // the count stops at the largest value.
    static MatchCount CountMatch(ConfigFile& settings);
    static PlatformFacts ReadPlatformFacts(const std::string& userFolder);
    // Builds the report through the statistics interface and submits it for posting; false,
    // the report dropped, when a step is refused (nothing is retried), and false without
    // touching it when another report is being built.
    static bool Send(Net::StatsInterface& stats, const GameInfo& info, int32_t transitionCode,
                     uint64_t localOnlineId, const MatchCount& count, const PlatformFacts& facts);
};

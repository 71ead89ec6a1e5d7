#pragma once

// The records the automatch interface hands out and takes: the search settings, what the
// automatch service reports about a search, the party's members, the members a search starts
// with, and the automatch maps.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Net
{
// What the local party searches for. 255 means none; the team count and size follow from the
// match type (StartPolling).
struct AutomatchSettings
{
    bool operator==(const AutomatchSettings&) const = default;

    uint8_t matchType = 255;
    uint8_t teamID = 255;  // the local player's team
    uint8_t factionID = 255;
    uint8_t raceID = 255;
    std::vector<std::u16string> maps;
    std::string searchText;
    uint8_t teamCount = 0;
    uint8_t teamSize = 0;
};

// What the automatch service reports about the running search; the service that fills the
// values gives their meaning.
struct AutomatchInfo
{
    bool operator==(const AutomatchInfo&) const = default;

    uint32_t firstCode = ~uint32_t{0};
    uint32_t secondCode = ~uint32_t{0};
    uint32_t firstCount = 0;
    uint32_t secondCount = 0;
    std::vector<std::array<uint8_t, 16>> entries;
};

// A member of the automatch party, or a user invited into it.
struct AutomatchPartyMember
{
    bool operator==(const AutomatchPartyMember&) const = default;

    std::u16string name;
    uint64_t userID = 0;
    uint32_t isMember = 0;  // 1 joined, 0 invited
    uint16_t pingMS = 0;    // 0xFFFF unreachable
};

// A party member as a search starts with him.
struct AutomatchSearchMember
{
    uint64_t userID = 0;
    uint8_t raceID = 255;
    uint8_t factionID = 255;
};

// One automatch map; the service that fills the numbers gives their meaning.
struct AutomatchMapRecord
{
    bool operator==(const AutomatchMapRecord&) const = default;

    int32_t value = 0;
    std::u16string name;
    int32_t values[3] = {};
};
}  // namespace Net

#pragma once

// The front end's game options of a match, which the match description carries as its options
// text: the free-for-all kind, the win condition, the option choices, a survival match's
// starting wave and whether the host's own rank text is hidden. The text is this record's
// bytes (docs/formats/network-messages.md).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Net
{
class MatchOptions
{
public:
    // The free-for-all choice of the lobby.
    static constexpr int32_t kKindTeams = 0;
    static constexpr int32_t kKindFreeForAllSolo = 1;
    static constexpr int32_t kKindFreeForAllTeam = 2;
    static constexpr size_t kMaxOptions = 64;

    // The record's bytes; an options list over kMaxOptions is cut there.
    std::string ToText() const;
    // False, the record untouched, unless `text` is one whole record with a known kind and at
    // most kMaxOptions options.
    bool FromText(std::string_view text);
    // The options of `text`; the defaults when it is empty or not a record.
    static MatchOptions Of(std::string_view text);

    bool operator==(const MatchOptions&) const = default;

    int32_t kind = kKindTeams;
    int32_t winConditionIndex = 0;  // into the game mod's list of win conditions
    std::vector<std::pair<uint32_t, uint32_t>> options;  // (option id, choice)
    int32_t startingWave = 1;                            // of a survival match
    bool hideHostRank = false;
};
}  // namespace Net

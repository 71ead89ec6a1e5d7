#pragma once

// The front end's game options of a match, which the match description carries as its options
// text: the win condition (whose index also tells the free-for-all kind), the option choices
// by four-character id, and two values the lobby screens keep as they find them, the last of
// which is a survival match's starting wave. The text is decimal numbers, each followed by one
// blank (docs/formats/network-messages.md):
//   <win condition> <second value> <count> [<option id> <value>]... <starting wave>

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
    // The free-for-all kind of a win condition index.
    static constexpr int32_t kKindTeams = 0;
    static constexpr int32_t kKindFreeForAllSolo = 1;
    static constexpr int32_t kKindFreeForAllTeam = 2;
    // The most option entries a record holds; the reader refuses a text that names more and
    // the writer writes no more.
    static constexpr size_t kMaxOptions = 64;
    // The longest text the reader looks at; a longer one is refused unread.
    static constexpr size_t kMaxTextLength = 2048;
    // The most characters of one number ("-2147483648"); a longer one (leading zeros too) is
    // refused.
    static constexpr size_t kMaxNumberLength = 11;

    // The reset record: win condition 0, second value -1, no options, starting wave 1.
    void Reset() { *this = MatchOptions(); }

    // Reads `text` into this record. False, the record left as it was, unless every number
    // reads (signed 32-bit values, unsigned 32-bit count and ids, each at most
    // kMaxNumberLength characters), the count is at most kMaxOptions, single blanks separate
    // the numbers and exactly one blank follows the last.
    bool Parse(std::string_view text);
    // The text of this record (at most kMaxOptions entries), replacing `out`.
    void Format(std::string& out) const;
    std::string ToText() const;
    // The options of `text`; the reset record when it is empty or does not read.
    static MatchOptions Of(std::string_view text);

    // The value of the first entry with `id`; 0 when there is none. `position`, when given,
    // receives that entry's index, -1 when there is none.
    int32_t GetOptionValue(uint32_t id, int32_t* position = nullptr) const;
    // Sets the first entry with `id`; false (nothing added) when there is none.
    bool SetOptionValue(uint32_t id, int32_t value);
    // kKindFreeForAllSolo for win condition 1, kKindFreeForAllTeam for 2, else kKindTeams.
    int32_t GetKind() const;

    bool operator==(const MatchOptions&) const = default;

    int32_t winConditionIndex = 0;  // into the game mod's list of win conditions
    int32_t secondValue = -1;       // kept as read
    std::vector<std::pair<uint32_t, int32_t>> options;  // (option id, value)
    int32_t startingWave = 1;                           // of a survival match
};
}  // namespace Net

#pragma once

// The survival mode's progress recovery code: 29 characters, five groups of five separated by
// any single character. Joined, the groups give 25 significant characters c0..c24 (base-36
// digits, letters in either case):
//   c0         not read
//   c1..c7     the name check of the player's name (RecoveryNameCheck)
//   c8         the entry count plus 13 (13 or less: no entries; at most 8 entries)
//   c9..c24    eight two-digit fields v = (hero << 7) | (level << 2) | prestige, of which the
//              first `count` are read (hero 7 means none).
// The parser checks the code against the player's name and decodes the entries; applying them
// to the hero records is the survival mode's work.

#include <array>
#include <cstdint>
#include <string_view>

// One decoded hero entry, set by the caller beforehand (hero 7, the rest 0); the parser writes
// hero, level and prestige and leaves the other fields as they are.
struct RecoveryHeroEntry
{
    int32_t hero = 7;
    int32_t experience = 0;
    int32_t level = 0;
    int32_t prestige = 0;
    int32_t extra[4] = {0, 0, 0, 0};
};

using RecoveryHeroEntries = std::array<RecoveryHeroEntry, 8>;

// The 32-bit name check of a player's name: the CRC-32 of its UTF-16LE bytes after ASCII letters
// are lower-cased. False for a name of no or more than 15 UTF-16 units, which has none.
bool RecoveryNameCheck(std::u16string_view name, uint32_t& check);

// True when the code is well formed and belongs to the name; the entries it holds are written
// to `out`. On refusal (traced) nothing is written.
bool ParseRecoveryCode(std::string_view code, std::u16string_view name, RecoveryHeroEntries& out);

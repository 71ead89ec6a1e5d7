#pragma once

// The loading screen's tips: a tip set with its categories, and the pick of the next tip,
// whose progress per category is remembered in the current player profile's table "tips"
// ("<key>_next", "<key>_highest" and "last_seen_tip_type"). How the sets are filled is the
// loading screen's business. Main thread.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class PlayerProfile;

namespace LoadingTips
{
constexpr const char* kGenericCategory = "generic_tips";
constexpr const char* kProfileTable = "tips";
constexpr const char* kLastSeenKey = "last_seen_tip_type";
constexpr size_t kMaxNameLength = 255;  // category names keep at most this many characters

struct TipCategory
{
    std::string name;
    std::vector<std::u16string> tips;
    int32_t next = 0;
    int32_t highest = -1;  // the highest index shown so far

    // Every tip of the category has been shown at least once.
    bool IsExhausted() const;
};

struct TipSet
{
    std::string currentName;                           // the category the last pick came from
    TipCategory general{kGenericCategory, {}, 0, -1};  // the set's own general tips
    std::vector<TipCategory> races;
    std::vector<TipCategory> further;
};

// The tips file: table "multiplayer_tips" with the list "generic_tips" and the tables
// "win_condition_tips" and "race_tips" of named groups {name = "...", tips = {...}}. A tip is a
// string id (an integer) or a string id written as text; other values are skipped, and a group
// without tips is dropped. Read in Data mode; groups and tips beyond the limits are ignored.
constexpr const char* kTipsFile = "DATA:Config/multiplayer_tips.lua";
constexpr size_t kMaxTipsPerGroup = 256;
constexpr size_t kMaxGroups = 32;

// Fills `out` from the file's text (its groups are replaced); false, with `out` unchanged,
// when the text does not run or has no "multiplayer_tips" table.
bool ReadTipsText(std::string_view text, const char* chunkName, TipSet& out);
// The tips file read into `out` (a missing file leaves the groups empty), then the progress
// of every group taken from the profile when there is one (ApplyProfileProgress).
bool LoadTips(TipSet& out, PlayerProfile* profile, const char* path = kTipsFile);
// Reads "<group>_highest" (-1 to 2147483647, default -1) and "<group>_next" (0 to 2147483647,
// default 0) of every group from the profile's table "tips", and makes sure the table has
// "last_seen_tip_type". A missing or out-of-range value is replaced by its default and the
// profile is saved.
void ApplyProfileProgress(TipSet& tips, PlayerProfile& profile);

// A category's name as the profile keys it: no folder, no extension, '-' as '_', lower case.
std::string ProfileKeyOf(const std::string& name);

// The next tip: a race category of one of `raceNames` (in their order, names compared without
// case) that is not exhausted; else, once, the set's general tips; else the further category
// named `scenarioCategory` while it is not exhausted, or one of the further categories chosen
// by `random` (the C library's generator when empty). An empty text when there is no
// category to take. The category's progress and the set's current name are written to
// `profile`, which is saved; nothing is stored without one.
std::u16string PickLoadingTip(TipSet& tips, const std::vector<std::string>& raceNames,
                              const std::string& scenarioCategory, PlayerProfile* profile,
                              const std::function<int()>& random = {});
}  // namespace LoadingTips

/*
 * Reads the loading screen's tips from a Lua text into a tip set and picks the next one to show.
 * LoadTips parses the file through ReadTipsText, then lays the profile's stored progress over the
 * groups with ApplyProfileProgress; PickLoadingTip advances that progress and writes it back. Both
 * sides build their keys with ProfileKeyOf, so groups whose names reduce to the same key share one
 * stored progress. In a group, next is the index to show and highest the largest index shown,
 * which decides when a group looked up by name is passed over.
 */
#include "game/game/src/app/profile/loadingtips.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "engine/base/asciicase.h"
#include "engine/base/utf.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/filepath.h"
#include "engine/localizer/localizer.h"
#include "engine/velloc/velloc.h"
#include "engine/velloc/vellocfile.h"
#include "engine/velloc/vellocsave.h"
#include "game/game/src/app/profile/playerprofile.h"
#include "game/game/src/app/profile/playerprofileman.h"

namespace LoadingTips
{
namespace
{
std::string Truncated(const std::string& name)
{
    return name.size() > kMaxNameLength ? name.substr(0, kMaxNameLength) : name;
}

// An exhausted category does not end the search, so a later one of the same name can still be
// found. The result points into the vector and holds only until the vector changes.
TipCategory* FindUsable(std::vector<TipCategory>& categories, const std::string& name)
{
    for (TipCategory& category : categories)
    {
        if (base::EqualsNoCase(category.name, name) && !category.IsExhausted())
        {
            return &category;
        }
    }
    return nullptr;
}
}  // namespace

bool TipCategory::IsExhausted() const
{
    // With 3 tips, highest climbs from -1 to 2, and 2 >= 3 - 1 makes the category exhausted. The
    // cast comes before the subtraction so that an empty list gives -1 instead of wrapping around;
    // an empty category is thus exhausted from the start.
    return highest >= static_cast<int32_t>(tips.size()) - 1;
}

// "Data:Tips/Space-Race.lua" loses its folder, then its extension, and becomes "space_race". The
// folder goes first, so a dot in a folder name cannot cut the key short.
std::string ProfileKeyOf(const std::string& name)
{
    std::string key = name;
    const size_t slash = key.find_last_of("/\\:");
    if (slash != std::string::npos)
    {
        key.erase(0, slash + 1);
    }
    const size_t dot = key.find_last_of('.');
    if (dot != std::string::npos)
    {
        key.erase(dot);
    }
    for (char& c : key)
    {
        c = c == '-' ? '_' : base::ToLowerAscii(c);
    }
    return key;
}

std::u16string PickLoadingTip(TipSet& tips, const std::vector<std::string>& raceNames,
                              const std::string& scenarioCategory, PlayerProfile* profile,
                              const std::function<int()>& random)
{
    TipCategory* taken = nullptr;
    for (const std::string& race : raceNames)
    {
        taken = FindUsable(tips.races, race);
        if (taken != nullptr)
        {
            tips.currentName = Truncated(taken->name);
            break;
        }
    }
    // The general tips are passed over while currentName still names them. A pick from the further
    // groups leaves currentName alone, so after one general tip the choice stays with those groups
    // until a race category changes the name.
    if (taken == nullptr && tips.currentName != kGenericCategory && !tips.general.tips.empty())
    {
        tips.currentName = kGenericCategory;
        taken = &tips.general;
    }
    if (taken == nullptr && !tips.further.empty())
    {
        taken = FindUsable(tips.further, scenarioCategory);
        if (taken == nullptr)
        {
            // The draw may land on an exhausted category, whose tips then repeat. The unsigned
            // cast keeps a negative draw in range: -1 becomes 4294967295, which with 4 categories
            // gives index 3.
            const int draw = random ? random() : std::rand();
            taken = &tips.further[static_cast<unsigned>(draw) % tips.further.size()];
        }
    }
    if (taken == nullptr || taken->tips.empty())
    {
        return {};
    }

    // After the last of 3 tips next is 3, so the following pick starts again at 0. The same check
    // catches stored progress that lies beyond a list that has become shorter.
    if (taken->next < 0 || taken->next >= static_cast<int32_t>(taken->tips.size()))
    {
        taken->next = 0;
    }
    std::u16string text = taken->tips[static_cast<size_t>(taken->next)];
    // Taken before next moves on, so highest records the index just shown; max keeps it from
    // falling when the list starts over.
    taken->highest = std::max(taken->highest, taken->next);
    ++taken->next;

    if (profile != nullptr)
    {
        const std::string key = ProfileKeyOf(taken->name);
        profile->SetFloat(kProfileTable, (key + "_next").c_str(), static_cast<float>(taken->next));
        profile->SetFloat(kProfileTable, (key + "_highest").c_str(),
                          static_cast<float>(taken->highest));
        // This stores currentName, not the taken category: after a pick from the further groups
        // the two can differ.
        profile->SetString(kProfileTable, kLastSeenKey, ProfileKeyOf(tips.currentName));
        profile->Save();
    }
    return text;
}
}  // namespace LoadingTips

// The tips file

namespace LoadingTips
{
namespace
{
// One tip at the top of the stack: an integer string id or a string id written as text.
bool ReadTip(lua_State* L, std::u16string& out)
{
    if (lua_type(L, -1) == LUA_TNUMBER)
    {
        const double number = lua_tonumber(L, -1);
        // Written as a negated range test so that NaN is refused too. The upper bound is the
        // largest uint32_t, which keeps the cast below defined.
        if (!(number >= 0.0 && number <= 4294967295.0) || std::floor(number) != number)
        {
            return false;
        }
        out = Localizer::GetString(static_cast<uint32_t>(number)).GetText();
        return true;
    }
    if (lua_type(L, -1) == LUA_TSTRING)
    {
        size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        const std::u16string wide = base::Utf8ToUtf16(std::string_view(text, length));
        out = Localizer::ConvertLocIDToString(wide).GetText();
        return true;
    }
    return false;
}

// The tips list at `index`, in list order.
std::vector<std::u16string> ReadTipList(lua_State* L, int index)
{
    std::vector<std::u16string> tips;
    if (!lua_istable(L, index))
    {
        return tips;
    }
    // The limit counts list entries, not accepted tips: of 300 entries only the first 256 are
    // looked at, even if some of those are skipped.
    const size_t count = std::min(lua_objlen(L, index), kMaxTipsPerGroup);
    for (size_t i = 1; i <= count; ++i)
    {
        lua_rawgeti(L, index, static_cast<int>(i));
        std::u16string tip;
        if (ReadTip(L, tip))
        {
            tips.push_back(std::move(tip));
        }
        lua_pop(L, 1);
    }
    return tips;
}

// The named groups of the table at `index`, ordered by their keys so that every run reads
// them alike.
std::vector<TipCategory> ReadGroups(lua_State* L, int index)
{
    std::vector<std::pair<std::string, TipCategory>> keyed;
    if (!lua_istable(L, index))
    {
        return {};
    }
    lua_pushnil(L);
    // lua_next needs the previous key on top of the stack, so each round pops its value and leaves
    // the key.
    while (lua_next(L, index) != 0)
    {
        const int entry = lua_gettop(L);
        if (lua_istable(L, entry) && keyed.size() < kMaxGroups)
        {
            std::string key;
            // The type is tested first because lua_tostring would turn a number key into a string
            // in place and confuse lua_next. Zero padding to 20 characters makes text order match
            // number order for whole, non-negative keys: 2 sorts before 10, where plain "10" would
            // come before "2".
            if (lua_type(L, entry - 1) == LUA_TNUMBER)
            {
                char buffer[32];
                std::snprintf(buffer, sizeof(buffer), "%020.0f", lua_tonumber(L, entry - 1));
                key = buffer;
            }
            else if (lua_type(L, entry - 1) == LUA_TSTRING)
            {
                key = lua_tostring(L, entry - 1);
            }
            lua_getfield(L, entry, "name");
            const bool named = lua_type(L, -1) == LUA_TSTRING;
            TipCategory group;
            if (named)
            {
                // Copied before the pop, since Lua guarantees the string's memory only while the
                // value is still reachable from the stack or a table.
                group.name = Truncated(lua_tostring(L, -1));
            }
            lua_pop(L, 1);
            lua_getfield(L, entry, "tips");
            group.tips = ReadTipList(L, lua_gettop(L));
            lua_pop(L, 1);
            if (named && !group.tips.empty())
            {
                keyed.emplace_back(std::move(key), std::move(group));
            }
        }
        lua_pop(L, 1);
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<TipCategory> groups;
    for (auto& [key, group] : keyed)
    {
        groups.push_back(std::move(group));
    }
    return groups;
}

// Reads a progress value of the profile; an absent, fractional or out-of-range one becomes
// the default. True when the profile was changed.
bool ReadProgress(PlayerProfile& profile, const std::string& key, int32_t low, int32_t defaultValue,
                  int32_t& out)
{
    // Must be asked before GetFloat, which writes the default under a missing key and would make
    // it look present.
    const bool present = profile.HasKey(kProfileTable, key.c_str());
    const float value =
        profile.GetFloat(kProfileTable, key.c_str(), static_cast<float>(defaultValue));
    const bool valid = present && value >= static_cast<float>(low) && value <= 2147483647.0f &&
                       std::floor(value) == value;
    if (!valid)
    {
        out = defaultValue;
        profile.SetFloat(kProfileTable, key.c_str(), static_cast<float>(defaultValue));
        return present;
    }
    // A float cannot hold 2147483647, so the constant is really 2147483648 and the test above lets
    // that value through. Casting it to int32_t would be undefined, hence the clamp.
    out = value >= 2147483647.0f ? 2147483647 : static_cast<int32_t>(value);
    return false;
}
}  // namespace

bool ReadTipsText(std::string_view text, const char* chunkName, TipSet& out)
{
    Velloc state("");
    if (!VellocSave::LoadLuaText(state, text, chunkName, VellocSave::Mode::Data))
    {
        return false;
    }
    lua_State* L = state.GetState();
    const int top = lua_gettop(L);
    lua_getglobal(L, "multiplayer_tips");
    const int root = lua_gettop(L);
    if (!lua_istable(L, root))
    {
        lua_settop(L, top);
        return false;
    }
    // Filled apart from `out` and moved over at the end. The current name is carried across
    // because it belongs to the picking, not to the file; the groups start with fresh progress
    // until ApplyProfileProgress runs.
    TipSet read;
    read.currentName = out.currentName;
    lua_getfield(L, root, "generic_tips");
    read.general.tips = ReadTipList(L, lua_gettop(L));
    lua_pop(L, 1);
    lua_getfield(L, root, "win_condition_tips");
    read.further = ReadGroups(L, lua_gettop(L));
    lua_pop(L, 1);
    lua_getfield(L, root, "race_tips");
    read.races = ReadGroups(L, lua_gettop(L));
    lua_settop(L, top);
    out = std::move(read);
    return true;
}

bool LoadTips(TipSet& out, PlayerProfile* profile, const char* path)
{
    std::string text;
    bool read = false;
    fs::ByteStreamProxy stream = fs::FilePath::OpenStream(path, fs::ByteStream::ModeRead);
    constexpr size_t kMaxFileSize = 1 << 20;
    if (stream)
    {
        std::string error;
        read = velloc::ReadSourceStream(stream, kMaxFileSize, text, error);
    }
    // When nothing loads, `out` keeps the groups it had, and the profile's progress is still
    // applied to them below.
    const bool loaded = read && ReadTipsText(text, path, out);
    if (!loaded)
    {
        dbTracef("GAME -- No loading tips from '%s'", path);
    }
    if (profile != nullptr)
    {
        ApplyProfileProgress(out, *profile);
    }
    return loaded;
}

void ApplyProfileProgress(TipSet& tips, PlayerProfile& profile)
{
    bool changed = false;
    if (!profile.HasKey(kProfileTable, kLastSeenKey))
    {
        profile.SetString(kProfileTable, kLastSeenKey, kGenericCategory);
        changed = true;
    }
    auto apply = [&](TipCategory& group)
    {
        const std::string key = ProfileKeyOf(group.name);
        // The |= always calls ReadProgress, where a short-circuiting || would skip the remaining
        // values after the first change. The profile is saved at most once, after all groups.
        changed |= ReadProgress(profile, key + "_highest", -1, -1, group.highest);
        changed |= ReadProgress(profile, key + "_next", 0, 0, group.next);
    };
    apply(tips.general);
    for (TipCategory& group : tips.further)
    {
        apply(group);
    }
    for (TipCategory& group : tips.races)
    {
        apply(group);
    }
    if (changed)
    {
        profile.Save();
    }
}
}  // namespace LoadingTips

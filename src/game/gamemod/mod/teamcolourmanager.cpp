/*
 * Holds the paints, badges and chapters and decides which colour scheme a player or entity shows.
 * Paints and default chapters come from Lua data; the profile's user chapters are read after them,
 * because chapters refer to paints by index. At match start the setup records become per-player
 * chapters, which observer callbacks push to actors as key variables followed by an event. Custom
 * badges of other players are requested over the network, checked by CRC, written to disk and then
 * shown by recolouring their users. One recursive mutex guards this state, since locked methods
 * call one another.
 */
#include "game/gamemod/mod/teamcolourmanager.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>

#include <lua.hpp>

#include "engine/base/asciicase.h"
#include "engine/base/crc.h"
#include "engine/base/utf.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/world.h"
#include "engine/debug/format.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/filepath.h"
#include "engine/localizer/localizer.h"
#include "engine/util/dcakey.h"
#include "engine/velloc/velloc.h"
#include "engine/velloc/vellocsave.h"
#include "game/gamemod/mod/custombadgemessage.h"
#include "game/gamemod/mod/modalliance.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/animator/modactor.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"

namespace
{
// Null before Create and after Destroy, so Instance can return null.
std::unique_ptr<TeamColourManager> g_teamColourManager;
}  // namespace

TeamColourManager* TeamColourManager::Instance()
{
    return g_teamColourManager.get();
}

// A second call builds a fresh manager and deletes the old one, so pointers kept from Instance go
// stale.
void TeamColourManager::Create()
{
    g_teamColourManager = std::make_unique<TeamColourManager>();
}

void TeamColourManager::Destroy()
{
    g_teamColourManager.reset();
}

// Names are not checked for duplicates. FindEntry stops at the first match, so a later entry under
// a used name is shadowed.
void TeamColourManager::AddChapter(std::u16string_view name, int32_t kind, bool usable)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_chapters.push_back(ChapterEntry{std::u16string(name), kind, usable});
}

// The caller holds the lock and finishes with the pointer before releasing it, since it points
// into m_chapters. Names are compared exactly, case included, unlike those of the default
// chapters.
const TeamColourManager::ChapterEntry* TeamColourManager::FindEntry(std::u16string_view name) const
{
    for (const ChapterEntry& chapter : m_chapters)
    {
        if (chapter.name == name)
        {
            return &chapter;
        }
    }
    return nullptr;
}

// Both user kinds count as custom. A name that was not added is neither custom here nor usable in
// IsChapterUsable.
bool TeamColourManager::IsCustomChapter(std::u16string_view name) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const ChapterEntry* chapter = FindEntry(name);
    return chapter != nullptr &&
           (chapter->kind == kChapterUser || chapter->kind == kChapterUserShared);
}

bool TeamColourManager::IsChapterUsable(std::u16string_view name) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const ChapterEntry* chapter = FindEntry(name);
    return chapter != nullptr && chapter->usable;
}

void TeamColourManager::AddBadge(std::string_view texturePath)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_badges.emplace_back(texturePath);
}

// A path under the custom badge alias is known even when no such badge was added, so another
// player's badge passes before its file has arrived.
bool TeamColourManager::IsKnownBadge(std::string_view texturePath) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (const std::string& badge : m_badges)
    {
        if (base::EqualsNoCase(badge, texturePath))
        {
            return true;
        }
    }
    return IsCustomBadgePath(texturePath);
}

// Visibility comes before the race list: a hidden badge is usable by no race, even one that it
// names.
bool Badge::IsUsableByRace(uint8_t raceId) const
{
    return armyPainterVisibility &&
           std::find(usableRaces.begin(), usableRaces.end(), raceId) != usableRaces.end();
}

namespace
{
constexpr const char* kNoBadge = ArmyColours::kNoBadge;
// The actor variables of each paint slot, colour first and specular second. The rows follow the
// order of Chapter::paintIndex, because ApplyChapterToActor uses one slot number for both.
constexpr const char* kSlotVariables[Chapter::kPaintSlots][2] = {
    {"primary_colour", "primary_specular_gloss"},
    {"secondary_colour", "secondary_specular_gloss"},
    {"tint_colour", "tint_specular_gloss"},
    {"extra_colour", "extra_specular_gloss"},
};
// Field names of the paints in slot order, shared by the default chapter file and the player
// profile. Renaming one makes the chapters in saved profiles unreadable.
constexpr const char* kColourNames[Chapter::kPaintSlots] = {
    "primaryColourName", "secondaryColourName", "tintColourName", "extraColourName"};

// Folds ASCII letters only. Loaded paint names and listed badge paths are stored folded, so a
// lookup folds what it is given and then compares with plain equality.
std::string Lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
    {
        c = base::ToLowerAscii(c);
    }
    return out;
}

// UTF-8 names (from configuration files and callers) as the chapters keep them.
std::u16string Widen(std::string_view text)
{
    return base::Utf8ToUtf16(text);
}

// Only A to Z are folded; accented letters keep their case, so names that differ in the case of
// such a letter count as different.
std::u16string LowerWide(std::u16string_view text)
{
    std::u16string out(text);
    for (char16_t& c : out)
    {
        if (c >= u'A' && c <= u'Z')
        {
            c = static_cast<char16_t>(c - u'A' + u'a');
        }
    }
    return out;
}

std::string Narrow(std::u16string_view text)
{
    return base::Utf16ToUtf8(text);
}

// The value of an iterated entry as a number or text; false for another type.
bool EntryNumber(Velloc& state, const Velloc::Iterator& entry, double& out)
{
    // The type is tested first because lua_tonumber would also convert numeric text, which has to
    // be refused here.
    if (entry.GetType() != LUA_TNUMBER)
    {
        return false;
    }
    // The pushed value stays on the Lua stack until the pop below; without that pop the stack
    // would grow by one with each entry read.
    entry.PushValue();
    out = lua_tonumber(state.GetState(), -1);
    lua_pop(state.GetState(), 1);
    return true;
}

bool EntryText(Velloc& state, const Velloc::Iterator& entry, std::string& out)
{
    if (entry.GetType() != LUA_TSTRING)
    {
        return false;
    }
    entry.PushValue();
    size_t length = 0;
    const char* text = lua_tolstring(state.GetState(), -1, &length);
    // Copied with its length, so embedded zeros survive, and before the pop, after which Lua may
    // collect the string.
    out.assign(text != nullptr ? text : "", length);
    lua_pop(state.GetState(), 1);
    return true;
}

// A text field of at most `limit` characters.
bool GetText(Velloc& state, const char* name, std::string& out, size_t limit)
{
    // The limit counts bytes, not letters. Text over it fails the read instead of being cut, so
    // the caller drops the record.
    return state.GetType(name) == LUA_TSTRING && state.GetString(name, out) && out.size() <= limit;
}

bool GetInteger(Velloc& state, const char* name, int32_t& out)
{
    double value = 0.0;
    // Written as a negated range so that NaN fails too. It has to come before the cast, which is
    // undefined for a value outside int32_t. A fraction is truncated: 3.9 reads as 3.
    if (state.GetType(name) != LUA_TNUMBER || !state.GetNumber(name, value) ||
        !(value >= -2147483648.0 && value <= 2147483647.0))
    {
        return false;
    }
    out = static_cast<int32_t>(value);
    return true;
}

// Three numbers under 1, 2 and 3, and nothing else.
bool GetTriple(Velloc& state, const char* name, float (&out)[3])
{
    if (state.GetType(name) != LUA_TTABLE || !state.PushTable(name))
    {
        return false;
    }
    int32_t count = 0;
    bool ok = true;
    for (auto it = state.IterateBegin(); it != state.IterateEnd(); ++it)
    {
        double value = 0.0;
        // The iteration has to yield the keys 1, 2 and 3 in that order. Two entries end with a
        // count of 2 and fail below; a fourth entry fails here with the count already at 3. `out`
        // may be partly written by then.
        if (count >= 3 || !it.IsNumberKey() || it.GetNumberKey() != count + 1 ||
            !EntryNumber(state, it, value))
        {
            ok = false;
            break;
        }
        out[count++] = static_cast<float>(value);
    }
    // The loop breaks instead of returning so that this pop runs on failure as well. Each
    // successful PushTable needs its pop, or later reads would look in the wrong table.
    state.PopTable();
    return ok && count == 3;
}

// The race names of a list, as ids; unknown names are dropped.
bool GetRaces(Velloc& state, const char* name, const TeamColourManager::RaceLookup& races,
              std::vector<uint8_t>& out)
{
    // Ids are appended to `out`. True only says that the field is a table, so an empty list, or
    // one with nothing but unknown races, still succeeds.
    if (state.GetType(name) != LUA_TTABLE || !state.PushTable(name))
    {
        return false;
    }
    for (auto it = state.IterateBegin(); it != state.IterateEnd(); ++it)
    {
        std::string race;
        if (EntryText(state, it, race) && race.size() <= 255)
        {
            // Without a lookup function each name counts as unknown and the list stays empty.
            const uint8_t id = races ? races(Lower(race)) : TeamColourManager::kUnknownRace;
            if (id != TeamColourManager::kUnknownRace)
            {
                out.push_back(id);
            }
        }
    }
    state.PopTable();
    return true;
}

// Each field but materialSlots is required, and one that is missing or of the wrong type rejects
// the whole paint. `paint` may be half filled then, so the caller must not keep it.
bool LoadPaint(Velloc& state, TeamColourInfo& paint)
{
    bool visible = false;
    if (!GetTriple(state, "teamColour", paint.teamColour) ||
        !GetTriple(state, "teamSpecular", paint.teamSpecular))
    {
        return false;
    }
    double gloss = 0.0;
    if (state.GetType("teamGloss") != LUA_TNUMBER || !state.GetNumber("teamGloss", gloss) ||
        !GetInteger(state, "paintLocId", paint.paintLocId) ||
        !GetText(state, "paintName", paint.paintName, TeamColourInfo::kMaxNameLength) ||
        state.GetType("armyPainterVisibility") != LUA_TBOOLEAN ||
        !state.GetBoolean("armyPainterVisibility", visible))
    {
        return false;
    }
    paint.teamGloss = static_cast<float>(gloss);
    paint.armyPainterVisibility = visible;
    paint.paintName = Lower(paint.paintName);
    // The slots are optional, and a missing table leaves the list empty. The file counts them from
    // 1 and the paint from 0, so 1 is stored as 0; entries below 1 or from 65536 up are dropped.
    if (state.GetType("materialSlots") == LUA_TTABLE && state.PushTable("materialSlots"))
    {
        for (auto it = state.IterateBegin(); it != state.IterateEnd(); ++it)
        {
            double slot = 0.0;
            if (it.IsNumberKey() && EntryNumber(state, it, slot) && slot >= 1.0 && slot < 65536.0)
            {
                paint.materialSlots.push_back(static_cast<int32_t>(slot) - 1);
            }
        }
        state.PopTable();
    }
    return true;
}

bool LoadBadge(Velloc& state, const TeamColourManager::RaceLookup& races, Badge& badge)
{
    std::string texture;
    bool visible = false;
    if (!GetText(state, "badgeTextureName", texture, TeamColourInfo::kMaxNameLength) ||
        !GetInteger(state, "helpTextID", badge.helpTextID) ||
        state.GetType("armyPainterVisibility") != LUA_TBOOLEAN ||
        !state.GetBoolean("armyPainterVisibility", visible) ||
        !GetRaces(state, "usableRaces", races, badge.usableRaces))
    {
        return false;
    }
    badge.armyPainterVisibility = visible;
    // The file holds a bare texture name. The folder goes in front and the whole path is folded,
    // because badge lookups search for a full, folded path.
    badge.path = Lower(std::string(TeamColourManager::kBadgeFolder) + texture);
    // A negative id leaves the name empty. The test also keeps such an id from turning into a
    // large unsigned one in the cast.
    if (badge.helpTextID >= 0)
    {
        badge.name = Localizer::GetString(static_cast<uint32_t>(badge.helpTextID)).GetText();
    }
    return true;
}

// Runs `each` for every table under the current table's field `name`, in key order.
template <typename Each>
void ForEachTable(Velloc& state, const char* name, Each&& each)
{
    // Entries that are not tables are passed over. `each` runs with the entry as the current table
    // and has to leave the table stack as it found it, on early returns too, because the pop after
    // it removes whatever is on top.
    if (state.GetType(name) != LUA_TTABLE || !state.PushTable(name))
    {
        return;
    }
    for (auto it = state.IterateBegin(); it != state.IterateEnd(); ++it)
    {
        if (it.GetType() == LUA_TTABLE && state.PushTable(it))
        {
            each();
            state.PopTable();
        }
    }
    state.PopTable();
}
}  // namespace

// The caller holds the lock. The wanted name is cut to 63 bytes and folded, as stored names are.
// The lowest index wins, so a recoloured copy that SetEntityPaintColour appended, which shares its
// source's name, is not found here. The result is -1 when nothing matches.
int32_t TeamColourManager::FindPaintLocked(std::string_view name) const
{
    const std::string wanted =
        Lower(name.substr(0, std::min(name.size(), TeamColourInfo::kMaxNameLength)));
    for (size_t index = 0; index < m_paints.size(); ++index)
    {
        if (m_paints[index].paintName == wanted)
        {
            return static_cast<int32_t>(index);
        }
    }
    return -1;
}

// Paints are read before chapters, because a chapter names its paints and is stored with their
// indices. The paint list is replaced, so indices kept from before the call refer to the new list
// afterwards; load user chapters after it.
void TeamColourManager::LoadConfiguration(const std::string& paintsPath,
                                          const std::string& chaptersPath, const RaceLookup& races)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_paints.clear();
    m_defaultBadges.clear();
    m_defaultChapters.clear();
    {
        // The braces around this part end the first state's life before the chapter file gets a
        // state of its own.
        Velloc state("armypaintercolours");
        if (!VellocSave::LoadLua(state, paintsPath.c_str(), VellocSave::Mode::Data) ||
            state.GetType("TeamColourInfoList") != LUA_TTABLE)
        {
            dbTracef("TeamColourManager -- '%s' not read: no paints and no badges",
                     paintsPath.c_str());
        }
        else
        {
            state.PushTable("TeamColourInfoList");
            ForEachTable(state, "Colours",
                         [&]
                         {
                             TeamColourInfo paint;
                             if (LoadPaint(state, paint))
                             {
                                 m_paints.push_back(std::move(paint));
                             }
                         });
            ForEachTable(state, "Badges",
                         [&]
                         {
                             Badge badge;
                             if (LoadBadge(state, races, badge))
                             {
                                 m_badges.push_back(badge.path);
                                 m_defaultBadges.push_back(std::move(badge));
                             }
                         });
            state.PopTable();
        }
    }
    // The most default badges a race may choose from (custom badges add to it).
    std::map<uint8_t, int32_t> perRace;
    // A race named by three badges counts 3. With 3 for one race and 5 for another, the maximum
    // becomes 5. The count starts from zero here, so LoadCustomBadges, which adds to it, has to
    // run afterwards.
    for (const Badge& badge : m_defaultBadges)
    {
        for (const uint8_t race : badge.usableRaces)
        {
            ++perRace[race];
        }
    }
    m_maxBadgesPerRace = 0;
    for (const auto& [race, count] : perRace)
    {
        m_maxBadgesPerRace = std::max(m_maxBadgesPerRace, count);
    }
    Velloc state("defaultchaptercolours");
    if (!VellocSave::LoadLua(state, chaptersPath.c_str(), VellocSave::Mode::Data) ||
        state.GetType("ChapterColours") != LUA_TTABLE)
    {
        dbTracef("TeamColourManager -- '%s' not read: no default chapters", chaptersPath.c_str());
        return;
    }
    state.PushTableGlobals();
    ForEachTable(
        state, "ChapterColours",
        [&]
        {
            Chapter chapter;
            std::string key;
            std::string pattern;
            bool visible = false;
            // A return inside this function skips only the current chapter; ForEachTable goes on
            // with the next one.
            if (!GetText(state, "chapterKeyName", key, 255))
            {
                return;
            }
            // The result is ignored because the id is optional: nameID stays 0 without it.
            GetInteger(state, "chapterNameID", chapter.nameID);
            if (!GetText(state, "teamTex", pattern, TeamColourInfo::kMaxNameLength) ||
                !GetRaces(state, "usableRaces", races, chapter.usableRaces) ||
                state.GetType("armyPainterVisibility") != LUA_TBOOLEAN ||
                !state.GetBoolean("armyPainterVisibility", visible))
            {
                return;
            }
            for (size_t slot = 0; slot < Chapter::kPaintSlots; ++slot)
            {
                std::string paint;
                if (!GetText(state, kColourNames[slot], paint, TeamColourInfo::kMaxNameLength))
                {
                    return;
                }
                const int32_t index = FindPaintLocked(paint);
                if (index < 0)
                {
                    return;  // one unknown paint rejects the chapter
                }
                chapter.paintIndex[slot] = index;
            }
            std::string badge;
            if (!GetText(state, "badge1Tex", badge, TeamColourInfo::kMaxNameLength))
            {
                return;
            }
            const std::string path = std::string(kBadgeFolder) + badge;
            if (path.size() > Chapter::kMaxPathLength)
            {
                return;
            }
            chapter.badgePath = Lower(path);
            chapter.keyName = LowerWide(Widen(key));
            // The file keeps the pattern as text; atoi gives 0 for text that does not start with a
            // number.
            chapter.pattern = std::atoi(pattern.c_str());
            chapter.armyPainterVisibility = visible;
            // The first chapter under a name wins. The test has to precede the insertion below,
            // which stores one copy per usable race, or those copies would collide with each
            // other. A chapter without a known race is stored nowhere and does not reserve its
            // name.
            if (IsDefaultChapterNameLocked(chapter.keyName))
            {
                return;
            }
            for (const uint8_t race : chapter.usableRaces)
            {
                m_defaultChapters[race].push_back(chapter);
            }
        });
    state.PopTable();
}

size_t TeamColourManager::GetPaintCount() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_paints.size();
}

// Returns a copy, because the list can grow or shrink once the lock is released. An index out of
// range gives the first paint, and an empty list gives a default paint, black without gloss, so
// callers need no test of their own.
TeamColourInfo TeamColourManager::GetPaint(int32_t index) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (index >= 0 && static_cast<size_t>(index) < m_paints.size())
    {
        return m_paints[static_cast<size_t>(index)];
    }
    return m_paints.empty() ? TeamColourInfo{} : m_paints.front();
}

std::vector<Badge> TeamColourManager::GetDefaultBadges() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_defaultBadges;
}

Badge TeamColourManager::GetDefaultBadge(int32_t index) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (index >= 0 && static_cast<size_t>(index) < m_defaultBadges.size())
    {
        return m_defaultBadges[static_cast<size_t>(index)];
    }
    dbTracef(
        "TeamColourManager::GetDefaultBadge -- failed to find badgeIndex[%d]. return the "
        "empty badge.",
        index);
    // The fallback has an empty race list, so IsUsableByRace refuses it for any race.
    Badge empty;
    empty.path = Lower(ArmyColours::kNoBadge);
    return empty;
}

int32_t TeamColourManager::GetDefaultBadgeIndex(std::string_view path) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Returns the first position with exactly this path, or -1. It does not fold, so both uses
    // below pass folded text.
    const auto find = [this](const std::string& wanted)
    {
        for (size_t i = 0; i < m_defaultBadges.size(); ++i)
        {
            if (m_defaultBadges[i].path == wanted)
            {
                return static_cast<int32_t>(i);
            }
        }
        return -1;
    };
    const int32_t index = find(Lower(path));
    if (index >= 0)
    {
        return index;
    }
    dbTracef(
        "TeamColourManager::GetDefaultBadgeIndex -- failed to find badge[%s]. return the "
        "empty badge.",
        std::string(path.substr(0, std::min<size_t>(path.size(), 255))).c_str());
    // Falls back to the list's own no-badge entry, and to 0 when there is none, so the result is
    // never negative. With an empty list 0 is returned as well, and GetDefaultBadge then builds
    // the no-badge entry itself.
    return std::max(find(Lower(ArmyColours::kNoBadge)), 0);
}

// The paint indices are stored as given; GetPaint turns one out of range into the first paint when
// the chapter is applied. The badge index is resolved to a path at once, and the chapter has no
// key name.
void TeamColourManager::SetPlayerColoursByIndex(uint32_t playerId, int32_t primary,
                                                int32_t secondary, int32_t tint, int32_t extra,
                                                int32_t pattern, int32_t badge)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    Chapter chapter;
    chapter.paintIndex = {primary, secondary, tint, extra};
    chapter.pattern = pattern;
    const std::string path = GetDefaultBadge(badge).path;
    chapter.badgePath = path.substr(0, std::min(path.size(), Chapter::kMaxPathLength));
    m_playerChapters[playerId] = chapter;
}

// An unknown paint name becomes paint 0 through GetDefaultPaintIndex, and a badge path over 255
// characters is cut. As pattern, "12abc" gives 12, while null or text without a leading number
// gives 0.
void TeamColourManager::SetPlayerColoursByName(uint32_t playerId, std::string_view primary,
                                               std::string_view secondary, std::string_view tint,
                                               std::string_view extra, std::string_view badgePath,
                                               const char* pattern)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    Chapter chapter;
    chapter.paintIndex = {GetDefaultPaintIndex(primary), GetDefaultPaintIndex(secondary),
                          GetDefaultPaintIndex(tint), GetDefaultPaintIndex(extra)};
    // The leading number of the text as atoi reads it, held within 32 bits.
    chapter.pattern = pattern != nullptr
                          ? static_cast<int32_t>(std::clamp<long>(std::strtol(pattern, nullptr, 10),
                                                                  INT32_MIN, INT32_MAX))
                          : 0;
    chapter.badgePath =
        std::string(badgePath.substr(0, std::min(badgePath.size(), Chapter::kMaxPathLength)));
    m_playerChapters[playerId] = chapter;
}

// A miss returns 0, which is also the index of the first paint, so the caller cannot tell the two
// apart. Code that has to reject unknown names calls FindPaintLocked instead.
int32_t TeamColourManager::GetDefaultPaintIndex(std::string_view name) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const int32_t index = FindPaintLocked(name);
    if (index < 0)
    {
        dbTracef("TeamColourManager::GetDefaultPaintIndex -- failed to find paint[%s]. return 0",
                 std::string(name).c_str());
        return 0;
    }
    return index;
}

// A race without default chapters gets an empty list here; the fallback to another race is made
// only by FirstDefaultChapter.
std::vector<Chapter> TeamColourManager::GetDefaultChapterList(uint8_t raceId) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const auto found = m_defaultChapters.find(raceId);
    return found != m_defaultChapters.end() ? found->second : std::vector<Chapter>{};
}

std::vector<Chapter> TeamColourManager::GetRaceChapterList(uint8_t raceId) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const auto found = m_userChapters.find(raceId);
    return found != m_userChapters.end() ? found->second : std::vector<Chapter>{};
}

// The caller holds the lock. The chapters of every race are searched, so a default name is taken
// for all races and not just for those that may field the chapter.
bool TeamColourManager::IsDefaultChapterNameLocked(std::u16string_view keyName) const
{
    const std::u16string wanted = LowerWide(keyName);
    for (const auto& [race, chapters] : m_defaultChapters)
    {
        for (const Chapter& chapter : chapters)
        {
            if (LowerWide(chapter.keyName) == wanted)
            {
                return true;
            }
        }
    }
    return false;
}

bool TeamColourManager::IsDefaultChapterName(std::u16string_view keyName) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return IsDefaultChapterNameLocked(keyName);
}

// Takes no lock itself; its callers hold it.
Chapter TeamColourManager::FirstDefaultChapter(uint8_t raceId) const
{
    const auto found = m_defaultChapters.find(raceId);
    if (found != m_defaultChapters.end() && !found->second.empty())
    {
        return found->second.front();
    }
    // A race without default chapters takes the first chapter of the lowest race.
    for (const auto& [race, chapters] : m_defaultChapters)
    {
        if (!chapters.empty())
        {
            return chapters.front();
        }
    }
    // With no default chapters at all the result is blank: paint 0 in each slot, pattern 0 and an
    // empty badge path.
    return Chapter{};
}

// Searches the default chapters only, not the user's. An unknown name gives the first chapter of
// the lowest race instead of a failure, so the caller cannot notice the miss.
Chapter TeamColourManager::FindChapter(std::string_view name) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // The first 255 characters of the name (not bytes: a cut never splits a character).
    std::u16string wanted = LowerWide(Widen(name));
    constexpr size_t kMaxNameLength = 255;
    wanted.resize(std::min(wanted.size(), kMaxNameLength));
    for (const auto& [race, chapters] : m_defaultChapters)
    {
        for (const Chapter& chapter : chapters)
        {
            if (LowerWide(chapter.keyName) == wanted)
            {
                return chapter;
            }
        }
    }
    return m_defaultChapters.empty() ? Chapter{}
                                     : FirstDefaultChapter(m_defaultChapters.begin()->first);
}

// One index runs over the race's user chapters and then over its default ones. With two user
// chapters, index 1 is the second user chapter and index 3 the second default one. An index past
// both gives the first default chapter.
Chapter TeamColourManager::GetChapterAt(uint8_t raceId, size_t index) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const std::vector<Chapter> user = GetRaceChapterList(raceId);
    if (index < user.size())
    {
        return user[index];
    }
    const std::vector<Chapter> defaults = GetDefaultChapterList(raceId);
    // The subtraction cannot wrap, because each index below user.size() has returned above.
    if (index - user.size() < defaults.size())
    {
        return defaults[index - user.size()];
    }
    return FirstDefaultChapter(raceId);
}

// The caller holds the lock. armyPainterVisibility is not looked at, so a hidden default badge
// still passes, while IsCustomBadgeFor does respect it. With `anyRace` the race id plays no part.
bool TeamColourManager::IsDefaultBadgeFor(std::string_view path, uint8_t raceId, bool anyRace) const
{
    const std::string wanted =
        Lower(path.substr(0, std::min(path.size(), Chapter::kMaxPathLength)));
    return std::any_of(
        m_defaultBadges.begin(), m_defaultBadges.end(),
        [&](const Badge& badge)
        {
            return badge.path == wanted &&
                   (anyRace || std::find(badge.usableRaces.begin(), badge.usableRaces.end(),
                                         raceId) != badge.usableRaces.end());
        });
}

bool TeamColourManager::IsCustomBadgeFor(std::string_view path, uint8_t raceId) const
{
    const std::string wanted =
        Lower(path.substr(0, std::min(path.size(), Chapter::kMaxPathLength)));
    return std::any_of(m_customBadges.begin(), m_customBadges.end(),
                       [&](const Badge& badge)
                       { return badge.path == wanted && badge.IsUsableByRace(raceId); });
}

// Repairs what it can in the caller's chapter and rejects the rest: a bad paint index becomes 0
// and an unavailable badge becomes no badge, but a wrong number of races fails. Custom badges are
// looked up in the current listing, so LoadCustomBadges has to run before user chapters are
// loaded, or they lose their custom badges.
bool TeamColourManager::Validate(Chapter& chapter) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const std::string key = Narrow(chapter.keyName);
    // Settled first, because the badge test below and the callers after it read
    // usableRaces.front().
    if (chapter.usableRaces.size() != 1)
    {
        dbTracef(
            "The custom chapter[%s] must have one usable race. It will not be available. "
            "(size : %d)",
            key.c_str(), static_cast<int32_t>(chapter.usableRaces.size()));
        return false;
    }
    for (size_t slot = 0; slot < Chapter::kPaintSlots; ++slot)
    {
        // Taken by reference, so that the correction below reaches the chapter itself.
        int32_t& index = chapter.paintIndex[slot];
        if (index < 0 || static_cast<size_t>(index) >= m_paints.size())
        {
            dbTracef(
                "Chapter::Validate -- The custom chapter[%s]'s paintIndex[%d] has an invalid "
                "value[%d] (size : %d). make it 0.",
                key.c_str(), static_cast<int32_t>(slot), index,
                static_cast<int32_t>(m_paints.size()));
            index = 0;
        }
    }
    if (!IsDefaultBadgeFor(chapter.badgePath, chapter.usableRaces.front(), false) &&
        !IsCustomBadgeFor(chapter.badgePath, chapter.usableRaces.front()))
    {
        dbTracef("Chapter::Validate -- badge[%s] is not available. use the empty badge.",
                 chapter.badgePath.c_str());
        chapter.badgePath = kNoBadge;
    }
    return true;
}

bool TeamColourManager::AddUserChapter(Chapter chapter)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Only default names are refused; two user chapters may share one. The name is tested first,
    // so a chapter refused for it is not repaired or traced by Validate.
    if (IsDefaultChapterNameLocked(chapter.keyName) || !Validate(chapter))
    {
        return false;
    }
    chapter.armyPainterVisibility = true;
    // std::move is only a cast here: the race is read as the map key before push_back takes over
    // the chapter's contents.
    m_userChapters[chapter.usableRaces.front()].push_back(std::move(chapter));
    return true;
}

bool TeamColourManager::StoreUserChapter(uint8_t raceId, int32_t index, Chapter chapter)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const auto found = m_userChapters.find(raceId);
    // The order counts. The index is checked before the element is used below, and Validate runs
    // before front() because it guarantees exactly one race. A chapter made for another race is
    // refused, so it cannot land in the wrong list.
    if (found == m_userChapters.end() || index < 0 ||
        static_cast<size_t>(index) >= found->second.size() || !Validate(chapter) ||
        chapter.usableRaces.front() != raceId)
    {
        return false;
    }
    chapter.armyPainterVisibility = true;
    found->second[static_cast<size_t>(index)] = std::move(chapter);
    return true;
}

// Later chapters of the race move down by one index. The last used index is not adjusted here, so
// a caller that deletes a chapter at or before it has to set it again.
bool TeamColourManager::DeleteUserChapter(uint8_t raceId, int32_t index)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const auto found = m_userChapters.find(raceId);
    if (found == m_userChapters.end() || index < 0 ||
        static_cast<size_t>(index) >= found->second.size())
    {
        return false;
    }
    found->second.erase(found->second.begin() + index);
    return true;
}

void TeamColourManager::LoadUserChapters(Velloc& profile, const RaceLookup& races)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Cleared before anything is read, so a profile without these tables does not keep the
    // chapters of the one loaded before.
    m_userChapters.clear();
    if (profile.GetType("teamColours") != LUA_TTABLE || !profile.PushTable("teamColours"))
    {
        return;
    }
    if (profile.GetType("userDefinedColours") == LUA_TTABLE &&
        profile.PushTable("userDefinedColours"))
    {
        for (auto race = profile.IterateBegin(); race != profile.IterateEnd(); ++race)
        {
            const uint8_t raceId = races ? races(race.GetName()) : kUnknownRace;
            // PushTable is the last test, so whenever `continue` is reached nothing has been
            // pushed and no pop is owed. The entry test further down relies on the same order.
            if (raceId == kUnknownRace || race.GetType() != LUA_TTABLE || !profile.PushTable(race))
            {
                continue;
            }
            for (auto entry = profile.IterateBegin(); entry != profile.IterateEnd(); ++entry)
            {
                if (entry.GetType() != LUA_TTABLE || !profile.PushTable(entry))
                {
                    continue;
                }
                Chapter chapter;
                std::string key;
                bool ok = GetText(profile, "chapterKeyName", key, 255);
                // Once `ok` is false the remaining reads are skipped, but control still reaches
                // the entry's PopTable; returning or continuing from here would leave the table
                // stack one too deep.
                for (size_t slot = 0; ok && slot < Chapter::kPaintSlots; ++slot)
                {
                    std::string paint;
                    ok =
                        GetText(profile, kColourNames[slot], paint, TeamColourInfo::kMaxNameLength);
                    // An unknown paint drops the chapter, as in the default file. Validate would
                    // not notice it as unknown; it would only turn the -1 into paint 0.
                    const int32_t index = ok ? FindPaintLocked(paint) : -1;
                    ok = ok && index >= 0;
                    chapter.paintIndex[slot] = index;
                }
                std::string pattern;
                std::string badge;
                ok = ok && GetText(profile, "teamTex", pattern, TeamColourInfo::kMaxNameLength) &&
                     GetText(profile, "badge1Tex", badge, Chapter::kMaxPathLength);
                if (ok)
                {
                    // The name keeps its case, unlike a default chapter's. Comparisons with
                    // default names fold both sides, so this does not let a default name through.
                    chapter.keyName = Widen(key);
                    // Here badge1Tex holds a whole path, where the default chapter file holds a
                    // bare name to which the badge folder is added.
                    chapter.badgePath = Lower(badge);
                    chapter.pattern = std::atoi(pattern.c_str());
                    chapter.SetUsableRace(raceId);
                    // The result is ignored: a chapter under a default name is simply left out,
                    // and the loop goes on.
                    AddUserChapter(std::move(chapter));
                }
                profile.PopTable();
            }
            profile.PopTable();
        }
        profile.PopTable();
    }
    profile.PopTable();
}

void TeamColourManager::LoadProfile(Velloc& profile, const RaceLookup& races,
                                    const std::vector<uint8_t>& raceIds)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    LoadUserChapters(profile, races);
    // Has to run before the indices are read, because the loop below only fills in races that
    // already have an entry. It also clears what an earlier profile had set.
    ResetLastUsedChapters(raceIds);
    if (profile.GetType("teamColours") != LUA_TTABLE || !profile.PushTable("teamColours"))
    {
        return;
    }
    if (profile.GetType("lastUsedChapters") == LUA_TTABLE && profile.PushTable("lastUsedChapters"))
    {
        for (auto race = profile.IterateBegin(); race != profile.IterateEnd(); ++race)
        {
            const uint8_t raceId = races ? races(race.GetName()) : kUnknownRace;
            const auto known = m_lastUsedChapters.find(raceId);
            if (known == m_lastUsedChapters.end() || race.GetType() != LUA_TTABLE ||
                !profile.PushTable(race))
            {
                continue;
            }
            int32_t index = 0;
            // A missing, non-numeric or negative index keeps the 0 from the reset. The upper end
            // is not checked, since GetChapterAt accepts any index.
            if (GetInteger(profile, "chapterIndex", index) && index >= 0)
            {
                known->second = index;
            }
            profile.PopTable();
        }
        profile.PopTable();
    }
    profile.PopTable();
}

// Writes the layout that LoadProfile reads. Paints are saved by name instead of index, so a saved
// chapter still finds its paints when the order of the paint file changes.
void TeamColourManager::SaveProfile(Velloc& profile, const RaceNamer& names) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const auto pathName = [&names](uint8_t raceId)
    {
        // A missing name function or an empty name leads to the fixed fallback key, so the table
        // is never stored under an empty one.
        std::string name = names ? names(raceId) : std::string();
        return name.empty() ? std::string(kUnknownRacePathName) : name;
    };
    if (!profile.PushTable("teamColours", true))
    {
        return;  // the name holds something that is not a table
    }
    // The old table is removed first; otherwise chapters deleted since the last save would stay in
    // the profile under their old numbers.
    profile.SetNil("userDefinedColours");
    if (profile.PushTable("userDefinedColours", true))
    {
        for (const auto& [raceId, chapters] : m_userChapters)
        {
            if (!profile.PushTable(pathName(raceId).c_str(), true))
            {
                continue;
            }
            for (size_t n = 0; n < chapters.size(); ++n)
            {
                const Chapter& chapter = chapters[n];
                // Lua lists count from 1, so the chapter at index 0 is stored under 1.
                if (!profile.PushTable(static_cast<int>(n + 1), true))
                {
                    continue;
                }
                profile.SetString("chapterKeyName", chapter.keyName);
                for (size_t slot = 0; slot < Chapter::kPaintSlots; ++slot)
                {
                    const int32_t index = chapter.paintIndex[slot];
                    // An index out of range is written as an empty name instead of reading past
                    // the list. The view points into m_paints, which the lock keeps unchanged
                    // meanwhile.
                    profile.SetString(
                        kColourNames[slot],
                        index >= 0 && static_cast<size_t>(index) < m_paints.size()
                            ? std::string_view(m_paints[static_cast<size_t>(index)].paintName)
                            : std::string_view());
                }
                // Written as text because LoadUserChapters reads it with GetText, which refuses a
                // number.
                profile.SetString("teamTex", std::to_string(chapter.pattern));
                profile.SetString("badge1Tex", chapter.badgePath);
                profile.PopTable();
            }
            profile.PopTable();
        }
        profile.PopTable();
    }
    // Removed for the same reason as the chapters above: entries of races that are no longer
    // listed must not linger.
    profile.SetNil("lastUsedChapters");
    if (profile.PushTable("lastUsedChapters", true))
    {
        for (const auto& [raceId, index] : m_lastUsedChapters)
        {
            if (profile.PushTable(pathName(raceId).c_str(), true))
            {
                profile.SetNumber("chapterIndex", static_cast<double>(index));
                profile.PopTable();
            }
        }
        profile.PopTable();
    }
    profile.PopTable();
}

void TeamColourManager::ResetLastUsedChapters(const std::vector<uint8_t>& raceIds)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // The call that finds the map empty fixes the set of races. Once there are entries, `raceIds`
    // is ignored and the known indices only go back to 0.
    if (m_lastUsedChapters.empty())
    {
        for (const uint8_t raceId : raceIds)
        {
            m_lastUsedChapters.emplace(raceId, 0);
        }
        return;
    }
    for (auto& [raceId, index] : m_lastUsedChapters)
    {
        index = 0;
    }
}

// -1 marks a race that ResetLastUsedChapters has not registered; 0 is a real index, the first
// chapter.
int32_t TeamColourManager::LookupIndex(uint8_t raceId) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const auto known = m_lastUsedChapters.find(raceId);
    return known != m_lastUsedChapters.end() ? known->second : -1;
}

// A race that is not registered is ignored, so the set of races stays as ResetLastUsedChapters
// made it. The index is stored without a range check.
void TeamColourManager::SetLastUsedChapterIndex(uint8_t raceId, int32_t index)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (const auto known = m_lastUsedChapters.find(raceId); known != m_lastUsedChapters.end())
    {
        known->second = index;
    }
}

// Turns a setup record into a chapter that refers only to things loaded here: unknown paints and
// patterns become 0. A badge that is not a default one becomes no badge, custom badges included;
// OnSimStart resolves those afterwards from the record's own path.
Chapter TeamColourManager::ChapterFromColourRecord(const ArmyColours& record) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    Chapter chapter;
    chapter.keyName = record.chapterName.substr(
        0, std::min(record.chapterName.size(), ArmyColours::kMaxChapterNameLength));
    for (size_t slot = 0; slot < Chapter::kPaintSlots; ++slot)
    {
        const int32_t index = record.paints[slot];
        // The cast turns a negative index into a huge one, so a single comparison covers both ends
        // of the range.
        chapter.paintIndex[slot] = static_cast<size_t>(index) < m_paints.size() ? index : 0;
    }
    // The record carries the pattern in the same array, right behind the four paint indices, at
    // position 4.
    const int32_t pattern = record.paints[Chapter::kPaintSlots];
    // A pattern is known when it is 0 or some default chapter uses it. If the default chapters use
    // 3 and 7, a record asking for 5 gets 0.
    bool knownPattern = pattern == 0;
    for (const auto& [race, chapters] : m_defaultChapters)
    {
        for (const Chapter& known : chapters)
        {
            knownPattern = knownPattern || known.pattern == pattern;
        }
    }
    chapter.pattern = knownPattern ? pattern : 0;
    // With the last argument true any race's default badge will do, so the race id passed is not
    // used.
    chapter.badgePath = IsDefaultBadgeFor(record.badgeName, kUnknownRace, true)
                            ? Lower(record.badgeName)
                            : std::string(kNoBadge);
    return chapter;
}

ArmyColours TeamColourManager::ToColourRecord(const Chapter& chapter) const
{
    ArmyColours record;
    record.chapterName = chapter.keyName.substr(
        0, std::min(chapter.keyName.size(), ArmyColours::kMaxChapterNameLength));
    for (size_t slot = 0; slot < Chapter::kPaintSlots; ++slot)
    {
        // The record holds one byte per paint, so the chapter's indices have to lie between 0 and
        // 255; the pattern below has the same range.
        record.paints[slot] = static_cast<uint8_t>(chapter.paintIndex[slot]);
    }
    record.paints[Chapter::kPaintSlots] = static_cast<uint8_t>(chapter.pattern);
    record.badgeName = chapter.badgePath.substr(
        0, std::min(chapter.badgePath.size(), ArmyColours::kMaxBadgeNameLength));
    // The badge's CRC travels with the record. Other machines compare it with the copy they have
    // in GetRemoteCustomBadgeFromSlot, and check a received picture against it.
    record.value = static_cast<int32_t>(GetBadge(record.badgeName).crc);
    return record;
}

void TeamColourManager::SetPlayerChapter(uint32_t playerId, const Chapter& chapter)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_playerChapters[playerId] = chapter;
}

bool TeamColourManager::HasPlayerChapter(uint32_t playerId) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_playerChapters.count(playerId) != 0;
}

void TeamColourManager::SetPlayerOnlineLevel(uint32_t playerId, int32_t level)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_playerOnlineLevels[playerId] = level;
}

// -1 means that no level was set for the player since the last SimShutdown.
int32_t TeamColourManager::GetPlayerOnlineLevel(uint32_t playerId) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const auto found = m_playerOnlineLevels.find(playerId);
    return found != m_playerOnlineLevels.end() ? found->second : -1;
}

Chapter TeamColourManager::GetPlayerChapter(uint32_t playerId, uint8_t raceId)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const auto found = m_playerChapters.find(playerId);
    if (found != m_playerChapters.end())
    {
        return found->second;
    }
    dbTracef(
        "TeamColourManager::GetPlayerChapter() - failed to find a player's chapter with "
        "playerID[%d]. will use the first default chapter.",
        static_cast<int32_t>(playerId));
    // The fallback is stored, so the trace above appears once per player and HasPlayerChapter
    // answers true from then on.
    Chapter chapter = FirstDefaultChapter(raceId);
    m_playerChapters[playerId] = chapter;
    return chapter;
}

void TeamColourManager::SetEntityChapter(uint32_t entityId, const Chapter& chapter)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_entityChapters[entityId] = chapter;
}

// An unknown name gives the entity the chapter FindChapter falls back to, so it ends up with an
// entry of its own in either case.
void TeamColourManager::SetEntityChapterByName(uint32_t entityId, std::string_view chapterName)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_entityChapters[entityId] = FindChapter(chapterName);
}

// `out` is left alone when the entity has no entry. SetEntityPaintColour relies on that to keep
// the owner's chapter as its starting point.
bool TeamColourManager::FindEntityChapter(uint32_t entityId, Chapter& out) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const auto found = m_entityChapters.find(entityId);
    if (found == m_entityChapters.end())
    {
        return false;
    }
    out = found->second;
    return true;
}

void TeamColourManager::RemoveEntityChapter(uint32_t entityId)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_entityChapters.erase(entityId);
}

// Repaints one slot of one entity without changing its owner's scheme: the slot's paint is copied,
// recoloured and appended, and the entity's own chapter refers to the copy. With 40 paints, slot 1
// and colour 0xFF8000, paint 40 gets (255, 128, 0) and paintIndex[1] becomes 40. The caller still
// has to apply the returned chapter to the actor.
Chapter TeamColourManager::SetEntityPaintColour(uint32_t entityId, const Chapter& owner,
                                                int32_t slot, uint32_t colour)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    Chapter chapter = owner;
    FindEntityChapter(entityId, chapter);
    if (slot < 0 || static_cast<size_t>(slot) >= Chapter::kPaintSlots)
    {
        // For a slot out of range nothing is recorded; the result is the scheme the entity has
        // now.
        return chapter;
    }
    TeamColourInfo paint = GetPaint(chapter.paintIndex[static_cast<size_t>(slot)]);
    // The colour is read with red in bits 16 to 23 and its top byte is ignored. ColourNumber packs
    // differently, with red in the top byte. Specular colour and gloss stay those of the copied
    // paint.
    paint.teamColour[0] = static_cast<float>((colour >> 16) & 0xFFu);
    paint.teamColour[1] = static_cast<float>((colour >> 8) & 0xFFu);
    paint.teamColour[2] = static_cast<float>(colour & 0xFFu);
    m_paints.push_back(paint);
    // SimShutdown removes this many paints from the end of the list, so nothing else may append to
    // m_paints during a match without being counted here.
    ++m_addedPaintCount;
    chapter.paintIndex[static_cast<size_t>(slot)] = static_cast<int32_t>(m_paints.size() - 1);
    m_entityChapters[entityId] = chapter;
    return chapter;
}

void TeamColourManager::ApplyChapterToActor(ModActor& actor, const Chapter& chapter) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (size_t slot = 0; slot < Chapter::kPaintSlots; ++slot)
    {
        const TeamColourInfo paint = GetPaint(chapter.paintIndex[slot]);
        // The packed colour passes through int32_t, so a red of 128 or more becomes a negative
        // number with the same bits.
        actor.SetKeyVariable(
            kSlotVariables[slot][0],
            dca::GetString(dca::GetKeyForNumber(static_cast<int32_t>(paint.ColourNumber()))));
        actor.SetKeyVariable(
            kSlotVariables[slot][1],
            dca::GetString(dca::GetKeyForNumber(static_cast<int32_t>(paint.SpecularNumber()))));
    }
    // A badge still awaited from its owner shows as no badge. When its file has arrived,
    // OnRecvCustomBadge has the chapter applied again, then with the real path.
    actor.SetKeyVariable(
        "badge", IsBadgePending(chapter.badgePath) ? std::string(kNoBadge) : chapter.badgePath);
    actor.SetKeyVariable("pattern", db::Format("%d", chapter.pattern));
    // Fired last, so that whatever reacts to the event finds the variables already set.
    actor.FireEvent("system/Set_Team_Colour");
}

void TeamColourManager::SetTeamNumber(ModActor& actor, uint32_t playerId, size_t playerCount)
{
    // With a single player the number is 0. Otherwise the player whose id is Base_PlayerID gets 1,
    // the next one 2 and so on; the subtraction is done in 64 bits so that unsigned ids cannot
    // wrap.
    const float team = playerCount == 1
                           ? 0.0f
                           : static_cast<float>(static_cast<int64_t>(playerId) -
                                                static_cast<int64_t>(Player::Base_PlayerID) + 1);
    actor.SetVariable("Team", team);
}

// Applies the scheme of the entity's owner; an entry in m_entityChapters is not looked at. An
// entity without an actor, or whose owner is not a ModPlayer, is left as it is.
void TeamColourManager::ApplyEntityColours(const Entity& entity)
{
    ModActor* actor = ModActor::Of(entity);
    const auto* owner =
        g_World != nullptr
            ? dynamic_cast<const ModPlayer*>(g_World->GetPlayerFromID(entity.GetOwnerID()))
            : nullptr;
    if (actor == nullptr || owner == nullptr)
    {
        return;
    }
    // A strategic point of the local player's ally shows the local player's colours.
    const PropertyBagGroup* blueprint = entity.GetBlueprint();
    const ModGameInterface* holder = ModGameInterface::Instance();
    const auto* local =
        holder != nullptr ? dynamic_cast<const ModPlayer*>(holder->GetLocalPlayer()) : nullptr;
    const ModWorld* world = ModWorld::Instance();
    // Each pointer is tested before its use, so without a local player, a world or a blueprint the
    // owner simply stays the real one.
    if (local != nullptr && world != nullptr && blueprint != nullptr &&
        QueryStrategicPointExtInfo(*blueprint) != nullptr &&
        world->GetAlliance().GetRelationship(owner, local) == ModAlliance::R_ALLY)
    {
        owner = local;
    }
    const ModMatchRules& rules = ModMatchRules::Instance();
    const int32_t team = rules.GetGameTeamID(owner->GetID());
    // Two cases leave the actor uncoloured: an owner in the reserved team, and in the survival
    // game types an owner in any team but 0. The owner tested is the local player if the swap
    // above took place.
    if (team == ModAlliance::kReservedTeam ||
        ((rules.GetGameType() & ModSetup::kSurvivalTypes) != 0 && team != 0))
    {
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    SetTeamNumber(*actor, owner->GetID(), g_World->GetPlayerCount());
    // GetPlayerChapter creates an entry from the race's default chapter when the player has none,
    // so there is a scheme to apply in any case.
    ApplyChapterToActor(*actor, GetPlayerChapter(owner->GetID(), owner->GetRaceID()));
}

// Builds the list that OnSimStart pairs with the players by position. The two player entries are
// present even when empty, so the computer chapters start at index 2. For a joined networked
// campaign outside the army builder the two swap places: players {A, B} and computer {C} give B,
// A, C.
std::vector<std::string> TeamColourManager::CampaignChapterNames(
    const std::vector<std::string>& playerChapters, bool armyBuilder, bool joinedNetworked,
    const std::vector<std::string>& computerChapters)
{
    const std::string first = !playerChapters.empty() ? playerChapters[0] : std::string();
    const std::string second = playerChapters.size() > 1 ? playerChapters[1] : std::string();
    std::vector<std::string> names;
    if (!armyBuilder && joinedNetworked)
    {
        names = {second, first};
    }
    else
    {
        names = {first, second};
    }
    names.insert(names.end(), computerChapters.begin(), computerChapters.end());
    return names;
}

void TeamColourManager::OnSimStart(const std::vector<MatchPlayer>& players,
                                   const std::vector<std::string>* campaignChapters,
                                   uint32_t gameType, bool playback)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Schemes of single entities belong to one match, so those left from an earlier one go before
    // any entity is coloured.
    m_entityChapters.clear();
    if (g_World != nullptr)
    {
        for (size_t index = 0; index < g_World->GetPlayerCount(); ++index)
        {
            auto* player = dynamic_cast<ModPlayer*>(g_World->GetPlayerAt(index));
            // m_observedPlayers remembers who is observed already, so a second start without a
            // shutdown between does not add this observer twice.
            if (player != nullptr && std::find(m_observedPlayers.begin(), m_observedPlayers.end(),
                                               player->GetID()) == m_observedPlayers.end())
            {
                player->AddObserver(this);
                m_observedPlayers.push_back(player->GetID());
            }
        }
    }
    if (campaignChapters != nullptr)
    {
        // Names and players are paired by position, and a surplus on either side is ignored. An
        // empty name leaves the chapter the player already has, or the default assigned further
        // down.
        for (size_t index = 0; index < campaignChapters->size() && index < players.size(); ++index)
        {
            if (!(*campaignChapters)[index].empty())
            {
                m_playerChapters[players[index].playerId] = FindChapter((*campaignChapters)[index]);
            }
        }
    }
    else
    {
        // Collected for playback: to find a computer player's badge, ResolvePlaybackSetupBadge
        // tries the folders of the other players and needs their kinds and user ids.
        std::vector<std::pair<int32_t, uint64_t>> kinds;
        for (const MatchPlayer& player : players)
        {
            kinds.emplace_back(player.kind, player.userID);
        }
        for (const MatchPlayer& player : players)
        {
            // A player without a record keeps a chapter that was set before the match, or else
            // takes the default below.
            if (player.colours == nullptr)
            {
                continue;
            }
            Chapter chapter = ChapterFromColourRecord(*player.colours);
            const std::string& published = player.colours->badgeName;
            // ChapterFromColourRecord has replaced a custom badge with no badge, so the published
            // path is taken from the record again and turned into the path that is valid on this
            // machine.
            if (IsCustomBadgePath(published))
            {
                chapter.badgePath =
                    playback ? ResolvePlaybackSetupBadge(
                                   player.kind, player.userID, published,
                                   static_cast<uint32_t>(player.colours->value), kinds)
                             : ResolveSetupBadge(player.kind, player.userID, published, gameType);
            }
            m_playerChapters[player.playerId] = chapter;
        }
    }
    // Runs after both branches and fills only the gaps, so that each listed player has a chapter
    // before entities are coloured.
    for (const MatchPlayer& player : players)
    {
        if (m_playerChapters.find(player.playerId) == m_playerChapters.end())
        {
            m_playerChapters[player.playerId] = FirstDefaultChapter(player.raceId);
        }
    }
    // Entities that exist before the match starts take their owners' schemes now.
    if (g_World != nullptr)
    {
        for (size_t index = 0; index < g_World->GetPlayerCount(); ++index)
        {
            for (const uint32_t id : g_World->GetPlayerAt(index)->GetEntities())
            {
                // An id without an entity is skipped.
                if (const Entity* entity = g_World->GetEntityFromID(id))
                {
                    ApplyEntityColours(*entity);
                }
            }
        }
    }
    dbTracef("TeamColourManager - All player chapters - Begin");
    for (const auto& [player, chapter] : m_playerChapters)
    {
        dbTracef(
            "    PlayerID : %d, chapterName : %s, paintIndex : (%d, %d, %d, %d), badge : %s, "
            "patternIndex : %d",
            static_cast<int32_t>(player), Narrow(chapter.keyName).c_str(), chapter.paintIndex[0],
            chapter.paintIndex[1], chapter.paintIndex[2], chapter.paintIndex[3],
            chapter.badgePath.c_str(), chapter.pattern);
    }
    dbTracef("TeamColourManager - All player chapters - End");
}

// Undoes what a match added: chapters, levels, extra paints, observers and awaited badges. The
// loaded paints, badges, default chapters and user chapters stay for the next match.
void TeamColourManager::SimShutdown()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_entityChapters.clear();
    m_playerChapters.clear();
    m_playerOnlineLevels.clear();
    // Cuts off the paints that SetEntityPaintColour appended: 43 paints with 3 added shrink to 40.
    // The entity chapters that used them were cleared above. The minimum keeps the subtraction
    // below from wrapping if the count exceeds the list.
    const size_t added = std::min(static_cast<size_t>(m_addedPaintCount), m_paints.size());
    m_paints.resize(m_paints.size() - added);
    m_addedPaintCount = 0;
    m_colourSuppressDepth = 0;
    for (const uint32_t id : m_observedPlayers)
    {
        // Players are looked up by id again because one may be gone by now, or the world itself.
        if (auto* player = g_World != nullptr
                               ? dynamic_cast<ModPlayer*>(g_World->GetPlayerFromID(id))
                               : nullptr)
        {
            player->RemoveObserver(this);
        }
    }
    m_observedPlayers.clear();
    m_pendingBadges.clear();
}

// Calls nest: after two suppressions two releases are needed before OnEntityAdded colours again,
// and a surplus release stays at 0. Entities added in between are not caught up on here, so the
// caller has to colour them.
void TeamColourManager::SuppressColours(bool suppress)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_colourSuppressDepth =
        suppress ? m_colourSuppressDepth + 1 : std::max(0, m_colourSuppressDepth - 1);
}

namespace
{
void ClearTeamNumber(const Entity& entity)
{
    if (ModActor* actor = ModActor::Of(entity))
    {
        actor->SetVariable("Team", 0.0f);
    }
}
}  // namespace

void TeamColourManager::OnEntityAdded(ModPlayer& /*player*/, Entity& entity)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_colourSuppressDepth == 0)
    {
        ApplyEntityColours(entity);
    }
}

void TeamColourManager::OnEntityRemoved(ModPlayer& /*player*/, Entity& entity)
{
    RemoveEntityChapter(entity.GetID());
    const PropertyBagGroup* blueprint = entity.GetBlueprint();
    // Only strategic points lose their team number here; other entities keep theirs when they
    // leave the player.
    if (blueprint != nullptr && QueryStrategicPointExtInfo(*blueprint) != nullptr)
    {
        ClearTeamNumber(entity);
    }
}

// Colours the entity even while SuppressColours is in force, unlike OnEntityAdded.
void TeamColourManager::OnPlayerNotify6(ModPlayer& /*player*/, Entity& entity)
{
    ApplyEntityColours(entity);
}

// Resets the team number whatever the entity is, where OnEntityRemoved does so for strategic
// points only.
void TeamColourManager::OnPlayerNotify7(ModPlayer& /*player*/, Entity& entity)
{
    RemoveEntityChapter(entity.GetID());
    ClearTeamNumber(entity);
}

// Stops observing the player. The id is forgotten too, so SimShutdown does not remove the observer
// a second time, and a later OnSimStart can add it again.
void TeamColourManager::OnPlayerCode(ModPlayer& player)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const auto found =
        std::find(m_observedPlayers.begin(), m_observedPlayers.end(), player.GetID());
    if (found != m_observedPlayers.end())
    {
        m_observedPlayers.erase(found);
        player.RemoveObserver(this);
    }
}

int32_t TeamColourManager::GetAddedPaintCount() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_addedPaintCount;
}

// ---- Custom badges and their exchange

namespace
{
// Kept apart because the callers trace them differently. kBadSize covers both an empty file and
// one over the limit; the reported size tells which.
enum class FileRead
{
    kRead,
    kNotOpened,
    kBadSize,
    kShort,
};

// The whole file, when it opens and holds 1 to `limit` bytes (`size` is what it holds).
FileRead ReadBadgeFile(const std::string& path, size_t limit, std::vector<uint8_t>& bytes,
                       uint64_t& size)
{
    fs::ByteStreamProxy stream = fs::FilePath::OpenStream(path, fs::ByteStream::ModeRead);
    if (!stream)
    {
        return FileRead::kNotOpened;
    }
    // Set before the check so that a refused size can be traced. When the file does not open,
    // `size` keeps the caller's value.
    size = stream.Length();
    if (size == 0 || size > limit)
    {
        return FileRead::kBadSize;
    }
    bytes.resize(static_cast<size_t>(size));
    // Fewer bytes than announced is a failure, although `bytes` then has its full length, so the
    // caller has to look at the result before using it.
    return stream.Read(bytes.data(), bytes.size()) == bytes.size() ? FileRead::kRead
                                                                   : FileRead::kShort;
}

uint32_t BadgeCrc(const std::vector<uint8_t>& bytes)
{
    return CRC32Update(0, bytes.data(), bytes.size());
}

// A file is at the path and has the CRC.
bool FileHasCrc(const std::string& path, uint32_t crc)
{
    std::vector<uint8_t> bytes;
    uint64_t size = 0;
    // A file that is missing, empty, over the size limit or not fully readable counts as a
    // mismatch, so callers treat it like a wrong picture.
    return ReadBadgeFile(path, TeamColourManager::kMaxCustomBadgeBytes, bytes, size) ==
               FileRead::kRead &&
           BadgeCrc(bytes) == crc;
}

std::string FirstPathCharacters(std::string_view path)
{
    return std::string(path.substr(0, std::min(path.size(), Chapter::kMaxPathLength)));
}

// The owner of a slot's badge: its user, the host for a computer slot without one; 0 for none.
uint64_t SlotBadgeOwner(const TeamColourManager::BadgeServices::MatchState& match,
                        const TeamColourManager::BadgeServices::Slot& slot)
{
    switch (slot.status)
    {
        case 0:
        case 2:
        case 3:
        case 4:
            // Only status 2 can borrow the host's id: with user id 0 it gives the host, with user
            // id 7 it gives 7. For the statuses 0, 3 and 4 a user id of 0 is passed on and means
            // no owner.
            return slot.userID == 0 && slot.status == 2 ? match.hostUserID : slot.userID;
        default:
            return 0;
    }
}

// The game types of a single-player match (their computer players' badges are local).
constexpr uint32_t kSinglePlayerGameTypes = 0x2A6;
}  // namespace

// The object has to stay valid until another one, or null, is set. With null, LoadCustomBadges
// accepts nothing, and badge requests and received badges are turned away.
void TeamColourManager::SetBadgeServices(BadgeServices* services)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_badgeServices = services;
}

Badge TeamColourManager::GetBadge(std::string_view path) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const std::string wanted = Lower(FirstPathCharacters(path));
    // Default badges come first, so on equal paths the default one wins.
    for (const std::vector<Badge>* list : {&m_defaultBadges, &m_customBadges})
    {
        for (const Badge& badge : *list)
        {
            if (badge.path == wanted)
            {
                return badge;
            }
        }
    }
    dbTracef("TeamColourManager::GetBadge -- failed to find badge[%s]. return the empty badge.",
             FirstPathCharacters(path).c_str());
    // The list's own no-badge entry is preferred because it carries a name and help text; a bare
    // one is built only when the list has none. Either way the caller gets a badge.
    const std::string empty = Lower(kNoBadge);
    for (const Badge& badge : m_defaultBadges)
    {
        if (badge.path == empty)
        {
            return badge;
        }
    }
    Badge none;
    none.path = empty;
    return none;
}

std::vector<Badge> TeamColourManager::GetCustomBadges() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_customBadges;
}

int32_t TeamColourManager::GetMaxBadgesPerRace() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_maxBadgesPerRace;
}

// Lists the picture files of the custom badge folder as badges. A file that fails a check is
// traced and skipped, so one bad picture does not stop the rest.
size_t TeamColourManager::LoadCustomBadges()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_badgeServices == nullptr)
    {
        return 0;
    }
    // A second listing replaces the first.
    m_maxBadgesPerRace -= static_cast<int32_t>(m_customBadges.size());
    // Cleared only after its size has been taken off the maximum; the other way round 0 would be
    // subtracted and the old badges counted twice.
    m_customBadges.clear();
    const std::vector<uint8_t> races = m_badgeServices->GetRaceIDs();
    const fs::FilePath::FileSet files = fs::FilePath::FindFiles(kCustomBadgePattern, false);
    size_t accepted = 0;
    for (const std::string& file : files.GetFullPaths())
    {
        std::vector<uint8_t> bytes;
        uint64_t size = 0;
        const FileRead read = ReadBadgeFile(file, kMaxCustomBadgeBytes, bytes, size);
        if (read == FileRead::kNotOpened || read == FileRead::kShort)
        {
            dbTracef("Badge::LoadCustom -- failed to open stream for texture[%s].", file.c_str());
            continue;
        }
        // An empty file is kBadSize as well but passes this test; it is turned away below because
        // it was not read.
        if (read == FileRead::kBadSize && size > kMaxCustomBadgeBytes)
        {
            dbTracef("Badge::LoadCustom -- failed. texture[%s] is too big[%d]. max[%d]",
                     file.c_str(), static_cast<int32_t>(std::min<uint64_t>(size, INT32_MAX)),
                     static_cast<int32_t>(kMaxCustomBadgeBytes));
            continue;
        }
        std::string name;
        std::string extension;
        int32_t width = 0;
        int32_t height = 0;
        // The order counts: the picture reader gets the bytes only after the read is known to be
        // complete, and width and height are compared only after it has filled them.
        if (read != FileRead::kRead || file.size() > Chapter::kMaxPathLength ||
            !fs::SplitPath(file, nullptr, nullptr, &name, &extension) ||
            !base::EqualsNoCase(extension, ".png") ||
            !m_badgeServices->ReadPictureSize(bytes.data(), bytes.size(), width, height) ||
            width > kMaxCustomBadgeSide || height > kMaxCustomBadgeSide)
        {
            dbTracef("Badge::LoadCustom -- failed to load texture[%s].", file.c_str());
            continue;
        }
        Badge badge;
        badge.name = Widen(name + extension);
        // Stored folded, because GetBadge and OnRequestCustomBadge search with a folded path. The
        // file system path keeps its meaning only where case does not matter, as on Windows.
        badge.path = Lower(file);
        badge.crc = BadgeCrc(bytes);
        // A custom badge is open to each of the listed races, so it raises a race's choice by
        // exactly one. That is why the maximum below can simply grow by the number accepted.
        badge.usableRaces = races;
        badge.armyPainterVisibility = true;
        m_customBadges.push_back(std::move(badge));
        ++accepted;
    }
    m_maxBadgesPerRace += static_cast<int32_t>(accepted);
    return accepted;
}

// Looks only at the alias before the colon. Whether the rest names an acceptable file is checked
// by MakeRemoteBadgePath.
bool TeamColourManager::IsCustomBadgePath(std::string_view path)
{
    return fs::HasAlias(path) && base::EqualsNoCase(fs::RetrieveAlias(path), kCustomBadgeAlias);
}

// Maps the path under which an owner knows a badge to the place of the copy on this machine, a
// folder named after the owner's id. For owner 42 and the file Skull.png the result ends in
// 42/skull.png. `out` is written only on success.
bool TeamColourManager::MakeRemoteBadgePath(std::string_view ownerPath, uint64_t ownerID,
                                            std::string& out)
{
    std::string name;
    std::string extension;
    // Just the file name is taken from the owner's path, and it has to be a plain one: the path
    // comes from another machine and must not choose the folder the copy is written to.
    if (!IsCustomBadgePath(ownerPath) ||
        !fs::SplitPath(ownerPath, nullptr, nullptr, &name, &extension) || name.empty() ||
        !base::EqualsNoCase(extension, ".png") || !fs::FilePath::IsPlainFileName(name + extension))
    {
        dbTracef(
            "TeamColourManager -- refused the custom badge path[%s] of owner[%I64d]: not a "
            "plain .png file name of the badge folder.",
            FirstPathCharacters(ownerPath).c_str(), static_cast<int64_t>(ownerID));
        return false;
    }
    // The folder with the id keeps files of the same name from different owners apart.
    std::string path = std::string(kCustomBadgeAlias) + ":" +
                       std::to_string(static_cast<int64_t>(ownerID)) + "/" + name + extension;
    // The copy's path can be too long although the owner's was not, since the id and its slash may
    // add up to 21 characters.
    if (path.size() > Chapter::kMaxPathLength)
    {
        dbTracef(
            "TeamColourManager -- refused the custom badge path[%s] of owner[%I64d]: the copy's "
            "path is longer than %d characters.",
            FirstPathCharacters(ownerPath).c_str(), static_cast<int64_t>(ownerID),
            static_cast<int32_t>(Chapter::kMaxPathLength));
        return false;
    }
    out = Lower(path);
    return true;
}

// The caller holds the lock and uses the pointer before the list changes. The binary search needs
// m_pendingBadges sorted by path, which the insertion in RequestPlayerBadges maintains. The path
// is not folded here: the entries are folded by MakeRemoteBadgePath, so the caller has to pass
// folded text.
const TeamColourManager::PendingBadge* TeamColourManager::FindPending(std::string_view path) const
{
    const std::string wanted = FirstPathCharacters(path);
    const auto found = std::lower_bound(m_pendingBadges.begin(), m_pendingBadges.end(), wanted,
                                        [](const PendingBadge& entry, const std::string& key)
                                        { return entry.path < key; });
    return found != m_pendingBadges.end() && found->path == wanted ? &*found : nullptr;
}

bool TeamColourManager::IsBadgePending(std::string_view path) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return FindPending(path) != nullptr;
}

size_t TeamColourManager::GetPendingBadgeCount() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_pendingBadges.size();
}

// A badge that arrives after this is ignored by OnRecvCustomBadge, because it is no longer
// awaited.
void TeamColourManager::ClearPendingBadges()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_pendingBadges.clear();
}

// True means that the slot's badge has to be asked for. `remotePath` is where the copy goes here,
// while `ownerPath` stays as the owner published it, since the owner searches its own listing with
// it. m_badgeServices must not be null; RequestPlayerBadges checks that beforehand.
bool TeamColourManager::GetRemoteCustomBadgeFromSlot(const BadgeServices::MatchState& match,
                                                     const BadgeServices::Slot& slot,
                                                     uint64_t localID, std::string& remotePath,
                                                     uint32_t& crc, std::string& ownerPath,
                                                     uint64_t& ownerID) const
{
    const uint64_t owner = SlotBadgeOwner(match, slot);
    ArmyColours record;
    if (owner == 0 || owner == localID || slot.metaData.empty() ||
        !m_badgeServices->ParseColourRecord(slot.metaData, record) ||
        !IsCustomBadgePath(record.badgeName) ||
        !MakeRemoteBadgePath(record.badgeName, owner, remotePath))
    {
        return false;
    }
    crc = static_cast<uint32_t>(record.value);
    // The name alone is not enough: an owner may change the picture and keep its file name, and
    // then the CRC differs and the badge is requested again.
    if (FileHasCrc(remotePath, crc))
    {
        dbTracef(
            "TeamColourManager::GetRemoteCustomBadgeFromSlot -- already have remoteBadge for "
            "user[%ls], path[%s].",
            slot.name.c_str(), remotePath.c_str());
        return false;
    }
    ownerPath = record.badgeName;
    ownerID = owner;
    return true;
}

// Compares the slots of the current match with the files on disk, asks the owners for what is
// missing and records each request in m_pendingBadges. OnRecvCustomBadge accepts only what is
// recorded there.
void TeamColourManager::RequestPlayerBadges()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_badgeServices == nullptr || !m_badgeServices->AllowCustomBadges())
    {
        dbTracef(
            "TeamColourManager::RequestRemoteCustomBadges -- ignored. Remote Custom Badge option "
            "is off.");
        return;
    }
    BadgeServices::MatchState match;
    if (!m_badgeServices->GetMatchInfo(match))
    {
        dbTracef("TeamColourManager::RequestPlayerBadges -- failed to get matchInfo.");
        return;
    }
    uint64_t localID = 0;
    if (!m_badgeServices->GetLocalPlayerID(localID))
    {
        dbTracef("TeamColourManager::RequestPlayerBadges -- failed to get local player info.");
        return;
    }
    // Collects each path that is still missing, those already requested included, because the
    // clean-up at the end drops the pending entries that are not in it.
    std::vector<std::string> wanted;
    for (const BadgeServices::Slot& slot : match.slots)
    {
        std::string remotePath;
        std::string ownerPath;
        uint32_t crc = 0;
        uint64_t ownerID = 0;
        if (!GetRemoteCustomBadgeFromSlot(match, slot, localID, remotePath, crc, ownerPath,
                                          ownerID))
        {
            continue;
        }
        wanted.push_back(remotePath);
        // The method runs again on match updates, so a badge that is already awaited is not
        // requested twice.
        if (FindPending(remotePath) == nullptr)
        {
            PendingBadge entry{remotePath, crc};
            // Inserted at its sorted place, because FindPending searches by halves and would miss
            // entries in an unsorted list.
            m_pendingBadges.insert(
                std::upper_bound(m_pendingBadges.begin(), m_pendingBadges.end(), entry,
                                 [](const PendingBadge& a, const PendingBadge& b)
                                 { return a.path < b.path; }),
                std::move(entry));
            SendBadgeRequest(match.matchID, ownerID, ownerPath);
        }
    }
    // Drops the entries no slot needs any more, for example after a player left or chose another
    // badge. Erasing keeps the others in order.
    std::erase_if(m_pendingBadges, [&wanted](const PendingBadge& entry)
                  { return std::find(wanted.begin(), wanted.end(), entry.path) == wanted.end(); });
}

bool TeamColourManager::SendBadgeRequest(uint64_t matchID, uint64_t ownerID,
                                         std::string_view ownerPath)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const std::string path = FirstPathCharacters(ownerPath);
    dbTracef("TeamColourManager -- SendBadgeRequest : ownerID[%I64d], badgePath[%s]",
             static_cast<int64_t>(ownerID), path.c_str());
    // Messages go to stations, not users, so the owner's station has to be found first; without
    // one nothing is sent.
    uint64_t station = 0;
    if (m_badgeServices == nullptr || !m_badgeServices->GetStationOfUser(ownerID, station))
    {
        dbTracef("TeamColourManager -- SendBadgeRequest : failed to get station info.");
        return false;
    }
    CustomBadgeMessage message;
    message.type = CustomBadgeMessage::kTypeRequest;
    message.matchID = matchID;
    message.ownerID = ownerID;
    message.path = path;
    std::vector<uint8_t> payload;
    if (!message.Write(payload) || !m_badgeServices->SendToStation(station, payload))
    {
        dbTracef("TeamColourManager -- SendBadgeRequest : failed to send message.");
        return false;
    }
    return true;
}

// Answers another machine's request for a local badge. The match has to be the current one and the
// owner the local player. The path received serves only as a search key in m_customBadges, so a
// picture outside that listing is not sent.
void TeamColourManager::OnRequestCustomBadge(uint64_t matchID, uint64_t ownerID,
                                             std::string_view path, uint64_t senderStationID)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const std::string shown = FirstPathCharacters(path);
    dbTracef(
        "TeamColourManager::OnRequestCustomBadge --  matchID[%I64d], ownerID[%I64d], path[%s], "
        "senderStationID[%I64d]",
        static_cast<int64_t>(matchID), static_cast<int64_t>(ownerID), shown.c_str(),
        static_cast<int64_t>(senderStationID));
    BadgeServices::MatchState match;
    if (m_badgeServices == nullptr || !m_badgeServices->GetMatchInfo(match))
    {
        dbTracef("TeamColourManager::OnRequestCustomBadge -- failed to get matchInfo.");
        return;
    }
    if (match.matchID != matchID)
    {
        dbTracef(
            "TeamColourManager::OnRequestCustomBadge -- ignored. matchID is different from "
            "mine[%I64d]",
            static_cast<int64_t>(match.matchID));
        return;
    }
    uint64_t localID = 0;
    if (!m_badgeServices->GetLocalPlayerID(localID))
    {
        dbTracef("TeamColourManager::OnRequestCustomBadge -- failed to get local player info.");
        return;
    }
    if (ownerID != localID)
    {
        dbTracef(
            "TeamColourManager::OnRequestCustomBadge -- ignored. The local player[%I64d] is not "
            "the owner.",
            static_cast<int64_t>(localID));
        return;
    }
    // The request carries the path as it was published, which may have capitals, while the listing
    // is folded.
    const std::string wanted = Lower(shown);
    const auto badge = std::find_if(m_customBadges.begin(), m_customBadges.end(),
                                    [&wanted](const Badge& known) { return known.path == wanted; });
    if (badge == m_customBadges.end())
    {
        dbTracef("TeamColourManager::OnRequestCustomBadge -- failed to find the custom badge.");
        return;
    }
    SendCustomBadge(senderStationID, matchID, ownerID, *badge);
}

// The file is read from disk again instead of being kept in memory. If it changed since
// LoadCustomBadges, its CRC no longer matches the published one and the receiver refuses it.
bool TeamColourManager::SendCustomBadge(uint64_t stationID, uint64_t matchID, uint64_t ownerID,
                                        const Badge& badge)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    dbTracef("TeamColourManager -- SendCustomBadge : matchID[%I64d], owerID[%I64d], path[%s]",
             static_cast<int64_t>(matchID), static_cast<int64_t>(ownerID), badge.path.c_str());
    CustomBadgeMessage message;
    uint64_t size = 0;
    switch (ReadBadgeFile(badge.path, kMaxCustomBadgeBytes, message.data, size))
    {
        case FileRead::kNotOpened:
            dbTracef("TeamColourManager -- SendCustomBadge : failed to open stream.");
            return false;
        case FileRead::kBadSize:
            // The size is held to INT32_MAX so that a huge file cannot show up as a negative
            // number in the trace.
            dbTracef("TeamColourManager -- SendCustomBadge : failed due to invalid file size[%d].",
                     static_cast<int32_t>(std::min<uint64_t>(size, INT32_MAX)));
            return false;
        case FileRead::kShort:
            dbTracef("TeamColourManager -- SendBadgeRequest : failed to read the texture file.");
            return false;
        case FileRead::kRead:
            break;
    }
    message.type = CustomBadgeMessage::kTypeBadge;
    message.matchID = matchID;
    message.ownerID = ownerID;
    message.path = badge.path;
    std::vector<uint8_t> payload;
    if (m_badgeServices == nullptr || !message.Write(payload) ||
        !m_badgeServices->SendToStation(stationID, payload))
    {
        dbTracef("TeamColourManager -- SendCustomBadge : failed to send message.");
        return false;
    }
    return true;
}

// Each check passes before anything is written: the option, the match, the path, whether the badge
// was asked for, its CRC and the picture itself. A failure returns without touching the pending
// entry, so a later valid copy is still accepted.
void TeamColourManager::OnRecvCustomBadge(uint64_t matchID, uint64_t ownerID, std::string_view path,
                                          const std::vector<uint8_t>& data)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    dbTracef("TeamColourManager::OnRecvCustomBadge --  matchID[%I64d], ownerID[%I64d], path[%s]",
             static_cast<int64_t>(matchID), static_cast<int64_t>(ownerID),
             FirstPathCharacters(path).c_str());
    if (m_badgeServices == nullptr || !m_badgeServices->AllowCustomBadges())
    {
        dbTracef(
            "TeamColourManager::OnRecvCustomBadge -- ignored. Remote Custom Badge option is off.");
        return;
    }
    BadgeServices::MatchState match;
    if (!m_badgeServices->GetMatchInfo(match))
    {
        dbTracef("TeamColourManager::OnRecvCustomBadge -- failed to get matchInfo.");
        return;
    }
    if (match.matchID != matchID)
    {
        dbTracef(
            "TeamColourManager::OnRecvCustomBadge -- ignored due to different matchID[%I64d]. "
            "mine[%I64d]",
            static_cast<int64_t>(matchID), static_cast<int64_t>(match.matchID));
        return;
    }
    std::string remotePath;
    // Builds the same key that RequestPlayerBadges recorded. The owner sends its folded path and
    // the record may hold capitals, but MakeRemoteBadgePath folds both to one result.
    if (!MakeRemoteBadgePath(path, ownerID, remotePath))
    {
        dbTracef("TeamColourManager::OnRecvCustomBadge -- failed to get remote badge path.");
        return;
    }
    const PendingBadge* pending = FindPending(remotePath);
    if (pending == nullptr)
    {
        dbTracef(
            "TeamColourManager::OnRecvCustomBadge -- ignored. It's not one of pending custom "
            "badges.");
        return;
    }
    // The pending CRC comes from the owner's match record, so the data has to be the very picture
    // that was announced there.
    if (BadgeCrc(data) != pending->crc)
    {
        dbTracef("TeamColourManager::OnRecvCustomBadge -- ignored. crc is different.");
        return;
    }
    // Only a picture a custom badge may be is written.
    int32_t width = 0;
    int32_t height = 0;
    // A matching CRC says nothing about size or format, so both are tested here; the length comes
    // before the picture reader.
    if (data.empty() || data.size() > kMaxCustomBadgeBytes ||
        !m_badgeServices->ReadPictureSize(data.data(), data.size(), width, height) ||
        width > kMaxCustomBadgeSide || height > kMaxCustomBadgeSide)
    {
        dbTracef(
            "TeamColourManager::OnRecvCustomBadge -- ignored. The data is no PNG picture of at "
            "most %d x %d pixels and %d bytes.",
            kMaxCustomBadgeSide, kMaxCustomBadgeSide, static_cast<int32_t>(kMaxCustomBadgeBytes));
        return;
    }
    {
        // The stream writes a temporary file, renamed over the path when it is let go.
        fs::ByteStreamProxy stream =
            fs::FilePath::OpenStream(remotePath, fs::ByteStream::ModeWrite);
        if (!stream)
        {
            dbTracef("TeamColourManager::OnRecvCustomBadge -- failed to open stream.");
            return;
        }
        if (stream.Write(data.data(), data.size()) != data.size() || !stream.Flush() ||
            stream.HasError())
        {
            dbTracef("TeamColourManager::OnRecvCustomBadge -- failed to write the texture file.");
            return;
        }
    }
    // Reads the file back from its final path. This has to stand after the block above, whose end
    // lets the stream go and puts the new file in place.
    if (!FileHasCrc(remotePath, BadgeCrc(data)))
    {
        dbTracef("TeamColourManager::OnRecvCustomBadge -- failed to write the texture file.");
        return;
    }
    // The entry has to go before the recolouring, because ApplyChapterToActor shows no badge as
    // long as the path is pending.
    std::erase_if(m_pendingBadges,
                  [&remotePath](const PendingBadge& entry) { return entry.path == remotePath; });
    RecolourBadgeUsers(remotePath);
}

// The caller holds the lock. Players' entities come first and entities with a chapter of their own
// second, so that one whose own chapter uses the badge ends up with that chapter instead of its
// owner's.
void TeamColourManager::RecolourBadgeUsers(std::string_view path)
{
    if (g_World == nullptr)
    {
        return;
    }
    for (const auto& [playerId, chapter] : m_playerChapters)
    {
        const Player* player = g_World->GetPlayerFromID(playerId);
        if (player == nullptr || !base::EqualsNoCase(chapter.badgePath, path))
        {
            continue;
        }
        for (const uint32_t id : player->GetEntities())
        {
            if (const Entity* entity = g_World->GetEntityFromID(id))
            {
                ApplyEntityColours(*entity);
            }
        }
    }
    for (const auto& [entityId, chapter] : m_entityChapters)
    {
        const Entity* entity = g_World->GetEntityFromID(entityId);
        // An entity with a chapter may be gone or have no actor; both end as null and are skipped.
        ModActor* actor = entity != nullptr ? ModActor::Of(*entity) : nullptr;
        if (actor != nullptr && base::EqualsNoCase(chapter.badgePath, path))
        {
            ApplyChapterToActor(*actor, chapter);
        }
    }
}

// Turns a published custom badge path into the one to load here, by the player's kind: 0 keeps the
// path, 3 uses the copy under the user's id, and 1 and 4 keep it on the host or in single player
// and use the host's copy elsewhere. Whether the copy exists is not tested; while it is awaited,
// ApplyChapterToActor shows no badge.
std::string TeamColourManager::ResolveSetupBadge(int32_t kind, uint64_t userID,
                                                 std::string_view path, uint32_t gameType) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const bool allowed = m_badgeServices != nullptr && m_badgeServices->AllowCustomBadges();
    std::string resolved;
    switch (kind)
    {
        // Answered without looking at `allowed`, so this kind keeps its badge even when custom
        // badges are switched off.
        case 0:
            return FirstPathCharacters(path);
        case 3:
            return allowed && MakeRemoteBadgePath(path, userID, resolved) ? resolved
                                                                          : std::string(kNoBadge);
        case 1:
        case 4:
        {
            if (!allowed)
            {
                return kNoBadge;
            }
            // `allowed` implies that the services exist, so they are used here without another
            // test. One shared bit is enough for the game type: 0x4 has one in common with 0x2A6,
            // 0x1 has none.
            if ((gameType & kSinglePlayerGameTypes) != 0 || m_badgeServices->IsMatchHost())
            {
                return FirstPathCharacters(path);
            }
            BadgeServices::MatchState match;
            return m_badgeServices->GetMatchInfo(match) &&
                           MakeRemoteBadgePath(path, match.hostUserID, resolved)
                       ? resolved
                       : std::string(kNoBadge);
        }
        default:
            return kNoBadge;
    }
}

// Like ResolveSetupBadge, but for a recording: nothing can be requested then, so a path counts
// only when the file on disk has the recorded CRC. Neither the custom badge option nor the match
// services are asked.
std::string TeamColourManager::ResolvePlaybackSetupBadge(
    int32_t kind, uint64_t userID, std::string_view path, uint32_t crc,
    const std::vector<std::pair<int32_t, uint64_t>>& players) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const std::string own = FirstPathCharacters(path);
    std::string remote;
    switch (kind)
    {
        case 0:
            return FileHasCrc(own, crc) ? own : std::string(kNoBadge);
        case 1:
        case 4:
            if (FileHasCrc(own, crc))
            {
                return own;
            }
            // The computer players' badges belong to the host, and the list does not tell who that
            // was. The copies under the id of each player of kind 3 are therefore tried in turn,
            // and the CRC decides.
            for (const auto& [otherKind, otherID] : players)
            {
                if (otherKind == 3 && MakeRemoteBadgePath(path, otherID, remote) &&
                    FileHasCrc(remote, crc))
                {
                    return remote;
                }
            }
            return kNoBadge;
        case 3:
            return MakeRemoteBadgePath(path, userID, remote) && FileHasCrc(remote, crc)
                       ? remote
                       : std::string(kNoBadge);
        default:
            return kNoBadge;
    }
}

void TeamColourManager::OnMessageEvent(uint64_t senderStationID,
                                       const std::vector<uint8_t>& payload)
{
    CustomBadgeMessage message;
    if (!message.Read(payload))
    {
        return;  // short, over-long or of another type: ignored
    }
    // Read has refused other types, so whatever is not a request is a badge.
    if (message.type == CustomBadgeMessage::kTypeRequest)
    {
        OnRequestCustomBadge(message.matchID, message.ownerID, message.path, senderStationID);
    }
    else
    {
        OnRecvCustomBadge(message.matchID, message.ownerID, message.path, message.data);
    }
}

// Badges are requested on an information update only while the match type is not 0, the state is 0
// and the match is unrated. Repeated updates do not repeat requests, since RequestPlayerBadges
// skips badges already awaited.
void TeamColourManager::OnMatchEvent(int32_t eventType, const BadgeServices::MatchState& match)
{
    if (eventType == kMatchInfoUpdated && match.matchType != 0 && match.matchState == 0 &&
        !match.rated)
    {
        RequestPlayerBadges();
    }
}

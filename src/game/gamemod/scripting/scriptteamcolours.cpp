/*
 * Lets scripts recolour single entities through TeamColourManager. SetColourSlot passes one slot's
 * new colour together with the scheme the entity shows now, while the index and name variants
 * build a fresh scheme and the chapter variant hands over a chapter name. Arguments that fail a
 * check here throw a Lua binding exception before the manager is changed. Without a manager, a
 * call that has passed its earlier checks does nothing.
 */
#include "game/gamemod/scripting/scriptteamcolours.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/teamcolourmanager.h"
#include "game/gamemod/scripting/scriptargs.h"
#include "game/gamemod/scripting/scriptworld.h"
#include "shared/velloc/binding/luabind.h"

namespace ScriptTeamColours
{
namespace
{
uint32_t Component(float value)
{
    return static_cast<uint32_t>(std::clamp(static_cast<int32_t>(value * 255.99f), 0, 255));
}

// The scheme the entity shows now: its own override, else its owner's (none: the default).
Chapter CurrentScheme(TeamColourManager& colours, const Entity& entity)
{
    Chapter chapter;
    if (colours.FindEntityChapter(entity.GetID(), chapter))
    {
        return chapter;
    }
    // The cast yields null both when no owner is found and when the owner is not a ModPlayer;
    // either way the function returns the local scheme.
    const auto* owner =
        dynamic_cast<const ModPlayer*>(ScriptWorld().GetPlayerFromID(entity.GetOwnerID()));
    return owner != nullptr && colours.HasPlayerChapter(owner->GetID())
               ? colours.GetPlayerChapter(owner->GetID(), owner->GetRaceID())
               : chapter;
}

int32_t RequirePattern(const char* function, const char* text)
{
    // strtol reports overflow through errno but never clears it, so an old error would otherwise
    // reject a good number.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // Empty text needs its own test because strtol leaves the end pointer at the terminator there,
    // as after a full match. Trailing text such as "12a" fails the end test, and the int32_t
    // bounds matter where long has 64 bits.
    if (*text == 0 || *end != 0 || errno != 0 || value < INT32_MIN || value > INT32_MAX)
    {
        ThrowLuaBindingException("%s: the pattern '%.32s' is not a whole number", function, text);
    }
    return static_cast<int32_t>(value);
}
}  // namespace

// Takes channels from 0 to 1 and sets no alpha, unlike ScriptDebugLines::MakeColour: (1, 0.5, 0)
// gives 0x00FF7F00.
uint32_t MakeColour(float red, float green, float blue)
{
    return (Component(red) << 16) | (Component(green) << 8) | Component(blue);
}

void SetColourSlot(const char* function, const Entity& entity, int slot, uint32_t colour)
{
    if (slot < 0 || slot >= static_cast<int>(Chapter::kPaintSlots))
    {
        // The range in this message is fixed text, so a change to Chapter::kPaintSlots must be
        // carried over here.
        ThrowLuaBindingException("%s: paint slot %d out of range [0,3]", function, slot);
    }
    if (TeamColourManager* colours = TeamColourManager::Instance())
    {
        colours->SetEntityPaintColour(entity.GetID(), CurrentScheme(*colours, entity), slot,
                                      colour);
    }
}

void SetColoursByIndex(const char* function, const Entity& entity, int primary, int secondary,
                       int tint, int extra, int badge, int pattern)
{
    TeamColourManager* colours = TeamColourManager::Instance();
    if (colours == nullptr)
    {
        return;
    }
    const std::vector<Badge> badges = colours->GetDefaultBadges();
    // The sign is tested before the cast to size_t, and an empty badge list rejects every index.
    if (badge < 0 || static_cast<size_t>(badge) >= badges.size())
    {
        ThrowLuaBindingException("%s: no default badge at index %d", function, badge);
    }
    // Starting from a new Chapter means that nothing of the entity's earlier scheme is carried
    // over.
    Chapter chapter;
    chapter.paintIndex = {primary, secondary, tint, extra};
    chapter.pattern = pattern;
    // A configured path that is too long is cut here, whereas SetColoursByName raises an error for
    // one given by the script.
    chapter.badgePath = badges[static_cast<size_t>(badge)].path.substr(0, Chapter::kMaxPathLength);
    colours->SetEntityChapter(entity.GetID(), chapter);
}

void SetColoursByName(const char* function, const Entity& entity, const char* primary,
                      const char* secondary, const char* tint, const char* extra, const char* badge,
                      const char* pattern)
{
    // The pattern and the badge length are checked before the manager is fetched, so these errors
    // appear even without one. Whether the badge is known can only be asked of the manager.
    const int32_t patternIndex = RequirePattern(function, pattern);
    if (std::strlen(badge) > Chapter::kMaxPathLength)
    {
        ThrowLuaBindingException("%s: the badge path is longer than %zu bytes", function,
                                 Chapter::kMaxPathLength);
    }
    TeamColourManager* colours = TeamColourManager::Instance();
    if (colours == nullptr)
    {
        return;
    }
    // Only a badge the configuration knows reaches the presentation as a texture path.
    if (!colours->IsKnownBadge(badge))
    {
        ThrowLuaBindingException("%s: '%s' is not a known badge", function, badge);
    }
    Chapter chapter;
    chapter.paintIndex = {
        colours->GetDefaultPaintIndex(primary), colours->GetDefaultPaintIndex(secondary),
        colours->GetDefaultPaintIndex(tint), colours->GetDefaultPaintIndex(extra)};
    chapter.pattern = patternIndex;
    chapter.badgePath = badge;
    // Lowers only ASCII letters, whatever the locale, so 'A' (65) becomes 'a' (97) and other bytes
    // stay. The known-badge test above ran on the text as the script wrote it.
    std::transform(chapter.badgePath.begin(), chapter.badgePath.end(), chapter.badgePath.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    colours->SetEntityChapter(entity.GetID(), chapter);
}

// Takes no function name because it raises no script error itself; resolving the chapter name is
// left to the manager.
void SetColoursByChapter(const Entity& entity, const char* chapter)
{
    if (TeamColourManager* colours = TeamColourManager::Instance())
    {
        colours->SetEntityChapterByName(entity.GetID(), chapter);
    }
}
}  // namespace ScriptTeamColours

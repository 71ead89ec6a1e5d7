/*
 * Fills a LoadingScreenInfo from a Lua table: icon names, a title and a joined description.
 * LoadFile runs the file in a temporary state and passes it to Load, which reads the three fields
 * from the current table. Titles and description entries share one conversion from Lua value to
 * text. Each reader leaves the Lua stack as it found it, since the next one works on the same
 * current table.
 */
#include "game/gamemodui/loadingscreeninfo.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/base/utf.h"
#include "engine/debug/content.h"
#include "engine/localizer/localizer.h"
#include "engine/velloc/velloc.h"
#include "engine/velloc/vellocsave.h"

namespace
{
constexpr const char* kSource = LoadingScreenInfo::kFileName;
constexpr const char* kIconKey = "icon";
constexpr const char* kDescriptionKey = "description_text_array";

// The view points into the Lua string, so it must be copied before the value is popped. Callers
// check for LUA_TSTRING first, because lua_tolstring would turn a number on the stack into a
// string in place.
std::string_view StringAt(lua_State* L, int index)
{
    size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    return {text, length};
}

// The value on top of the stack as a localised text (see ReadLocalisedText).
bool TextOfTop(lua_State* L, LocString& text)
{
    switch (lua_type(L, -1))
    {
    case LUA_TNUMBER:
    {
        const double number = lua_tonumber(L, -1);
        // Only whole numbers that fit in 32 bits may reach the cast, which is undefined for values
        // out of range. 9200001 passes; 9200001.5, -1 and 4294967296 are refused.
        if (!std::isfinite(number) || number < 0.0 || number > 4294967295.0 ||
            number != std::floor(number))
        {
            return false;
        }
        text = Localizer::GetString(static_cast<uint32_t>(number));
        return true;
    }
    case LUA_TSTRING:
        text = Localizer::ConvertLocIDToString(base::Utf8ToUtf16(StringAt(L, -1)));
        return true;
    default:
        return false;
    }
}

void AddIcon(std::vector<std::string>& icons, std::string_view name)
{
    icons.emplace_back(name.substr(0, LoadingScreenInfo::kMaxIconLength));
}

// "icon": one name, or a table of names of which the first three count.
void ReadIcons(std::vector<std::string>& icons, Velloc& state)
{
    lua_State* L = state.GetState();
    const int type = state.GetType(kIconKey);
    if (type == LUA_TNIL)
    {
        return;
    }
    if (type == LUA_TSTRING)
    {
        std::string name;
        state.GetString(kIconKey, name);
        // The list may already hold icons from an earlier Load, and those count towards the limit.
        // A single name that finds it full is dropped without a message.
        if (icons.size() < LoadingScreenInfo::kMaxIcons)
        {
            AddIcon(icons, name);
        }
        return;
    }
    if (!state.PushTable(kIconKey))
    {
        dbContent::LogMessage(LoadingScreenInfo::kMessageType, LoadingScreenInfo::kContentType,
                              kSource, "\"icon\" is neither a name nor a table; skipped");
        return;
    }
    const int table = state.GetCurrentTableIndex();
    const int count = state.CountEntry();
    for (int entry = 1; entry <= count; ++entry)
    {
        lua_rawgeti(L, table, entry);
        // The type test comes before the limit, so a bad entry uses up no place. With { "a", 5,
        // "b", "c", "d" } entry 2 is logged and skipped, a, b and c fill the list, and entry 5
        // logs that there are too many and ends the loop.
        if (lua_type(L, -1) != LUA_TSTRING)
        {
            dbContent::LogMessage(LoadingScreenInfo::kMessageType,
                                  LoadingScreenInfo::kContentType, kSource,
                                  "\"icon\" entry %d is not a name; skipped", entry);
            lua_pop(L, 1);
            continue;
        }
        if (icons.size() >= LoadingScreenInfo::kMaxIcons)
        {
            lua_pop(L, 1);
            dbContent::LogMessage(LoadingScreenInfo::kMessageType,
                                  LoadingScreenInfo::kContentType, kSource,
                                  "too many icons! Currently room for %d",
                                  static_cast<int>(LoadingScreenInfo::kMaxIcons));
            break;
        }
        AddIcon(icons, StringAt(L, -1));
        lua_pop(L, 1);
    }
    state.PopTable();
}
}  // namespace

void LoadingScreenInfo::Load(LoadingScreenInfo& info, Velloc& state)
{
    ReadIcons(info.m_icons, state);
    ReadLocalisedText(info.m_title, "title", state);
    ReadDescriptionTextArray(state, info.m_description);
}

bool LoadingScreenInfo::LoadFile(LoadingScreenInfo& info, const char* path)
{
    Velloc state(kSource);
    // Nothing is written to `info` until the load has succeeded, which is what keeps it unchanged
    // on failure.
    if (path == nullptr || !VellocSave::LoadLua(state, path, VellocSave::Mode::Data))
    {
        return false;
    }
    Load(info, state);
    return true;
}

const std::string& LoadingScreenInfo::GetIcon(size_t index) const
{
    // Static, so that the returned reference stays valid after the call.
    static const std::string kNone;
    return index < m_icons.size() ? m_icons[index] : kNone;
}

bool ReadLocalisedText(LocString& text, const char* key, Velloc& state)
{
    if (key == nullptr)
    {
        return false;
    }
    lua_State* L = state.GetState();
    // An absent key pushes nil, which TextOfTop refuses, so the text keeps its value. Something is
    // pushed in either case, and the single pop below balances it.
    lua_getfield(L, state.GetCurrentTableIndex(), key);
    const bool accepted = TextOfTop(L, text);
    lua_pop(L, 1);
    return accepted;
}

bool ReadDescriptionTextArray(Velloc& state, LocString& text)
{
    if (state.GetType(kDescriptionKey) == LUA_TNIL)
    {
        return false;
    }
    if (!state.PushTable(kDescriptionKey))
    {
        dbContent::LogMessage(LoadingScreenInfo::kMessageType, LoadingScreenInfo::kContentType,
                              kSource, "\"description_text_array\" is not a table; skipped");
        return false;
    }
    lua_State* L = state.GetState();
    const int table = state.GetCurrentTableIndex();
    const int count = state.CountEntry();
    std::u16string joined;
    // A flag and not a test for an empty `joined`: an accepted entry with empty text still counts,
    // and the next one is set off from it. A refused entry adds neither text nor separator.
    bool first = true;
    for (int entry = 1; entry <= count; ++entry)
    {
        lua_rawgeti(L, table, entry);
        LocString part;
        const bool accepted = TextOfTop(L, part);
        lua_pop(L, 1);
        if (!accepted)
        {
            dbContent::LogMessage(LoadingScreenInfo::kMessageType,
                                  LoadingScreenInfo::kContentType, kSource,
                                  "\"description_text_array\" entry %d is no text; skipped",
                                  entry);
            continue;
        }
        if (!first)
        {
            joined += u"\n\n";
        }
        first = false;
        joined += part.GetText();
    }
    state.PopTable();
    // The cut is made once on the joined text, so separators count towards the limit, which is in
    // UTF-16 units. A table with no accepted entry still sets the text, to an empty one, and
    // returns true.
    if (joined.size() > kMaxDescriptionLength)
    {
        joined.resize(kMaxDescriptionLength);
    }
    text.SetText(joined);
    return true;
}

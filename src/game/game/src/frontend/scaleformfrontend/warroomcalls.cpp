/*
 * Turns War Room screen state into calls on a Scaleform movie and reads the tutorial pages from a
 * Lua data file. Movie calls go through Send, or through SendValues where the list's length is
 * known only at run time, and arguments are matched by position. LoadTutorialPages checks the
 * campaign name and reads the file, then ReadTutorialPages flattens its table into one value list.
 * The entry markers need two calls around a refresh: NoteVisibleEntries before it and
 * ShowMarkersOfHiddenEntries after it. The code keeps no state of its own between calls.
 */
#include "game/game/src/frontend/scaleformfrontend/warroomcalls.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <initializer_list>

#include <lua.hpp>

#include "engine/base/utf.h"
#include "engine/debug/trace.h"
#include "engine/localizer/localizer.h"
#include "engine/velloc/velloc.h"
#include "engine/velloc/vellocfile.h"
#include "engine/velloc/vellocsave.h"
#include "game/game/src/frontend/scaleformfrontend/frontendsounds.h"
#include "game/game/src/frontend/scaleformfrontend/screenmoviecalls.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfcalls.h"
#include "game/scaleform/sfimage.h"
#include "game/scaleform/sfmovie.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/sfwidget.h"
#include "kits/gfx/gfxvalue.h"

namespace FEHelpers
{
namespace WarRoom
{
namespace
{
constexpr int32_t kRolloverSound = 6;
// Keeps the index within the two digits that "%02d" pads to, so slot paths have one fixed width.
constexpr int32_t kMaxHeroSlots = 100;

// The common gate for the fixed-argument calls: without a movie or a view the call is dropped
// silently, so callers need no check of their own.
void Send(SFMovie* movie, const char* function, std::initializer_list<GFxValue> args = {})
{
    if (movie != nullptr && movie->HasMovieView())
    {
        SFCallInvoke(movie, function, args);
    }
}

GFxValue Wide(const std::u16string& text)
{
    return GFxValue::MakeStringW(text.c_str());
}
constexpr size_t kMaxTutorialFileBytes = 1u << 20;

// A localised field: a string id, as a number or as "$<id>", or a text taken as it stands;
// empty for anything else.
std::u16string LocalisedField(lua_State* L, int table, const char* field)
{
    lua_getfield(L, table, field);
    std::u16string text;
    // lua_type tells real numbers from numeric strings, which lua_isnumber would not: 123 is taken
    // as an id here, while "123" goes to the string branch.
    if (lua_type(L, -1) == LUA_TNUMBER)
    {
        const lua_Number id = lua_tonumber(L, -1);
        // Checked before the cast because converting a double outside the uint32_t range is
        // undefined. NaN fails both comparisons, so it leaves the text empty as -1 does; 12.7
        // passes and becomes id 12.
        if (id >= 0.0 && id <= 4294967295.0)
        {
            text = Localizer::GetString(static_cast<uint32_t>(id)).c_str();
        }
    }
    else if (lua_type(L, -1) == LUA_TSTRING)
    {
        text = Localizer::ConvertLocIDToString(base::Utf8ToUtf16(lua_tostring(L, -1))).c_str();
    }
    // Popped only after the text has been copied, since Lua may collect a string that is no longer
    // on the stack.
    lua_pop(L, 1);
    return text;
}

// A number is not converted to text: anything but a Lua string gives "", the same result as a
// missing field.
std::string NarrowField(lua_State* L, int table, const char* field)
{
    lua_getfield(L, table, field);
    std::string text = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    return text;
}

double NumberField(lua_State* L, int table, const char* field)
{
    lua_getfield(L, table, field);
    const double value = lua_type(L, -1) == LUA_TNUMBER ? lua_tonumber(L, -1) : 0.0;
    lua_pop(L, 1);
    // Infinity and NaN become 0, so a position in the value list is always finite.
    return std::isfinite(value) ? value : 0.0;
}

// The length of the list at `index` (its 1..n part), or -1 when it is not a table.
int64_t ListLength(lua_State* L, int index)
{
    return lua_istable(L, index) ? static_cast<int64_t>(lua_objlen(L, index)) : -1;
}

// Appends one widget of a page; false when the widget is not a table.
bool AppendWidget(lua_State* L, int widget, std::vector<GFxStoredValue>& out)
{
    if (!lua_istable(L, widget))
    {
        return false;
    }
    // "widget_type" (or the shorter "type"), any case.
    std::string type = NarrowField(L, widget, "widget_type");
    // The shorter key is read when "widget_type" is missing, empty or not a string.
    if (type.empty())
    {
        type = NarrowField(L, widget, "type");
    }
    // The unsigned char parameter matters: std::tolower is undefined for the negative values a
    // plain char can hold.
    std::transform(type.begin(), type.end(), type.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (type == "text")
    {
        out.push_back(GFxStoredValue::Number(0.0));
        out.push_back(GFxStoredValue::StringW(LocalisedField(L, widget, "data")));
    }
    else if (type == "image")
    {
        std::string picture = NarrowField(L, widget, "data");
        if (picture.size() > kMaxTutorialPictureName)
        {
            picture.resize(kMaxTutorialPictureName);
        }
        out.push_back(GFxStoredValue::Number(1.0));
        out.push_back(GFxStoredValue::String(picture));
    }
    else
    {
        // An unknown type adds this single value, without data or position, where a text or an
        // image adds four. A reader of the list must therefore step by the type it finds.
        out.push_back(GFxStoredValue::Number(-1.0));
        return true;
    }
    out.push_back(GFxStoredValue::Number(NumberField(L, widget, "x_pos")));
    out.push_back(GFxStoredValue::Number(NumberField(L, widget, "y_pos")));
    return true;
}
}  // namespace

// Example: one page with a text widget and a widget of unknown type gives 1, page title, button
// title, 2, 0, text, x, y, -1, which is nine values.
bool ReadTutorialPages(std::string_view text, const char* chunkName,
                       std::vector<GFxStoredValue>& out)
{
    Velloc state("");
    if (!VellocSave::LoadLuaText(state, text, chunkName, VellocSave::Mode::Data))
    {
        return false;
    }
    lua_State* L = state.GetState();
    lua_getglobal(L, "bridge_tutorial_data");
    const int root = lua_gettop(L);
    const int64_t pages = ListLength(L, root);
    // A missing or non-table global arrives here as -1 and is refused; an empty table passes and
    // gives a list holding only the count 0.
    if (pages < 0 || pages > static_cast<int64_t>(kMaxTutorialPages))
    {
        dbTracef("FE -- '%s': no tutorial pages (or more than %zu)", chunkName, kMaxTutorialPages);
        return false;
    }
    // Collected locally and moved to `out` at the very end, so that a failure on a later page
    // leaves the caller's list as it was. The early returns need not restore the Lua stack, as the
    // state is local to this call.
    std::vector<GFxStoredValue> values;
    values.push_back(GFxStoredValue::Number(static_cast<double>(pages)));
    for (int64_t page = 1; page <= pages; ++page)
    {
        lua_rawgeti(L, root, static_cast<int>(page));
        // The absolute index stays valid while further values are pushed; a relative one such as
        // -1 would then mean another value.
        const int pageIndex = lua_gettop(L);
        if (!lua_istable(L, pageIndex))
        {
            dbTracef("FE -- '%s': tutorial page %d is not a table", chunkName,
                     static_cast<int>(page));
            return false;
        }
        values.push_back(GFxStoredValue::StringW(LocalisedField(L, pageIndex, "page_title")));
        values.push_back(GFxStoredValue::StringW(LocalisedField(L, pageIndex, "button_title")));
        lua_getfield(L, pageIndex, "widgets");
        const int widgetsIndex = lua_gettop(L);
        // A page may leave out "widgets" and counts as having none. Any other value that is not a
        // table gives -1 and fails the whole read.
        const int64_t widgets = lua_isnil(L, widgetsIndex) ? 0 : ListLength(L, widgetsIndex);
        if (widgets < 0 || widgets > static_cast<int64_t>(kMaxTutorialWidgets))
        {
            dbTracef("FE -- '%s': tutorial page %d has no widget list (or more than %zu)",
                     chunkName, static_cast<int>(page), kMaxTutorialWidgets);
            return false;
        }
        values.push_back(GFxStoredValue::Number(static_cast<double>(widgets)));
        for (int64_t widget = 1; widget <= widgets; ++widget)
        {
            lua_rawgeti(L, widgetsIndex, static_cast<int>(widget));
            if (!AppendWidget(L, lua_gettop(L), values))
            {
                dbTracef("FE -- '%s': tutorial page %d widget %d is not a table", chunkName,
                         static_cast<int>(page), static_cast<int>(widget));
                return false;
            }
            lua_pop(L, 1);
        }
        // Drops the page and its widget table together, so the stack does not grow with the page
        // count and `root` stays valid.
        lua_settop(L, root);
    }
    out = std::move(values);
    return true;
}

bool LoadTutorialPages(const std::string& campaign, std::vector<GFxStoredValue>& out)
{
    // The name becomes one folder in the path below, so separators, a drive or alias colon and the
    // two relative names are refused. A name such as "a..b" still passes.
    const bool plainName = !campaign.empty() && campaign != "." && campaign != ".." &&
                           campaign.find_first_of("/\\:") == std::string::npos;
    if (!plainName)
    {
        dbTracef("FE -- no tutorial for the campaign name '%s'", campaign.c_str());
        return false;
    }
    const std::string path = "data:campaign\\" + campaign + "\\bridge_tutorial_data.lua";
    std::string text;
    std::string error;
    if (!velloc::ReadSourceFile(path, kMaxTutorialFileBytes, text, error))
    {
        dbTracef("FE -- no tutorial: %s", error.c_str());
        return false;
    }
    // The path doubles as the chunk name, so the traces in ReadTutorialPages name the file.
    return ReadTutorialPages(text, path.c_str(), out);
}

// Example: with the title at y 100, a row with a header and two lines puts the header at 100 and
// the lines at 166 and 255. The function returns 344 and the movie is sent 364, as the margin is
// only in the sent value.
float LayOutSurvivalInventory(SFMovie* movie, SFWidget* title,
                              const std::vector<InventoryRowLayout>& rows)
{
    float x = 0.0f;
    float y = 0.0f;
    if (title == nullptr || !title->GetPosition(x, y))
    {
        // Resets y in case a failed GetPosition has written to it.
        y = 0.0f;
    }
    for (const InventoryRowLayout& row : rows)
    {
        if (row.header != nullptr)
        {
            row.header->SetY(y);
            y += kRowHeaderHeight;
        }
        for (SFWidget* line : row.lines)
        {
            if (line != nullptr)
            {
                line->SetY(y);
            }
            // A null line still takes its height, so the lines after it keep their places.
            y += kRowLineHeight;
        }
    }
    Send(movie, "OnInventoryLayoutChanged", {GFxValue::MakeNumber(y + kLayoutMargin)});
    return y;
}

// True means that the slot was in range, not that the movie received the call: the sound plays
// even without a view.
bool ShowTraitTooltip(SFMovie* movie, int32_t slot, bool minion)
{
    if (slot < 0 || slot >= kTraitSlotCount)
    {
        return false;
    }
    PlayFrontEndSound(kRolloverSound);
    Send(movie, minion ? "ShowMinionTraitTooltip" : "ShowTraitTooltip",
         {GFxValue::MakeNumber(slot)});
    return true;
}

void HideTraitTooltip(SFMovie* movie)
{
    Send(movie, "HideTraitTooltip");
}

void HideWargearTooltip(SFMovie* movie)
{
    Send(movie, "HideWargearTooltip");
}

void HideAbilityTraitTooltip(SFMovie* movie)
{
    Send(movie, "HideAbilityTraitTooltip");
}

void AddTrait(SFMovie* movie, bool minion, const std::u16string& name, const std::u16string& text,
              const std::u16string& detail, const std::string& icon, bool flag)
{
    Send(movie, minion ? "AddMinionTrait" : "AddTrait",
         {Wide(name), GFxValue::MakeString(""), Wide(text), Wide(detail),
          GFxValue::MakeString(icon.c_str()), GFxValue::MakeBool(flag)});
}

// Example: index 7 with the button "btn" gives "/hero_07/btn".
std::string HeroSlotPath(int32_t index, const char* button)
{
    if (index < 0 || index >= kMaxHeroSlots)
    {
        return {};
    }
    char path[64];
    std::snprintf(path, sizeof(path), "/hero_%02d", index);
    std::string out = path;
    if (button != nullptr && *button != '\0')
    {
        out += '/';
        out += button;
    }
    return out;
}

void ClearSurvivalInventory(std::vector<InventoryRow>& rows)
{
    for (size_t row = 0; row < rows.size(); ++row)
    {
        // Rows are told apart by position alone, so the vector must keep the order of
        // kSurvivalInventoryRows.
        rows[row].Clear(row != kRowWithoutFirstLine);
    }
}

// New widgets are made on each call, so call it once per slot and movie. Without a button name
// `button` stays null and callers must check it.
HeroSlotWidgets CreateHeroSlot(SFMovie* movie, int32_t index, const char* buttonName)
{
    HeroSlotWidgets widgets;
    const std::string slot = HeroSlotPath(index);
    if (movie == nullptr || slot.empty())
    {
        return widgets;
    }
    widgets.slot = movie->AddBoundWidget(new SFWidget(movie, slot.c_str()));
    if (buttonName != nullptr && *buttonName != '\0')
    {
        const std::string button = HeroSlotPath(index, buttonName);
        // The static casts rely on AddBoundWidget returning the very widget it was given.
        widgets.button =
            static_cast<SFButton*>(movie->AddBoundWidget(new SFButton(movie, button.c_str())));
    }
    // The temporary string lasts until the end of the full statement, which covers the widget's
    // constructor reading its c_str().
    auto below = [&](const char* suffix) { return slot + suffix; };
    widgets.portrait = static_cast<SFImage*>(
        movie->AddBoundWidget(new SFImage(movie, below("/portrait_mc").c_str())));
    widgets.name = static_cast<SFText*>(
        movie->AddBoundWidget(new SFText(movie, below("/squad_text/squad_name/hero_txt").c_str())));
    widgets.type = static_cast<SFText*>(
        movie->AddBoundWidget(new SFText(movie, below("/squad_text/squad_type/hero_txt").c_str())));
    widgets.info = static_cast<SFText*>(
        movie->AddBoundWidget(new SFText(movie, below("/squad_text/squad_info/hero_txt").c_str())));
    widgets.blueHighlight =
        movie->AddBoundWidget(new SFWidget(movie, below("/portrait_highlight/blue").c_str()));
    widgets.yellowHighlight =
        movie->AddBoundWidget(new SFWidget(movie, below("/portrait_highlight/yellow").c_str()));
    return widgets;
}

// The value is inverted and narrowed: 1 is sent as 0, while 0 and 2 are both sent as 1.
void SetDeploymentSelection(SFMovie* movie, int32_t slot, int32_t value)
{
    Send(movie, "Receive_SetDropDownSelection",
         {GFxValue::MakeNumber(slot), GFxValue::MakeNumber(value != 1 ? 1 : 0)});
}

void SetMarkerXOffset(SFMovie* movie, double first, double second)
{
    Send(movie, "Receive_SetMarkerXOffset",
         {GFxValue::MakeNumber(first), GFxValue::MakeNumber(second)});
}

void HideInfoPanel(SFMovie* movie, SFWidget* hoveredButton, const std::string& clipPath)
{
    if (hoveredButton != nullptr)
    {
        // Done outside Send, so the button returns to its frame even when the movie has no view.
        hoveredButton->SetFrameLabel("up", false);
    }
    Send(movie, "Receive_HideInfoPanel", {GFxValue::MakeString(clipPath.c_str())});
}

void UpdateBriefing(SFMovie* movie, const Briefing& briefing)
{
    std::vector<GFxStoredValue> values;
    // The 4 stands for the title, the two counts and the picture. With two first texts, one second
    // text and one pair the list holds 4 + 2 + 1 + 2 = 9 values.
    values.reserve(4 + briefing.first.size() + briefing.second.size() + 2 * briefing.pairs.size());
    values.push_back(GFxStoredValue::StringW(briefing.title));
    values.push_back(GFxStoredValue::Number(static_cast<double>(briefing.first.size())));
    for (const std::u16string& text : briefing.first)
    {
        values.push_back(GFxStoredValue::StringW(text));
    }
    values.push_back(GFxStoredValue::Number(static_cast<double>(briefing.second.size())));
    for (const std::u16string& text : briefing.second)
    {
        values.push_back(GFxStoredValue::StringW(text));
    }
    values.push_back(GFxStoredValue::String(briefing.picture));
    // The pairs carry no count, so they must stay last: only the end of the list shows where they
    // stop.
    for (const auto& [a, b] : briefing.pairs)
    {
        values.push_back(GFxStoredValue::StringW(a));
        values.push_back(GFxStoredValue::StringW(b));
    }
    SendValues(movie, "Receive_UpdateBriefing", values);
}

void PopulateDescriptionScrollbox(SFMovie* movie, const std::u16string& text)
{
    Send(movie, "Receive_PopulateDescriptionScrollbox", {Wide(text)});
}

// The flags are tied to the entries by position, so the entries must keep their order until
// ShowMarkersOfHiddenEntries has run.
std::vector<bool> NoteVisibleEntries(const std::vector<SFWidget*>& entries)
{
    std::vector<bool> visible;
    visible.reserve(entries.size());
    for (const SFWidget* entry : entries)
    {
        visible.push_back(entry != nullptr && entry->IsVisible());
    }
    return visible;
}

void ShowMarkersOfHiddenEntries(const std::vector<bool>& visibleBefore,
                                const std::vector<SFWidget*>& entries,
                                const std::vector<SFWidget*>& markers)
{
    const size_t count = std::min({visibleBefore.size(), entries.size(), markers.size()});
    for (size_t i = 0; i < count; ++i)
    {
        const bool hiddenNow = entries[i] == nullptr || !entries[i]->IsVisible();
        // Only the change from visible to hidden counts. With flags {true, true, false} and only
        // the second entry visible now, marker 0 alone is shown. Markers are never hidden here;
        // that is left to the caller.
        if (visibleBefore[i] && hiddenNow && markers[i] != nullptr)
        {
            markers[i]->SetVisible(true);
        }
    }
}
}  // namespace WarRoom
}  // namespace FEHelpers

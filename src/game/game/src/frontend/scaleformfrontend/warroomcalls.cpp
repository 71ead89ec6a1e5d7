#include "game/game/src/frontend/scaleformfrontend/warroomcalls.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>

#include "game/game/src/frontend/scaleformfrontend/frontendsounds.h"
#include "game/game/src/frontend/scaleformfrontend/screenmoviecalls.h"
#include "game/scaleform/sfcalls.h"
#include "game/scaleform/sfmovie.h"
#include "game/scaleform/sfwidget.h"
#include "kits/gfx/gfxvalue.h"

namespace FEHelpers
{
namespace WarRoom
{
namespace
{
constexpr int32_t kRolloverSound = 6;
constexpr int32_t kMaxHeroSlots = 100;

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
}  // namespace

float LayOutSurvivalInventory(SFMovie* movie, SFWidget* title,
                              const std::vector<InventoryRowLayout>& rows)
{
    float x = 0.0f;
    float y = 0.0f;
    if (title == nullptr || !title->GetPosition(x, y))
    {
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
            y += kRowLineHeight;
        }
    }
    Send(movie, "OnInventoryLayoutChanged", {GFxValue::MakeNumber(y + kLayoutMargin)});
    return y;
}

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
        hoveredButton->SetFrameLabel("up", false);
    }
    Send(movie, "Receive_HideInfoPanel", {GFxValue::MakeString(clipPath.c_str())});
}

void UpdateBriefing(SFMovie* movie, const Briefing& briefing)
{
    std::vector<GFxStoredValue> values;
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
        if (visibleBefore[i] && hiddenNow && markers[i] != nullptr)
        {
            markers[i]->SetVisible(true);
        }
    }
}
}  // namespace WarRoom
}  // namespace FEHelpers

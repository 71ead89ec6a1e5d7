#pragma once

// The War Room screens' own calls into their movies: the survival inventory's layout, its
// trait tooltips and trait lists, the squad deployment's hero slots and drop-down answer, the
// star map's marker and info panel, the briefing, the reward dialog and the entry markers.
// Each sends nothing without a view. Main thread.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kits/gfx/gfxvalue.h"

#include "game/game/src/frontend/scaleformfrontend/screenmoviecalls.h"

class SFButton;
class SFImage;
class SFMovie;
class SFText;
class SFWidget;

namespace FEHelpers
{
namespace WarRoom
{
// Survival inventory layout: from the y of the title widget down, each row's header (when it
// has one) takes 66 units and each of its lines 89; "OnInventoryLayoutChanged"(bottom + 20).
constexpr float kRowHeaderHeight = 66.0f;
constexpr float kRowLineHeight = 89.0f;
constexpr float kLayoutMargin = 20.0f;
struct InventoryRowLayout
{
    SFWidget* header = nullptr;  // null: the row has none
    std::vector<SFWidget*> lines;
};
// The bottom it reached; a title that gives no position starts at 0.
float LayOutSurvivalInventory(SFMovie* movie, SFWidget* title,
                              const std::vector<InventoryRowLayout>& rows);

// Trait tooltips of the 14 trait slots (0 to 13): after front-end sound 6,
// "ShowTraitTooltip"(slot) or, for a minion, "ShowMinionTraitTooltip"(slot). False (nothing
// played or sent) for a slot outside 0..13.
constexpr int32_t kTraitSlotCount = 14;
bool ShowTraitTooltip(SFMovie* movie, int32_t slot, bool minion);
void HideTraitTooltip(SFMovie* movie);
void HideWargearTooltip(SFMovie* movie);
void HideAbilityTraitTooltip(SFMovie* movie);
// "AddTrait" (or "AddMinionTrait")(name, "", text, detail, icon name, flag).
void AddTrait(SFMovie* movie, bool minion, const std::u16string& name, const std::u16string& text,
              const std::u16string& detail, const std::string& icon, bool flag);

// Inventory rows, in order: the War Room's and the survival inventory's (which has no named
// rows 4 and 5). Clearing the survival inventory clears every row and makes line 0 anew in
// every row but row 4.
constexpr size_t kInventoryRowCount = 6;
constexpr const char* kWarRoomInventoryRows[kInventoryRowCount] = {
    "slot_weapons", "slot_armor", "slot_accessories", "slot_commander", "", "slot_expendable"};
constexpr const char* kSurvivalInventoryRows[kInventoryRowCount] = {
    "slot_weapons", "slot_armor", "slot_accessories", "slot_commander", "", ""};
constexpr size_t kRowWithoutFirstLine = 4;
void ClearSurvivalInventory(std::vector<InventoryRow>& rows);

// Squad deployment
// "/hero_%02d", or "/hero_%02d/<button>" with a button name; "" for an index outside 0..99.
std::string HeroSlotPath(int32_t index, const char* button = nullptr);
// The widgets of one hero slot, owned by the movie: the slot, its button (with a button name
// only), and below the slot its portrait picture, the name, type and info texts and the blue
// and yellow highlights.
struct HeroSlotWidgets
{
    SFWidget* slot = nullptr;
    SFButton* button = nullptr;
    SFImage* portrait = nullptr;
    SFText* name = nullptr;
    SFText* type = nullptr;
    SFText* info = nullptr;
    SFWidget* blueHighlight = nullptr;
    SFWidget* yellowHighlight = nullptr;
};
// All null for an index outside 0..99.
HeroSlotWidgets CreateHeroSlot(SFMovie* movie, int32_t index, const char* buttonName = nullptr);
// "Receive_SetDropDownSelection"(slot, 1 unless the value is 1, then 0), both as numbers.
void SetDeploymentSelection(SFMovie* movie, int32_t slot, int32_t value);

// Star map
void SetMarkerXOffset(SFMovie* movie, double first, double second);
// Returns the hovered button (when there is one) to its frame "up", then
// "Receive_HideInfoPanel"(clip path).
void HideInfoPanel(SFMovie* movie, SFWidget* hoveredButton, const std::string& clipPath);

// Briefing: "Receive_UpdateBriefing"(title, count, texts..., count, texts..., picture (narrow),
// then each pair's two texts).
struct Briefing
{
    std::u16string title;
    std::vector<std::u16string> first;
    std::vector<std::u16string> second;
    std::string picture;
    std::vector<std::pair<std::u16string, std::u16string>> pairs;
};
void UpdateBriefing(SFMovie* movie, const Briefing& briefing);

// Mission reward dialog.
void PopulateDescriptionScrollbox(SFMovie* movie, const std::u16string& text);

// Tutorial: the pages of "bridge_tutorial_data" as one value list: the page count, then per
// page its "page_title" and "button_title" (localised), the count of its "widgets" and per
// widget its type (0 "text", 1 "image", -1 any other) followed, for a text, by the localised
// "data", "x_pos" and "y_pos" and, for an image, by the picture name "data", "x_pos" and
// "y_pos". Localised fields are string ids, as numbers or "$<id>" (another text is taken as it
// stands). The file is data:
// read without libraries and within kMaxTutorialPages pages of kMaxTutorialWidgets widgets
// (more is refused); false and `out` unchanged when it does not read.
constexpr size_t kMaxTutorialPages = 64;
constexpr size_t kMaxTutorialWidgets = 64;
// A widget's type is read from "widget_type" (or "type") in any case; a picture name longer
// than this is cut to it.
constexpr size_t kMaxTutorialPictureName = 255;
bool ReadTutorialPages(std::string_view text, const char* chunkName,
                       std::vector<GFxStoredValue>& out);
// Reads "data:campaign\<campaign>\bridge_tutorial_data.lua"; a campaign name that is not a
// plain folder name is refused.
bool LoadTutorialPages(const std::string& campaign, std::vector<GFxStoredValue>& out);

// Entry markers: the visibility of each entry's widget before a refresh; afterwards the marker
// of every entry whose widget was visible and is hidden now is shown. Null widgets count as
// hidden; lists of different lengths compare over the shorter.
std::vector<bool> NoteVisibleEntries(const std::vector<SFWidget*>& entries);
void ShowMarkersOfHiddenEntries(const std::vector<bool>& visibleBefore,
                                const std::vector<SFWidget*>& entries,
                                const std::vector<SFWidget*>& markers);
}  // namespace WarRoom
}  // namespace FEHelpers

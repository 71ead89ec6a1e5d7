#pragma once

// The War Room's squad window: the squad list, the paperdoll of the selected squad, its
// wargear slots, the inventory grid, the levelling tracks, traits and attribute points.
// Panel slot 40, movie layer 2; created once by the front end, hidden. Main thread.
//
// Wargear moves by drag and drop between the grid (one row clip of four cells per line and
// wargear type), the squad's seven slots and the trash; every change is asked of the campaign
// network, which makes it on the campaign state without a partner. Targets named by the movie
// (clip paths) are bounded by the grid and the seven slots before they are used.

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/localizer/locstring.h"
#include "game/game/src/frontend/scaleformfrontend/screenmoviecalls.h"
#include "game/gamemod/campaign/campaignnetwork.h"
#include "game/gamemod/campaign/wargearitementry.h"
#include "game/scaleform/sfmovie.h"

class CampaignSquad;
struct CampaignSquadStats;
struct LevelBonusEntry;
class CampaignState;
class GFxMovieView;
class PropertyBagGroup;
class PaperdollView;
class SFButton;
class SFImage;
class SFRenderTarget;
class SFText;
class SFWidget;
class Wargear;

class WarRoomInventory : public SFMovie
{
public:
    static constexpr const char* kMovieName = "ui\\movies\\war_room\\squadwindow";
    static constexpr int32_t kPanelSlot = 40;
    static constexpr int32_t kLayer = 2;
    // The window's kind as owner of the front end's 3D view.
    static constexpr int32_t kActiveOwner = 5;
    static constexpr const char* kRenderTexture = "bridge/squads/3d";
    // The stage page of the campaign tuning the paperdoll stands on.
    static constexpr const char* kStagePage = "campaign_inventory";

    static constexpr int32_t kSlotCount = 7;
    static constexpr int32_t kTypeCount = 6;
    static constexpr int32_t kNoType = 6;
    static constexpr int32_t kExpendableType = 5;
    static constexpr int32_t kCommanderType = 3;
    static constexpr int32_t kWeaponType = 0;
    // The slot clips (slot 6 has none: it is shown in slot 5's records) and their types.
    static constexpr std::array<const char*, kSlotCount> kSlotClips = {"accessory_slot0_mc",
                                                                       "accessory_slot1_mc",
                                                                       "accessory_slot2_mc",
                                                                       "armor_slot_mc",
                                                                       "commander_slot_mc",
                                                                       "left_slot_mc",
                                                                       nullptr};
    static constexpr std::array<int32_t, kSlotCount> kSlotTypes = {2, 2, 2, 1, 3, 0, 0};
    static constexpr std::array<const char*, kTypeCount> kHeaders = {
        "header_weapons",   "header_armor", "header_accessories",
        "header_commander", nullptr,        "header_expendable"};
    // The layout's units: a header, a row clip, the gap after each type.
    static constexpr float kHeaderHeight = 50.0f;
    static constexpr float kRowHeight = 89.0f;
    static constexpr float kTypeGap = 15.0f;
    // Input codes: the right mouse button and the key that stops the model's turn.
    static constexpr int32_t kRightButton = 175;
    static constexpr int32_t kStopRotationKey = 140;
    // Campaign flags: the attribute-point slider, the respec button.
    static constexpr uint32_t kPointsFlag = 0x10000;
    static constexpr uint32_t kRespecFlag = 0x1000000;

    // Sounds
    static constexpr const char* kClickSound = "ui/fe/x_x_ui_button_click";
    static constexpr const char* kEquipSound = "ui/fe/x_x_ui_wargear_item_equip";
    static constexpr const char* kRemoveSound = "ui/fe/x_x_ui_wargear_item_remove";
    static constexpr const char* kRollOverSound = "ui/fe/x_x_ui_mouse_rollover";
    static constexpr const char* kUnlockSound = "ui/fe/x_x_ui_ability_unlock";
    static constexpr const char* kAddPointSound = "ui/fe/x_x_ui_screen_bar_add";
    static constexpr const char* kSubtractPointSound = "ui/fe/x_x_ui_screen_bar_subtract";

    // Levelling: tracks 0 health, 1 energy and 4 offense are used.
    static constexpr int32_t kTrackCount = 5;
    static constexpr int32_t kUnlocksPerTrack = 5;
    static constexpr std::array<const char*, kTrackCount> kTrackNames = {"health", "energy", "", "",
                                                                         "offense"};
    static constexpr std::array<uint32_t, kTrackCount> kTrackColours = {
        0x64F2A4, 0x4E5BFF, 0xDCDF5C, 0xFFAB4F, 0xDCDF5C};
    static constexpr uint32_t kExperienceFormat = 38254;

    // The root functions the window calls and the commands its movie raises (beside the
    // pointer commands of its buttons).
    static constexpr const char* kMovieCalls[] = {"Squads_Reset",
                                                  "Squads_AddSquad",
                                                  "Squads_AddWargear",
                                                  "Squads_SetActiveSquadIndex",
                                                  "Receive_DuplicateMovieClip",
                                                  "Receive_RemoveMovieClip",
                                                  "OnInventoryLayoutChanged",
                                                  "HideWargearTooltip",
                                                  "ShowTraitTooltip",
                                                  "HideTraitTooltip",
                                                  "ShowAbilityTooltip",
                                                  "Receive_SetXOffset"};
    static constexpr const char* kMovieEvents[] = {"OnUnlockTraitDone"};

    // What a clip path of the movie names: a cell of the grid, a slot (or its default record)
    // or the trash.
    struct Target
    {
        enum Kind
        {
            None,
            Cell,
            Slot,
            Trash,
        };
        Kind kind = None;
        int32_t type = kNoType;  // the cell's type
        int32_t index = -1;      // the cell or the slot 0..5
        bool defaultRecord = false;
        bool operator==(const Target&) const = default;
    };

    // The carried-item cursor.
    enum CarryState : int32_t
    {
        Carry_None = 0,
        Carry_Inventory = 1,
        Carry_Equipped = 2,
    };

    // One queued trait announcement.
    struct TraitMessage
    {
        LocString name;
        uint32_t colour = 0;
        std::string icon;
        LocString description;
    };

    // The movie by name through the loader, or around a view made elsewhere (tests).
    WarRoomInventory();
    explicit WarRoomInventory(GFxMovieView* view);
    ~WarRoomInventory() override;

    // The live panel of the slot; null when none is registered.
    static WarRoomInventory* Find();

    // SFMovie
    void OnUpdate(float dt) override;
    void OnVisibilityChanged() override;
    bool OnInputEvent(const Plat::InputEvent& event, bool hitThisMovie, bool flag) override;
    void AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left, int32_t& top,
                        int32_t& movieWidth, int32_t& movieHeight) override;

    void SelectSquad(int32_t index);
    int32_t GetSelectedSquad() const { return m_selectedSquad; }
    // Removes the squad rows (the War Room's deactivation).
    void ClearRows();
    // A campaign flag the War Room changed.
    void OnCampaignFlagChanged(uint32_t mask, bool on);
    // Loads what the squad window shows before it is first opened (PrecacheWarRoomInventory).
    void PrecacheResources();

    // ---- Wargear
    // The target a clip path names; None for a path outside the grid's lines and cells, the
    // seven slots and the trash, and for a cell of a type without a row.
    Target ResolveTarget(std::string_view clipPath) const;
    // The pointer events of the cells, slots and trash (bound to their widgets).
    void OnItemPress(SFWidget* widget, const char* args);
    void OnItemRelease(SFWidget* widget, const char* args);
    void OnItemReleaseOutside(SFWidget* widget, const char* args);
    void OnItemDragOut(SFWidget* widget, const char* args);
    void OnItemRollOver(SFWidget* widget);
    void OnItemRollOut(SFWidget* widget);
    void OnTrashRollOver(SFWidget* widget);
    void OnTrashRollOut(SFWidget* widget);
    // A right-button release on the target (routed by OnInputEvent).
    bool OnRightRelease(const Target& target);
    // The catch-all area turns the model.
    void OnCatchAllPress(SFWidget* widget, const char* args);
    void OnCatchAllRelease(SFWidget* widget, const char* args);
    // Drops the carried item back where it came from.
    void DropCarriedItem();
    CarryState GetCarryState() const { return m_carry; }
    const Target& GetCarrySource() const { return m_carrySource; }
    bool IsRotating() const { return m_rotating; }
    float GetRotation() const { return m_rotation; }
    // The grid's row clips made so far for a type.
    size_t GetRowClipCount(int32_t type) const;
    // The selected squad's equipped wargear of the type shown beside an item's tooltip: the
    // last weapon for weapons, every item of another type, none for commander wargear while
    // a squad other than 0 is selected; at most 3 (more is a content error).
    std::vector<const PropertyBagGroup*> GetComparisonWargear(int32_t type) const;
    // The reactions to the partner's changes (and the refresh after a local one).
    void OnWargearChanged(int32_t squad, const PropertyBagGroup* equipped);
    PaperdollView* GetPaperdoll() const { return m_paperdoll.get(); }

    // ---- Levelling
    void RefreshStats();
    void RefreshAbilities(bool remember);
    // A point added, undone or reset (by this player or the partner).
    void OnPointsChanged(int32_t squad, bool clearTraitMessages);
    void OnAddPointRelease(SFWidget* widget, const char* args);
    void OnUndoRelease(SFWidget* widget, const char* args);
    void OnRespecRelease(SFWidget* widget, const char* args);
    void OnTraitOkRelease(SFWidget* widget, const char* args);
    void OnUnlockTraitDone(const char* args);
    void OnUnlockRollOver(SFWidget* widget);
    void OnUnlockRollOut(SFWidget* widget);
    void OnAbilityRollOver(SFWidget* widget);
    void OnAbilityRollOut(SFWidget* widget);
    // The abilities shown, by image (null where none is).
    const std::array<const PropertyBagGroup*, 7>& GetShownAbilities() const
    {
        return m_abilityShown;
    }
    bool IsAbilityMarkedNew(size_t index) const;
    // Fills track t's five unlock records from its entries (entry 0 unused) for p points in
    // the track; a trait reached for the first time is queued for its announcement.
    void FillUnlockRecords(int32_t track, int32_t points,
                           const std::vector<LevelBonusEntry>& entries);
    const std::deque<TraitMessage>& GetTraitMessages() const { return m_traitMessages; }
    bool IsTraitMessageShowing() const { return m_messageShowing; }
    int32_t GetAnnouncedTrait(int32_t track) const;
    // A ranged damage: one decimal below 50, a whole number from 50 on.
    static std::u16string FormatRangedDamage(float value);
    // One decimal.
    static std::u16string FormatOneDecimal(float value);

private:
    // The widgets and state of a cell or slot.
    struct ItemRecord
    {
        SFButton* button = nullptr;
        SFWidget* newMarker = nullptr;
        SFWidget* cannotEquip = nullptr;
        SFWidget* locked = nullptr;
        SFWidget* ping = nullptr;
        SFText* count = nullptr;
        int32_t column = -1;
        bool isNew = false;
        bool empty = true;
        bool equippable = true;
        bool highlighted = false;
        WargearItemEntry item;
        int32_t type = kNoType;
        std::string icon;  // the picture shown in "<button>/image"
    };
    struct SlotRecords
    {
        ItemRecord slot;
        ItemRecord defaults;
        SFWidget* socket = nullptr;
    };
    struct UnlockRecord
    {
        SFWidget* widget = nullptr;
        SFImage* up = nullptr;
        SFWidget* over = nullptr;
        SFWidget* locked = nullptr;
        bool valid = false;
        LocString name;
        LocString description;
        std::string icon;
    };
    struct Track
    {
        SFButton* button = nullptr;
        std::array<UnlockRecord, kUnlocksPerTrack> unlocks;
        int32_t announced = 0;
    };

    void CreateWidgets();
    void CreateLevellingWidgets();
    void BindItemButton(SFButton* button);
    void MakeRecord(ItemRecord& record, const std::string& path);
    ItemRecord* RecordOf(const Target& target);
    const ItemRecord* RecordOf(const Target& target) const;
    // The cell's record, making its row clip first; null beyond the grid's lines.
    ItemRecord* Cell(int32_t type, int32_t cell);

    // The campaign (null outside one) and the selected squad (null when none).
    CampaignSquad* SelectedSquad() const;

    // Drag and drop
    bool Act(const Target& target, bool rightButton);
    void PickUp(const Target& target, CarryState state);
    void ClearCursor();
    void ClearHighlights();
    void ShowCursorRecord();
    Target HitTestTargets() const;
    bool Equip(int32_t squad, int32_t slot, int32_t type, int32_t cell);
    bool EquipWithSwap(int32_t squad, int32_t slot, int32_t type, int32_t cell);
    bool Unequip(int32_t squad, int32_t slot, int32_t type, int32_t cell);
    bool ThrowAway();
    void SetTrashLabels(const char* valid, const char* invalid);
    bool CarriedCanBeDestroyed() const;
    void FinishWargearChange(int32_t squad, const PropertyBagGroup* equipped, const char* sound);

    // Refreshes
    void ShowItem(ItemRecord& record, const WargearItemEntry* item, int32_t type);
    void RefreshGrid();
    void RefreshSlots();
    void RefreshSquadList();
    void LayOut();
    void RebuildModel(const PropertyBagGroup* equipped);
    void SetUpView();
    void OnViewReleased(int32_t newOwner);

    // Levelling
    void FillUnlocks(int32_t track, const CampaignSquad& squad, const CampaignSquadStats& stats);
    void ClearTraitMessages();
    void ShowNextTraitMessage();
    void RememberAnnouncedTraits(const CampaignSquad& squad);
    void AfterPointChange(int32_t squad, const char* sound, bool clearMessages);
    // Undo or respec of the selected squad through the network's request.
    void RequestPointsTakenBack(
        CampaignNetwork::RequestResult (CampaignNetwork::*send)(CampaignState&, int32_t),
        const char* sound);
    // Puts the ability on the first free image unless it has no icon, is always on or is
    // shown already; false when it was not shown.
    bool ShowAbility(const PropertyBagGroup* ability, bool remember);
    void PlayLabel(SFWidget* widget, bool open, bool& isOpen);

    int32_t m_selectedSquad = -1;
    std::unique_ptr<PaperdollView> m_paperdoll;
    bool m_viewSetUp = false;
    float m_rotation = 0.0f;
    bool m_rotating = false;

    // Grid and slots
    std::array<std::unique_ptr<FEHelpers::InventoryRow>, kTypeCount> m_rows;
    std::array<std::vector<ItemRecord>, kTypeCount> m_cells;
    std::array<SFWidget*, kTypeCount> m_headers{};
    std::array<SlotRecords, kSlotCount - 1> m_slots;

    // Cursor and trash
    CarryState m_carry = Carry_None;
    Target m_carrySource;
    int32_t m_carrySquad = -1;
    bool m_pressActed = false;
    Target m_pressTarget;
    bool m_swallowRightRelease = false;
    SFWidget* m_trash = nullptr;
    std::array<SFWidget*, 4> m_trashClips{};  // message valid, invalid, over valid, invalid
    SFText* m_trashText = nullptr;
    SFRenderTarget* m_view3d = nullptr;
    SFWidget* m_catchAll = nullptr;
    SFText* m_commanderText = nullptr;
    SFButton* m_closeButton = nullptr;

    // Levelling
    std::array<Track, kTrackCount> m_tracks;
    SFText* m_unitName = nullptr;
    SFText* m_unitType = nullptr;
    SFText* m_levelText = nullptr;
    SFText* m_xpText = nullptr;
    SFText* m_pointsText = nullptr;
    SFText* m_abilityText = nullptr;
    std::array<SFText*, 8> m_statTexts{};
    SFWidget* m_xpBar = nullptr;
    SFWidget* m_xpFill = nullptr;  // 101 frames: empty to full
    SFWidget* m_slider = nullptr;
    bool m_sliderOpen = false;
    SFWidget* m_undoPanel = nullptr;
    bool m_undoOpen = false;
    SFButton* m_undoButton = nullptr;
    SFButton* m_respecButton = nullptr;
    std::array<SFImage*, 7> m_abilities{};
    std::array<SFWidget*, 7> m_abilityNew{};
    std::array<const PropertyBagGroup*, 7> m_abilityShown{};
    std::array<const PropertyBagGroup*, 7> m_rememberedAbilities{};
    SFWidget* m_traitBox = nullptr;
    SFButton* m_traitOk = nullptr;
    SFText* m_traitTitle = nullptr;
    SFText* m_traitText = nullptr;
    SFImage* m_traitIcon = nullptr;
    SFText* m_traitReward = nullptr;
    std::deque<TraitMessage> m_traitMessages;
    bool m_messageShowing = false;
    bool m_okPending = false;
    std::string m_imageFolder;
};

// Before the front end shows the War Room again: between the file-path log's comments
// "[BRIDGE_INV_PRECACHE_BEGIN]" and "[BRIDGE_INV_PRECACHE_END]", the models of every campaign
// squad that deploys (its loadout's units with their attachments and the wargear the squad
// gives them, then the wargear of its seven slots) and the campaign tuning's front-end models
// ("data:art/ui/models/<name>"). The number of animator blueprints found.
size_t PrecacheWarRoomInventory();

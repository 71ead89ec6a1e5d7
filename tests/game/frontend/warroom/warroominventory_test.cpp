// The squad window on a recording movie view over the sample campaign's default profile:
// wargear dragged between the grid, the slots and back, right-clicks, the grid's row clips,
// the slots shown for a squad, the targets the movie may name, trait announcements and the
// levelling texts.

#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroominventory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/platform/input.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignsquad.h"
#include "game/gamemod/campaign/campaignsquadstats.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/campaign/campaigntestsupport.h"
#include "game/gamemod/simulation/propertybags/wargear.h"
#include "game/scaleform/sfbutton.h"
#include "kits/gfx/gfx.h"
#include "kits/gfx/gfxjournal.h"
#include "kits/gfx/recordingmovieview.h"

namespace
{
using Target = WarRoomInventory::Target;

constexpr const char* kArmourSlot = "/squad_info/armor_slot_mc";
constexpr const char* kWeaponSlot = "/squad_info/left_slot_mc";

std::string CellPath(const char* row, int32_t line, int32_t column)
{
    return std::string("/scrollbox/content/") + row + std::to_string(line) + "/slot" +
           std::to_string(column);
}

class WarRoomInventoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_data.IsLoaded());
        CampaignManager::Create();
        auto state = std::make_unique<CampaignState>(nullptr, nullptr, true);
        ASSERT_TRUE(state->LoadProfileTables("data:campaign/xp2_ordovar/default_profile/"));
        m_state = state.get();
        CampaignManager::Instance()->SetCurrentState(std::move(state));
        m_panel = std::make_unique<WarRoomInventory>(m_view.Get());
        m_panel->SelectSquad(0);
    }
    void TearDown() override
    {
        m_panel.reset();
        CampaignManager::Destroy();
        Plat::Input::ShowCursor(true);
    }
    RecordingMovieView& Recording() const { return static_cast<RecordingMovieView&>(*m_view); }
    static const PropertyBagGroup* Blueprint(const char* name)
    {
        return PropertyBagGroupManager::Instance()->GetGroup(name);
    }
    SFWidget* Widget(const std::string& path) const { return m_panel->FindWidget(path.c_str()); }
    // A left-button click (press and release) on the clip.
    void Click(const std::string& path) const
    {
        SFWidget* widget = Widget(path);
        ASSERT_NE(widget, nullptr) << path;
        m_panel->OnItemPress(widget, "");
        m_panel->OnItemRelease(widget, "");
    }
    const PropertyBagGroup* InventoryAt(int32_t type, int32_t cell) const
    {
        const WargearItemEntry* item = m_state->GetInventoryItem(type, cell);
        return item != nullptr ? item->m_PBG : nullptr;
    }
    // The label the clip was last sent to ("" when none was sent).
    std::string LastFrameLabel(const std::string& clip) const
    {
        std::string label;
        Recording().Journal().ForEach(
            [&](const GFxJournalEntry& entry)
            {
                if (entry.kind == GFxJournalKind::Invoke && entry.name == "Receive_SetFrame" &&
                    entry.args.size() >= 2 && entry.args[0].GetString() == clip)
                {
                    label = entry.args[1].GetString();
                }
            });
        return label;
    }
    const PropertyBagGroup* SlotOf(int32_t squad, int32_t slot) const
    {
        const WargearItemEntry* item = m_state->GetSquad(squad)->GetSlotItem(slot);
        return item != nullptr ? item->m_PBG : nullptr;
    }

    testsupport::SampleCampaignData m_data;
    GFxPtr<RecordingMovieDef> m_definition{
        GFxNew<RecordingMovieDef>("squadwindow.uid", 1024.0f, 768.0f)};
    GFxPtr<GFxMovieView> m_view{m_definition->CreateInstance(true)};
    CampaignState* m_state = nullptr;
    std::unique_ptr<WarRoomInventory> m_panel;
};

// An accessory carried onto the armour slot is ignored there: nothing is equipped, the item
// stays in its cell and the cursor still carries it. On an accessory slot (the second of the
// commander's three) it is equipped there.
TEST_F(WarRoomInventoryTest, AnAccessoryOnTheArmourSlotDoesNothing)
{
    const PropertyBagGroup* token = Blueprint("wargear\\wargear\\stoneward_token");
    const PropertyBagGroup* pauldron = Blueprint("wargear\\wargear\\slate_pauldron");
    ASSERT_NE(token, nullptr);
    ASSERT_EQ(m_state->AddInventory(WargearItemEntry{token, false, false}), 0);
    m_panel->SelectSquad(1);
    m_panel->SelectSquad(0);
    ASSERT_EQ(m_state->GetSquad(0)->GetAccessorySlotCount(), 3);

    Click(CellPath("slot_accessories", 0, 0));
    ASSERT_EQ(m_panel->GetCarryState(), WarRoomInventory::Carry_Inventory);
    Click(kArmourSlot);
    EXPECT_EQ(m_panel->GetCarryState(), WarRoomInventory::Carry_Inventory);
    EXPECT_EQ(InventoryAt(kWargearAccessory, 0), token);
    EXPECT_EQ(SlotOf(0, CampaignSquad::Slot_Armor), pauldron);

    Click("/squad_info/accessory_slot1_mc");
    EXPECT_EQ(m_panel->GetCarryState(), WarRoomInventory::Carry_None);
    EXPECT_EQ(InventoryAt(kWargearAccessory, 0), nullptr);
    EXPECT_EQ(SlotOf(0, CampaignSquad::Slot_Accessory2), token);
    EXPECT_EQ(SlotOf(0, CampaignSquad::Slot_Accessory1), nullptr);
}

// The commander slot, its default record and its socket show only for squad 0.
TEST_F(WarRoomInventoryTest, TheCommanderSlotShowsOnlyForTheCommander)
{
    const struct
    {
        int32_t squad;
        bool shown;
    } cases[] = {{1, false}, {0, true}, {2, false}};
    for (const auto& c : cases)
    {
        m_panel->SelectSquad(c.squad);
        for (const char* path :
             {"/squad_info/commander_slot_mc", "/squad_info/default_commander_slot_mc",
              "/squad_info/socket_commander_slot_mc"})
        {
            EXPECT_EQ(Widget(path)->IsVisible(), c.shown) << c.squad << " " << path;
        }
        EXPECT_TRUE(Widget(kArmourSlot)->IsVisible()) << c.squad;
    }
}

// A fifth weapon needs the second row clip: duplicated once from the first, and its cells are
// targets the movie may name.
TEST_F(WarRoomInventoryTest, TheFifthWeaponMakesTheSecondWeaponsRow)
{
    EXPECT_EQ(m_panel->GetRowClipCount(kWargearWeapon), 1u);
    EXPECT_EQ(m_panel->ResolveTarget(CellPath("slot_weapons", 1, 0)).kind, Target::None);
    m_state->AddInventory(
        WargearItemEntry{Blueprint("wargear\\wargear\\stonecutter_maul"), true, false}, 4);
    Recording().Journal().Clear();
    m_panel->SelectSquad(1);

    EXPECT_EQ(m_panel->GetRowClipCount(kWargearWeapon), 2u);
    EXPECT_EQ(Recording().InvokeCount("Receive_DuplicateMovieClip"), 1u);
    const std::vector<GFxStoredValue>* args =
        Recording().LastInvokeArgs("Receive_DuplicateMovieClip");
    ASSERT_NE(args, nullptr);
    ASSERT_EQ(args->size(), 2u);
    EXPECT_EQ((*args)[0].GetString(), "/scrollbox/content/slot_weapons0");
    EXPECT_EQ((*args)[1].GetString(), "slot_weapons1");
    const Target fifth = m_panel->ResolveTarget(CellPath("slot_weapons", 1, 0));
    EXPECT_EQ(fifth.kind, Target::Cell);
    EXPECT_EQ(fifth.type, kWargearWeapon);
    EXPECT_EQ(fifth.index, 4);
}

// Clip paths from the movie are targets only inside the grid's made lines and four cells and
// the six slot clips; anything else names nothing.
TEST_F(WarRoomInventoryTest, TargetsFromTheMovieAreBoundedByTheGridAndTheSlots)
{
    const struct
    {
        std::string path;
        Target::Kind kind;
        int32_t type;
        int32_t index;
    } cases[] = {
        {CellPath("slot_weapons", 0, 3), Target::Cell, 0, 3},
        {CellPath("slot_expendable", 0, 1), Target::Cell, 5, 1},
        {CellPath("slot_weapons", 0, 4), Target::None, 6, -1},
        {CellPath("slot_weapons", 0, -1), Target::None, 6, -1},
        {CellPath("slot_weapons", 99999, 0), Target::None, 6, -1},
        {CellPath("slot_weapons", 2147483647, 0), Target::None, 6, -1},
        {"/scrollbox/content/slot_weapons99999999999999/slot0", Target::None, 6, -1},
        {"/scrollbox/content/slot_weapons0/slot", Target::None, 6, -1},
        {"/scrollbox/content/slot_weapons0/slot1x", Target::None, 6, -1},
        {"/scrollbox/content/slot_weapons/slot1", Target::None, 6, -1},
        {"/scrollbox/content/slot_nothing0/slot1", Target::None, 6, -1},
        {"/squad_info/left_slot_mc", Target::Slot, 6, 5},
        {"/squad_info/default_accessory_slot2_mc", Target::Slot, 6, 2},
        {"/squad_info/accessory_slot7_mc", Target::None, 6, -1},
        {"/squad_info/", Target::None, 6, -1},
        {"/trash_mc", Target::Trash, 6, -1},
        {"", Target::None, 6, -1},
    };
    for (const auto& c : cases)
    {
        const Target target = m_panel->ResolveTarget(c.path);
        EXPECT_EQ(target.kind, c.kind) << c.path;
        EXPECT_EQ(target.type, c.type) << c.path;
        EXPECT_EQ(target.index, c.index) << c.path;
        // An action on what names nothing does nothing.
        if (c.kind == Target::None)
        {
            EXPECT_FALSE(m_panel->OnRightRelease(target)) << c.path;
        }
    }
}

// A right-button press while carrying returns the item to its origin and swallows the
// release; with nothing carried a right-click equips an item without dragging.
TEST_F(WarRoomInventoryTest, RightClickWhileCarryingReturnsTheItem)
{
    const PropertyBagGroup* blade = InventoryAt(kWargearWeapon, 0);
    ASSERT_NE(blade, nullptr);
    Click(CellPath("slot_weapons", 0, 0));
    ASSERT_EQ(m_panel->GetCarryState(), WarRoomInventory::Carry_Inventory);
    EXPECT_TRUE(static_cast<SFButton*>(Widget(CellPath("slot_weapons", 0, 0)))->IsToggledOn());

    Plat::InputEvent press;
    press.type = Plat::InputEvent_KeyPress;
    press.key = static_cast<Plat::InputKey>(WarRoomInventory::kRightButton);
    Plat::InputEvent release = press;
    release.type = Plat::InputEvent_KeyRelease;
    EXPECT_TRUE(m_panel->OnInputEvent(press, true, false));
    EXPECT_EQ(m_panel->GetCarryState(), WarRoomInventory::Carry_None);
    EXPECT_FALSE(static_cast<SFButton*>(Widget(CellPath("slot_weapons", 0, 0)))->IsToggledOn());
    EXPECT_TRUE(m_panel->OnInputEvent(release, true, false));
    EXPECT_EQ(InventoryAt(kWargearWeapon, 0), blade);
    EXPECT_TRUE(Plat::Input::IsCursorVisible());
}

// Picked up from a slot, an item of the squad's default loadout cannot go back to the
// inventory: the campaign refuses the unequip into an empty cell and the swap with an item,
// and nothing changes.
TEST_F(WarRoomInventoryTest, DefaultLoadoutItemsStayOnTheSquad)
{
    CampaignSquad& breakers = *m_state->GetSquad(2);
    breakers.FillDefaultWargear();
    const WargearItemEntry* worn = breakers.GetSlotItem(CampaignSquad::Slot_Armor);
    ASSERT_NE(worn, nullptr);
    ASSERT_TRUE(worn->m_Default);
    const PropertyBagGroup* pauldron = worn->m_PBG;
    m_state->GetSquad(0)->UnequipSlot(CampaignSquad::Slot_Armor, nullptr);
    m_state->AddInventory(WargearItemEntry{pauldron, false, false}, 1);
    m_panel->SelectSquad(2);

    for (const std::string& cell : {CellPath("slot_armor", 0, 0), CellPath("slot_armor", 0, 1),
                                    CellPath("slot_weapons", 0, 3)})
    {
        Click("/squad_info/default_armor_slot_mc");
        ASSERT_EQ(m_panel->GetCarryState(), WarRoomInventory::Carry_Equipped) << cell;
        Click(cell);
        EXPECT_EQ(m_panel->GetCarryState(), WarRoomInventory::Carry_None) << cell;
        ASSERT_NE(breakers.GetSlotItem(CampaignSquad::Slot_Armor), nullptr) << cell;
        EXPECT_TRUE(breakers.GetSlotItem(CampaignSquad::Slot_Armor)->m_Default) << cell;
        EXPECT_EQ(InventoryAt(kWargearArmour, 0), nullptr) << cell;
        EXPECT_EQ(InventoryAt(kWargearArmour, 1), pauldron) << cell;
    }
    // A right-click on the default item is refused the same way.
    EXPECT_TRUE(
        m_panel->OnRightRelease(m_panel->ResolveTarget("/squad_info/default_armor_slot_mc")));
    EXPECT_TRUE(breakers.GetSlotItem(CampaignSquad::Slot_Armor)->m_Default);
}

// Dragged onto its slot a weapon is equipped; dragged back onto an empty weapon cell it
// returns there.
TEST_F(WarRoomInventoryTest, AWeaponGoesOnAndOffTheWeaponSlot)
{
    const PropertyBagGroup* blade = InventoryAt(kWargearWeapon, 1);
    ASSERT_TRUE(m_state->CanEquip(0, CampaignSquad::Slot_Weapon1, kWargearWeapon, 1));
    Click(CellPath("slot_weapons", 0, 1));
    Click(kWeaponSlot);
    EXPECT_EQ(m_panel->GetCarryState(), WarRoomInventory::Carry_None);
    EXPECT_EQ(InventoryAt(kWargearWeapon, 1), nullptr);
    EXPECT_EQ(SlotOf(0, CampaignSquad::Slot_Weapon1), blade);

    Click(kWeaponSlot);
    ASSERT_EQ(m_panel->GetCarryState(), WarRoomInventory::Carry_Equipped);
    Click(CellPath("slot_weapons", 0, 2));
    EXPECT_EQ(SlotOf(0, CampaignSquad::Slot_Weapon1), nullptr);
    EXPECT_EQ(InventoryAt(kWargearWeapon, 2), blade);
}

// The third point in health announces its trait once; undone, the trait can be announced
// again, and two traits reached at once are shown one after the other.
TEST_F(WarRoomInventoryTest, TheThirdHealthTraitIsAnnouncedOnceAndAgainAfterUndo)
{
    std::vector<LevelBonusEntry> entries(4);
    for (size_t i = 1; i < entries.size(); ++i)
    {
        entries[i].awarded = i == 3 || i == 1;
        entries[i].uiInfo.screenName = LocString(i == 3 ? u"Granite Hide" : u"Thick Skin");
        entries[i].uiInfo.iconName = "trait";
    }
    constexpr int32_t kHealth = 0;
    m_panel->FillUnlockRecords(kHealth, 0, entries);
    ASSERT_TRUE(m_panel->GetTraitMessages().empty());
    // Points in the track after each step (spent, spent, spent, refreshed, undone, spent).
    const struct
    {
        int32_t points;
        size_t queued;  // announcements queued so far
        int32_t announced;
    } steps[] = {{1, 1, 1}, {2, 1, 1}, {3, 2, 3}, {3, 2, 3}, {2, 2, 2}, {3, 3, 3}};
    for (const auto& step : steps)
    {
        m_panel->FillUnlockRecords(kHealth, step.points, entries);
        EXPECT_EQ(m_panel->GetTraitMessages().size(), step.queued) << step.points;
        EXPECT_EQ(m_panel->GetAnnouncedTrait(kHealth), step.announced) << step.points;
    }
    EXPECT_EQ(m_panel->GetTraitMessages()[1].name.GetText(), u"Granite Hide");
    EXPECT_EQ(m_panel->GetTraitMessages()[1].colour, 0x64F2A4u);
    EXPECT_TRUE(m_panel->IsTraitMessageShowing());
    // One after the other: each "OnUnlockTraitDone" shows the next.
    for (size_t left = 2; left > 0; --left)
    {
        m_panel->OnUnlockTraitDone("");
        EXPECT_EQ(m_panel->GetTraitMessages().size(), left);
        EXPECT_TRUE(m_panel->IsTraitMessageShowing());
    }
    m_panel->OnUnlockTraitDone("");
    EXPECT_FALSE(m_panel->IsTraitMessageShowing());
    EXPECT_FALSE(Widget("/points/unlock_trait")->IsVisible());
    // Selecting another squad empties the queue.
    m_panel->FillUnlockRecords(kHealth, 0, entries);
    m_panel->FillUnlockRecords(kHealth, 1, entries);
    m_panel->SelectSquad(1);
    EXPECT_TRUE(m_panel->GetTraitMessages().empty());
}

// Without unspent points (or without the points flag) the three track buttons are hidden and
// the slider closes; with points and the flag they show.
TEST_F(WarRoomInventoryTest, NoPointsHidesTheTracks)
{
    const char* buttons[] = {"/points/add_points_slider/buttons/health_btn",
                             "/points/add_points_slider/buttons/energy_btn",
                             "/points/add_points_slider/buttons/offense_btn"};
    CampaignSquad& captain = *m_state->GetSquad(0);
    captain.SetAdditionalDiscretionaryPoints(0);
    m_state->SetFlag(static_cast<int32_t>(WarRoomInventory::kPointsFlag), true);
    m_panel->RefreshStats();
    ASSERT_EQ(captain.GetAvailableAttributePoints(), 0);
    for (const char* button : buttons)
    {
        EXPECT_FALSE(Widget(button)->IsVisible()) << button;
    }
    EXPECT_TRUE(Widget("/points/add_points_slider")->IsVisible());
    // The slider was closed and stays closed: it shows "closed" without playing.
    EXPECT_EQ(LastFrameLabel("/points/add_points_slider"), "closed");
    // Without the points flag the slider itself is hidden.
    m_state->SetFlag(static_cast<int32_t>(WarRoomInventory::kPointsFlag), false);
    m_panel->RefreshStats();
    EXPECT_FALSE(Widget("/points/add_points_slider")->IsVisible());
}

// The commander's abilities: the toggled one without requirements shows (with its tooltip),
// the one that needs two player upgrades does not; shown with the window, it is not new.
TEST_F(WarRoomInventoryTest, AbilitiesShowWhatTheSquadMeets)
{
    const PropertyBagGroup* stoneSkin = Blueprint("ability\\ordovar\\stone_skin");
    ASSERT_NE(stoneSkin, nullptr);
    const auto& shown = m_panel->GetShownAbilities();
    EXPECT_EQ(shown[0], stoneSkin);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), nullptr), 6);
    EXPECT_FALSE(m_panel->IsAbilityMarkedNew(0));
    EXPECT_TRUE(Widget("/squad_info/ability_txt")->IsVisible());
    EXPECT_TRUE(Widget("/squad_info/ability00")->IsVisible());
    EXPECT_FALSE(Widget("/squad_info/ability01")->IsVisible());

    m_panel->OnAbilityRollOver(Widget("/squad_info/ability00"));
    const std::vector<GFxStoredValue>* args = Recording().LastInvokeArgs("ShowAbilityTooltip");
    ASSERT_NE(args, nullptr);
    ASSERT_EQ(args->size(), 3u);
    EXPECT_EQ((*args)[0].GetNumber(), 0.0);
    // A refresh after a change marks only what the change added: nothing here.
    m_panel->RefreshAbilities(false);
    EXPECT_FALSE(m_panel->IsAbilityMarkedNew(0));
}

// The comparison beside an item's tooltip: what the selected squad wears of the type; none of
// the commander's wargear for another squad.
TEST_F(WarRoomInventoryTest, TheComparisonShowsWhatTheSquadWearsOfTheType)
{
    const PropertyBagGroup* pauldron = Blueprint("wargear\\wargear\\slate_pauldron");
    const PropertyBagGroup* charm = Blueprint("wargear\\wargear\\ash_charm");
    ASSERT_TRUE(m_state->Equip(0, -1, kWargearCommanderAccessory, 0));
    ASSERT_EQ(SlotOf(0, CampaignSquad::Slot_CommanderAccessory), charm);
    const struct
    {
        int32_t squad;
        int32_t type;
        std::vector<const PropertyBagGroup*> shown;
    } cases[] = {
        {0, kWargearArmour, {pauldron}},     {0, kWargearCommanderAccessory, {charm}},
        {0, kWargearAccessory, {}},          {1, kWargearArmour, {}},
        {1, kWargearCommanderAccessory, {}},
    };
    for (const auto& c : cases)
    {
        m_panel->SelectSquad(c.squad);
        EXPECT_EQ(m_panel->GetComparisonWargear(c.type), c.shown) << c.squad << " " << c.type;
    }
}

// An index that names no squad selects none, and nothing can then be picked up.
TEST_F(WarRoomInventoryTest, AnInvalidSquadSelectsNothing)
{
    for (const int32_t index : {3, -1, 99})
    {
        m_panel->SelectSquad(0);
        m_panel->SelectSquad(index);
        EXPECT_EQ(m_panel->GetSelectedSquad(), -1) << index;
        Click(CellPath("slot_weapons", 0, 1));
        EXPECT_EQ(m_panel->GetCarryState(), WarRoomInventory::Carry_None) << index;
        EXPECT_FALSE(
            m_panel->OnRightRelease(m_panel->ResolveTarget(CellPath("slot_weapons", 0, 1))));
    }
}

// Carried onto the trash, an item that may be destroyed leaves the campaign (its recycling
// experience goes to the squads); the trash opens its valid message.
TEST_F(WarRoomInventoryTest, TheTrashDestroysTheCarriedItem)
{
    const PropertyBagGroup* flamer = InventoryAt(kWargearWeapon, 1);
    ASSERT_NE(flamer, nullptr);
    Click(CellPath("slot_weapons", 0, 1));
    m_panel->OnTrashRollOver(Widget("/trash_mc"));
    Recording().Journal().Clear();
    Click("/trash_mc");
    EXPECT_EQ(m_panel->GetCarryState(), WarRoomInventory::Carry_None);
    EXPECT_EQ(InventoryAt(kWargearWeapon, 1), nullptr);
    EXPECT_FALSE(m_state->HasWargear(flamer));
    EXPECT_EQ(LastFrameLabel("/trash_mc/message_valid_mc"), "opening");
    EXPECT_EQ(LastFrameLabel("/trash_mc/message_invalid_mc"), "");
    // With nothing carried the trash takes nothing.
    Click("/trash_mc");
    EXPECT_EQ(m_panel->GetCarryState(), WarRoomInventory::Carry_None);
}

// A press on the catch-all area turns the model with the mouse: 6 degrees a pixel the other
// way; the release, or key 140, stops the turn.
TEST_F(WarRoomInventoryTest, TheCatchAllAreaTurnsTheModel)
{
    Plat::InputEvent move;
    move.type = Plat::InputEvent_MouseMove;
    move.dx = 2.0f;
    SFWidget* area = Widget("/squad_catch_all_mc");
    m_panel->OnCatchAllPress(area, "");
    ASSERT_TRUE(m_panel->IsRotating());
    EXPECT_FALSE(Plat::Input::IsCursorVisible());
    EXPECT_TRUE(m_panel->OnInputEvent(move, true, false));
    EXPECT_FLOAT_EQ(m_panel->GetRotation(), -12.0f);
    m_panel->OnCatchAllRelease(area, "");
    EXPECT_FALSE(m_panel->IsRotating());
    EXPECT_TRUE(Plat::Input::IsCursorVisible());
    m_panel->OnInputEvent(move, true, false);
    EXPECT_FLOAT_EQ(m_panel->GetRotation(), -12.0f);

    m_panel->OnCatchAllPress(area, "");
    Plat::InputEvent stop;
    stop.type = Plat::InputEvent_KeyPress;
    stop.key = static_cast<Plat::InputKey>(WarRoomInventory::kStopRotationKey);
    m_panel->OnInputEvent(stop, true, false);
    EXPECT_FALSE(m_panel->IsRotating());
    m_panel->OnCatchAllRelease(area, "");
}

// A point added on the health track goes to the squad and can be undone; a respec takes back
// the committed points too. Without unspent points a release adds nothing.
TEST_F(WarRoomInventoryTest, APointSpentCanBeUndone)
{
    constexpr uint32_t kHealth = 0;
    CampaignSquad& captain = *m_state->GetSquad(0);
    captain.SetAdditionalDiscretionaryPoints(3);  // two are spent already
    ASSERT_EQ(captain.GetAvailableAttributePoints(), 1);
    const uint32_t before = captain.GetSpentAttributePoints(kHealth);
    SFWidget* health = Widget("/points/add_points_slider/buttons/health_btn");
    m_panel->OnAddPointRelease(health, "");
    EXPECT_EQ(captain.GetSpentAttributePoints(kHealth), before + 1);
    EXPECT_EQ(captain.GetAvailableAttributePoints(), 0);
    EXPECT_TRUE(Widget("/points/undo_panel_slider/undo_panel/undo_btn")->IsVisible());
    EXPECT_EQ(LastFrameLabel("/points/undo_panel_slider"), "opening");
    m_panel->OnAddPointRelease(health, "");
    EXPECT_EQ(captain.GetSpentAttributePoints(kHealth), before + 1);

    m_panel->OnUndoRelease(Widget("/points/undo_panel_slider/undo_panel/undo_btn"), "");
    EXPECT_EQ(captain.GetSpentAttributePoints(kHealth), before);
    EXPECT_EQ(captain.GetAvailableAttributePoints(), 1);
    EXPECT_FALSE(Widget("/points/undo_panel_slider/undo_panel/undo_btn")->IsVisible());
    EXPECT_EQ(LastFrameLabel("/points/undo_panel_slider"), "closing");

    // A respec after a new point leaves nothing to undo.
    m_panel->OnAddPointRelease(health, "");
    ASSERT_TRUE(captain.HasUncommittedAttributePoints());
    m_panel->OnRespecRelease(Widget("/points/respec_btn"), "");
    EXPECT_FALSE(captain.HasUncommittedAttributePoints());
    EXPECT_FALSE(Widget("/points/undo_panel_slider/undo_panel/undo_btn")->IsVisible());
}

TEST(WarRoomInventoryFormat, RangedDamageHasOneDecimalBelowFifty)
{
    const struct
    {
        float value;
        std::u16string text;
    } cases[] = {{49.5f, u"49.5"}, {50.0f, u"50"}, {50.4f, u"50"}, {0.0f, u"0.0"}, {7.25f, u"7.2"}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(WarRoomInventory::FormatRangedDamage(c.value), c.text) << c.value;
    }
}
}  // namespace

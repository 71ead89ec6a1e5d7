// The campaign state's own operations: the inventory with its holes, equipment through the
// squads, lookups, predicates, averages and the GUID, over small wargear groups made here and
// over the sample campaign's default profile.

#include "game/gamemod/campaign/campaignstate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "campaigntestsupport.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "game/gamemod/campaign/campaignlocation.h"
#include "game/gamemod/campaign/campaignmission.h"
#include "game/gamemod/campaign/campaignplanet.h"
#include "game/gamemod/campaign/campaignsquad.h"
#include "game/gamemod/campaign/campaigntrace.h"
#include "game/gamemod/campaign/wargearitementry.h"
#include "game/gamemod/mod/blueprintfolder.h"
#include "game/gamemod/simulation/propertybags/wargear.h"
#include "support/contentcapture.h"

namespace
{
// A loaded wargear group of the given kind (not in any database).
std::unique_ptr<PropertyBagGroup> MakeWargear(const char* name, int32_t kind, bool loaded = true)
{
    // The group is built in memory and handed to the caller, so whoever holds the returned pointer
    // must outlive every entry that refers to it.
    auto group = std::make_unique<PropertyBagGroup>(name, name, Wargear::kGroupType, 1);
    auto bag = std::make_unique<Wargear>();
    // The cast goes through decltype so callers can pass the kind as a plain integer whatever type
    // the bag's field has.
    bag->kind = static_cast<decltype(bag->kind)>(kind);
    group->AddBag(Wargear::kKey, std::move(bag));
    group->SetLoadComplete();
    // Passing false leaves a group that is complete yet marked as loaded with problems, which is
    // the state AddInventory rejects as invalid wargear.
    group->SetLoadedWithoutProblems(loaded);
    return group;
}

// Inventory entries hold raw pointers to groups owned by this fixture. Members are built in
// declaration order and destroyed in reverse, so the state comes last: it goes away first, while
// the blueprints it points to still exist.
class CampaignStateInventoryTest : public ::testing::Test
{
protected:
    WargearItemEntry Item(const std::unique_ptr<PropertyBagGroup>& group, bool isDefault = false)
    {
        return WargearItemEntry{group.get(), true, isDefault};
    }
    // The weapon list by the letters of its items ('-' for an empty slot).
    std::string Weapons() const
    {
        // Holes are printed too, so one string checks both the order and the length of the list.
        // The lookup uses at(), which throws for a blueprint that is not one of the four weapons,
        // so a stray item fails the test instead of passing as some letter.
        std::string letters;
        for (int32_t i = 0; i < m_state.GetInventoryCount(kWargearWeapon); ++i)
        {
            const WargearItemEntry* item = m_state.GetInventoryItem(kWargearWeapon, i);
            letters += item == nullptr ? '-' : m_letters.at(item->m_PBG);
        }
        return letters;
    }
    // Fills the weapon list from letters ('-' leaves the slot empty).
    void SetWeapons(const std::string& letters)
    {
        // The list must be emptied first, because an explicit slot that is already held keeps its
        // old item and would send the new one elsewhere.
        m_state.ClearInventory();
        for (size_t i = 0; i < letters.size(); ++i)
        {
            if (letters[i] != '-')
            {
                // Naming the slot is what preserves holes: "A-B" stores A at 0 and B at 2, and
                // slot 1 appears when the list grows. A trailing '-' adds nothing, since no call
                // is made for it.
                m_state.AddInventory(Item(m_weapons.at(letters[i])), static_cast<int32_t>(i));
            }
        }
    }

    // Filled by a lambda called on the spot, because the map's unique_ptr values cannot be copied
    // out of an initializer list.
    std::map<char, std::unique_ptr<PropertyBagGroup>> m_weapons = []
    {
        std::map<char, std::unique_ptr<PropertyBagGroup>> weapons;
        for (const char letter : std::string("ABCD"))
        {
            weapons[letter] =
                MakeWargear(("wargear\\weapon_" + std::string(1, letter)).c_str(), kWargearWeapon);
        }
        return weapons;
    }();
    // The reverse of the map above, used to turn a stored blueprint back into its letter. Its
    // initializer reads m_weapons, so it must stay declared after it.
    std::map<const PropertyBagGroup*, char> m_letters = [this]
    {
        std::map<const PropertyBagGroup*, char> letters;
        for (const auto& [letter, group] : m_weapons)
        {
            letters[group.get()] = letter;
        }
        return letters;
    }();
    std::unique_ptr<PropertyBagGroup> m_tonic = MakeWargear("wargear\\tonic", kWargearConsumable);
    // Same kind as the plate below, so the load flag alone explains why one is refused and the
    // other stored.
    std::unique_ptr<PropertyBagGroup> m_broken =
        MakeWargear("wargear\\broken", kWargearArmour, false);
    std::unique_ptr<PropertyBagGroup> m_plate = MakeWargear("wargear\\plate", kWargearArmour);
    CampaignState m_state{nullptr, nullptr, true};
};

TEST_F(CampaignStateInventoryTest, AddingFillsTheFirstHoleAndRefusesWhatNeverBelongs)
{
    // Slot 1 is the only hole, so C goes there and the call returns 1. With no hole left, D is
    // appended and the call returns 3.
    SetWeapons("A-B");
    EXPECT_EQ(m_state.AddInventory(Item(m_weapons['C'])), 1);
    EXPECT_EQ(Weapons(), "ACB");
    EXPECT_EQ(m_state.AddInventory(Item(m_weapons['D'])), 3);

    // A consumable, a default item and an invalid blueprint are never stored.
    testsupport::ContentCapture content;
    EXPECT_EQ(m_state.AddInventory(Item(m_tonic)), -1);
    EXPECT_EQ(m_state.AddInventory(Item(m_plate, true)), -1);
    // Asking for a slot must not get round the refusal, nor grow the list before refusing: the
    // armour count is still expected to be 0 below.
    m_state.AddInventory(Item(m_plate, true), 2);
    EXPECT_EQ(m_state.AddInventory(Item(m_broken)), -1);
    EXPECT_EQ(m_state.GetInventoryCount(kWargearConsumable), 0);
    EXPECT_EQ(m_state.GetInventoryCount(kWargearArmour), 0);
    EXPECT_EQ(content.Count("Invalid wargear: wargear\\broken"), 1u);

    // An explicit slot grows the list; a held slot keeps its item, the new one takes a hole.
    m_state.AddInventory(Item(m_plate), 2);
    // Storing at slot 2 of an empty list gives three slots, the first two being holes. Index 3 is
    // past the end and reads as null just as a hole does, so only the count tells them apart.
    EXPECT_EQ(m_state.GetInventoryCount(kWargearArmour), 3);
    EXPECT_EQ(m_state.GetInventoryItem(kWargearArmour, 0), nullptr);
    EXPECT_EQ(m_state.GetInventoryItem(kWargearArmour, 3), nullptr);
    SetWeapons("A-B");
    // Slot 0 belongs to A, so C is diverted to the hole at 1 and nothing is overwritten.
    m_state.AddInventory(Item(m_weapons['C']), 0);
    EXPECT_EQ(Weapons(), "ACB");

    // The list has three slots, so D at 4 leaves a new hole at 3. C then fills that hole rather
    // than extending the list to slot 5.
    m_state.AddInventoryItems({Item(m_weapons['D']), Item(m_weapons['C'])}, 4);
    EXPECT_EQ(Weapons(), "ACBCD");
}

TEST_F(CampaignStateInventoryTest, MoveSwapsInsideAndCarriesAnItemPastTheEnd)
{
    struct Case
    {
        const char* before;
        int32_t from;
        int32_t to;
        const char* after;
    };
    // A move swaps two slots, and either may be a hole or lie past the end. The list grows only
    // when an item is really carried there: "AB" from 1 to 3 becomes "A--B", and from 4 to 0
    // becomes "-B--A" because A travels to slot 4. When both slots are empty, or an index is
    // negative, the list keeps its length and contents.
    const Case cases[] = {
        {"A-B", 0, 1, "-AB"},  {"A-B", 0, 2, "B-A"}, {"AB", 1, 3, "A--B"},
        {"AB", 4, 0, "-B--A"}, {"A-B", 4, 1, "A-B"}, {"AB", 3, 5, "AB"},
        {"AB", -1, 0, "AB"},   {"AB", 0, -1, "AB"},  {"-B", 0, 4, "-B"},
    };
    for (const Case& c : cases)
    {
        // All rows share one state, so the list is rebuilt for each and no result leaks into the
        // next.
        SetWeapons(c.before);
        m_state.MoveInventoryItem(kWargearWeapon, c.from, c.to);
        EXPECT_EQ(Weapons(), c.after) << c.before << " " << c.from << " -> " << c.to;
    }
}

TEST_F(CampaignStateInventoryTest, TakingLeavesAHoleAndClearingNewFlagsKeepsItems)
{
    SetWeapons("AB");
    // The entry is returned by value, so it can still be read after its slot has been emptied. B
    // stays at index 1, because taking an item does not close the gap.
    const WargearItemEntry taken = m_state.TakeInventoryItem(kWargearWeapon, 0);
    EXPECT_EQ(taken.m_PBG, m_weapons['A'].get());
    EXPECT_EQ(Weapons(), "-B");
    // A hole and an index past the end both give an entry with a null blueprint, which is how a
    // caller tells that nothing was taken.
    EXPECT_EQ(m_state.TakeInventoryItem(kWargearWeapon, 0).m_PBG, nullptr);
    EXPECT_EQ(m_state.TakeInventoryItem(kWargearWeapon, 9).m_PBG, nullptr);
    EXPECT_EQ(m_state.GetInventoryItem(-1, 0), nullptr);
    EXPECT_EQ(m_state.GetInventoryItem(kWargearWeapon, 2), nullptr);

    EXPECT_TRUE(m_state.GetInventoryItem(kWargearWeapon, 1)->m_New);
    // The flag is checked before and after, so the test shows that the clearing changed it. The
    // item is fetched anew each time and must still be there.
    m_state.ClearNewFlags();
    EXPECT_FALSE(m_state.GetInventoryItem(kWargearWeapon, 1)->m_New);
    EXPECT_TRUE(m_state.HasWargear(m_weapons['B'].get()));
    EXPECT_FALSE(m_state.HasWargear(m_weapons['A'].get()));
    EXPECT_FALSE(m_state.HasWargear(nullptr));
}

TEST(CampaignStateTest, GuidParsesOrIsMadeAfresh)
{
    CampaignState state(nullptr, nullptr, true);
    // A freshly constructed state already has a GUID, without any call to InitGuid.
    const std::string first = state.GetGuid();
    ASSERT_EQ(first.size(), 36u);
    EXPECT_EQ(first[8], '-');
    // Eight digits, a dash, four digits and a dash put the first digit of the third group at index
    // 14. That digit is the version, and 4 marks a random GUID.
    EXPECT_EQ(first[14], '4');  // a random GUID

    struct Case
    {
        const char* text;
        const char* expected;  // null: a new GUID
    };
    // Accepted text is normalised to upper case without braces. The rejected rows are one digit
    // short, contain a 'g', or have the right length of 36 with a dash out of place, so checking
    // the length alone would not be enough.
    const Case cases[] = {
        {"0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9", "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9"},
        {"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}", "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9"},
        {"0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f", nullptr},
        {"0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8fg", nullptr},
        {"0a1b2c3d4e5f-6071-8293-a4b5c6d7e8f9-", nullptr},
        {"not a guid", nullptr},
        {"", nullptr},
        {nullptr, nullptr},
    };
    for (const Case& c : cases)
    {
        // Copied before InitGuid runs. The state carries over between rows, so a rejected text
        // must replace the GUID left by the row before, not merely keep it.
        const std::string before = state.GetGuid();
        state.InitGuid(c.text);
        if (c.expected != nullptr)
        {
            EXPECT_EQ(std::string(state.GetGuid()), c.expected);
        }
        else
        {
            EXPECT_NE(std::string(state.GetGuid()), before) << (c.text ? c.text : "null");
            EXPECT_EQ(std::string(state.GetGuid()).size(), 36u);
        }
    }
}

TEST(CampaignStateTest, ProfileStringsAndUIBits)
{
    CampaignState state(nullptr, nullptr, true);
    // Both keys share these 63 characters and differ only after them. Keys are cut to 63, so the
    // second write replaces the first and the bare prefix finds it. The value of 300 characters is
    // cut to 255.
    const std::string key(63, 'k');
    state.SetProfileString(key + "first", "one");
    state.SetProfileString(key + "second", std::string(300, 't'));
    std::string text;
    ASSERT_TRUE(state.GetProfileString(key, text));
    EXPECT_EQ(text, std::string(255, 't'));
    EXPECT_FALSE(state.GetProfileString("absent", text));

    // 0x14 is the two bits 0x10 and 0x04. Testing 0x1C fails because 0x08 is missing, so a mask
    // passes only when all its bits are set. Clearing 0x04 leaves 0x10.
    state.SetFlag(0x14, true);
    EXPECT_TRUE(state.TestFlag(0x4));
    EXPECT_TRUE(state.TestFlag(0x14));
    EXPECT_FALSE(state.TestFlag(0x1C));
    state.SetFlag(0x4, false);
    EXPECT_EQ(state.GetUIVisibility(), 0x10);
}

TEST_F(CampaignStateInventoryTest, CompletionAndUpgradesAreTraced)
{
    std::vector<std::string> lines;
    // The handler captures a local vector by reference, so it has to be removed before this test
    // returns; otherwise a later trace would write to a dead object.
    SetCampaignTraceHandler([&lines](const char* line) { lines.emplace_back(line); });
    m_state.SetCompleteExtended(11, 12, 13);
    m_state.AddPlayerUpgrade(m_plate.get());
    // A null upgrade is neither stored nor traced: the count stays at 1 and no third line appears.
    m_state.AddPlayerUpgrade(nullptr);
    SetCampaignTraceHandler({});
    EXPECT_TRUE(m_state.IsComplete());
    EXPECT_EQ(m_state.GetCompleteTitleLocId(), 11);
    EXPECT_EQ(m_state.GetPlayerUpgradeCount(), 1);
    EXPECT_EQ(m_state.GetPlayerUpgrade(0), m_plate.get());
    EXPECT_EQ(m_state.GetPlayerUpgrade(1), nullptr);
    // Comparing the whole vector also checks the order of the lines and that nothing else was
    // traced.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "CAMPAIGNSTATE: Is Now Complete (Extended)!",
                         "CAMPAIGNSTATE: Adding the following player upgrade: wargear\\plate"}));
}

// ---- Squad levels over blueprints of the test's own ------------------------------------------

TEST(CampaignStateLevelTest, AverageLevelOfTheAvailableSquads)
{
    testsupport::BlueprintFolder blueprints;
    std::string tuning = testsupport::EmptyTuningBags();
    // The level is the zero-based index of the last threshold reached. Experience 500 gives level
    // 3, 800 gives exactly 4, 900 is still 4 because the next step is 1200, and 0 gives 0.
    const std::string rows =
        "level_xp_table = { { required_xp_points = 0 }, { required_xp_points = 100 }, "
        "{ required_xp_points = 250 }, { required_xp_points = 500 }, "
        "{ required_xp_points = 800 }, { required_xp_points = 1200 } }";
    blueprints.Write("Tuning/tuning.attr",
                     tuning + "leveling = { campaign_tables = { " + rows + " } }\n");
    blueprints.Write("EBPs/leader.attr",
                     "entity_blueprint_ext = { art_name = \"x\" }\nleader_ext = {}\n");
    blueprints.Write("SBPs/hero.attr",
                     "squad_formation_ext = {}\nsquad_ui_ext = {}\n"
                     "squad_loadout_ext = { unit_list = { { type = \"ebps\\leader\" } } }\n");
    // The blueprints have to be loaded before the profile tables, whose squads name sbps\hero.
    ASSERT_TRUE(blueprints.Load());

    testsupport::CampaignDataFolder folder;
    folder.Write("campaign/t2/default_profile/campaign.lua",
                 "campaign = { version = 24, id = \"t2\" }\n");
    std::string squads = "squads = {\n";
    for (const char* experience : {"500", "800", "900", "0"})
    {
        // The four backslashes become two in the written file, which Lua reads as one.
        squads +=
            std::string("{ blueprint = \"sbps\\\\hero\", experience = ") + experience + " },\n";
    }
    folder.Write("campaign/t2/default_profile/squads.lua", squads + "}\n");
    CampaignState state(nullptr, nullptr, true);
    ASSERT_TRUE(state.LoadProfileTables("data:campaign/t2/default_profile/"));
    ASSERT_EQ(state.GetSquadCount(), 4);
    EXPECT_EQ(state.GetSquad(1)->GetLevel(), 4);

    state.GetSquad(3)->SetLocked(true);
    EXPECT_EQ(state.CountAvailableSquads(), 3);
    // The sum 11 over three squads is 3.67, and the average drops the fraction.
    EXPECT_EQ(state.GetAverageSquadLevel(), 3);  // levels 3, 4 and 4

    // In doubt with the locked-if-doubting mark a squad is skipped as well.
    state.GetSquad(0)->SetInDoubt(true);
    // Squad 0 at level 3 now falls out, leaving two squads at level 4. The average moves from 3 to
    // 4, which shows that it was skipped.
    state.GetSquad(0)->SetLockedIfDoubting(true);
    EXPECT_EQ(state.GetAverageSquadLevel(), 4);
    state.GetSquad(1)->SetLocked(true);
    state.GetSquad(2)->SetLocked(true);
    testsupport::ContentCapture content;
    // With nobody left to count, the method reports the problem and returns 0 instead of dividing
    // by zero.
    EXPECT_EQ(state.GetAverageSquadLevel(), 0);
    EXPECT_EQ(content.Count("No unlocked squads loaded, unable to compute average squad level"),
              1u);
}

// ---- Over the sample campaign's default profile ----------------------------------------------

class CampaignStateSampleTest : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so the tests can use squads 0 to 2
    // without checking each pointer.
    void SetUp() override
    {
        ASSERT_TRUE(m_data.IsLoaded());
        ASSERT_TRUE(m_state.LoadProfileTables("data:campaign/xp2_ordovar/default_profile/"));
        ASSERT_EQ(m_state.GetSquadCount(), 3);
    }
    const PropertyBagGroup* Blueprint(const char* name) const
    {
        return PropertyBagGroupManager::Instance()->GetGroup(name);
    }
    // Declared before the state so that the sample data is in place when the state is built and is
    // released after it.
    testsupport::SampleCampaignData m_data;
    CampaignState m_state{nullptr, nullptr, true};
};

TEST_F(CampaignStateSampleTest, SquadLookupsAndFreeTabs)
{
    EXPECT_EQ(m_state.GetSquadIndex(m_state.GetSquad(2)), 2);
    EXPECT_EQ(m_state.GetSquad(3), nullptr);
    EXPECT_EQ(m_state.GetSquad(-1), nullptr);
    EXPECT_EQ(m_state.GetSquadIndex(nullptr), -1);
    // Tabs 0, 1 and 2 of owner 1 are held.
    EXPECT_EQ(m_state.GetFreeSquadTab(1), 3);
    // Tabs are counted per owner, so the three held by owner 1 do not affect owner 2.
    EXPECT_EQ(m_state.GetFreeSquadTab(2), 0);
    m_state.GetSquad(1)->SetLocked(true);  // a skipped squad holds no tab
    // The lowest free tab is returned: locking squad 1 releases tab 1, which comes before the
    // unused tab 3.
    EXPECT_EQ(m_state.GetFreeSquadTab(1), 1);
}

TEST_F(CampaignStateSampleTest, EquippedWargearIsHeldAndMovesThroughTheInventory)
{
    const PropertyBagGroup* pauldron = Blueprint("wargear\\wargear\\slate_pauldron");
    ASSERT_NE(pauldron, nullptr);
    CampaignSquad& captain = *m_state.GetSquad(0);
    ASSERT_NE(captain.GetSlotItem(CampaignSquad::Slot_Armor), nullptr);
    ASSERT_EQ(captain.GetSlotItem(CampaignSquad::Slot_Armor)->m_PBG, pauldron);
    EXPECT_EQ(m_state.GetInventoryCount(kWargearArmour), 0);
    // The armour list is empty at this point, so this holds only because worn items count as well
    // as stored ones.
    EXPECT_TRUE(m_state.HasWargear(pauldron));

    // There are three squads, so index 3 is out of range, as is kSlotCount for a slot. Both calls
    // must leave the armour worn, because the next one takes it off.
    EXPECT_FALSE(m_state.Unequip(3, CampaignSquad::Slot_Armor, -1));
    EXPECT_FALSE(m_state.Unequip(0, CampaignSquad::kSlotCount, -1));
    ASSERT_TRUE(m_state.Unequip(0, CampaignSquad::Slot_Armor, 2));
    const WargearItemEntry* stored = m_state.GetInventoryItem(kWargearArmour, 2);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->m_PBG, pauldron);
    EXPECT_TRUE(m_state.HasWargear(pauldron));

    // Slot 0 is a hole made when storing at slot 2 grew the list, so there is nothing there to
    // equip.
    EXPECT_FALSE(m_state.CanEquip(0, CampaignSquad::Slot_Armor, kWargearArmour, 0));
    EXPECT_FALSE(m_state.CanEquip(0, CampaignSquad::Slot_Armor, 5, 0));
    ASSERT_TRUE(m_state.Equip(0, CampaignSquad::Slot_Armor, kWargearArmour, 2));
    // Equipping moves the entry: its inventory slot becomes a hole, and the item is not held
    // twice.
    EXPECT_EQ(m_state.GetInventoryItem(kWargearArmour, 2), nullptr);
    EXPECT_EQ(captain.GetSlotItem(CampaignSquad::Slot_Armor)->m_PBG, pauldron);

    // Taken out of the inventory, a weapon nobody wears is no longer held.
    const PropertyBagGroup* blade = Blueprint("wargear\\wargear\\ember_blade");
    EXPECT_TRUE(m_state.HasWargear(blade));
    EXPECT_EQ(m_state.TakeInventoryItem(kWargearWeapon, 0).m_PBG, blade);
    EXPECT_FALSE(m_state.HasWargear(blade));
}

TEST_F(CampaignStateSampleTest, SwapReturnsTheWornItemToItsOwnList)
{
    const PropertyBagGroup* pauldron = Blueprint("wargear\\wargear\\slate_pauldron");
    const PropertyBagGroup* flamer = Blueprint("wargear\\wargear\\ember_flamer_pack");
    // A swap needs a worn item that is not default wargear and an item the squad may wear.
    EXPECT_FALSE(m_state.EquipWithSwap(1, CampaignSquad::Slot_Weapon1, kWargearWeapon, 1));
    EXPECT_FALSE(m_state.EquipWithSwap(0, CampaignSquad::Slot_Armor, kWargearWeapon, 0));
    EXPECT_FALSE(m_state.EquipWithSwap(0, CampaignSquad::kSlotCount, kWargearWeapon, 1));

    // This relies on the refused swaps above having changed nothing, since it needs both the worn
    // pauldron and the item in weapon slot 1.
    ASSERT_TRUE(m_state.EquipWithSwap(0, CampaignSquad::Slot_Armor, kWargearWeapon, 1));
    std::vector<const PropertyBagGroup*> worn;
    // The search covers all wargear types, so the test requires the item to be worn without fixing
    // the slot it ends up in.
    m_state.GetSquad(0)->GetEquippedWargear(worn, CampaignSquad::kAllWargearTypes);
    EXPECT_NE(std::find(worn.begin(), worn.end(), flamer), worn.end());
    EXPECT_EQ(m_state.GetInventoryItem(kWargearWeapon, 1), nullptr);
    // The armour does not fit the weapon list's slot: it takes the armour list's first hole.
    ASSERT_NE(m_state.GetInventoryItem(kWargearArmour, 0), nullptr);
    EXPECT_EQ(m_state.GetInventoryItem(kWargearArmour, 0)->m_PBG, pauldron);
}

TEST_F(CampaignStateSampleTest, PlanetsLocationsAndMissionsByName)
{
    struct Case
    {
        const char* name;
        int32_t index;
    };
    const Case cases[] = {{"orveth", 0}, {"ORVETH", 0}, {"Dolmara", 1},
                          {"", -1},      {nullptr, -1}, {"nowhere", -1}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(m_state.FindPlanetIndex(c.name), c.index) << (c.name ? c.name : "null");
    }
    // The stored spelling comes back, not the one the caller passed.
    EXPECT_STREQ(m_state.FindPlanetName("OrVeth"), "orveth");
    EXPECT_EQ(m_state.FindPlanetName(""), nullptr);

    ASSERT_NE(m_state.FindLocation("Ember_Ford"), nullptr);
    EXPECT_TRUE(m_state.IsLocationLocked("ember_ford"));
    EXPECT_FALSE(m_state.IsLocationLocked(""));
    m_state.SetLocationLocked("EMBER_FORD", false);
    EXPECT_FALSE(m_state.IsLocationLocked("ember_ford"));
    // Nothing is expected afterwards; the call only has to cope with a null name.
    m_state.SetLocationLocked(nullptr, true);

    ASSERT_EQ(m_state.GetActiveMissionCount(), 2);
    EXPECT_EQ(m_state.GetActiveMission(2), nullptr);
    EXPECT_EQ(m_state.GetMissionIndexForLocation(0, "cinder_hollow"), 1);
    EXPECT_EQ(m_state.GetMissionIndexForLocation(1, "ember_ford"), -1);
    CampaignMission* raid = m_state.FindMission("Cinder_Hollow_Raid");
    ASSERT_NE(raid, nullptr);
    EXPECT_TRUE(m_state.IsMissionActive("cinder_hollow_raid"));
    EXPECT_FALSE(m_state.IsMissionCompleted("cinder_hollow_raid"));
    // Completion is set on the mission itself, and the state's lookup by name must see it, so
    // FindMission has to return the state's own object and not a copy.
    raid->SetComplete(600);
    EXPECT_TRUE(m_state.IsMissionCompleted("CINDER_HOLLOW_RAID"));
    EXPECT_FALSE(m_state.IsMissionCompleted(""));
    EXPECT_FALSE(m_state.IsMissionCompleted(nullptr));

    m_state.SetCurrentMission(1);
    EXPECT_EQ(m_state.GetCurrentMission(), raid);
    EXPECT_EQ(m_state.GetCurrentWeatherLevel(), 1);  // rating 12 between the bounds 5 and 20
    // An index past the two active missions clears the current mission instead of keeping the old
    // one, and the weather level then falls back to 0.
    m_state.SetCurrentMission(5);
    EXPECT_EQ(m_state.GetCurrentMission(), nullptr);
    EXPECT_EQ(m_state.GetCurrentWeatherLevel(), 0);
}
}  // namespace

// A survival hero's levels, prestige, race and the equipping rules of its seven slots.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bastiontestdata.h"
#include "game/gamemod/contentmanagement/bastionherorecord.h"
#include "game/gamemod/contentmanagement/bastionstate.h"
#include "game/gamemod/simulation/propertybags/wargear.h"

namespace
{
using bastiontest::Names;
using bastiontest::SlotNames;
using bastiontest::Wargear;
using Slots = std::vector<std::string>;

class BastionHeroRecordTest : public bastiontest::SurvivalMod
{
};

TEST_F(BastionHeroRecordTest, LevelsFollowTheThresholdsAndStopAtTheLast)
{
    BastionState state;  // the loaded tuning: levels at 0, 100, 300, 600
    BastionHeroRecord& hero = *state.GetHeroRecord(0);
    EXPECT_EQ(hero.GetMaxLevel(), 3);
    struct Case
    {
        float experience;
        int32_t level;
        float progress;
    };
    for (const Case& c : {Case{0.0f, 0, 0.0f}, Case{50.0f, 0, 0.5f}, Case{100.0f, 1, 0.0f},
                          Case{299.0f, 1, 0.995f}, Case{450.0f, 2, 0.5f}, Case{600.0f, 3, 1.0f}})
    {
        SCOPED_TRACE(c.experience);
        hero.SetExperience(c.experience);
        EXPECT_EQ(hero.GetLevel(), c.level);
        EXPECT_FLOAT_EQ(hero.GetLevelProgress(), c.progress);
    }
    hero.AddExperience(250.0f);  // beyond the last threshold
    EXPECT_EQ(hero.GetExperience(), 600.0f);
    EXPECT_EQ(hero.GetLevelProgress(), 1.0f);
    hero.SetExperience(1e9f);
    EXPECT_EQ(hero.GetExperience(), 600.0f);

    // The hero blueprint's own cap (level 1) limits the level and the experience.
    BastionHeroRecord& capped = *state.GetHeroRecord(1);
    EXPECT_EQ(capped.GetMaxLevel(), 1);
    capped.AddExperience(500.0f);
    EXPECT_EQ(capped.GetExperience(), 100.0f);
    EXPECT_EQ(capped.GetLevel(), 1);
    EXPECT_EQ(capped.GetLevelProgress(), 1.0f);
}

// Levels that start at the same experience: the hero is at the last of them, whether its
// record belongs to the state or is a match's copy that reads the loaded table.
TEST_F(BastionHeroRecordTest, EqualThresholdsGiveTheLastLevelTheyStart)
{
    m_folder.Write("Tuning/tuning.attr", R"(bastion = {
	heroes = { { blueprint = "sbps\hero_vesk", leveling = { {}, {}, {}, {}, {} } } },
}
leveling = {
	bastion_tables = {
		level_xp_table = {
			{ required_xp_points = 0 },
			{ required_xp_points = 100 },
			{ required_xp_points = 100 },
			{ required_xp_points = 100 },
			{ required_xp_points = 300 },
		},
	},
})");
    m_folder.Load();
    const PropertyBagGroup* vesk = bastiontest::Group("sbps\\hero_vesk");
    ASSERT_NE(vesk, nullptr);
    BastionState state;
    BastionHeroRecord copy;
    copy.SetBlueprint(vesk);
    for (BastionHeroRecord* hero : {state.GetHeroRecord(0), &copy})
    {
        ASSERT_NE(hero, nullptr);
        hero->SetExperience(100.0f);
        EXPECT_EQ(hero->GetLevel(), 3);
        hero->SetExperience(99.0f);
        EXPECT_EQ(hero->GetLevel(), 0);
    }
}

TEST_F(BastionHeroRecordTest, PrestigeRestartsTheHeroAndStopsAtThree)
{
    BastionState state;
    const int32_t row = 0;
    BastionHeroRecord& hero = *state.GetHeroRecord(row);
    ASSERT_EQ(SlotNames(hero), (Slots{"", "", "", "coat", "", "", ""}));  // level-0 default
    ASSERT_TRUE(hero.SetPrestigeLevel(2));
    hero.SetExperience(450.0f);
    hero.Equip(Wargear("sword"), -1, nullptr);
    hero.Equip(Wargear("plate"), -1, nullptr);  // the default coat gives way
    hero.Equip(Wargear("medal"), 1, nullptr);   // level 2 may wear it
    ASSERT_EQ(SlotNames(hero), (Slots{"", "medal", "", "plate", "", "sword", ""}));

    hero.Prestige();
    EXPECT_EQ(hero.GetPrestigeLevel(), 3);
    EXPECT_EQ(hero.GetExperience(), 0.0f);
    EXPECT_FALSE(hero.CanPrestige());
    // The worn items went back to the inventory, the row was granted again (prestige 1 and 2
    // lists: crown, ring2) and the level-0 default is worn.
    EXPECT_EQ(SlotNames(hero), (Slots{"", "", "", "coat", "", "", ""}));
    EXPECT_TRUE(state.HeroOwnsWargear(row, Wargear("crown")));
    EXPECT_TRUE(state.HeroOwnsWargear(row, Wargear("ring2")));
    EXPECT_FALSE(state.HeroOwnsWargear(row, Wargear("sword")));  // the row was cleared

    hero.SetExperience(200.0f);
    hero.Prestige();  // at the top: nothing changes
    EXPECT_EQ(hero.GetPrestigeLevel(), 3);
    EXPECT_EQ(hero.GetExperience(), 200.0f);
}

TEST_F(BastionHeroRecordTest, AccessoriesFillFreeSlotsThenReplaceTheFirst)
{
    BastionHeroRecord hero(m_vesk);
    BastionWargearList removed;
    for (const char* ring : {"ring1", "ring2", "ring3"})
    {
        hero.EquipWargear(Wargear(ring), -1, &removed, false);
    }
    EXPECT_EQ(hero.FirstFreeAccessorySlot(), 3);
    std::vector<int32_t> displaced;
    ASSERT_TRUE(hero.CanEquip(Wargear("ring4"), -1, &displaced));
    EXPECT_EQ(displaced, std::vector<int32_t>{0});
    ASSERT_TRUE(hero.CanEquip(Wargear("ring4"), 2, &displaced));
    EXPECT_EQ(displaced, std::vector<int32_t>{2});

    hero.EquipWargear(Wargear("ring4"), -1, &removed, false);
    EXPECT_EQ(SlotNames(hero), (Slots{"ring4", "ring2", "ring3", "coat", "", "", ""}));
    EXPECT_EQ(Names(removed), Slots{"ring1"});
    hero.EquipWargear(Wargear("ring1"), 1, &removed, false);  // an index names the slot
    EXPECT_EQ(SlotNames(hero), (Slots{"ring4", "ring1", "ring3", "coat", "", "", ""}));
    EXPECT_EQ(Names(removed), (Slots{"ring1", "ring2"}));
}

TEST_F(BastionHeroRecordTest, AnExclusiveWeaponTakesBothWeaponSlots)
{
    BastionHeroRecord hero(m_vesk);
    BastionWargearList removed;
    hero.EquipWargear(Wargear("sword"), -1, &removed, false);
    hero.EquipWargear(Wargear("pistol"), -1, &removed, false);
    ASSERT_EQ(SlotNames(hero), (Slots{"", "", "", "coat", "", "sword", "pistol"}));
    std::vector<int32_t> displaced;
    ASSERT_TRUE(hero.CanEquip(Wargear("greatsword"), -1, &displaced));
    EXPECT_EQ(displaced, (std::vector<int32_t>{5, 6}));

    hero.EquipWargear(Wargear("greatsword"), -1, &removed, false);
    EXPECT_EQ(SlotNames(hero), (Slots{"", "", "", "coat", "", "greatsword", ""}));
    EXPECT_EQ(Names(removed), (Slots{"sword", "pistol"}));

    // A plain weapon beside an exclusive one pushes it out as well.
    ASSERT_TRUE(hero.CanEquip(Wargear("pistol"), -1, &displaced));
    EXPECT_EQ(displaced, std::vector<int32_t>{5});
    removed.clear();
    hero.EquipWargear(Wargear("pistol"), -1, &removed, false);
    EXPECT_EQ(SlotNames(hero), (Slots{"", "", "", "coat", "", "", "pistol"}));
    EXPECT_EQ(Names(removed), Slots{"greatsword"});
}

TEST_F(BastionHeroRecordTest, WhatCannotBeEquippedIsRefused)
{
    BastionHeroRecord hero(m_vesk);
    struct Case
    {
        const char* wargear;
        bool allowed;
    };
    for (const Case& c : {Case{"sword", true}, Case{"crown", true}, Case{"medal", false},
                          Case{"lance", false}, Case{"elixir", false}, Case{"manual", false}})
    {
        SCOPED_TRACE(c.wargear);
        EXPECT_EQ(hero.CanEquip(Wargear(c.wargear), -1, nullptr), c.allowed);
    }
    EXPECT_FALSE(hero.CanEquip(bastiontest::Group("sbps\\hero_ordo"), -1, nullptr));
    EXPECT_FALSE(BastionHeroRecord().CanEquip(Wargear("sword"), -1, nullptr));  // no hero

    // Items that go nowhere leave the slots alone, an exclusive weapon worn among them.
    BastionWargearList removed;
    hero.EquipWargear(Wargear("greatsword"), -1, &removed, false);
    hero.EquipWargear(Wargear("lance"), -1, &removed, false);
    hero.EquipWargear(Wargear("elixir"), -1, &removed, false);
    EXPECT_EQ(SlotNames(hero), (Slots{"", "", "", "coat", "", "greatsword", ""}));
    EXPECT_TRUE(removed.empty());
}

// An achievement belongs to the signed-in player: it binds the active state's selected hero
// only (no achievement is unlocked here).
TEST_F(BastionHeroRecordTest, AchievementsBindOnlyTheSelectedHero)
{
    BastionState state;
    const BastionHeroRecord& selected = *state.GetHeroRecord(0);
    const BastionHeroRecord& other = *state.GetHeroRecord(1);
    const BastionHeroRecord copy = selected;
    EXPECT_FALSE(other.CanEquip(Wargear("badge"), -1, nullptr));  // no state is active
    BastionState::SetActive(&state);
    EXPECT_FALSE(selected.CanEquip(Wargear("badge"), -1, nullptr));
    EXPECT_TRUE(other.CanEquip(Wargear("badge"), -1, nullptr));
    EXPECT_TRUE(copy.CanEquip(Wargear("badge"), -1, nullptr));
    EXPECT_TRUE(other.CanEquip(Wargear("ring1"), -1, nullptr));
    {
        BastionState replaced;
        BastionState::SetActive(&replaced);
    }
    EXPECT_EQ(BastionState::GetActive(), nullptr);  // a state clears itself when it goes
}

TEST_F(BastionHeroRecordTest, ValidationEmptiesRefusedSlotsAndRestoresDefaults)
{
    BastionHeroRecord hero(m_vesk);
    hero.SetSlot(0, BastionWargearItem{Wargear("medal"), true, false});   // needs level 2
    hero.SetSlot(4, BastionWargearItem{Wargear("ring1"), false, false});  // not its slot
    hero.SetSlot(6, BastionWargearItem{Wargear("pistol"), false, false});
    hero.RemoveDefaults();
    ASSERT_EQ(SlotNames(hero), (Slots{"medal", "", "", "", "ring1", "", "pistol"}));
    BastionWargearList removed;
    hero.ValidateEquipment(&removed);
    EXPECT_EQ(SlotNames(hero), (Slots{"", "", "", "coat", "", "", "pistol"}));
    EXPECT_EQ(Names(removed), (Slots{"medal", "ring1"}));

    // The screens' unequip never hands the default out and puts it back.
    removed.clear();
    hero.Unequip(BastionHeroRecord::kArmour, &removed);
    EXPECT_TRUE(removed.empty());
    EXPECT_EQ(SlotNames(hero), (Slots{"", "", "", "coat", "", "", "pistol"}));
}

// The accessory count runs over every pass of one call: a pass repeated because an item was
// refused counts the kept accessories again, and those counted beyond three go to the removed
// list. A new call counts from zero.
TEST_F(BastionHeroRecordTest, TheAccessoryCountIsOnePerCall)
{
    BastionHeroRecord hero(m_vesk);
    BastionWargearList removed;
    hero.SetSlot(0, BastionWargearItem{Wargear("ring1"), false, false});
    hero.SetSlot(1, BastionWargearItem{Wargear("ring2"), false, false});
    hero.SetSlot(2, BastionWargearItem{Wargear("ring3"), false, false});
    hero.ValidateEquipment(&removed);  // one pass: three accessories are allowed
    hero.ValidateEquipment(&removed);  // the count does not carry over to the next call
    EXPECT_EQ(SlotNames(hero), (Slots{"ring1", "ring2", "ring3", "coat", "", "", ""}));
    EXPECT_TRUE(removed.empty());

    hero.SetSlot(1, BastionWargearItem{});
    hero.SetSlot(5, BastionWargearItem{Wargear("lance"), false, false});  // refused: a second pass
    hero.ValidateEquipment(&removed);
    // Pass 1 counts ring1 and ring3 and removes the lance; pass 2 counts ring1 (3) and ring3
    // (4, removed); pass 3 counts ring1 (5, removed); pass 4 removes nothing.
    EXPECT_EQ(Names(removed), (Slots{"lance", "ring3", "ring1"}));
    EXPECT_EQ(SlotNames(hero), (Slots{"", "", "", "coat", "", "", ""}));
}

TEST_F(BastionHeroRecordTest, RaceComesFromTheRaceNameInTheFileName)
{
    EXPECT_EQ(BastionHeroRecord(m_vesk).GetRaceId(), 9);
    EXPECT_EQ(BastionHeroRecord(m_ordo).GetRaceId(), 4);
    EXPECT_EQ(BastionHeroRecord().GetRaceId(), BastionHeroRecord::kNoRace);
    BastionState state;
    EXPECT_EQ(state.GetHeroForRace(4), state.GetHeroRecord(1));
    EXPECT_EQ(state.GetHeroForRace(9), state.GetHeroRecord(0));
    EXPECT_EQ(state.GetHeroForRace(77), nullptr);
}

TEST_F(BastionHeroRecordTest, CollectsWornWeaponsAndAvailableWargear)
{
    BastionHeroRecord hero(m_vesk);
    hero.Equip(Wargear("ring2"), -1, nullptr);
    hero.Equip(Wargear("sword"), -1, nullptr);
    std::vector<const PropertyBagGroup*> accessories;
    hero.CollectEquipped(accessories, kWargearAccessory);
    EXPECT_EQ(accessories, std::vector<const PropertyBagGroup*>{Wargear("ring2")});
    std::vector<const PropertyBagGroup*> all;
    hero.CollectEquipped(all, BastionHeroRecord::kAllKinds);
    EXPECT_EQ(all.size(), 3u);

    // The coat is a default the hero wears, so it is listed once; with the plate worn the
    // loadout's coat no longer fits beside it.
    std::vector<const PropertyBagGroup*> available;
    const PrerequisiteRecord context = hero.BuildRequirementContext();
    EXPECT_EQ(context.level, 0);
    EXPECT_EQ(context.wargear[0], all);
    EXPECT_EQ(context.wargear[1], all);
    hero.Equip(Wargear("plate"), -1, nullptr);
    EXPECT_EQ(hero.BuildRequirementContext().wargear[1].size(), 3u);
}
}  // namespace

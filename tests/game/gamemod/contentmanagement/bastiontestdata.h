/*
 * Writes a small set of blueprint files to a folder, loads them and hands tests a mod set-up with
 * two races, so that hero records and progress can be checked against known data. SetUp writes the
 * wargear first, then body, squads and tuning, loads the folder once and looks up the two hero
 * groups. It also makes the fixture's ModSetup the global one; TearDown clears that and the active
 * BastionState. The free helpers look up groups by backslash path and turn slots or item lists
 * into short names for comparison.
 */
#pragma once

// A small survival mod for the hero-record and state tests: two heroes ("sbps\hero_vesk",
// whose body wears a coat by default, and "sbps\hero_ordo", capped at level 1), wargear of
// every kind, and four survival levels (0, 100, 300, 600 experience).
//
//   hero_vesk level lists: 0 sword (never granted), 1 ring1, 2 pistol and elixir, 3 nothing;
//             prestige lists: 0 nothing, 1 crown, 2 ring2, 3 nothing.

#include <gtest/gtest.h>

#include <string>

#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "game/gamemod/contentmanagement/bastionstate.h"
#include "game/gamemod/mod/blueprintfolder.h"
#include "game/gamemod/mod/modsetup.h"

namespace bastiontest
{
inline const PropertyBagGroup* Group(const std::string& name)
{
    return PropertyBagGroupManager::Instance()->GetGroup(name);
}

// The prefix is 16 characters long, which is the count SlotNames and Names cut off, so "sword"
// means the same group in all three.
inline const PropertyBagGroup* Wargear(const std::string& name)
{
    return Group("wargear\\wargear\\" + name);
}

class SurvivalMod : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Files are written with forward slashes and an .attr ending but looked up with
        // backslashes and no ending.
        const auto wargear = [this](const std::string& name, const std::string& body)
        { m_folder.Write("wargear/wargear/" + name + ".attr", "wargear = { " + body + " }"); };
        wargear("sword", "type = \"weapon\", slot = 1");
        wargear("pistol", "type = \"weapon\", slot = 2");
        wargear("greatsword", "type = \"weapon\", slot = 1, exclusive = true");
        wargear("lance", "type = \"weapon\", slot = 3");
        wargear("coat", "type = \"armour\"");
        wargear("plate", "type = \"armour\"");
        for (const char* ring : {"ring1", "ring2", "ring3", "ring4"})
        {
            wargear(ring, "type = \"accessory\"");
        }
        // The medal asks for level 2, out of reach for hero_ordo, whose max_level is 1.
        wargear("medal",
                "type = \"accessory\", requirements = { "
                "<requirements\\required_leveling> { level_threshold = 2 } }");
        wargear("badge",
                "type = \"accessory\", requirements = { "
                "<requirements\\required_achievement> { achievement_name = \"x\" } }");
        wargear("crown", "type = \"commander_accessory\"");
        wargear("elixir", "type = \"consumable\"");
        wargear("manual", "type = \"expendable\"");
        // The coat belongs to the body, not the squad: hero_vesk's unit_list names this body, and
        // the body's default_wargear names the coat, so a change to either path breaks the chain.
        m_folder.Write("EBPs/hero_vesk_body.attr",
                       "wargear_ext = { default_wargear = { \"wargear\\wargear\\coat\" } }");
        m_folder.Write("SBPs/hero_vesk.attr",
                       "squad_loadout_ext = { unit_list = { { type = \"ebps\\hero_vesk_body\", "
                       "max = 1, num = 1 } } }\nsquad_ui_ext = {}\nsquad_formation_ext = {}");
        m_folder.Write("SBPs/hero_ordo.attr",
                       "squad_loadout_ext = {}\nsquad_ui_ext = {}\nsquad_formation_ext = {}\n"
                       "squad_leveling_ext = { max_level = 1 }");
        // In a raw string single backslashes stay as typed, while the ordinary literals above must
        // double them.
        m_folder.Write("Tuning/tuning.attr", R"(bastion = {
	heroes = {
		{ blueprint = "sbps\hero_vesk",
		  leveling = { { wargear = { "wargear\wargear\sword" } },
		               { wargear = { "wargear\wargear\ring1" } },
		               { wargear = { "wargear\wargear\pistol", "wargear\wargear\elixir" } },
		               {} },
		  prestige_levels = { {}, { wargear = { "wargear\wargear\crown" } },
		                      { wargear = { "wargear\wargear\ring2" } }, {} } },
		{ blueprint = "sbps\hero_ordo", leveling = { {}, {} } },
	},
}
leveling = {
	bastion_tables = {
		level_xp_table = {
			{ required_xp_points = 0, discretionary_attrib_points = 0 },
			{ required_xp_points = 100, discretionary_attrib_points = 1 },
			{ required_xp_points = 300, discretionary_attrib_points = 2 },
			{ required_xp_points = 600, discretionary_attrib_points = 3 },
		},
	},
})");
        m_folder.Load();  // the tuning lacks its other tables; the two bags still read
        // If the load produced no hero, gtest skips the test body but still runs TearDown.
        ASSERT_NE(Group("sbps\\hero_vesk"), nullptr);
        m_vesk = Group("sbps\\hero_vesk");
        m_ordo = Group("sbps\\hero_ordo");
        m_setup.AddRace(RaceBlueprint{4, "ordo", "", {}});
        m_setup.AddRace(RaceBlueprint{9, "vesk", "", {}});
        ModSetup::SetInstance(&m_setup);
    }
    void TearDown() override
    {
        BastionState::SetActive(nullptr);
        // m_setup dies with the fixture, so the global pointer to it must be cleared first.
        ModSetup::SetInstance(nullptr);
    }

    testsupport::BlueprintFolder m_folder;
    ModSetup m_setup;
    const PropertyBagGroup* m_vesk = nullptr;
    const PropertyBagGroup* m_ordo = nullptr;
};

// The wargear names of a record's seven slots ("" for an empty slot).
inline std::vector<std::string> SlotNames(const BastionHeroRecord& record)
{
    std::vector<std::string> names;
    for (int32_t slot = 0; slot < BastionHeroRecord::kSlotCount; ++slot)
    {
        const BastionWargearItem* item = record.GetSlot(slot);
        // "wargear\wargear\ring1" becomes "ring1"; substr throws if a file name is shorter than 16
        // characters.
        names.push_back(item != nullptr ? item->m_PBG->GetFilename().substr(16) : "");
    }
    return names;
}

// The names of the items of a list of removed wargear.
inline std::vector<std::string> Names(const BastionWargearList& items)
{
    std::vector<std::string> names;
    // An item without a group gives "" instead of being skipped, so the result keeps the list's
    // length and order.
    for (const BastionWargearItem& item : items)
    {
        names.push_back(item.m_PBG != nullptr ? item.m_PBG->GetFilename().substr(16) : "");
    }
    return names;
}
}  // namespace bastiontest

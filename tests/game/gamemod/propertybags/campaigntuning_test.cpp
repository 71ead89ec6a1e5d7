// The campaign tuning: accessory slot tables, precache lists, army-builder categories and
// hero alternates, with the errors each reports; the wargear fields the campaign reads.
#include <gtest/gtest.h>

#include <string>

#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "game/gamemod/mod/blueprintfolder.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/registergamebagkinds.h"
#include "support/contentcapture.h"

namespace
{
// Writes tuning, squad and wargear files, loads them and compares the resulting bags and the
// messages captured on the way with what the files say. The capture is made before the load, so
// that messages of the load can be counted. One tuning file mixes good entries with faulty ones,
// which shows in a single load what is stored and what is reported. This helper passes on the
// manager's answer unchecked, so it is for names that the test has written itself.
const PropertyBagGroup* Group(const char* name)
{
    return PropertyBagGroupManager::Instance()->GetGroup(name);
}

TEST(CampaignTuning, TablesAndTheirErrors)
{
    testsupport::ContentCapture capture;
    testsupport::BlueprintFolder folder;
    // The squads serve as targets of references; their extension tables are written empty, and
    // none of the checks below reads them.
    folder.Write("SBPs/hero.attr",
                 "squad_loadout_ext = {}\nsquad_ui_ext = {}\nsquad_formation_ext = {}");
    folder.Write("SBPs/alt.attr",
                 "squad_loadout_ext = {}\nsquad_ui_ext = {}\nsquad_formation_ext = {}");
    folder.Write("SBPs/zeta.attr",  // an id no wargear has: 2
                 "squad_loadout_ext = {}\nsquad_ui_ext = {}\nsquad_formation_ext = {}");
    folder.Write("wargear/wargear/charm.attr", "wargear = {}");
    folder.Write("wargear/wargear/ring.attr", "wargear = {}");
    // Good and faulty entries stand side by side in each table: a squad listed twice, names
    // without a blueprint such as sbps\gone, a modifier of 0, a squad among the wargear, empty
    // names and an empty record. The faulty ones are followed by good ones where possible, so a
    // reader that stopped at the first error would fail the checks.
    folder.Write("Tuning/tuning.attr", R"(campaign = {
	accessory_slots = {
		squads = { { squad = "sbps\hero", default_slots = 2 }, { squad = "sbps\hero", default_slots = 3 },
		           { squad = "sbps\gone" } },
		abilities = { { ability = "sbps\alt", modify_slots_by = 0 } },
		wargear = { { wargear = "wargear\wargear\charm", modify_slots_by = 1 },
		            { wargear = "sbps\zeta", modify_slots_by = 2 },
		            { wargear = "wargear\wargear\ring", modify_slots_by = -1 } },
	},
	precache_list = { "sbps\hero", "sbps\gone", "" },
	precache_abp_list = { "hero_abp", "" },
	armybuilder_upgrade_categories = {
		warden = { INFANTRY = { unlock_list = { "sbps\alt", "sbps\gone" } },
		           cavalry = { unlock_list = { "sbps\alt" } } },
	},
	campaign_hero_alternate_list = {
		{ campaign_hero_sbp = "sbps\nobody", campaign_alternate_list = { { alternate_sbp = "sbps\alt" } } },
		{ campaign_hero_sbp = "sbps\hero",
		  campaign_alternate_list = {
			{ alternate_sbp = "sbps\alt", requirements = {
				<requirements\required_leveling> { level_threshold = 4 },
				<requirements\required_leveling> { level_threshold = 2 } } },
			{},
			{ alternate_sbp = "sbps\gone" },
			{ alternate_sbp = "sbps\alt" },
		  } },
	},
})");
    folder.Load();  // the tuning file lacks its other tables; the campaign bag still reads
    const PropertyBagGroup* tuning = Group("tuning\\tuning");
    ASSERT_NE(tuning, nullptr);
    const auto* campaign = Query<ModTuning::CampaignData>(*tuning);
    ASSERT_NE(campaign, nullptr);
    const PropertyBagGroup* hero = Group("sbps\\hero");
    const PropertyBagGroup* alt = Group("sbps\\alt");

    ASSERT_EQ(campaign->squadAccessorySlots.size(), 1u);
    // The table is keyed by blueprint id. The second entry for the hero, with 3 slots, is reported
    // as a duplicate and does not overwrite the 2.
    EXPECT_EQ(campaign->squadAccessorySlots.at(hero->GetID()).value, 2);  // the first kept
    EXPECT_EQ(capture.Count("In accessory_slots table (squads) has duplicate or invalid "
                            "PropertyBagGroup: (sbps\\hero)!"),
              1u);
    // The slot in the message is the entry's index from 0: the unknown squad is third in its list,
    // hence <2>, and the ability below is first in its own, hence <0>.
    EXPECT_EQ(capture.Count("In accessory_slots table (squads) has invalid PropertyBagGroup "
                            "(sbps\\gone) at slot: <2>!"),
              1u);
    EXPECT_TRUE(campaign->abilityAccessorySlotModifiers.empty());
    EXPECT_EQ(capture.Count("In accessory_slots table (abilities) for PropertyBagGroup (sbps\\alt) "
                            "at slot: <0> has 0 modifier!  Ignoring."),
              1u);
    // A squad in the wargear table is removed with its message, without stopping.
    EXPECT_EQ(campaign->wargearAccessorySlotModifiers.size(), 2u);
    // Count matches a part of a message, so the text before the bracket need not be repeated here.
    EXPECT_EQ(capture.Count("(sbps\\zeta) is either not wargear or is accessory wargear!"), 1u);

    // Accessory wargear goes at validation too, the entries after it kept.
    const_cast<Wargear*>(Require<Wargear>(*Group("wargear\\wargear\\charm")))->kind =
        kWargearAccessory;
    // The validation is called by hand because charm became accessory wargear after the load,
    // through the cast above; the file itself gives it no type.
    const_cast<ModTuning::CampaignData*>(campaign)->PostLoadValidate(*tuning);
    ASSERT_EQ(campaign->wargearAccessorySlotModifiers.size(), 1u);
    // The modifier of the ring is -1, so a negative value is kept, unlike the 0 of the ability
    // above.
    EXPECT_EQ(campaign->wargearAccessorySlotModifiers.begin()->second.group,
              Group("wargear\\wargear\\ring"));

    // One of three entries is left: the unknown name and the empty one are dropped and leave no
    // null pointer in the list.
    EXPECT_EQ(campaign->precacheList, (std::vector<const PropertyBagGroup*>{hero}));
    // The animator blueprint hero_abp stays and the empty name adds nothing.
    EXPECT_EQ(campaign->precacheAnimatorList.size(), 1u);
    // The outer table is keyed by the dictionary key of the army's name, and at() throws when the
    // entry was not read.
    const auto& warden =
        campaign->armyBuilderUpgradeCategories.at(Dictionary::Instance().GetKey("warden"));
    ASSERT_EQ(warden.size(), 1u);  // "cavalry" is no category: reported, not stored
    // The category is written as INFANTRY in the file and is still found; the mixed-case
    // Heavy_Weapons below is found as well.
    EXPECT_EQ(warden[0].category, 3);
    EXPECT_EQ(warden[0].unlockList, (std::vector<const PropertyBagGroup*>{alt}));
    EXPECT_EQ(capture.Count("unknown category 'cavalry' left out"), 1u);
    EXPECT_EQ(ModTuning::CampaignData::ParseArmyBuilderCategory("Heavy_Weapons"), 2);

    EXPECT_EQ(capture.Count("references Campaign Alternate SBP sbps\\nobody which doesn't exist."),
              1u);
    ASSERT_EQ(campaign->campaignHeroAlternates.size(), 1u);  // the next hero entry still read
    const auto& alternates = campaign->campaignHeroAlternates.at(hero->GetID());
    // Four entries give two: the empty record has no alternate_sbp and sbps\gone names no
    // blueprint, and the entry after them is still read.
    ASSERT_EQ(alternates.size(), 2u);
    EXPECT_EQ(alternates[0].alternate, alt);
    // Two requirements of the same template stay two entries; the second does not replace the
    // first.
    ASSERT_EQ(alternates[0].requirements.size(), 2u);
    EXPECT_NE(alternates[0].requirements[1], nullptr);
    // Without "requirements" the alternate stays, with an empty list and the reader's warning.
    EXPECT_EQ(alternates[1].alternate, alt);
    EXPECT_TRUE(alternates[1].requirements.empty());
    // One warning, from the last alternate. The two entries that are left out do not add a second
    // one.
    EXPECT_EQ(capture.Count("Warning - Trying to load missing requirements requirements"), 1u);
    EXPECT_EQ(capture.Count("has no alternate_sbp and is left out"), 1u);
    EXPECT_EQ(capture.Count("Campaign Alternate SBP sbps\\gone which doesn't exist."), 1u);
}
TEST(CampaignTuning, WargearFields)
{
    testsupport::ContentCapture capture;
    testsupport::BlueprintFolder folder;
    folder.Write("attributes.attr",
                 "unit_wargear_drop_type = { \"infantry_drop\", \"hero_drop\" }");
    folder.Write("RaceBPs/vendrake.attr", "race_bag = { race_id = 0 }");
    folder.Write("EBPs/post.attr", "entity_blueprint_ext = { art_name = \"x\" }");
    folder.Write("wargear/wargear/blade.attr", R"(wargear = {
	unique = true, level = 3, race = "racebps\vendrake",
	ignore_level_requirement_when_dropping = true,
	dropped_by = { "HERO_DROP", "boss_drop", "infantry_drop" },
	valid_campaigns = { "ember_march", "", "cold_ford" },
})");
    folder.Write("wargear/wargear/bare.attr", "wargear = { race = \"ebps\\post\" }");
    // The family manager reads attributes.attr, so that file is written first, and the manager is
    // made before the blueprints load because dropped_by is turned into indices of
    // unit_wargear_drop_type.
    ASSERT_TRUE(FamilyManager::Create(GameBlueprints::kBasePath));
    folder.Load();

    const Wargear& blade = *Require<Wargear>(*Group("wargear\\wargear\\blade"));
    EXPECT_TRUE(blade.unique);
    EXPECT_EQ(blade.level, 3);
    EXPECT_EQ(blade.race, Group("racebps\\vendrake"));
    EXPECT_TRUE(blade.ignoreLevelRequirementWhenDropping);
    // The order is that of the wargear's own list: HERO_DROP is index 1 of the family and
    // infantry_drop index 0. The unknown boss_drop between them leaves no gap.
    EXPECT_EQ(blade.droppedBy, (std::vector<int32_t>{1, 0}));  // names ignore case
    EXPECT_EQ(capture.Count("dropped_by: 'boss_drop' is no unit_wargear_drop_type"), 1u);
    // The empty name between the two campaigns is left out.
    EXPECT_EQ(blade.validCampaigns,
              (std::vector<Dictionary::Key>{Dictionary::Instance().GetKey("ember_march"),
                                            Dictionary::Instance().GetKey("cold_ford")}));

    // Defaults; a race that names an entity blueprint is an error and gives no race.
    const Wargear& bare = *Require<Wargear>(*Group("wargear\\wargear\\bare"));
    EXPECT_FALSE(bare.unique || bare.ignoreLevelRequirementWhenDropping);
    EXPECT_EQ(bare.level, 1);
    EXPECT_EQ(bare.race, nullptr);
    // The entity blueprint exists, so the message is about its type and not about a missing name.
    EXPECT_EQ(capture.Count("race: 'ebps\\post' is a blueprint of group type 0, not of type 4"),
              1u);
    EXPECT_TRUE(bare.droppedBy.empty() && bare.validCampaigns.empty());
    EXPECT_EQ(bare.kind, kWargearNone);
    // This test created the family manager itself, so it also removes it and leaves none behind
    // for the next test.
    FamilyManager::Destroy();
}
}  // namespace

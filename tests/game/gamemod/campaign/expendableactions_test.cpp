// Using up an expendable wargear item on a campaign: each of the seven actions applied to the
// campaign state and its squads, and the experience an item gives when no action applies.
#include <gtest/gtest.h>

#include <string>

#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/filesystem/filepath.h"
#include "game/gamemod/campaign/campaignsquad.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/campaign/expendableactions.h"
#include "game/gamemod/mod/blueprintfolder.h"
#include "game/gamemod/simulation/propertybags/expendableaction.h"
#include "game/gamemod/simulation/propertybags/wargear.h"
#include "support/tempfolder.h"

namespace
{
const PropertyBagGroup& Group(const char* name)
{
    const PropertyBagGroup* group = PropertyBagGroupManager::Instance()->GetGroup(name);
    EXPECT_NE(group, nullptr) << name;
    return *group;
}

// Two squads of "band" (the second locked) and one of "crew" on a campaign of the race
// "warden", whose army-builder tank rewards are "banner", then "flag". Recycling an item of
// level 1 gives 1 + 4 experience.
class ExpendableActions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string squad =
            "squad_loadout_ext = { unit_list = { { type = \"ebps\\man\" } } }\n"
            "squad_ui_ext = {}\nsquad_formation_ext = {}\n";
        m_blueprints.Write("SBPs/band.attr", squad + R"(squad_leveling_ext = {
	auto_allocate_points = { health = "none", ranged = "none", melee = "none", energy = "none",
	                         offense = "none" },
	max_attribute_points = { health = 10, ranged = 10, melee = 10, energy = 10, offense = 10 },
}
)");
        m_blueprints.Write("SBPs/crew.attr", squad);
        m_blueprints.Write("EBPs/man.attr", "entity_blueprint_ext = {}\n");
        m_blueprints.Write("RaceBPs/warden.attr", "race_bag = {}\n");
        m_blueprints.Write("Upgrade/banner.attr", "upgrade_bag = { owner_type = \"player\" }\n");
        m_blueprints.Write("Upgrade/flag.attr", "upgrade_bag = { owner_type = \"player\" }\n");
        m_blueprints.Write("wargear/wargear/reward.attr", "wargear = { type = \"armour\" }\n");
        m_blueprints.Write("wargear/wargear/tome.attr", R"(wargear = {
	type = "expendable",
	expendable_actions = {
		<wargear\expendable_actions\award_wargear_expend_action> { squads = {
			{ sbp = "sbps\band", reward = "wargear\wargear\tome" },
			{ sbp = "sbps\band", reward = "wargear\wargear\reward" },
		} },
		<wargear\expendable_actions\bonus_discretionary_points_expend_action> {
			discretionary_points = 20000 },
		<wargear\expendable_actions\bonus_traits_expend_action> {
			expendable_target_type = "ALL_SQUADS", attrib_points_category = "Melee",
			bonus_points = 3 },
		<wargear\expendable_actions\reset_spent_points_expend_action> {
			attrib_points_category = "luck" },
		<wargear\expendable_actions\reward_xp_expend_action> { xp_reward = 50 },
		<wargear\expendable_actions\award_player_upgrade_expend_action> {
			upgrade = "upgrade\banner" },
		<wargear\expendable_actions\unknown_expend_action> {},
	},
}
)");
        m_blueprints.Write("wargear/wargear/map.attr", R"(wargear = {
	type = "expendable",
	expendable_actions = {
		<wargear\expendable_actions\award_armybuilder_unlock_expend_action> {
			armybuilder_category = "tank" },
	},
}
)");
        m_blueprints.Write("Tuning/tuning.attr", R"(campaign = {
	armybuilder_upgrade_categories = {
		warden = { tank = { unlock_list = { "upgrade\banner", "upgrade\flag" } } },
	},
}
wargear = { recycling = { base_reward = 4 } }
leveling = { campaign_tables = { level_xp_table = {
	{ required_xp_points = 0 }, { required_xp_points = 100 }, { required_xp_points = 100000 },
} } }
)");
        m_blueprints.Load();  // the tuning lacks its other tables

        m_profile.Write("profile/campaign.lua",
                        "campaign = { version = 24, race_blueprint = \"racebps\\\\warden\" }\n");
        m_profile.Write("profile/squads.lua", R"(squads = {
	{ blueprint = "sbps\\band", attributes = { stamina = 4, strength = 7, ranged = 0, will = 0 } },
	{ blueprint = "sbps\\crew" },
	{ blueprint = "sbps\\band", locked = true },
}
)");
        fs::FilePath::AddAlias("ExpendTest", "profile", m_profile.Path(), 0);
        ASSERT_TRUE(m_state.LoadProfileTables("ExpendTest:profile"));
        ASSERT_EQ(m_state.GetSquadCount(), 3);
    }
    void TearDown() override { fs::FilePath::RemoveAlias("ExpendTest"); }

    CampaignSquad& Squad(int32_t index) { return *m_state.GetSquad(index); }

    testsupport::BlueprintFolder m_blueprints;
    testsupport::TempFolder m_profile;
    CampaignState m_state{nullptr, nullptr, true};
};
}  // namespace

// Each expendable action applied to the campaign when the item is used up; an unknown category
// changes nothing, and an item with nothing available is recycled for experience for every
// squad that may deploy.
TEST_F(ExpendableActions, WorkOnTheCampaignAndItsSquads)
{
    const Wargear& tome = *Require<Wargear>(Group("wargear\\wargear\\tome"));
    ASSERT_EQ(tome.expendableActions.size(), 6u) << "the unknown template is skipped";
    ASSERT_EQ(Squad(0).GetSpentAttributePoints(AttributePoints::kMelee), 7u);

    m_state.DestroyWargear(Group("wargear\\wargear\\tome"), &Squad(0));

    ASSERT_EQ(m_state.GetInventoryCount(kWargearArmour), 1);
    const WargearItemEntry* reward = m_state.GetInventoryItem(kWargearArmour, 0);
    ASSERT_NE(reward, nullptr);
    EXPECT_EQ(reward->m_PBG, &Group("wargear\\wargear\\reward")) << "the later entry wins";
    EXPECT_TRUE(reward->m_New);
    EXPECT_EQ(Squad(0).GetAdditionalDiscretionaryPoints(), 10000) << "clamped by the reader";
    const struct
    {
        int32_t squad;
        uint32_t bonusMelee;
        float experience;
    } squads[] = {
        {0, 3, 50.0f},
        {1, 3, 0.0f},  // another blueprint gets no experience
        {2, 0, 0.0f},  // locked: neither all_squads nor the experience reaches it
    };
    for (const auto& c : squads)
    {
        EXPECT_EQ(Squad(c.squad).GetAdditionalBonusAttributePoints().Get(AttributePoints::kMelee),
                  c.bonusMelee)
            << c.squad;
        EXPECT_FLOAT_EQ(Squad(c.squad).GetExperience(), c.experience) << c.squad;
    }
    EXPECT_EQ(Squad(0).GetSpentAttributePoints(AttributePoints::kMelee), 7u);
    EXPECT_EQ(Squad(0).GetTotalAttributePoints(AttributePoints::kMelee), 10u);
    EXPECT_EQ(Squad(0).GetSpentAttributePoints(AttributePoints::kHealth), 4u)
        << "an unknown category resets nothing";
    ASSERT_EQ(m_state.GetPlayerUpgradeCount(), 1);
    EXPECT_EQ(m_state.GetPlayerUpgrade(0), &Group("upgrade\\banner"));

    // The unlock gives the first tank reward not owned; once all are owned it is not available
    // and the item gives experience instead.
    EXPECT_EQ(FindNextArmyBuilderUnlock(m_state, 0), &Group("upgrade\\flag"));
    EXPECT_EQ(FindNextArmyBuilderUnlock(m_state, 8), nullptr);
    EXPECT_EQ(FindNextArmyBuilderUnlock(m_state, -1), nullptr);
    EXPECT_EQ(FindNextArmyBuilderUnlock(m_state, 1), nullptr);
    m_state.DestroyWargear(Group("wargear\\wargear\\map"), &Squad(0));
    ASSERT_EQ(m_state.GetPlayerUpgradeCount(), 2);
    EXPECT_EQ(m_state.GetPlayerUpgrade(1), &Group("upgrade\\flag"));
    EXPECT_FLOAT_EQ(Squad(1).GetExperience(), 0.0f);
    m_state.DestroyWargear(Group("wargear\\wargear\\map"), &Squad(0));
    EXPECT_EQ(m_state.GetPlayerUpgradeCount(), 2);
    EXPECT_FLOAT_EQ(Squad(0).GetExperience(), 55.0f);
    EXPECT_FLOAT_EQ(Squad(1).GetExperience(), 5.0f);
    EXPECT_FLOAT_EQ(Squad(2).GetExperience(), 0.0f);
}

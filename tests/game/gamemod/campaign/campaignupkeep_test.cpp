// The campaign's wargear upkeep (items destroyed and recycled, dropped wargear collected, the
// inventory trimmed), its progress records (accolade days, stratagem maxima, profile strings,
// the pending reward choice, comments, the play timer) and the history entry of a completed
// mission.

#include <gtest/gtest.h>

#include <lua.hpp>

#include <memory>
#include <string>
#include <vector>

#include "campaigntestsupport.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/filesystem/filepath.h"
#include "engine/platform/clock.h"
#include "engine/platform/time.h"
#include "engine/velloc/luabinding.h"
#include "game/gamemod/campaign/campaigncomment.h"
#include "game/gamemod/campaign/campaigndataloading.h"
#include "game/gamemod/campaign/campaignlocation.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignmission.h"
#include "game/gamemod/campaign/campaignnotification.h"
#include "game/gamemod/campaign/campaignplanet.h"
#include "game/gamemod/campaign/campaignsquad.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/campaign/campaignstratagem.h"
#include "game/gamemod/campaign/missionhistoryentry.h"
#include "game/gamemod/mod/blueprintfolder.h"
#include "game/gamemod/simulation/propertybags/wargear.h"
#include "support/tempfolder.h"
#include "support/tracecapture.h"

namespace
{
// Gives null for an unknown name without failing the test, so a wrong name in an expected value
// shows only in the comparison that uses it.
const PropertyBagGroup* Blueprint(const std::string& name)
{
    return PropertyBagGroupManager::Instance()->GetGroup(name);
}

// ---------------------------------------------------------------------------------------------
// Wargear upkeep

// Two squads of "band" (the second locked) and one of "crew" on a campaign of the race
// "warden" whose only army-builder tank reward is "banner". Recycling gives
// floor((level + 2.95) x 2) for a rare item and floor(level + 2.95) for a common one.
class CampaignUpkeepTest : public ::testing::Test
{
protected:
    // The blueprints are written and loaded before the profile is read, as the profile names its
    // race and squads by blueprint.
    void SetUp() override
    {
        const std::string squad =
            "squad_loadout_ext = { unit_list = { { type = \"ebps\\man\" } } }\n"
            "squad_ui_ext = {}\nsquad_formation_ext = {}\n";
        m_blueprints.Write("SBPs/band.attr", squad);
        m_blueprints.Write("SBPs/crew.attr", squad);
        m_blueprints.Write("EBPs/man.attr", "entity_blueprint_ext = {}\n");
        m_blueprints.Write("RaceBPs/warden.attr", "race_bag = {}\n");
        m_blueprints.Write("Upgrade/banner.attr", "upgrade_bag = { owner_type = \"player\" }\n");
        m_blueprints.Write("wargear/wargear/relic.attr",
                           "wargear = { type = \"accessory\", unique = true }\n");
        m_blueprints.Write("wargear/wargear/blade.attr",
                           "wargear = { type = \"weapon\", quality = \"rare\" }\n");
        m_blueprints.Write("wargear/wargear/flask.attr", "wargear = { type = \"consumable\" }\n");
        // A type that isn't a known kind: the item still loads as a blueprint but has no inventory
        // to go into.
        m_blueprints.Write("wargear/wargear/broken.attr", "wargear = { type = \"nothing\" }\n");
        // Its only action unlocks a tank reward for the army builder. The tuning below lists one
        // such reward, so the action can apply just once.
        m_blueprints.Write("wargear/wargear/map.attr", R"(wargear = {
	type = "expendable",
	expendable_actions = {
		<wargear\expendable_actions\award_armybuilder_unlock_expend_action> {
			armybuilder_category = "tank" },
	},
}
)");
        // Its action gives 2 discretionary points to a squad, so it can't apply when no squad is
        // given.
        m_blueprints.Write("wargear/wargear/tonic.attr", R"(wargear = {
	type = "expendable",
	expendable_actions = {
		<wargear\expendable_actions\bonus_discretionary_points_expend_action> {
			discretionary_points = 2 },
	},
}
)");
        // 2.95 has a fraction on purpose, so that rounding down shows in the rewards. The second
        // level needs 100000 points, far above anything granted here, which keeps the tests on the
        // first level and the rewards unchanged from case to case.
        m_blueprints.Write("Tuning/tuning.attr", R"(campaign = {
	armybuilder_upgrade_categories = { warden = { tank = { unlock_list = { "upgrade\banner" } } } },
}
wargear = { recycling = { base_reward = 2.95, rare_multiplier = 2 } }
leveling = { campaign_tables = { level_xp_table = {
	{ required_xp_points = 0 }, { required_xp_points = 100000 },
} } }
)");
        m_blueprints.Load();  // the tuning lacks its other tables; "broken" has no kind

        // Four backslashes here are two in the Lua file and one in the name that Lua reads.
        m_profile.Write("profile/campaign.lua",
                        "campaign = { version = 24, race_blueprint = \"racebps\\\\warden\" }\n");
        // The order fixes the squad indexes that the tests use: 0 is band, 1 is crew, 2 is the
        // locked band.
        m_profile.Write("profile/squads.lua", R"(squads = {
	{ blueprint = "sbps\\band" }, { blueprint = "sbps\\crew" }, { blueprint = "sbps\\band", locked = true },
}
)");
        fs::FilePath::AddAlias("UpkeepTest", "profile", m_profile.Path(), 0);
        ASSERT_TRUE(m_state.LoadProfileTables("UpkeepTest:profile"));
        // Fatal, as the tests fetch squads 0 to 2 by index without checking again.
        ASSERT_EQ(m_state.GetSquadCount(), 3);
    }
    // Runs before the members are destroyed, so the alias is gone before the folder it points to.
    void TearDown() override { fs::FilePath::RemoveAlias("UpkeepTest"); }

    const PropertyBagGroup& Item(const char* name)
    {
        const PropertyBagGroup* item = Blueprint(std::string("wargear\\wargear\\") + name);
        EXPECT_NE(item, nullptr) << name;
        return *item;
    }
    // In squad order, so the result can be compared with a plain list; the last number is the
    // locked squad's.
    std::vector<float> Experience() const
    {
        std::vector<float> out;
        for (int32_t i = 0; i < m_state.GetSquadCount(); ++i)
        {
            out.push_back(m_state.GetSquad(i)->GetExperience());
        }
        return out;
    }

    // Declared before the state and so destroyed after it: the state keeps pointers to blueprint
    // groups, which should outlive it.
    testsupport::BlueprintFolder m_blueprints;
    testsupport::TempFolder m_profile;
    CampaignState m_state{nullptr, nullptr, true};
};

// Relic is destroyed once with a squad and once without, and is listed a single time. Blade isn't
// unique and leaves no record.
TEST_F(CampaignUpkeepTest, AUniqueItemDestroyedTwiceIsListedOnce)
{
    m_state.DestroyWargear(Item("relic"), m_state.GetSquad(0));
    m_state.DestroyWargear(Item("blade"), m_state.GetSquad(0));  // not unique
    m_state.DestroyWargear(Item("relic"), nullptr);
    EXPECT_EQ(m_state.GetDestroyedWargear(),
              (std::vector<const PropertyBagGroup*>{&Item("relic")}));
    // A destroyed unique item still counts as owned, though it is in no inventory.
    EXPECT_TRUE(m_state.HasWargear(&Item("relic")));
}

// An item whose expendable action applies gives no experience; otherwise every squad that may
// deploy gets the recycling reward, floored before it is granted.
TEST_F(CampaignUpkeepTest, AnItemWithoutAnApplicableActionIsRecycledForEveryAvailableSquad)
{
    // At level 1 a rare item gives (1 + 2.95) x 2 = 7.9, cut to 7. A common one gives 3.95, cut to
    // 3, which is the gain in the cases below.
    ASSERT_FLOAT_EQ(Require<Wargear>(Item("blade"))->GetRecyclingReward(), 7.0f);  // 7.9
    struct Case
    {
        const char* item;
        bool withSquad;
        float gain;  // for each available squad; the locked one gets nothing
        int32_t upgrades;
        int32_t bonusPoints;  // of squad 0
        const char* trace;    // "" for none
    };
    // The cases share one state and their order matters. The first map unlocks the banner, so the
    // second finds the list used up and is recycled for 3. The upgrade count then stays 1 and the
    // 2 points from the tonic stay with squad 0, while the gain is that of the single case.
    const Case cases[] = {
        {"blade", true, 7.0f, 0, 0,
         "7.000 xp to each squad for destroying wargear\\wargear\\blade"},
        {"map", true, 0.0f, 1, 0, ""},  // the unlock applies: the banner
        {"map", true, 3.0f, 1, 0, "for destroying wargear\\wargear\\map"},  // nothing left
        {"tonic", true, 0.0f, 1, 2, ""},
        {"tonic", false, 3.0f, 1, 2, "for destroying wargear\\wargear\\tonic"},  // no squad
        {"relic", true, 3.0f, 1, 2, "3.000 xp"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.item) + (c.withSquad ? " on squad 0" : " without a squad"));
        // Experience adds up over the cases, so the gain is measured as a difference.
        const std::vector<float> before = Experience();
        // Made anew for each case, so it holds just the award lines of this one call.
        testsupport::TraceCapture trace("CAMPAIGNSTATE: Awarded");
        m_state.DestroyWargear(Item(c.item), c.withSquad ? m_state.GetSquad(0) : nullptr);
        const std::vector<float> after = Experience();
        EXPECT_FLOAT_EQ(after[0] - before[0], c.gain);
        EXPECT_FLOAT_EQ(after[1] - before[1], c.gain);
        // Checked as a total: the locked squad must not have gained anything in any case so far.
        EXPECT_FLOAT_EQ(after[2], 0.0f);
        EXPECT_EQ(m_state.GetPlayerUpgradeCount(), c.upgrades);
        EXPECT_EQ(m_state.GetSquad(0)->GetAdditionalDiscretionaryPoints(), c.bonusPoints);
        // The first count looks for the expected text, the second counts all the captured lines.
        // Together they demand one award line that says the right thing, or none at all when an
        // action applied.
        EXPECT_EQ(trace.Count(c.trace), c.trace[0] != '\0' ? 1u : 0u);
        EXPECT_EQ(trace.Count(), c.trace[0] != '\0' ? 1u : 0u);
    }
}

// A blueprint narrows the award to the squads made from it, and skipUnavailable leaves out the
// locked one.
TEST_F(CampaignUpkeepTest, ExperienceGoesToTheSquadsAsked)
{
    struct Case
    {
        const char* blueprint;  // null for every squad
        bool skipUnavailable;
        std::vector<float> experience;
    };
    // Totals that build up from case to case. The third award goes to both band squads, 0 and 2,
    // and the fourth only to squad 0, as 2 is locked: 31.5 + 10.5 = 42. Multiples of 10.5 are
    // exact in a float, so comparing with == works.
    const Case cases[] = {
        {nullptr, true, {10.5f, 10.5f, 0.0f}},
        {nullptr, false, {21.0f, 21.0f, 10.5f}},
        {"sbps\\band", false, {31.5f, 21.0f, 21.0f}},
        {"sbps\\band", true, {42.0f, 21.0f, 21.0f}},
    };
    for (const Case& c : cases)
    {
        m_state.AwardExperience(c.blueprint != nullptr ? Blueprint(c.blueprint) : nullptr, 10.5f,
                                c.skipUnavailable);
        EXPECT_EQ(Experience(), c.experience) << (c.blueprint != nullptr ? c.blueprint : "all");
    }
}

// Follows dropped items along both ways into the inventory: collected together after a mission, or
// picked up one at a time.
TEST_F(CampaignUpkeepTest, DroppedWargearIsCountedWhenCollectedEvenWhenTheInventoryRefusesIt)
{
    const int32_t pickups = m_state.GetTotalWargearPickupsCount();
    m_state.AddDroppedWargear(&Item("blade"));
    m_state.AddDroppedWargear(&Item("flask"));  // consumables are not recorded
    // Has no known kind, but is recorded all the same and turned away only when the inventory is
    // filled.
    m_state.AddDroppedWargear(&Item("broken"));
    m_state.AddDroppedWargear(&Item("relic"));
    // A null item is ignored, as the list below shows.
    m_state.AddDroppedWargear(nullptr);
    ASSERT_EQ(m_state.GetDroppedWargear(), (std::vector<const PropertyBagGroup*>{
                                               &Item("blade"), &Item("broken"), &Item("relic")}));
    m_state.CollectDroppedWargear();
    // Three for blade, broken and relic, although only two of them reach the inventory.
    EXPECT_EQ(m_state.GetTotalWargearPickupsCount(), pickups + 3);
    EXPECT_TRUE(m_state.GetDroppedWargear().empty());
    for (int32_t type : {kWargearWeapon, kWargearAccessory})
    {
        ASSERT_EQ(m_state.GetInventoryCount(type), 1) << type;
        // Collected items are marked as new and not as part of a default set.
        EXPECT_TRUE(m_state.GetInventoryItem(type, 0)->m_New);
        EXPECT_FALSE(m_state.GetInventoryItem(type, 0)->m_Default);
    }
    EXPECT_EQ(m_state.GetInventoryItem(kWargearWeapon, 0)->m_PBG, &Item("blade"));

    // Picked up in the field: into the inventory at once, the first drop record taken off.
    m_state.AddDroppedWargear(&Item("blade"));
    m_state.AddDroppedWargear(&Item("blade"));
    m_state.PickUpDroppedWargear(&Item("blade"));
    // A consumable changes nothing: no drop record, no item and no pickup counted.
    m_state.PickUpDroppedWargear(&Item("flask"));
    EXPECT_EQ(m_state.GetDroppedWargear(), (std::vector<const PropertyBagGroup*>{&Item("blade")}));
    EXPECT_EQ(m_state.GetInventoryCount(kWargearWeapon), 2);
    // One above the count after collecting: the blade counts as it is picked up, the flask
    // doesn't.
    EXPECT_EQ(m_state.GetTotalWargearPickupsCount(), pickups + 4);
}

// Empty slots in the middle have to stay, since removing them would shift the items behind them to
// other slot numbers.
TEST_F(CampaignUpkeepTest, TrimmingDropsOnlyTheEmptySlotsAtTheEnd)
{
    // Slots held (true) or empty (false), built up to the longest list.
    struct Case
    {
        int32_t type;
        std::vector<bool> slots;
        std::vector<bool> trimmed;
    };
    // In the weapon list slots 3 and 4 go, but the empty slot 1 stays because slot 2 is held. A
    // list with nothing but empty slots shrinks to none.
    const Case cases[] = {
        {kWargearWeapon, {true, false, true, false, false}, {true, false, true}},
        {kWargearAccessory, {false, false}, {}},
        {kWargearArmour, {}, {}},
    };
    // The armour case has no slots, so its item is never added.
    const char* items[] = {"blade", "relic", "blade"};  // by case
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        for (size_t slot = 0; slot < c.slots.size(); ++slot)
        {
            // Puts an item into each slot first, also into those meant to be empty. Taking it out
            // again leaves a hole and doesn't shorten the list.
            m_state.AddInventory(WargearItemEntry{&Item(items[i]), false, false},
                                 static_cast<int32_t>(slot));
            if (!c.slots[slot])
            {
                m_state.TakeInventoryItem(c.type, static_cast<int32_t>(slot));
            }
        }
        // Makes sure the empty slots really exist before trimming; otherwise the test could pass
        // without anything being trimmed.
        ASSERT_EQ(m_state.GetInventoryCount(c.type), static_cast<int32_t>(c.slots.size()));
    }
    m_state.TrimInventory();
    for (const Case& c : cases)
    {
        std::vector<bool> held;
        for (int32_t slot = 0; slot < m_state.GetInventoryCount(c.type); ++slot)
        {
            held.push_back(m_state.GetInventoryItem(c.type, slot) != nullptr);
        }
        EXPECT_EQ(held, c.trimmed) << c.type;
    }
}

// ---------------------------------------------------------------------------------------------
// Progress records

// A small campaign "t1" over the sample blueprints: one planet whose location holds three
// mending posts of the player and an enemy strategic point, and savior levels at 0, 100 and
// 250 points.
class CampaignRecordsStateTest : public ::testing::Test
{
protected:
    // The sample supplies the blueprints and the folder above it the campaign's files. Without
    // either one the loads below would have nothing to find.
    void SetUp() override
    {
        ASSERT_TRUE(m_data.IsLoaded());
        ASSERT_TRUE(m_folder.IsMounted());
        // The tests change owners by place in this list: 0, 2 and 3 are the mending posts and 1 is
        // the strategic point.
        m_folder.Write("campaign/t1/planets.lua", R"(planets = { { id = "alpha", locations = {
	{ id = "a1", stratagems = {
		{ ebp = "ebps\\neutral\\mending_post", owner = "self" },
		{ ebp = "ebps\\neutral\\strategic_point", owner = "enemy" },
		{ ebp = "ebps\\neutral\\mending_post", owner = "self" },
		{ ebp = "ebps\\neutral\\mending_post", owner = "self" },
	} },
} } }
)");
        // The three tracks are asked for by number later: 0 savior, 1 warrior, 2 xp1. Each starts
        // at 0 points, so its first level is reached from the beginning.
        m_folder.Write("campaign/t1/accolades.lua", R"(accolades = {
	savior_levels = { { points = 0 }, { points = 100 }, { points = 250 } },
	warrior_levels = { { points = 0 }, { points = 150 } },
	xp1_levels = { { points = 0 } },
}
)");
    }
    // A state of "t1" read from a profile with these fields of its "campaign" table.
    std::unique_ptr<CampaignState> Load(const std::string& fields)
    {
        // Overwrites the profile of the call before, so each call gives a state that depends on
        // its own fields alone.
        m_folder.Write("campaign/t1/default_profile/campaign.lua",
                       "campaign = { version = 24, id = \"t1\",\n" + fields + "\n}\n");
        auto state = std::make_unique<CampaignState>(nullptr, nullptr, true);
        // Not fatal, since a function that returns a value can't use ASSERT; a failed load is
        // recorded and the state is returned anyway.
        EXPECT_TRUE(state->LoadProfileTables("data:campaign/t1/default_profile/"));
        return state;
    }

    testsupport::SampleCampaignData m_data;
    testsupport::CampaignDataFolder m_folder;
};

// Days are only filled in for levels that have none yet; a day already recorded is never moved.
TEST_F(CampaignRecordsStateTest, ReachedAccoladeLevelsKeepTheDayTheyWereFirstReachedOn)
{
    struct Case
    {
        const char* recorded;  // the profile's savior day list
        std::vector<int32_t> savior;
    };
    // On day 4 with 300 points the levels at 0, 100 and 250 are reached, three in all. A recorded
    // { 2 } keeps its 2 and gets two more entries of 4.
    const Case cases[] = {
        {"{}", {4, 4, 4}},
        {"{ 2 }", {2, 4, 4}},
        {"{ 1, 3, 3, 3 }", {1, 3, 3, 3}},  // a list beyond the level stays as it is
    };
    for (const Case& c : cases)
    {
        auto state = Load(std::string("day = 4, score = { savior_points = 300, warrior_points = 0, "
                                      "day_attained_savior_level = ") +
                          c.recorded + " }");
        const std::vector<int32_t> loaded = state->GetDayLevelsAttained(0);
        // The levels come from the accolades, so the update must leave the lists alone until those
        // are loaded.
        state->UpdateAccoladeDays();
        EXPECT_EQ(state->GetDayLevelsAttained(0), loaded) << "no accolades are loaded";
        state->ReloadAccolades();
        ASSERT_NE(state->GetAccolades(), nullptr);
        state->UpdateAccoladeDays();
        EXPECT_EQ(state->GetDayLevelsAttained(0), c.savior) << c.recorded;
        // With 0 warrior points the next level, at 150, is out of reach, so only the first one
        // gets a day.
        EXPECT_EQ(state->GetDayLevelsAttained(1), (std::vector<int32_t>{4}));  // level 0
        EXPECT_EQ(state->GetDayLevelsAttained(2), (std::vector<int32_t>{4}));
    }
}

// Counts the player's own stratagems at each update and raises the stored maximum; losing some
// later doesn't lower it.
TEST_F(CampaignRecordsStateTest, TheStratagemMaximumKeepsTheMostEverOwned)
{
    auto state = Load("");
    ASSERT_EQ(state->GetPlanetCount(), 1);
    // A reference into the state itself, so that the owner changes below are seen by the next
    // update.
    std::vector<CampaignStratagem>& stratagems = state->GetPlanet(0)->locations[0]->stratagems;
    ASSERT_EQ(stratagems.size(), 4u);
    EXPECT_EQ(state->GetMaxOwnedStratagems("ebps\\neutral\\mending_post"), 0);
    // Records the three mending posts. Two of them are then lost, so the second update counts 1
    // and has to keep the 3.
    state->UpdateMaxOwnedStratagems();
    stratagems[0].m_Owner = OWNER_ENEMY;
    stratagems[2].m_Owner = OWNER_NEUTRAL;
    state->UpdateMaxOwnedStratagems();
    struct Case
    {
        const char* name;
        int32_t maximum;
    };
    // 0 means a known blueprint that was never owned; -1 means that the name is empty, null or no
    // blueprint at all.
    const Case cases[] = {
        {"ebps\\neutral\\mending_post", 3},
        {"ebps\\neutral\\strategic_point", 0},  // never owned
        {"ebps\\neutral\\no_such_blueprint", -1},
        {"", -1},
        {nullptr, -1},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(state->GetMaxOwnedStratagems(c.name), c.maximum)
            << (c.name != nullptr ? c.name : "null");
    }
    // Now owned for the first time, so its maximum goes from 0 to 1 while that of the mending
    // posts is untouched.
    stratagems[1].m_Owner = OWNER_SELF;
    state->UpdateMaxOwnedStratagems();
    EXPECT_EQ(state->GetMaxOwnedStratagems("ebps\\neutral\\strategic_point"), 1);
    EXPECT_EQ(state->GetMaxOwnedStratagems("ebps\\neutral\\mending_post"), 3);
}

// Only the last completed mission counts, and a choice is pending when its record has none.
TEST_F(CampaignRecordsStateTest, ARewardChoiceIsPendingWhileTheLastMissionHasNone)
{
    struct Case
    {
        const char* history;  // the profile's completed_missions, "" for none
        bool pending;
    };
    // In the second case mission a has a choice but b, the last, has none: pending. In the third
    // it is the other way round, so the earlier gap doesn't matter. A choice of 0 is a real choice
    // and not the same as none.
    const Case cases[] = {
        {"", false},
        {"{ { id = 'a', armybuilder_reward_chosen = 0 }, { id = 'b' } }", true},
        {"{ { id = 'a' }, { id = 'b', armybuilder_reward_chosen = 2 } }", false},
    };
    for (const Case& c : cases)
    {
        const std::string fields =
            c.history[0] != '\0' ? std::string("completed_missions = ") + c.history : "";
        EXPECT_EQ(Load(fields)->HasPendingReward(), c.pending) << c.history;
    }
    // A state that never read a profile has no last mission, and that must not count as pending.
    EXPECT_FALSE(CampaignState(nullptr, nullptr, true).HasPendingReward());
}

// Both texts are longer than their limits, 70 against 63 for the key and 300 against 255 for the
// value, and are cut without an error.
TEST(CampaignRecordsTest, ProfileStringKeysAreCutAt63AndTextsAt255)
{
    CampaignState state(nullptr, nullptr, true);
    const std::string key(70, 'k');
    state.SetProfileString(key, std::string(300, 't'));
    struct Case
    {
        std::string key;
        bool found;
    };
    // A key is cut on lookup just as on storing, so 70 and 63 characters find the same entry. With
    // 62 it is a different key.
    const Case cases[] = {{key, true}, {key.substr(0, 63), true}, {key.substr(0, 62), false}};
    for (const Case& c : cases)
    {
        // A failed lookup has to leave the caller's text as it was.
        std::string text = "unchanged";
        EXPECT_EQ(state.GetProfileString(c.key, text), c.found) << c.key.size();
        EXPECT_EQ(text, c.found ? std::string(255, 't') : "unchanged") << c.key.size();
    }
    // Differs from the first key only after character 63, so after the cut it is the same key and
    // its text replaces the old one.
    state.SetProfileString(key.substr(0, 63) + "other", "replaced");
    std::string text;
    ASSERT_TRUE(state.GetProfileString(key, text));
    EXPECT_EQ(text, "replaced");
}

TEST(CampaignRecordsTest, NotificationsAreKeptInTheOrderAdded)
{
    CampaignState state(nullptr, nullptr, true);
    for (const char* icon : {"first", "second"})
    {
        // The state takes over each notification, so nothing here may use it after the move.
        auto notification = std::make_unique<CampaignNotification>();
        notification->SetIcon(icon);
        state.AddNotification(std::move(notification));
    }
    // A null notification is dropped and takes up no place, so the count stays 2.
    state.AddNotification(nullptr);
    ASSERT_EQ(state.GetNotificationCount(), 2);
    EXPECT_EQ(state.GetNotification(0)->GetIcon(), "first");
    EXPECT_EQ(state.GetNotification(1)->GetIcon(), "second");
    // Asking past the end gives null.
    EXPECT_EQ(state.GetNotification(2), nullptr);
}

TEST(CampaignRecordsTest, PlayTimeAddsTheWholeSecondsOfEachInterval)
{
    // A clock the test moves by hand. It is installed before the state is made, so that the first
    // interval isn't measured across two different clocks.
    Plat::VirtualClock clock(1'000'000);
    Plat::Time::SetClock(&clock);
    {
        CampaignState state(nullptr, nullptr, true);
        struct Step
        {
            int64_t advance;  // microseconds
            bool restart;     // restart the timer instead of adding its time
            int32_t recorded;
        };
        // 2.6 s adds 2 and drops the 0.6. The next 0.7 s then adds nothing, where a carried rest
        // would have made 1.3 and added 1. The 5 s before the restart are never added, and the
        // last 1.2 s bring the total to 3.
        const Step steps[] = {
            {2'600'000, false, 2},
            {700'000, false, 2},  // the 0.6 s before is dropped with the interval
            {5'000'000, true, 2},
            {1'200'000, false, 3},
        };
        for (const Step& step : steps)
        {
            clock.Advance(step.advance);
            if (step.restart)
            {
                state.RestartPlayTimer();
            }
            else
            {
                state.AccumulatePlayTime();
            }
            EXPECT_EQ(state.GetRecordedTime(), step.recorded) << step.advance;
        }
    }
    // The state has already gone with the inner scope, and the clock is a local object, so the
    // global pointer to it must be cleared before the test returns.
    Plat::Time::SetClock(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Comments

TEST(CampaignCommentListTest, CommentsAreFoundAndRemovedByTheirSerials)
{
    CampaignState state(nullptr, nullptr, true);
    std::vector<CampaignComment> made;
    for (int32_t i = 0; i < 3; ++i)
    {
        // The reference points into the vector and may go stale when the next comment is appended,
        // so it is used only within this pass.
        CampaignComment& comment = AppendNewComment(made);
        comment.SetTooltip(100 + i);
        state.AddComment(CampaignComment::kNpcCommentList, comment);
    }
    ASSERT_EQ(made.size(), 3u);
    // Serials rise in the order the comments are made, which gives each of them its own.
    EXPECT_LT(made[0].GetSerial(), made[1].GetSerial());
    EXPECT_LT(made[1].GetSerial(), made[2].GetSerial());
    // An unknown list number is ignored, and the comment doesn't end up in another list.
    state.AddComment(5, made[0]);  // no such list
    EXPECT_EQ(state.GetCommentCount(CampaignComment::kSquadCommentList), 0);

    CampaignComment found;
    ASSERT_TRUE(state.FindComment(CampaignComment::kNpcCommentList, made[1].GetSerial(), found));
    EXPECT_EQ(found.GetTooltip(), 101);
    // A serial is looked for only in the list named, even though the comment exists in the other
    // one.
    EXPECT_FALSE(state.FindComment(CampaignComment::kSquadCommentList, made[1].GetSerial(), found));

    // Only this call removes something. The next one names the wrong list for its serial and the
    // last a list that doesn't exist, so two comments stay, in their old order.
    state.RemoveComment(CampaignComment::kNpcCommentList, made[1].GetSerial());
    state.RemoveComment(CampaignComment::kSquadCommentList, made[0].GetSerial());
    state.RemoveComment(7, made[0].GetSerial());
    ASSERT_EQ(state.GetCommentCount(CampaignComment::kNpcCommentList), 2);
    EXPECT_EQ(state.GetComment(CampaignComment::kNpcCommentList, 0)->GetTooltip(), 100);
    EXPECT_EQ(state.GetComment(CampaignComment::kNpcCommentList, 1)->GetTooltip(), 102);
    EXPECT_FALSE(state.FindComment(CampaignComment::kNpcCommentList, made[1].GetSerial(), found));
    EXPECT_EQ(state.GetCommentList(CampaignComment::kNpcCommentList).size(), 2u);
}

// The script functions' bodies on the current campaign of a manager, over the sample
// blueprints.
class CampaignScriptCommentTest : public ::testing::Test
{
protected:
    // The sample blueprints must be loaded first, because a speaker is told apart by whether its
    // name resolves to one. The script functions take no state and work on the manager's current
    // one, so a manager is set up here too.
    void SetUp() override
    {
        ASSERT_TRUE(m_data.IsLoaded());
        CampaignManager::Create();
        CampaignManager::Instance()->SetCurrentState(
            std::make_unique<CampaignState>(nullptr, nullptr, true));
        // No Lua libraries are opened; the expressions pushed here are plain values and tables and
        // need none.
        m_lua = luaL_newstate();
    }
    void TearDown() override
    {
        lua_close(m_lua);
        CampaignManager::Destroy();
    }
    // Only for tests that keep a campaign: it dereferences the current state, which is null once a
    // test has cleared it.
    CampaignState& State() { return *CampaignManager::Instance()->GetCurrentState(); }
    // Pushes the value of the Lua expression.
    void Push(const std::string& expression)
    {
        // "return" makes the chunk leave its value on the stack, where the tested function expects
        // it.
        ASSERT_EQ(luaL_dostring(m_lua, ("return " + expression).c_str()), 0);
    }

    testsupport::SampleCampaignData m_data;
    lua_State* m_lua = nullptr;
};

// The speaker's name decides the list: one that resolves to a squad blueprint goes to the squad
// comments, the rest to the NPC comments.
TEST_F(CampaignScriptCommentTest, ASpeakerThatResolvesMakesASquadCommentAndAnyOtherAnNpcComment)
{
    struct Case
    {
        const char* speaker;
        int32_t list;
    };
    // Three ways of not resolving: an unknown blueprint, an empty name and none at all. None of
    // them is an error.
    const Case cases[] = {
        {"sbps\\ordovar\\deepcut_captain", CampaignComment::kSquadCommentList},
        {"sbps\\ordovar\\nobody", CampaignComment::kNpcCommentList},
        {"", CampaignComment::kNpcCommentList},
        {nullptr, CampaignComment::kNpcCommentList},
    };
    int32_t npc = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.speaker != nullptr ? c.speaker : "no speaker");
        // Lines by index whatever the table's layout; a line without a name has an empty one.
        Push(
            "{ [2] = { 'Breaker Tamsk', 7200047.9 }, [1] = { 'Captain Orrin', 7200046 }, "
            "[3] = { nil, 12 } }");
        // With this number on top the table is at -2, so a function that simply took the top of
        // the stack would fail.
        lua_pushinteger(m_lua, 99);  // the lines table is given by its index
        AddCampaignComment(c.speaker, 7200045, m_lua, -2);
        // The stack must be as it was, with the table and the number still on it.
        EXPECT_EQ(lua_gettop(m_lua), 2);
        lua_settop(m_lua, 0);
        // The comments of earlier cases stay, so the expected NPC count grows with each case that
        // adds one.
        npc += c.list == CampaignComment::kNpcCommentList ? 1 : 0;
        ASSERT_EQ(State().GetCommentCount(CampaignComment::kNpcCommentList), npc);
        const CampaignComment& comment =
            *State().GetComment(c.list, State().GetCommentCount(c.list) - 1);
        EXPECT_EQ(comment.GetTooltip(), 7200045);
        ASSERT_EQ(comment.GetLineCount(), 3);
        EXPECT_EQ(CampaignTextView(comment.GetLine(0)->m_SpeakerName), "Captain Orrin");
        EXPECT_EQ(comment.GetLineTextId(0), 7200046);
        EXPECT_EQ(CampaignTextView(comment.GetLine(1)->m_SpeakerName), "Breaker Tamsk");
        // 7200047.9 in the script: the fraction of a text id is cut off, not rounded up.
        EXPECT_EQ(comment.GetLineTextId(1), 7200047);
        EXPECT_EQ(CampaignTextView(comment.GetLine(2)->m_SpeakerName), "");
        EXPECT_EQ(comment.GetLineTextId(2), 12);
    }
    // One of the four speakers resolved. Clearing the NPC comments below must leave this one
    // alone.
    EXPECT_EQ(State().GetCommentCount(CampaignComment::kSquadCommentList), 1);

    ClearAllNPCComments();
    EXPECT_EQ(State().GetCommentCount(CampaignComment::kNpcCommentList), 0);
    EXPECT_EQ(State().GetCommentCount(CampaignComment::kSquadCommentList), 1);
}

// A failed call must not leave half a comment behind. The speaker would resolve, so the squad list
// is where one would show.
TEST_F(CampaignScriptCommentTest, ABadLinesTableRaisesTheScriptErrorAndAddsNothing)
{
    // In turn: a line that isn't a table, a key that isn't a number, and something that isn't a
    // table at all. The first two begin with a good line, so the fault is met only after reading
    // has started.
    for (const char* lines : {"{ { 'Captain Orrin', 1 }, 'Breaker Tamsk' }",
                              "{ { 'Captain Orrin', 1 }, extra = 7 }", "42"})
    {
        SCOPED_TRACE(lines);
        Push(lines);
        try
        {
            // The error comes out as a C++ exception, as no script call stands around the function
            // here; reaching the next statement means that none was raised.
            AddCampaignComment("sbps\\ordovar\\deepcut_captain", 1, m_lua, 1);
            ADD_FAILURE() << "no script error";
        }
        catch (const LuaBinding::Exception& error)
        {
            // The doubled braces are part of the message and are compared as they stand.
            EXPECT_STREQ(error.what(),
                         "comments must be a table of {{speakername,textLocID}} tables");
        }
        // After an exception the stack may hold leftovers, so it is emptied before the next case.
        lua_settop(m_lua, 0);
        EXPECT_EQ(State().GetCommentCount(CampaignComment::kSquadCommentList), 0);
        EXPECT_EQ(State().GetCommentCount(CampaignComment::kNpcCommentList), 0);
    }
}

// Both functions can be called while no campaign is loaded; they return without touching the Lua
// stack or raising an error.
TEST_F(CampaignScriptCommentTest, WithoutACampaignNothingHappens)
{
    CampaignManager::Instance()->SetCurrentState(nullptr);
    Push("{ { 'Captain Orrin', 1 } }");
    AddCampaignComment(nullptr, 1, m_lua, 1);
    // Only the pushed table may be on the stack.
    EXPECT_EQ(lua_gettop(m_lua), 1);
    ClearAllNPCComments();
}

// ---------------------------------------------------------------------------------------------
// Completed-mission history

// Missions of the sample campaign on the locations of its first day, and one written here that
// offers army-category rewards.
class MissionHistoryFromMissionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_data.IsLoaded());
        // Reading the sample profile places its first missions, which the test then takes from the
        // state.
        ASSERT_TRUE(m_state.LoadProfileTables("data:campaign/xp2_ordovar/default_profile/"));
        // Written into the sample campaign's own folder but after the profile was read. It
        // therefore belongs to no location until a test loads it by its id.
        m_folder.Write("campaign/xp2_ordovar/missions/quarry_push.lua", R"(quarry_push = {
	quest_type = "defend", name = 7200090,
	rewards = { armybuilder_category = "infantry", armybuilder_global_ability = "global" },
}
)");
    }

    testsupport::SampleCampaignData m_data;
    testsupport::CampaignDataFolder m_folder;
    CampaignState m_state{nullptr, nullptr, true};
};

// Fills one entry from two missions in turn, so that what the first one leaves behind would show
// after the second.
TEST_F(MissionHistoryFromMissionTest, TheEntryHoldsTheResultsAndTheRewardsOffered)
{
    CampaignMission& vigil = *m_state.GetActiveMission(0);
    // Fatal, because the values expected below are those of this one sample mission.
    ASSERT_STREQ(vigil.GetId(), "ash_fields_vigil");
    vigil.SetComplete(725);
    MissionHistoryEntry entry;
    // An old choice, set to show that filling the entry resets it to -1.
    entry.SetArmyBuilderRewardChosen(1);
    // The 5 is the day, 400 the experience and the 2 after it the deployments. Of 3 squads 1 is
    // lost, so 2 are recorded as survivors.
    MissionHistoryEntry::FromCompletedMission(3, entry, vigil, 5, 1, 400, 2, "warden");
    EXPECT_STREQ(entry.GetId(), "ash_fields_vigil");
    EXPECT_EQ(entry.GetTitle().GetID(), vigil.GetName().GetID());
    EXPECT_EQ(entry.GetDayCompletedOn(), 5);
    EXPECT_EQ(entry.GetCompletionSeconds(), 725);
    EXPECT_EQ(entry.GetDeployCount(), 2);
    EXPECT_EQ(entry.GetLocationCompletedOn(), "ashen_ridge");
    EXPECT_EQ(entry.GetPlanetCompletedOn(), "orveth");
    EXPECT_EQ(entry.GetKillPercentage(), 0);
    EXPECT_EQ(entry.GetSquadSurvivalCount(), 2);
    EXPECT_EQ(entry.GetSquadCount(), 3);
    EXPECT_EQ(entry.GetXPAwarded(), 400);
    EXPECT_EQ(entry.GetCompletedBlipID(), 1);
    // The image is that of the enemy's race, vendrake, and not of the "warden" passed in.
    EXPECT_EQ(entry.GetEnemyRaceImage(), "data:ui/textures/generic/bridge/planet/race_vendrake");
    EXPECT_EQ(entry.GetMissionTooltipBanner(), "campaign/banners/ash_fields_vigil_tooltip");
    EXPECT_EQ(entry.GetTotalArmyBuilderRewards(), 1);  // only a wargear reward
    EXPECT_EQ(entry.GetArmyBuilderReward(MissionHistoryEntry::kRewardWargear),
              Blueprint("wargear\\wargear\\slate_pauldron"));
    EXPECT_EQ(entry.GetArmyBuilderReward(MissionHistoryEntry::kRewardCategory), nullptr);
    EXPECT_EQ(entry.GetArmyBuilderRewardChosen(), -1);

    // Both army categories count as offered; only the one the race's tuning lists has a reward.
    std::unique_ptr<CampaignMission> push = LoadMission("xp2_ordovar", "quarry_push");
    ASSERT_NE(push, nullptr);
    // Uses the same entry again: the wargear reward, location, planet and enemy race of the first
    // mission must all be gone.
    MissionHistoryEntry::FromCompletedMission(3, entry, *push, 6, 0, 0, 1, "warden");
    EXPECT_EQ(entry.GetTotalArmyBuilderRewards(), 2);
    EXPECT_EQ(entry.GetArmyBuilderReward(MissionHistoryEntry::kRewardWargear), nullptr);
    EXPECT_EQ(entry.GetArmyBuilderReward(MissionHistoryEntry::kRewardCategory),
              Blueprint("sbps\\vendrake\\ember_line"));
    EXPECT_EQ(entry.GetArmyBuilderReward(MissionHistoryEntry::kRewardGlobalAbility), nullptr);
    EXPECT_EQ(entry.GetLocationCompletedOn(), "");  // a mission placed on no location
    EXPECT_EQ(entry.GetPlanetCompletedOn(), "");
    EXPECT_EQ(entry.GetEnemyRaceImage(), "");
    // -1 stands for no blip, as the mission has no place on the map.
    EXPECT_EQ(entry.GetCompletedBlipID(), -1);
    // None of the 3 squads was lost this time, so all 3 survive.
    EXPECT_EQ(entry.GetSquadSurvivalCount(), 3);
}
}  // namespace

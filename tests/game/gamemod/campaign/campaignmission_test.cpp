// A campaign mission as played and scored: the counters the game events raise, the experience
// given to the squads, and the stars and extra deployments of a mission.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "campaigntestsupport.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "game/gamemod/campaign/campaignmission.h"
#include "game/gamemod/campaign/campaignsquad.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/campaign/missionhistoryentry.h"
#include "game/gamemod/campaign/wargearitementry.h"
#include "game/gamemod/mod/blueprintfolder.h"
#include "game/gamemod/mod/modalliance.h"
#include "game/gamemod/simulation/events/modgameevents.h"
#include "game/gamemod/simulation/propertybags/levelxptable.h"
#include "support/tempfolder.h"
#include "support/tracecapture.h"

namespace
{
// The lookup goes through the process-wide manager rather than a CampaignState, so it serves the
// fixture's state and the second state built by the completed-mission test alike.
const PropertyBagGroup* Blueprint(const std::string& name)
{
    return PropertyBagGroupManager::Instance()->GetGroup(name);
}

// The sample campaign with a tuning script of our own: speed stars are the completion seconds,
// zeal stars the kill count, a star-score bonus of 8, three deployments a day, extra deployments
// at star scores 5, 10 and 16, and 25.7 reward experience for every mission.
class CampaignMissionTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps gtest from running the test body. That is why Mission() can
    // dereference the current mission without a check of its own.
    void SetUp() override
    {
        ASSERT_TRUE(m_data.IsLoaded());
        ASSERT_TRUE(m_folder.IsMounted());
        // The two star functions hand back the seconds and the kills unchanged, so a test chooses
        // a star result by setting those numbers on the mission. The bound function answers -1 for
        // any n past 3, so there are exactly three bounds.
        m_folder.Write("campaign/tuning.lua", R"(tuning = {}
function tuning.Campaign_CalculateSpeedStars(target, seconds, difficulty, kind) return seconds end
function tuning.Campaign_CalculateZealStars(potential, kills, difficulty, kind) return kills end
function tuning.Campaign_CalculateMaxDeploymentsPerDay() return max_per_day or 3 end
function tuning.Campaign_CalculateExtraDeploymentBound(n)
	local bounds = { 5, 10, 16 }
	return bounds[n] or -1
end
function tuning.Campaign_GenerateMissionRewardXP(name) return 25.7 end
function tuning.Campaign_CalculateStarScoreBonus() return 8 end
)");
        ASSERT_TRUE(m_state.LoadProfileTables("data:campaign/xp2_ordovar/default_profile/"));
        ASSERT_GT(m_state.GetActiveMissionCount(), 0);
        m_state.SetCurrentMission(0);
        ASSERT_NE(m_state.GetCurrentMission(), nullptr);
    }
    // Refers to the mission inside m_state, not to a copy, and asks the state anew on each call.
    // After ProcessMissionResults the deployed index is -1, so the failure test goes on with
    // GetActiveMission(0) instead.
    CampaignMission& Mission() { return *m_state.GetCurrentMission(); }

    // Members are destroyed in reverse order, so the state, which hands out blueprint pointers,
    // goes before the sample data and the folder it was loaded from. Keep m_state last.
    testsupport::SampleCampaignData m_data;
    testsupport::CampaignDataFolder m_folder;
    CampaignState m_state{nullptr, nullptr, true};
};

// Two squads of "band" (the second locked) and one of "crew" whose level table caps the
// experience at 300; the tuning script gives 25.7 reward experience for every mission.
class CampaignRewardExperienceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both squad blueprints share this text, and its one unit names ebps\man, which is why
        // that entity blueprint is written as well.
        const std::string squad =
            "squad_loadout_ext = { unit_list = { { type = \"ebps\\man\" } } }\n"
            "squad_ui_ext = {}\nsquad_formation_ext = {}\n";
        m_blueprints.Write("SBPs/band.attr", squad);
        m_blueprints.Write("SBPs/crew.attr", squad);
        m_blueprints.Write("EBPs/man.attr", "entity_blueprint_ext = {}\n");
        // The thresholds are 0, 100 and 300 points. Experience that rises from below 100 to 100 or
        // more, or reaches 300, changes the level, and 300 is also where it stops.
        m_blueprints.Write("Tuning/tuning.attr",
                           R"(leveling = { campaign_tables = { level_xp_table = {
	{ required_xp_points = 0 }, { required_xp_points = 100 }, { required_xp_points = 300 },
} } }
)");
        m_blueprints.Load();
        ASSERT_TRUE(m_folder.IsMounted());
        m_folder.Write("campaign/tuning.lua",
                       "tuning = {}\n"
                       "function tuning.Campaign_GenerateMissionRewardXP(name)"
                       " return 25.7 end\n");
        m_folder.Write("profile/campaign.lua", "campaign = { version = 24 }\n");
        // The order matters: the cases of the test address the squads by index, 0 for the open
        // band, 1 for crew and 2 for the locked band.
        m_folder.Write("profile/squads.lua", R"(squads = {
	{ blueprint = "sbps\\band" }, { blueprint = "sbps\\crew" }, { blueprint = "sbps\\band", locked = true },
}
)");
        ASSERT_TRUE(m_state.LoadProfileTables("data:profile/"));
        ASSERT_EQ(m_state.GetSquadCount(), 3);
    }

    testsupport::BlueprintFolder m_blueprints;
    testsupport::CampaignDataFolder m_folder;
    CampaignState m_state{nullptr, nullptr, true};
};

TEST_F(CampaignRewardExperienceTest, EveryAvailableSquadGetsTheRewardUpToItsCap)
{
    // Without a mission there is no reward, although the script would answer 25.7 for any name.
    EXPECT_EQ(m_state.GenerateMissionRewardXP(nullptr), 0);
    struct Case
    {
        // One value per squad, in the order of squads.lua; the two result vectors below are
        // indexed the same way.
        std::vector<float> start;
        float award;
        std::vector<float> experience;
        std::vector<bool> levelChanged;
        int32_t totalGain;  // the award truncated, once per squad given it
    };
    // First row: 0 + 125 passes 100 and changes the level, 150 + 125 = 275 stays between 100 and
    // 300, and the locked squad gets nothing, so the total is 2 * 125. Second row: both squads
    // stop at 300, yet the total still counts the full 50 for each. Third row: 0.5 moves a squad
    // from 10 to 10.5 but truncates to 0 in the total.
    const Case cases[] = {
        {{0.0f, 150.0f, 0.0f}, 125.0f, {125.0f, 275.0f, 0.0f}, {true, false, false}, 250},
        {{299.0f, 250.0f, 0.0f}, 50.0f, {300.0f, 300.0f, 0.0f}, {true, true, false}, 100},
        {{300.0f, 10.0f, 5.0f}, 0.5f, {300.0f, 10.5f, 5.0f}, {false, false, false}, 0},
    };
    for (const Case& c : cases)
    {
        // Both values are set again for each case, because the experience and the level flag left
        // by the case before would otherwise carry over.
        for (int32_t i = 0; i < 3; ++i)
        {
            m_state.GetSquad(i)->SetExperience(c.start[static_cast<size_t>(i)]);
            m_state.GetSquad(i)->SetLevelChanged(false);
        }
        // The earned total keeps growing over the cases, so only the difference made by this award
        // is compared.
        const int32_t total = m_state.GetTotalXPEarned();
        m_state.AwardExperience(nullptr, c.award, true);
        SCOPED_TRACE(c.award);
        EXPECT_EQ(m_state.GetTotalXPEarned() - total, c.totalGain);
        for (int32_t i = 0; i < 3; ++i)
        {
            EXPECT_EQ(m_state.GetSquad(i)->GetExperience(), c.experience[static_cast<size_t>(i)])
                << i;
            EXPECT_EQ(m_state.GetSquad(i)->GetLevelChanged(),
                      c.levelChanged[static_cast<size_t>(i)])
                << i;
        }
    }
}

TEST_F(CampaignMissionTest, KillsCountByBlueprintRaceAndMissionOnlyForThePlayersTeam)
{
    const uint32_t race = 77;
    struct Case
    {
        const char* what;
        // The initialisers give, in order, the name of the killed entity, whether it had an owner,
        // its race, its team and the team of the killer. Team 0 is the player's.
        CampaignState::KillRecord kill;
        int32_t byName;  // kills of "ebps\\grunt" afterwards
        int32_t byRace;
        int32_t missionKills;
    };
    const int32_t neutral = ModAlliance::TEAM_NEUTRAL;
    // The expected numbers are running totals, so rows cannot be reordered or dropped alone. The
    // ally and the neutral killer add nothing. An entity without an owner raises the name count
    // from 2 to 3 but not the race count. The last two rows raise name and race, while the mission
    // count stays at 2 because the victim was not on an enemy team.
    const Case cases[] = {
        {"an enemy by the player", {"ebps\\grunt", true, race, 1, 0}, 1, 1, 1},
        {"the same name in other case", {"EBPS\\Grunt", true, race, 2, 0}, 2, 2, 2},
        {"by an ally", {"ebps\\grunt", true, race, 1, 1}, 2, 2, 2},
        {"by a neutral killer", {"ebps\\grunt", true, race, 1, neutral}, 2, 2, 2},
        {"a neutral entity by the player", {"ebps\\grunt", false, 0, neutral, 0}, 3, 2, 2},
        {"an owned neutral by the player", {"ebps\\grunt", true, race, neutral, 0}, 4, 3, 2},
        {"one of the player's own", {"ebps\\grunt", true, race, 0, 0}, 5, 4, 2},
    };
    // The mission's count is compared as a difference, whereas the counts by name and by race are
    // compared as they are and so must start at zero in a freshly loaded state.
    const int32_t killsBefore = Mission().GetKillCount();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_state.RecordKill(c.kill);
        EXPECT_EQ(m_state.CountEntityKills("ebps\\grunt"), c.byName);
        EXPECT_EQ(m_state.GetRaceKillCount(race), c.byRace);
        EXPECT_EQ(Mission().GetKillCount() - killsBefore, c.missionKills);
    }
    ASSERT_EQ(m_state.GetEntityKillCounts().size(), 1u);  // one entry for both spellings
}

TEST_F(CampaignMissionTest, UnconsciousSquadsAreNotedOncePerBlueprintOfTheCampaign)
{
    const PropertyBagGroup* ours = m_state.GetSquad(0)->GetEffectiveBlueprint();
    ASSERT_NE(ours, nullptr);
    // Four calls leave one entry: the repeat, the null and the wargear blueprint are all dropped.
    m_state.RecordUnconsciousSquad(ours);
    m_state.RecordUnconsciousSquad(ours);
    m_state.RecordUnconsciousSquad(nullptr);
    m_state.RecordUnconsciousSquad(Blueprint("wargear\\wargear\\slate_pauldron"));  // no squad
    ASSERT_EQ(m_state.GetUnconsciousSquads().size(), 1u);
    // The list holds names as text rather than blueprint pointers, so the entry is compared with
    // the blueprint's file name.
    EXPECT_EQ(std::string(m_state.GetUnconsciousSquads()[0].data()), ours->GetFilename());
}

TEST_F(CampaignMissionTest, WargearDroppedAndPickedUpIsCountedFromTheGameEvents)
{
    const PropertyBagGroup* item = Blueprint("wargear\\wargear\\slate_pauldron");
    ASSERT_NE(item, nullptr);
    const int32_t pickups = m_state.GetTotalWargearPickupsCount();
    // The event carries the blueprint's ID, not a pointer, so the state has to find the item again
    // from that number.
    m_state.OnGameEvent(
        ObjectsGameEvent(GameEventSys::GE_WargearDropped, nullptr, item->GetID(), 0));
    // This ID leads to no item: the list checked next holds only the first one, without a null
    // entry.
    m_state.OnGameEvent(ObjectsGameEvent(GameEventSys::GE_WargearDropped, nullptr, 0xFFFFFFu, 0));
    EXPECT_EQ(m_state.GetDroppedWargear(), (std::vector<const PropertyBagGroup*>{item}));
    // Picking the item up takes it off the dropped list, raises the pickup total by one and puts
    // it in the inventory.
    m_state.OnGameEvent(
        ObjectsGameEvent(GameEventSys::GE_WargearAcquired, nullptr, item->GetID(), 0));
    EXPECT_TRUE(m_state.GetDroppedWargear().empty());
    // Unlike the list checked just above, this one still holds the item after the pickup.
    EXPECT_EQ(m_state.GetDroppedThisDeployment(), (std::vector<const PropertyBagGroup*>{item}));
    EXPECT_EQ(m_state.GetTotalWargearPickupsCount(), pickups + 1);
    EXPECT_TRUE(m_state.HasWargear(item));
}

TEST_F(CampaignMissionTest, OnlyTheFirstPlayersDefeatFailsTheDeployedMission)
{
    // Player 1001 is the second player and 1000 the first. Only the loss of 1000 marks the mission
    // as failed and adds to its fail count.
    m_state.RecordPlayerLost(1001);
    EXPECT_FALSE(Mission().IsFailed());
    m_state.RecordPlayerLost(1000);
    EXPECT_TRUE(Mission().IsFailed());
    EXPECT_EQ(Mission().GetFailCount(), 1);
}

TEST_F(CampaignMissionTest, StarsAreLimitedToOneToFive)
{
    struct Case
    {
        int32_t result;  // of the script
        int32_t stars;
    };
    // The script returns the result as it stands, so 0 is raised to 1, 3 passes through and 9 is
    // cut to 5.
    const Case cases[] = {{0, 1}, {3, 3}, {9, 5}};
    // The count must not be zero here, because a mission with nothing to kill gets one zeal star
    // whatever the script says.
    Mission().SetPotentialEnemyCount(10);
    for (const Case& c : cases)
    {
        // The same number serves as completion seconds and as kills, so one row checks both kinds
        // of star.
        Mission().SetComplete(c.result);
        Mission().SetKillCount(c.result);
        EXPECT_EQ(m_state.GetSpeedStars(&Mission()), c.stars) << c.result;
        EXPECT_EQ(m_state.GetZealStars(&Mission()), c.stars) << c.result;
    }
    // The kill count is still 9 from the last case, which would otherwise give five stars.
    Mission().SetPotentialEnemyCount(0);  // nothing to kill: one zeal star
    EXPECT_EQ(m_state.GetZealStars(&Mission()), 1);
    // Zero lies outside the range of one to five and stands for having no mission at all.
    EXPECT_EQ(m_state.GetSpeedStars(nullptr), 0);
    Mission().SetSkipped(true);
    EXPECT_EQ(m_state.GetSpeedStars(&Mission()), 5);
}

TEST_F(CampaignMissionTest, ResilienceFollowsTheShareOfOwnedSquadsThatFell)
{
    // Holds the blueprints of the squads given an owner, in squad order, so that they can be made
    // to fall one after another below.
    std::vector<const PropertyBagGroup*> owned;
    for (int32_t i = 0; i < m_state.GetSquadCount(); ++i)
    {
        CampaignSquad& squad = *m_state.GetSquad(i);
        if (!squad.IsSkippedByDeployment())
        {
            // Owners alternate between host and client, and the second argument numbers the squads
            // 0, 1 and 2. Squads of both owners must count as owned.
            squad.SetOwner(
                owned.size() % 2 == 0 ? CampaignSquad::OwnerHost : CampaignSquad::OwnerClient,
                static_cast<int32_t>(owned.size()));
            owned.push_back(squad.GetEffectiveBlueprint());
        }
    }
    // The star table below is worked out in thirds, so it holds only for exactly three owned
    // squads.
    ASSERT_EQ(owned.size(), 3u);
    ASSERT_EQ(m_state.CountOwnedSquads(), 3);
    // Five stars times the share still standing: with one of three fallen, 5 * 2 / 3 = 3.33 gives
    // 3. With none standing the result is raised to 1.
    const int32_t stars[] = {5, 3, 1, 1};  // trunc(5), trunc(3.33), trunc(1.67), 0 -> 1
    // The first pass has nobody fallen, and each later one adds a single name. A repeated
    // blueprint would add no entry, so the table counts on three different ones.
    for (size_t fallen = 0; fallen <= owned.size(); ++fallen)
    {
        if (fallen > 0)
        {
            m_state.RecordUnconsciousSquad(owned[fallen - 1]);
        }
        EXPECT_EQ(m_state.GetResilienceStars(&Mission()), stars[fallen]) << fallen;
    }
    EXPECT_EQ(m_state.GetResilienceStars(nullptr), 0);
    m_state.GetSquad(0)->SetOwner(CampaignSquad::OwnerNone, -1);
    EXPECT_EQ(m_state.CountOwnedSquads(), 2);
}

// The sample campaign starts with one deployment left of the three a day: only the last two
// bounds can still be earned.
TEST_F(CampaignMissionTest, ExtraDeploymentsFollowTheBoundsUpToTheDailyMaximum)
{
    ASSERT_EQ(m_state.GetDeploymentsToday() + m_state.GetDeployCountRemaining(), 1);
    EXPECT_EQ(m_state.GetMaxDeploymentsPerDay(), 3);
    std::vector<int32_t> bounds;
    m_state.GetExtraDeploymentBounds(bounds);
    // One deployment of three leaves room for two more, so the lowest bound, 5, is left out of the
    // list.
    EXPECT_EQ(bounds, (std::vector<int32_t>{10, 16}));
    struct Case
    {
        int32_t score;
        int32_t extra;
    };
    // A score of 5 earns nothing because that bound is no longer on offer. Reaching a bound is
    // enough: 10 earns the first extra deployment, 15 is still one short of the second, and 16
    // earns it.
    const Case cases[] = {{0, 0}, {5, 0}, {10, 1}, {15, 1}, {16, 2}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(m_state.CountExtraDeployments(c.score), c.extra) << c.score;
    }
}

TEST_F(CampaignMissionTest, AwardedStarsAddToTheTotals)
{
    // Four seconds and two kills become four speed and two zeal stars through the script. The
    // totals are compared as they are, so they must start at zero.
    Mission().SetComplete(4);
    Mission().SetPotentialEnemyCount(10);
    Mission().SetKillCount(2);
    m_state.AwardStars(&Mission());
    EXPECT_EQ(m_state.GetTotalSpeedStarsEarned(), 4);
    EXPECT_EQ(m_state.GetTotalZealStarsEarned(), 2);
    // The expected value comes from the getter, since no squad's owner is set here and the share
    // depends on the loaded profile.
    EXPECT_EQ(m_state.GetTotalResilienceStarsEarned(), m_state.GetResilienceStars(&Mission()));
}
// The first mission of the sample campaign, rewarding 100 experience, is completed fast and
// with every kill: the star score of 5 + 5 + resilience + 8 is limited to 15, short of the
// second extra-deployment bound of 16.
TEST_F(CampaignMissionTest, ACompletedMissionPaysItsRewardsAndBecomesHistory)
{
    const std::string path = "/campaign/xp2_ordovar/missions/ash_fields_vigil.lua";
    std::string script = testsupport::ReadFile(testsupport::SampleDataFolder() + path);
    const size_t at = script.find("experience = 400");
    ASSERT_NE(at, std::string::npos);
    // 16 is the length of the text searched for, so exactly that text is replaced and the rest of
    // the script stays as it was.
    script.replace(at, 16, "experience = 100");
    // The leading slash is dropped because the folder takes relative paths, as in SetUp.
    m_folder.Write(path.substr(1), script);
    // The fixture's state was loaded before the changed script was written, so a new one is needed
    // to see the reward of 100.
    CampaignState state{nullptr, nullptr, true};
    ASSERT_TRUE(state.LoadProfileTables("data:campaign/xp2_ordovar/default_profile/"));
    state.Update();  // the first day begins, as when the campaign is first shown
    ASSERT_EQ(state.GetDayState(), CampaignState::kDayStateMiddle);
    const int32_t missions = state.GetActiveMissionCount();
    state.SetCurrentMission(0);
    CampaignMission& mission = *state.GetCurrentMission();
    ASSERT_STREQ(mission.GetId(), "ash_fields_vigil");
    ASSERT_EQ(mission.GetRewardExperience(), 100);
    // Five kills of five in five seconds give five zeal and five speed stars through the script.
    mission.SetPotentialEnemyCount(5);
    mission.SetKillCount(5);
    mission.SetComplete(5);
    // One fallen squad makes the survivor count in the history entry differ from the squad count.
    state.RecordUnconsciousSquad(state.GetSquad(0)->GetEffectiveBlueprint());
    // These values are read before the results are processed, because the rewards are checked as
    // differences from them.
    const int32_t available = state.CountAvailableSquads();
    const int32_t xpBefore = state.GetTotalXPEarned();
    const int32_t remaining = state.GetDeployCountRemaining();
    const PropertyBagGroup* pauldron = Blueprint("wargear\\wargear\\slate_pauldron");
    // Counts the pauldrons in the inventory of their own wargear type. The state is captured by
    // reference, so the second call sees what the processing added.
    const auto pauldrons = [&]
    {
        int32_t count = 0;
        const int32_t type = GetWargearType(pauldron);
        for (int32_t i = 0; i < state.GetInventoryCount(type); ++i)
        {
            const WargearItemEntry* item = state.GetInventoryItem(type, i);
            count += item != nullptr && item->m_PBG == pauldron ? 1 : 0;
        }
        return count;
    };
    const int32_t pauldronsBefore = pauldrons();

    testsupport::TraceCapture trace("CAMPAIGNSTATE: ");
    state.ProcessMissionResults();
    // The mission's 100 and the script's 25.7 come to 125 whole points for each available squad.
    EXPECT_EQ(state.GetTotalXPEarned() - xpBefore, 125 * available);
    EXPECT_EQ(trace.Count("Completed mission: ash_fields_vigil"), 1u);
    EXPECT_EQ(trace.Count("Rewarded unlocked squads with: 125 XP"), 1u);
    EXPECT_EQ(trace.Count("Player killed 5 enemy entities out of a possible 5"), 1u);
    EXPECT_EQ(trace.Count("Changed to planet: "), 1u);  // the mission's planet, updated again
    EXPECT_EQ(state.GetTotalSpeedStarsEarned(), 5);
    EXPECT_EQ(state.GetTotalZealStarsEarned(), 5);
    EXPECT_EQ(state.GetDeployCountRemaining(), remaining + 1);
    EXPECT_EQ(pauldrons(), pauldronsBefore + 1);  // the guaranteed reward
    ASSERT_EQ(state.GetCompletedMissionCount(), 1);
    const MissionHistoryEntry& entry = *state.GetCompletedMission(0);
    EXPECT_STREQ(entry.GetId(), "ash_fields_vigil");
    EXPECT_EQ(entry.GetXPAwarded(), 125);
    EXPECT_EQ(entry.GetSquadCount(), state.GetSquadCount());
    // The squad recorded as unconscious above is the one that did not survive.
    EXPECT_EQ(entry.GetSquadSurvivalCount(), state.GetSquadCount() - 1);
    EXPECT_EQ(state.GetActiveMissionCount(), missions - 1);
    EXPECT_FALSE(state.IsMissionActive("ash_fields_vigil"));
    EXPECT_TRUE(state.GetUnconsciousSquads().empty());
    EXPECT_EQ(state.GetDeployedMissionIndex(), -1);
}

TEST_F(CampaignMissionTest, AFailedMissionIsReportedAndStaysOnOffer)
{
    const int32_t missions = m_state.GetActiveMissionCount();
    m_state.RecordPlayerLost(1000);
    testsupport::TraceCapture trace("CAMPAIGNSTATE: ");
    m_state.ProcessMissionResults();
    EXPECT_EQ(trace.Count("Failed mission: ash_fields_vigil"), 1u);
    EXPECT_EQ(m_state.GetActiveMissionCount(), missions);  // not a defend mission
    // The mission can be played again: its failed mark is gone, while the fail count keeps the
    // attempt.
    EXPECT_FALSE(m_state.GetActiveMission(0)->IsFailed());
    EXPECT_EQ(m_state.GetActiveMission(0)->GetFailCount(), 1);
    EXPECT_EQ(m_state.GetCompletedMissionCount(), 0);
    EXPECT_EQ(m_state.GetDeployedMissionIndex(), -1);
}
}  // namespace

// The set-up script's campaign mission: the scenarios it refuses, each leaving the match
// description as it was, and the sample campaign's first mission with its single-player
// campaign match description; then that mission won, settled in the campaign hub and saved,
// and the save reloaded by a new campaign manager.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "apptestfolder.h"
#include "engine/localizer/localizer.h"
#include "engine/platform/clock.h"
#include "engine/platform/time.h"
#include "engine/velloc/velloc.h"
#include "game/game/src/app/campaignhubsettle.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/app/lua/setupscript.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignmission.h"
#include "game/gamemod/campaign/campaignsquad.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/campaign/campaigntestsupport.h"
#include "game/gamemod/campaign/missionhistoryentry.h"
#include "shared/network/internal/interfaces/accountinterface.h"

using ::testing::HasSubstr;

namespace
{
// Fills in path, slot limit and display name, and leaves the rest of the entry at its defaults.
// The last part of the path is the name scripts pass to SetGameSinglePlayer, and the slot limit
// decides whether the mission is accepted and how many players it gets.
ScenarioInfo CampaignScenario(const char* path, int32_t players, const char16_t* name)
{
    ScenarioInfo scenario;
    scenario.SetPath(path);
    scenario.SetMaxPlayers(players);
    scenario.SetName(name);
    return scenario;
}

// A display name longer than a session name keeps.
constexpr const char16_t* kLongName =
    u"The Vigil on Ashen Ridge, Where the Ash Falls Until the Dawn Comes";

class SetupScriptCampaignTest : public AppTestFolder
{
protected:
    void SetUp() override
    {
        AppTestFolder::SetUp();
        // A fatal failure here or below makes GoogleTest skip the test body, but TearDown still
        // runs.
        ASSERT_TRUE(m_data.IsLoaded());
        std::string error;
        ASSERT_TRUE(
            Localizer::ResLoad(testsupport::SampleDataFolder() + "/../Locale/english", &error))
            << error;
        // The campaign saves' user storage, as the program gives it.
        Net::SetLocalAccountFolder(m_root / "user" / "Campaign");
        // Has to come before any Run call: the scripts find SetGameSinglePlayer in m_state through
        // this registration.
        m_setup.Register(m_state);
        // The list holds one entry for each outcome: two playable missions, one with zero slots,
        // and quiet_ford, which has enough slots but no campaign mission behind it.
        m_setup.SetScenarioList(
            WorldManager::ScenarioList::Campaign,
            {CampaignScenario("Data:Maps/Campaign/ash_fields_vigil", 3, kLongName),
             CampaignScenario("Data:Maps/Campaign/empty_ridge", 0, u"Empty Ridge"),
             CampaignScenario("Data:Maps/Campaign/quiet_ford", 2, u"Quiet Ford"),
             CampaignScenario("Data:Maps/Campaign/ember_ford_hold", 2, u"Ember Ford")});
        m_setup.SetPhase(SetupScript::kPhaseBefore);
        // A description set up before: a refused call must leave it so.
        m_info.SetGameType(GT_SINGLEPLAYER_SKIRMISH);
        m_info.SetSessionName(u"before");
    }
    void TearDown() override
    {
        // The manager is shared through Instance(), so it would otherwise carry one test's
        // campaign into the next. Some tests have already destroyed it by this point.
        CampaignManager::Destroy();
        Net::SetLocalAccountFolder({});
        Localizer::ResUnload();
        AppTestFolder::TearDown();
    }

    // Returns an empty string when the script ran and the Lua error text when it did not, so
    // comparing with "" prints the actual error on failure.
    std::string Run(const std::string& text)
    {
        return m_state.RunString(text.c_str(), false) ? std::string() : m_state.GetLastError();
    }

    // Declaration order matters: members are built from top to bottom and destroyed in reverse, so
    // m_setup, which writes to m_info, is created after it and goes away before it.
    testsupport::SampleCampaignData m_data{true};
    GameInfo m_info;
    Velloc m_state{"campaign setup test", false};
    SetupScript m_setup{m_info, nullptr};
};

// The rows share one fixture without a reset, so a change leaked by one refused call also shows up
// in the rows after it.
TEST_F(SetupScriptCampaignTest, RefusedMissionsLeaveTheDescriptionAsItWas)
{
    struct Case
    {
        const char* mission;
        const char* error;
    };
    // The rows follow the three reasons for refusal: not in the scenario list, listed with no
    // player slots, and listed with slots but unknown to the campaign. The double space in the
    // second message is part of the expected text.
    const Case cases[] = {
        {"nowhere", "scripted front-end - invalid SP scenario (nowhere)"},
        {"empty_ridge",
         "scripted front-end -  invalid SP scenario (empty_ridge) - doesn't have enough player "
         "slots"},
        {"quiet_ford", "scripted front-end - no campaign mission named 'quiet_ford'"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mission);
        // A mission accepted by mistake fails here too, because Run then returns an empty string,
        // which cannot contain the message.
        EXPECT_THAT(Run(std::string("SetGameSinglePlayer('") + c.mission + "')"),
                    HasSubstr(c.error));
        EXPECT_EQ(m_info.GetGameType(), GT_SINGLEPLAYER_SKIRMISH);
        EXPECT_EQ(m_info.GetSessionName(), u"before");
        EXPECT_TRUE(m_info.GetMissionKey().empty());
    }
}

TEST_F(SetupScriptCampaignTest, SampleMissionGivesTheCampaignMatchDescription)
{
    // The upper-case argument checks that the lookup ignores case; the file name and mission key
    // below are still expected in lower case.
    ASSERT_EQ(Run("SetGameSinglePlayer('ASH_FIELDS_VIGIL')"), "");

    EXPECT_EQ(m_info.GetGameType(), GT_SINGLEPLAYER_CAMPAIGN);
    EXPECT_EQ(m_info.GetScenarioInfo().GetFileName(), "ash_fields_vigil");
    // The display name has 66 characters and the session name keeps the first 47, so it ends in
    // the middle of a word: "...the Ash Falls U".
    EXPECT_EQ(m_info.GetSessionName(), std::u16string(kLongName).substr(0, 47));
    // The usual text form of a GUID: 32 hex digits and 4 hyphens. Only the length is checked.
    EXPECT_EQ(m_info.GetGuid().size(), 36u);
    EXPECT_EQ(m_info.GetSyncCheckLevel(), 2);
    EXPECT_EQ(m_info.GetGameDifficulty(), 1u);
    EXPECT_EQ(m_info.GetMissionKey(), "ash_fields_vigil");
    // The scenario's limit of 3 gives one human in slot 0 and computers in slots 1 and 2. The
    // check is fatal because the lines below index those slots.
    ASSERT_EQ(m_info.GetPlayerCount(), 3u);
    const GameInfo::PlayerInfo& human = m_info.GetPlayer(0);
    EXPECT_EQ(human.kind, GameInfo::LocalHuman);
    EXPECT_TRUE(human.ready);
    EXPECT_EQ(human.team, 0u);
    EXPECT_EQ(human.name, u"Local Human");  // no current profile
    for (size_t i = 1; i < 3; ++i)
    {
        const GameInfo::PlayerInfo& computer = m_info.GetPlayer(i);
        EXPECT_EQ(computer.kind, GameInfo::LocalComputer);
        // The slot index becomes a single digit, so slot 1 is "Computer 1" and slot 2 is "Computer
        // 2". Adding to u'0' works only up to 9.
        EXPECT_EQ(computer.name, u"Computer " + std::u16string(1, char16_t(u'0' + i)));
        // Team equals slot index, which puts each player on a team of its own.
        EXPECT_EQ(computer.team, i);
        EXPECT_EQ(computer.computerDifficulty, 0u);
        EXPECT_TRUE(computer.raceName.empty());
        EXPECT_TRUE(computer.ready);
    }

    // The smoke-test campaign is current with the mission deployed and its squads owned.
    const CampaignManager* manager = CampaignManager::Instance();
    ASSERT_NE(manager, nullptr);
    EXPECT_STREQ(manager->GetCurrentCampaignKey(), "xp2_ordovar");
    const CampaignState* state = manager->GetCurrentState();
    ASSERT_NE(state, nullptr);
    ASSERT_NE(state->GetCurrentMission(), nullptr);
    EXPECT_STREQ(state->GetCurrentMission()->GetId(), "ash_fields_vigil");
    EXPECT_TRUE(state->IsSquadSelectionComplete());
}

TEST_F(SetupScriptCampaignTest, AMissionNotOnTheMapYetIsPlacedOnItsLocation)
{
    // Starting the first mission makes the campaign current, so there is a state in which to look
    // for the ford.
    ASSERT_EQ(Run("SetGameSinglePlayer('ash_fields_vigil')"), "");
    CampaignState* state = CampaignManager::Instance()->GetCurrentState();
    ASSERT_NE(state, nullptr);
    const CampaignMission* before = state->FindMission("ember_ford_hold");
    bool active = false;
    for (int32_t n = 0; n < state->GetActiveMissionCount(); ++n)
    {
        active = active || state->GetActiveMission(n) == before;
    }
    // Guards the premise: if the ford were active already, the second call would prove nothing
    // about placing it. The null test keeps an unknown mission from matching a null active entry.
    ASSERT_FALSE(active && before != nullptr) << "the sample places the ford on day 1 already";

    ASSERT_EQ(Run("SetGameSinglePlayer('ember_ford_hold')"), "");
    // Fetched again, so the checks do not depend on the pointer taken before the second call.
    state = CampaignManager::Instance()->GetCurrentState();
    ASSERT_NE(state->GetCurrentMission(), nullptr);
    EXPECT_STREQ(state->GetCurrentMission()->GetId(), "ember_ford_hold");
    EXPECT_EQ(m_info.GetMissionKey(), "ember_ford_hold");
}

TEST_F(SetupScriptCampaignTest, WonMissionSettledAndSavedReloadsWithItsResult)
{
    ASSERT_EQ(Run("SetGameSinglePlayer('ash_fields_vigil')"), "");
    CampaignManager* manager = CampaignManager::Instance();
    ASSERT_NE(manager, nullptr);
    CampaignState& state = *manager->GetCurrentState();
    // The mission as the session plays it: deployed at the start, completed by its script
    // after 24 seconds, over at its end; then the hub settles it.
    manager->OnDeploy(false);
    CampaignMission& mission = *state.GetCurrentMission();
    // Worked out before the mission is completed and settled, so the expected value comes from the
    // state the settlement starts with. The same sum is later expected in the history entry.
    const int32_t reward = mission.GetRewardExperience() + state.GenerateMissionRewardXP(&mission);
    const int32_t squads = state.CountOwnedSquads();
    mission.SetComplete(24);
    manager->OnMissionOver();
    const CampaignSettlement settled = SettleCampaignMission(manager);
    ASSERT_TRUE(settled.settled);
    EXPECT_EQ(settled.mission, "ash_fields_vigil");
    EXPECT_TRUE(settled.won);
    EXPECT_EQ(settled.completionSeconds, 24);
    EXPECT_EQ(settled.squadsGivenExperience, squads);
    EXPECT_EQ(settled.experiencePerSquad, reward);
    // Copied by value, because the state these squads belong to does not outlive the Destroy call
    // below.
    std::vector<float> experience;
    for (int32_t i = 0; i < state.GetSquadCount(); ++i)
    {
        experience.push_back(state.GetSquad(i)->GetExperience());
    }
    EXPECT_GT(settled.dayAfter, settled.dayBefore);
    EXPECT_EQ(settled.saveFile, "campaign_smoketest_0.sav");
    EXPECT_TRUE(settled.readBackEqual);
    EXPECT_THAT(settled.Describe(), HasSubstr("xp2_ordovar mission ash_fields_vigil won (24 s)"));

    // A new manager reads the save back: the new day, the experience and the history entry.
    CampaignManager::Destroy();
    CampaignManager reader;
    const std::unique_ptr<CampaignState> loaded =
        reader.LoadStateFromUserFile(settled.saveFile, false);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetDay(), settled.dayAfter);
    // Fatal, so that the loop below stays within the recorded values.
    ASSERT_EQ(loaded->GetSquadCount(), static_cast<int32_t>(experience.size()));
    for (int32_t i = 0; i < loaded->GetSquadCount(); ++i)
    {
        // Compared exactly, with no tolerance: the save must give back the same float.
        EXPECT_EQ(loaded->GetSquad(i)->GetExperience(), experience[static_cast<size_t>(i)]);
    }
    ASSERT_EQ(loaded->GetCompletedMissionCount(), 1);
    const MissionHistoryEntry* entry = loaded->GetCompletedMission(0);
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->GetId(), "ash_fields_vigil");
    // The entry carries the day the mission was fought, while the loaded campaign itself already
    // stands at dayAfter.
    EXPECT_EQ(entry->GetDayCompletedOn(), settled.dayBefore);
    EXPECT_EQ(entry->GetCompletionSeconds(), 24);
    EXPECT_EQ(entry->GetXPAwarded(), reward);
    EXPECT_EQ(entry->GetSquadCount(), squads);
}

// A clock whose calendar second turns once, at its n-th reading.
class TurningClock : public Plat::VirtualClock
{
public:
    // A fixed starting second keeps the readings independent of the real time.
    explicit TurningClock(int turnAt) : m_turnAt(turnAt) { SetCalendarSeconds(1900000000); }
    int64_t CalendarSeconds() override
    {
        // The count goes up before the comparison, so the first reading is number 1. With turnAt
        // 3, readings 1 and 2 give 1900000000, and the third and all later ones give 1900000001.
        // The qualified base call avoids recursing into this override.
        return VirtualClock::CalendarSeconds() + (++m_reads >= m_turnAt ? 1 : 0);
    }

private:
    int m_turnAt;
    int m_reads = 0;
};

// Every saved record carries the second it was written in: the settlement's read-back check
// compares the saved fields, wherever the second turns while the hub saves and checks.
TEST_F(SetupScriptCampaignTest, ReadBackHoldsWhenTheSecondTurnsDuringTheCheck)
{
    // Moves the turn one reading later each round. At 1 every reading already has the later
    // second; at higher values the turn falls between two readings, provided the settlement reads
    // the clock that often.
    for (int turnAt = 1; turnAt <= 8; ++turnAt)
    {
        SCOPED_TRACE(turnAt);
        ASSERT_EQ(Run("SetGameSinglePlayer('ash_fields_vigil')"), "");
        CampaignManager* manager = CampaignManager::Instance();
        ASSERT_NE(manager, nullptr);
        manager->OnDeploy(false);
        manager->GetCurrentState()->GetCurrentMission()->SetComplete(24);
        manager->OnMissionOver();
        // Created only after the mission is over, so the count starts with the settlement's own
        // readings and not with those of the set-up.
        TurningClock clock(turnAt);
        Plat::Time::SetClock(&clock);
        const CampaignSettlement settled = SettleCampaignMission(manager);
        // Must be undone before the round ends, since the clock is a local whose address would
        // otherwise stay installed. No fatal check stands between the two SetClock calls, so this
        // line is not skipped by one.
        Plat::Time::SetClock(nullptr);
        EXPECT_TRUE(settled.readBackEqual);
        // Drops the settled campaign so that the next round starts the mission afresh.
        CampaignManager::Destroy();
    }
}
}  // namespace

// The library "campaign_vesk" over the sample campaign's default profile, called from the
// world's scenario state: reads answer at once, changes wait for the simulation-frame tasks,
// failing tasks are traced and dropped, and a missing campaign manager is a fatal script error.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../campaign/campaigntestsupport.h"
#include "engine/localizer/localizer.h"
#include "game/gamemod/campaign/campaignlocation.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignmission.h"
#include "game/gamemod/campaign/campaignsquad.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/campaign/campaignstratagem.h"
#include "game/gamemod/scripting/campaignvesk.h"
#include "game/gamemod/scripting/scriptfatalerror.h"
#include "scriptworldtest.h"
#include "shared/assist/taskinterface.h"
#include "support/contentcapture.h"
#include "support/queuedtasks.h"
#include "support/tracecapture.h"

namespace
{
constexpr const char* kProfile = "data:campaign/xp2_ordovar/default_profile/";
constexpr const char* kQuarryLine = "sbps\\\\ordovar\\\\quarry_line";  // as written in Lua

// Fixture that pairs a script world with a campaign state loaded straight from the default
// profile. Tests change things by running Lua, then call m_tasks.RunAll to stand for the next
// simulation frame.
class CampaignVeskTest : public ScriptWorldTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_data.IsLoaded());
        MakeWorld(64.0f, {CampaignVesk::kName});
        // Tasks sent through the session now stay in m_tasks, so a test decides when they run and
        // can look at the state in between.
        ModGameInterface::Instance()->SetTaskInterface(&m_tasks);
        // Collects the fatal texts for comparison. The handler captures this fixture, so TearDown
        // has to remove it.
        SetFatalScriptErrorHandler([this](const std::string& text) { m_fatal.push_back(text); });
        CampaignManager::Create();
        auto state = std::make_unique<CampaignState>(nullptr, nullptr, true);
        // Taken before the move below, which leaves the local pointer empty.
        m_state = state.get();
        // The tables are loaded before the state is made current, so the manager does not receive
        // a state whose loading failed.
        ASSERT_TRUE(m_state->LoadProfileTables(kProfile));
        CampaignManager::Instance()->SetCurrentState(std::move(state));
    }
    void TearDown() override
    {
        // The campaign goes before the world that the base class tears down, and while the fatal
        // handler is still in place.
        CampaignManager::Destroy();
        SetFatalScriptErrorHandler({});
        ScriptWorldTest::TearDown();
    }

    // The value of a Lua expression as text (tostring).
    std::string Eval(const std::string& expression)
    {
        // The value travels through the Lua global "result", which each call overwrites. tostring
        // needs an argument, so a function that returns nothing must be put in its own
        // parentheses, which turn no value into one nil.
        const std::string error = Run("result = tostring(" + expression + ")");
        if (!error.empty())
        {
            return "error: " + error;
        }
        Velloc& state = m_world->GetVesk()->GetState();
        std::string out;
        state.GetString("result", out);
        return out;
    }
    // Deploys the first active mission; its location.
    CampaignLocation& Deploy()
    {
        m_state->SetCurrentMission(0);
        // Tests that call this rely on the sample having an active mission at index 0.
        EXPECT_NE(m_state->GetCurrentMission(), nullptr);
        return *m_state->GetCurrentMission()->GetLocation();
    }

    testsupport::SampleCampaignData m_data;
    testsupport::CampaignDataFolder m_folder;
    testsupport::QueuedTasks m_tasks;  // the session's: tasks wait until the next frame
    std::vector<std::string> m_fatal;
    // The manager owns the state; the pointer is no longer valid after CampaignManager::Destroy.
    CampaignState* m_state = nullptr;
};

TEST_F(CampaignVeskTest, SquadAtOutsideTheListReportsAndGivesAnEmptyTable)
{
    const std::string count = std::to_string(m_state->GetSquadCount());
    ASSERT_EQ(Eval("Campaign_GetSquadCount()"), count);
    // Valid indexes run from 0 to the count less one, so -1 and the count are the nearest bad ones
    // on each side.
    for (const std::string& index : {std::string("-1"), count})
    {
        // Emptied on each pass, so the comparison below proves exactly one report per bad call.
        // The script itself goes on with an empty table.
        m_fatal.clear();
        EXPECT_EQ(Eval("next(Campaign_GetSquadAt(" + index + "))"), "nil") << index;
        EXPECT_EQ(m_fatal, std::vector<std::string>{"FATAL Vesk Error running "
                                                    "Campaign_GetSquadAt(index) function.  Index "
                                                    "is out of bounds."})
            << index;
    }
    m_fatal.clear();
    EXPECT_EQ(Eval("Campaign_GetSquadAt(1).sbp"), "sbps\\ordovar\\quarry_line");
    EXPECT_EQ(Eval("Campaign_GetSquadAt(1).experience"), "150");
    EXPECT_EQ(Eval("Campaign_GetSquadAt(0).inventory.armor"), "wargear\\wargear\\slate_pauldron");
    // An empty slot is an empty string and not nil. Comparing inside Lua keeps the two apart.
    EXPECT_EQ(Eval("Campaign_GetSquadAt(0).inventory.weapon_2 == ''"), "true");
    EXPECT_EQ(Eval("Campaign_GetSquadAt(0).leveling.stamina"), "1");
    EXPECT_EQ(Eval("Campaign_GetSquadAt(1).ui_data.squad_tab_index"), "1");
    EXPECT_TRUE(m_fatal.empty());
}

TEST_F(CampaignVeskTest, ALockChangeIsSeenOnlyAfterTheFrameTasksRan)
{
    testsupport::TraceCapture trace("Squad sbps");
    EXPECT_EQ(Eval("Campaign_GetSquadAt(1).locked"), "false");
    EXPECT_EQ(Run(std::string("Campaign_SetSquadLocked('") + kQuarryLine + "', true)"), "");
    EXPECT_EQ(Eval("Campaign_GetSquadAt(1).locked"), "false");  // the same step
    m_tasks.RunAll();
    EXPECT_EQ(Eval("Campaign_GetSquadAt(1).locked"), "true");  // the next step
    // One line in total: queuing the change traces nothing, and the trace comes when the task
    // runs.
    EXPECT_EQ(trace.Lines(), std::vector<std::string>{"Squad sbps\\ordovar\\quarry_line locked"});
}

TEST_F(CampaignVeskTest, EveryChangingFunctionQueuesAFrameTask)
{
    CampaignLocation& location = Deploy();
    CampaignMission& mission = *m_state->GetCurrentMission();
    // A known start for the cases below, which run in order: 10 + 5 gives 15, and the next case
    // then sets 3.
    mission.SetPotentialEnemyCount(10);
    const std::string ebp = location.stratagems[0].m_PBG->GetFilename();
    std::string luaEbp;
    // The filename has single backslashes, which a Lua literal would take as escapes, so each is
    // doubled before the name goes into the chunk.
    for (char c : ebp)
    {
        luaEbp += c == '\\' ? std::string("\\\\") : std::string(1, c);
    }
    struct Case
    {
        std::string call;
        std::function<bool()> changed;
    };
    // Each check has to be false before its call, or the test could not tell a queued change from
    // one made at once. The squad cases come after Campaign_SetComplete, so they also show that a
    // completed campaign still accepts those changes.
    const Case cases[] = {
        {"Campaign_SetDeployedMissionComplete()", [&] { return mission.IsComplete(); }},
        {"Campaign_SetStratagemThreatened('" + luaEbp + "', true)",
         [&] { return location.stratagems[0].m_Threatened; }},
        {"Campaign_ModifyPotentialEnemyCount(5)",
         [&] { return mission.GetPotentialEnemyCount() == 15; }},
        {"Campaign_SetPotentialEnemyCount(3)",
         [&] { return mission.GetPotentialEnemyCount() == 3; }},
        {"Campaign_SetComplete()", [&] { return m_state->IsComplete(); }},
        {std::string("Campaign_SetSquadLocked('") + kQuarryLine + "', true)",
         [&] { return m_state->GetSquad(1)->IsLocked(); }},
        {std::string("Campaign_SetSquadOwner('") + kQuarryLine + "', 0)",
         [&] { return m_state->GetSquad(1)->GetOwner() == 0; }},
    };
    for (const Case& c : cases)
    {
        // Forgets the channel of the previous case, so that the comparison below stands for one
        // task from this call alone.
        m_tasks.channels.clear();
        ASSERT_EQ(Run(c.call), "") << c.call;
        EXPECT_FALSE(c.changed()) << c.call;
        EXPECT_EQ(m_tasks.channels, std::vector<int>{TaskInterface::TC_SimulationFrame}) << c.call;
        m_tasks.RunAll();
        EXPECT_TRUE(c.changed()) << c.call;
    }
    EXPECT_TRUE(m_fatal.empty());
}

TEST_F(CampaignVeskTest, SquadOwnerCallsThatChangeNothingQueueNothing)
{
    // Empty names, owners outside the accepted range and an unknown squad are turned away when the
    // script calls, before a task exists. This differs from an unknown stratagem name, which fails
    // later inside its task.
    for (const std::string& call :
         {std::string("Campaign_SetSquadOwner('', 1)"),
          std::string("Campaign_SetSquadOwner('") + kQuarryLine + "', 4)",
          std::string("Campaign_SetSquadOwner('") + kQuarryLine + "', -1)",
          std::string("Campaign_SetSquadOwner('sbps\\\\nobody', 1)"),
          std::string("Campaign_SetStratagemThreatened('', true)")})
    {
        ASSERT_EQ(Run(call), "") << call;
        EXPECT_EQ(m_tasks.Pending(), 0u) << call;
    }
    // Offline the guest's owner is the host.
    ASSERT_EQ(Run(std::string("Campaign_SetSquadOwner('") + kQuarryLine + "', 0)"), "");
    // The squad is first given to owner 0, so that the request for OwnerClient starts from a known
    // owner. It must end at OwnerHost again.
    m_tasks.RunAll();
    ASSERT_EQ(Run(std::string("Campaign_SetSquadOwner('") + kQuarryLine + "', OwnerClient)"), "");
    m_tasks.RunAll();
    EXPECT_EQ(m_state->GetSquad(1)->GetOwner(), CampaignSquad::OwnerHost);
}

TEST_F(CampaignVeskTest, AFailingTaskIsTracedAndDroppedAndTheNextOneRuns)
{
    Deploy();
    testsupport::TraceCapture trace("campaign_vesk - ");
    // Both calls stand in one chunk, so both tasks are waiting before either runs. That shows the
    // failure of the first does not take the second with it.
    ASSERT_EQ(Run("Campaign_SetStratagemThreatened('ebps\\\\nowhere', true); "
                  "Campaign_SetComplete()"),
              "");
    m_tasks.RunAll();
    EXPECT_EQ(trace.Lines(),
              std::vector<std::string>{"campaign_vesk - Campaign_SetStratagemThreatened failed: "
                                       "Unable to find stratagem ebp given: ebps\\nowhere"});
    EXPECT_TRUE(m_state->IsComplete());
    for (const CampaignStratagem& stratagem :
         m_state->GetCurrentMission()->GetLocation()->stratagems)
    {
        EXPECT_FALSE(stratagem.m_Threatened);
    }
}

TEST_F(CampaignVeskTest, WithoutAManagerTheFunctionsReportAndAnswerTheirDefault)
{
    // This frees the state as well, so m_state must not be used from here on. TearDown calls
    // Destroy once more, which therefore has to cope with there being no manager.
    CampaignManager::Destroy();
    struct Case
    {
        const char* expression;
        const char* result;
        bool reported;
    };
    // The third column tells whether the call itself reports a fatal error; some functions answer
    // their default silently. Campaign_SetComplete returns nothing, so its inner parentheses give
    // tostring the nil it needs.
    const Case cases[] = {
        {"Campaign_GetSquadCount()", "0", true},
        {"next(Campaign_GetSquadAt(0))", "nil", true},
        {"Campaign_GetMissionTypePlayCount(7)", "0", true},
        {"Campaign_GetName()", "", true},
        {"Campaign_GetCampaignID()", "nil", false},
        {"Campaign_GetCampaignDifficulty()", "-1", false},
        {"Campaign_IsArmyBuilderEnabled()", "false", false},
        {"Campaign_IsCoop()", "false", false},
        {"(Campaign_SetComplete())", "nil", false},  // reported when its task runs
    };
    for (const Case& c : cases)
    {
        m_fatal.clear();
        EXPECT_EQ(Eval(c.expression), c.result) << c.expression;
        EXPECT_EQ(m_fatal.size(), c.reported ? 1u : 0u) << c.expression;
    }
    // The task queued by Campaign_SetComplete is still waiting. With the list emptied, the one
    // text expected below can come only from that task.
    m_fatal.clear();
    m_tasks.RunAll();
    EXPECT_EQ(m_fatal, std::vector<std::string>{CampaignVesk::kNoManagerText});
}

TEST_F(CampaignVeskTest, CountsAndKeyedLists)
{
    int32_t sum = 0;
    // The type 7 in the call below is expected to answer the total over every mission kind, so the
    // sum is built here kind by kind.
    for (int32_t kind = 0; kind < CampaignState::kMissionKindCount; ++kind)
    {
        sum += m_state->GetDeployCountTotal(kind);
    }
    EXPECT_EQ(Eval("Campaign_GetMissionTypePlayCount(7)"), std::to_string(sum));
    // With -1, an empty text and 0 as arguments nothing is filtered out, so the answer equals the
    // full count of completed missions.
    EXPECT_EQ(Eval("Campaign_GetNumCompletedMissions(-1, '', 0)"),
              std::to_string(m_state->GetCompletedMissionCount()));
    const CampaignLocation& location = Deploy();
    // This list is an ordinary Lua sequence starting at 1, while the planet's owned stratagems
    // below are keyed by strings and need pairs.
    EXPECT_EQ(Eval("Campaign_GetDeployedMissionStratagems()[1].location"), location.id.data());
    EXPECT_EQ(Eval("Campaign_GetStratagems()[1].planet"), "orveth");
    EXPECT_EQ(Eval("type(next(Campaign_GetPlanetStratagemsPlayerOwns()))"), "string");
    // One sum covers four constants: if one were not defined, adding nil would raise an error and
    // Eval would give its text instead of 10.
    EXPECT_EQ(Eval("OWNER_ENEMY + GD_Legendary + Mission_Bonus + OwnerClient"), "10");
}
TEST_F(CampaignVeskTest, TheDeployedMissionsScriptDataAndItsAbsence)
{
    testsupport::ContentCapture content;
    // No mission is deployed yet, so the script gets an empty table and a content note instead of
    // an error.
    EXPECT_EQ(Eval("next(Campaign_GetDeployedMissionData())"), "nil");
    EXPECT_EQ(content.Lines(),
              std::vector<std::string>{"NOTE [4] Deployed Mission: The mission that is being "
                                       "played was not found in the campaign system"});
    ASSERT_EQ(Run("Campaign_SetDeployedMissionComplete()"), "");
    m_tasks.RunAll();  // nothing to complete: the same message
    EXPECT_EQ(content.Size(), 2u);
    Deploy();
    ASSERT_TRUE(m_state->GetCurrentMission()->HasVeskData());
    // Nested tables must arrive whole: the second check reads three levels down, with the waves
    // counted from 1.
    EXPECT_EQ(Eval("Campaign_GetDeployedMissionData().wave_count"), "3");
    EXPECT_EQ(Eval("Campaign_GetDeployedMissionData().waves[3].flank.delay"), "12");
}

TEST_F(CampaignVeskTest, SetupPlayersNamesTheSlotsAndGivesTheirTeams)
{
    // Adds six players, so that slot 6, the last one checked below, is filled.
    for (uint32_t id = kFirst + 1; id < kFirst + 7; ++id)
    {
        ASSERT_TRUE(m_world->AddPlayer(m_world->CreateModPlayer(id)));
    }
    Deploy();
    // Read after Deploy, because the entries belong to the deployed mission; at(0) throws if it
    // has none.
    const MissionPlayerEntry& enemy = m_state->GetCurrentMission()->GetNonHumanPlayers().at(0);
    ASSERT_EQ(Run("Campaign_SetupPlayers()"), "");
    const ModAlliance& alliance = m_world->GetAlliance();
    struct Case
    {
        uint32_t slot;
        std::u16string name;
        int32_t team;
    };
    // Slots 0 and 1 get the default names and team 0, and slot 2 takes the mission's first
    // non-human entry. Slot 6 is expected to end with a blank name and team 10001.
    const Case cases[] = {
        {0, Localizer::GetString(CampaignVesk::kDefaultPlayerNameIds[0]).GetText(), 0},
        {1, Localizer::GetString(CampaignVesk::kDefaultPlayerNameIds[1]).GetText(), 0},
        {2, enemy.name.GetText(), enemy.team},
        {6, u" ", 10001},
    };
    for (const Case& c : cases)
    {
        const Player* player = m_world->GetPlayerAt(c.slot);
        EXPECT_EQ(player->GetName().GetText(), c.name) << c.slot;
        // Teams are looked up by the player's id, which is not the same as the slot.
        EXPECT_EQ(alliance.GetGameTeamID(player->GetID()), c.team) << c.slot;
    }
    // The lookup goes by the id of the localized name and not by its text; an id that no player's
    // name has gives nil.
    EXPECT_EQ(Eval("Campaign_GetPlayerByName(" + std::to_string(enemy.name.GetID()) + ") == nil"),
              "false");
    EXPECT_EQ(Eval("Campaign_GetPlayerByName(1) == nil"), "true");
}
}  // namespace

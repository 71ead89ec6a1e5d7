// The squad deployment's own movie clicked through the platform's input queue, the input
// handler stack, the movie manager and the UI runtime, over the sample campaign.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomcontroller.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroommissionrewarddialog.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomsquaddeployment.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignnetwork.h"
#include "game/gamemod/campaign/campaignsquad.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/campaign/campaigntestsupport.h"
#include "game/gamemod/campaign/missionhistoryentry.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/uidriver.h"
#include "support/uiinputroad.h"
#include "warroomtestsupport.h"

namespace
{
using testsupport::Driver;

// Each test runs against a campaign state built from two profile tables that SetUp writes. SetUp
// hands that state to the campaign manager and puts the deployment panel and the hidden reward
// dialog on the movie manager. A test then gives a UIDriver a script of waits and clicks, runs
// some frames, and reads the outcome from the state, the controller or a panel. The fixture's raw
// pointers own nothing, so they must not be used once TearDown has run.
class WarRoomDeploymentClickTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_data.IsLoaded());
        // A fatal assertion in a helper only returns from that helper, so the wrapper is needed to
        // stop SetUp here as well.
        ASSERT_NO_FATAL_FAILURE(testsupport::OpenUIInputRoad("deploymentclicktest"));
        CampaignManager::Create();
        // The backslashes are escaped twice: four in this source are two in the written file,
        // which Lua reads as one. The order matters too: quarry_line is the second entry, so the
        // tests reach it as GetSquad(1) and through the hero_01 clips.
        m_folder.Write("campaign/xp2_ordovar/default_profile/squads.lua",
                       "squads = {\n"
                       "{ blueprint = \"sbps\\\\ordovar\\\\deepcut_captain\", owner = 1 },\n"
                       "{ blueprint = \"sbps\\\\ordovar\\\\quarry_line\", owner = 1, "
                       "deployment_mode = 0 },\n"
                       "}\n");
        // One completed mission whose wargear and unlock are still to choose from.
        const std::string campaign = warroomtest::CampaignTableWith(warroomtest::kWargearAndUnlock);
        ASSERT_FALSE(campaign.empty());
        m_folder.Write("campaign/xp2_ordovar/default_profile/campaign.lua", campaign);
        auto state = std::make_unique<CampaignState>(nullptr, nullptr, true);
        // Taken before the move below, which leaves the unique_ptr empty.
        m_state = state.get();
        // Both tables must be in the folder by now, because this call reads them.
        ASSERT_TRUE(m_state->LoadProfileTables("data:campaign/xp2_ordovar/default_profile/"));
        CampaignManager::Instance()->SetCurrentState(std::move(state));
        m_controller = CreateWarRoomController();
        m_deployment = new WarRoomSquadDeployment();
        SFMovieManager::Instance()->AddMovie(m_deployment, WarRoomSquadDeployment::kLayer);
        // One update with no time passed runs before the view is checked and the panel is shown.
        SFMovieManager::Instance()->Update(0.0f);
        ASSERT_TRUE(m_deployment->HasMovieView());
        // Hiding first makes the next call a real change from hidden to shown, whatever visibility
        // the panel started with.
        m_deployment->SetVisible(false);
        m_deployment->SetVisible(true);
        m_reward = new WarRoomMissionRewardDialog();
        SFMovieManager::Instance()->AddMovie(m_reward, WarRoomMissionRewardDialog::kLayer);
        // The dialog starts hidden so that the deployment tests click on the panel alone; the
        // reward test swaps the two.
        m_reward->SetVisible(false);
    }
    void TearDown() override
    {
        // The campaign manager goes last, so it still exists while the controller and the input
        // road are taken down.
        DestroyWarRoomController();
        testsupport::CloseUIInputRoad("deploymentclicktest");
        CampaignManager::Destroy();
    }

    // Members are built in this order before SetUp runs and destroyed in reverse, so the folder
    // goes before the sample data.
    testsupport::SampleCampaignData m_data;
    testsupport::CampaignDataFolder m_folder;
    CampaignState* m_state = nullptr;
    WarRoomController* m_controller = nullptr;
    WarRoomSquadDeployment* m_deployment = nullptr;  // the movie manager owns the panels
    WarRoomMissionRewardDialog* m_reward = nullptr;
};

// The line goes in as a hero from its switch (freeing its population), back to support from
// the other, and the back button returns to the star map while the deploy button is hidden.
TEST_F(WarRoomDeploymentClickTest, TheRowSwitchesAndTheBackButtonWork)
{
    // The starting figure is kept for the return to support. It must be above zero, or the later
    // check for 0 would pass without any switch.
    const int32_t support = m_deployment->GetPopulationUsed();
    ASSERT_GT(support, 0);
    UIDriver hero = Driver(
        "step { frame = 1, wait = 'ui/movies/war_room/squad_deployment' }\n"
        "step { frame = 2, click = 'squad_deployment:/hero_01/hero_bottom' }\n");
    testsupport::RunUIFrames(hero, 8);
    // Checked first and fatally, so a failed step reports its own error instead of a puzzling mode
    // or population mismatch.
    ASSERT_FALSE(hero.HasFailed()) << hero.GetError();
    EXPECT_EQ(m_state->GetSquad(1)->GetDeploymentMode(), CampaignSquad::kDeployHero);
    EXPECT_EQ(m_deployment->GetPopulationUsed(), 0);
    EXPECT_TRUE(hero.Finish());

    // The second click has its own driver, with a script numbered from frame 1 again.
    UIDriver back = Driver(
        "step { frame = 1, wait = 'ui/movies/war_room/squad_deployment' }\n"
        "step { frame = 2, click = 'squad_deployment:/hero_01/support_bottom' }\n");
    testsupport::RunUIFrames(back, 8);
    ASSERT_FALSE(back.HasFailed()) << back.GetError();
    EXPECT_EQ(m_state->GetSquad(1)->GetDeploymentMode(), CampaignSquad::kDeploySupport);
    // Compared with the saved figure, so the test does not depend on what the squad costs in the
    // sample data.
    EXPECT_EQ(m_deployment->GetPopulationUsed(), support);
    EXPECT_TRUE(back.Finish());

    m_deployment->ShowDeployButton(false);
    // The mode is set away from the star map first; otherwise the final check could pass without
    // the click doing anything.
    m_controller->SetMode(WarRoomController::kModeDeployment);
    UIDriver close = Driver(
        "step { frame = 1, wait = 'ui/movies/war_room/squad_deployment' }\n"
        "step { frame = 2, click = 'squad_deployment:/close_btn' }\n");
    testsupport::RunUIFrames(close, 8);
    ASSERT_FALSE(close.HasFailed()) << close.GetError();
    EXPECT_EQ(m_controller->GetMode(), WarRoomController::kModeStarMap);
    EXPECT_TRUE(close.Finish());
}

// In a networked campaign the row's drop-down gives the squad to the partner.
TEST_F(WarRoomDeploymentClickTest, TheDropDownGivesTheSquadToThePartner)
{
    CampaignManager::Instance()->GetNetwork()->SetID(7);
    // SetUp showed the panel before the network had an ID, so it is hidden and shown again with
    // the ID in place.
    m_deployment->SetVisible(false);
    m_deployment->SetVisible(true);
    UIDriver driver = Driver(
        "step { frame = 1, wait = 'ui/movies/war_room/squad_deployment' }\n"
        "step { frame = 2, click = 'squad_deployment:/player_dropdown_01_mc/item_1' }\n");
    testsupport::RunUIFrames(driver, 8);
    ASSERT_FALSE(driver.HasFailed()) << driver.GetError();
    EXPECT_EQ(m_state->GetSquad(1)->GetOwner(), CampaignSquad::OwnerClient);
    // The captain's owner must stay as it was: the choice in row 01 may change only squad 1.
    EXPECT_EQ(m_state->GetSquad(0)->GetOwner(), CampaignSquad::OwnerHost);
    EXPECT_TRUE(driver.Finish());
}
// The reward is chosen on its hit area and given by continue.
TEST_F(WarRoomDeploymentClickTest, TheRewardIsChosenAndGivenByClicks)
{
    m_deployment->SetVisible(false);
    m_reward->SetVisible(true);
    // The script clicks reward_00, so offer 0 has to be the wargear for the checks below to mean
    // anything.
    ASSERT_EQ(m_reward->GetOfferedReward(0), MissionHistoryEntry::kRewardWargear);
    // The continue click waits until frame 4, leaving a frame after the choice on frame 2, and the
    // run is 10 frames long to fit the extra step.
    UIDriver driver = Driver(
        "step { frame = 1, wait = 'ui/movies/war_room/mission_reward_dialog' }\n"
        "step { frame = 2, click = "
        "'mission_reward_dialog:/intro/reward_body/two_rewards/reward_00/reward_hit_area' }\n"
        "step { frame = 4, click = 'mission_reward_dialog:/intro/reward_body/continue_btn' }\n");
    testsupport::RunUIFrames(driver, 10);
    ASSERT_FALSE(driver.HasFailed()) << driver.GetError();
    const MissionHistoryEntry* record = m_state->GetLastCompletedMission();
    // Fatal, because the lines below dereference the record.
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetArmyBuilderRewardChosen(), MissionHistoryEntry::kRewardWargear);
    // The expected item is read from the record itself, so the test names no particular wargear.
    EXPECT_TRUE(
        m_state->HasWargear(record->GetArmyBuilderReward(MissionHistoryEntry::kRewardWargear)));
    EXPECT_TRUE(driver.Finish());
}
}  // namespace

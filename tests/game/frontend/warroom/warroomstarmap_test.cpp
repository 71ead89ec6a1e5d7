// The War Room's star map and briefing over the sample campaign on recording views: the
// planets' frames, the blips of day 1, the final blip, the replay button, the briefing's
// deploy button, the last mission's question, and their movies' contracts.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/localizer/localizer.h"
#include "engine/murmel/audiodriver.h"
#include "engine/murmel/murmel.h"
#include "engine/platform/options.h"
#include "game/game/src/frontend/scaleformfrontend/femessageboxmanager.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroombriefing.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomcontroller.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomstarmap.h"
#include "game/game/src/frontend/scaleformfrontend/frontendsounds.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignmission.h"
#include "game/gamemod/campaign/campaignnetwork.h"
#include "game/gamemod/campaign/campaignplanet.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/campaign/campaigntestsupport.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfimage.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/sfwidget.h"
#include "game/scaleform/uicontract.h"
#include "kits/gfx/gfx.h"
#include "kits/gfx/gfxmoviedata.h"
#include "kits/gfx/recordingmovieview.h"
#include "kits/gfx/uidesc/uidescription.h"
#include "shared/network/internal/interfaces/accountinterface.h"
#include "support/contentcapture.h"
#include "support/tempfolder.h"
#include "warroomtestsupport.h"

namespace
{

// A recording view for one panel.
struct RecordedView
{
    explicit RecordedView(const char* name)
        : definition(GFxNew<RecordingMovieDef>(name, 1024.0f, 768.0f)),
          view(definition->CreateInstance(true))
    {
    }
    RecordingMovieView& Recording() const { return static_cast<RecordingMovieView&>(*view); }
    GFxPtr<RecordingMovieDef> definition;
    GFxPtr<GFxMovieView> view;
};

class WarRoomPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(data.IsLoaded());
        ASSERT_TRUE(murmel::AudioDriver::Create()->init(false, 44100, 80, 16, 2, 0, 0));
        ASSERT_TRUE(murmel::startup(murmel::Setup{}));
        murmel::clearPlayedNames();
        SetFrontEndPresentRule([] { return true; });
        SFMovieManager::Create();
        state = warroomtest::StartSampleCampaign(folder);
        ASSERT_NE(state, nullptr);
        controller = CreateWarRoomController();
    }
    void TearDown() override
    {
        DestroyWarRoomController();
        CampaignManager::Destroy();
        SFMovieManager::Destroy();
        SetFrontEndPresentRule(nullptr);
        murmel::shutdown();
        murmel::AudioDriver::Release();
    }

    // The front end creates the panels hidden; showing one fills it.
    static void Show(SFMovie& panel)
    {
        panel.SetVisible(false);
        panel.SetVisible(true);
    }

    testsupport::SampleCampaignData data;
    testsupport::TempFolder folder;
    CampaignState* state = nullptr;
    WarRoomController* controller = nullptr;
};

// Day 1: Orveth is open with its two missions in slots 1 and 2; Dolmara, all of whose locations
// are locked, shows "up" and still answers the pointer, Orveth does not.
TEST_F(WarRoomPanelTest, TheSampleStarMapShowsDayOne)
{
    RecordedView view("starmap.uid");
    WarRoomStarmap map(view.view.Get());
    Show(map);
    ASSERT_EQ(map.GetPlanetRecordCount(), 2);
    const WarRoomStarmap::Planet& orveth = map.GetPlanetRecord(0);
    const WarRoomStarmap::Planet& dolmara = map.GetPlanetRecord(1);
    EXPECT_EQ(orveth.name, "orveth");
    EXPECT_TRUE(orveth.open);
    EXPECT_FALSE(dolmara.open);
    EXPECT_EQ(warroomtest::FrameLabels(view.Recording(), "/dolmara"),
              std::vector<std::string>{"up"});
    EXPECT_EQ(warroomtest::FrameLabels(view.Recording(), "/orveth"),
              std::vector<std::string>{"enabled"});
    for (int32_t slot = 0; slot < WarRoomStarmap::kSlotsPerPlanet; ++slot)
    {
        const WarRoomStarmap::Slot& record = orveth.slots[static_cast<size_t>(slot)];
        const bool day1 = slot == 1 || slot == 2;
        EXPECT_EQ(record.state, day1 ? WarRoomStarmap::kSlotAvailable : WarRoomStarmap::kSlotEmpty)
            << slot;
        EXPECT_EQ(record.available->IsVisible(), day1) << slot;
        EXPECT_FALSE(record.completed->IsVisible()) << slot;
        EXPECT_FALSE(record.final->IsVisible()) << slot;
        if (day1)
        {
            EXPECT_EQ(warroomtest::FrameLabels(view.Recording(), record.available->GetClipPath()),
                      std::vector<std::string>{"in"});
        }
    }

    // Hover: only the planet without an open location plays its animation and sound.
    map.OnPlanetRollOver(orveth.hitArea);
    map.OnPlanetRollOver(dolmara.hitArea);
    map.OnPlanetRollOut(dolmara.hitArea);
    EXPECT_EQ(warroomtest::FrameLabels(view.Recording(), "/orveth"),
              std::vector<std::string>{"enabled"});
    EXPECT_EQ(warroomtest::FrameLabels(view.Recording(), "/dolmara"),
              (std::vector<std::string>{"up", "over", "out"}));
    EXPECT_EQ(murmel::getPlayCount("ui/fe/x_x_ui_mouse_rollover"), 1);

    // A released available blip selects its active mission; hiding drops every built widget.
    map.OnBlipRelease(orveth.slots[1].available, "");
    EXPECT_EQ(controller->GetSelectedMissionIndex(),
              state->GetMissionIndexForLocation(0, "ashen_ridge"));
    const size_t built = map.GetWidgetCount();
    map.SetVisible(false);
    EXPECT_LT(map.GetWidgetCount(), built);
    EXPECT_EQ(map.GetPlanetRecordCount(), 0);
}

// The campaign's last mission, placed on a locked location of Dolmara, gets the final blip
// (and not the available one) and counts toward its achievement on each refresh.
TEST_F(WarRoomPanelTest, TheLastMissionShowsTheFinalBlip)
{
    state->ForcePopulateMission("ember_ford_hold", "ember_ford", false);
    RecordedView view("starmap.uid");
    WarRoomStarmap map(view.view.Get());
    Show(map);
    map.RevealPlanetMissions("DOLMARA");
    const WarRoomStarmap::Slot& slot = map.GetPlanetRecord(1).slots[3];
    EXPECT_EQ(slot.state, WarRoomStarmap::kSlotFinal);
    EXPECT_TRUE(slot.final->IsVisible());
    EXPECT_FALSE(slot.available->IsVisible());
    // A mission gone from its location leaves its slot empty at the next refresh.
    state->FindLocation("ember_ford")->SetMission(nullptr);
    map.RefreshMissions();
    EXPECT_EQ(map.GetPlanetRecord(1).slots[3].state, WarRoomStarmap::kSlotEmpty);
    EXPECT_EQ(map.GetPlanetRecord(0).slots[1].state, WarRoomStarmap::kSlotAvailable);
    // An unknown planet name reveals nothing.
    map.RevealPlanetMissions("nowhere");
    map.OnPlanetRevealed("/no/such/planet");
}

// Without completed missions the replay button stays hidden.
TEST_F(WarRoomPanelTest, NoReplayButtonWithoutHistory)
{
    RecordedView view("starmap.uid");
    WarRoomStarmap map(view.view.Get());
    Show(map);
    ASSERT_EQ(state->GetCompletedMissionCount(), 0);
    EXPECT_FALSE(map.GetReplayButton()->IsVisible());
    map.OnReplayRelease(map.GetReplayButton(), "");  // nothing to replay, nothing breaks
}

// The info panel's arguments: ten, the reward names packed from the eighth on.
TEST_F(WarRoomPanelTest, TheInfoPanelPacksTheRewardNames)
{
    RecordedView view("starmap.uid");
    WarRoomStarmap map(view.view.Get());
    Show(map);
    const WarRoomStarmap::Slot& slot = map.GetPlanetRecord(0).slots[1];
    map.OnBlipRollOver(slot.available);
    const GFxJournalEntry* shown =
        view.Recording().Journal().Last(GFxJournalKind::Invoke, "Receive_ShowInfoPanel");
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->args.size(), 10u);
    EXPECT_EQ(shown->args[0].GetString(), "orveth");
    EXPECT_EQ(shown->args[1].GetString(), "active");
    EXPECT_EQ(shown->args[2].GetString(), "data:ui/textures/generic/bridge/planet/race_vendrake");
    EXPECT_EQ(shown->args[6].GetNumber(), static_cast<double>(slot.rewardCount));
    // The mission's one reward, its wargear, is packed as the eighth argument.
    EXPECT_EQ(slot.rewardCount, 1);
    ASSERT_FALSE(slot.wargear.empty());
    EXPECT_EQ(shown->args[7].GetString(), slot.wargear);
    EXPECT_TRUE(shown->args[8].View().IsUndefined());
    map.OnBlipRollOut(slot.available);
    EXPECT_EQ(warroomtest::FrameLabels(view.Recording(), slot.available->GetClipPath()).back(),
              "up");
}

// In a networked campaign the guest sees no deploy button; alone or as host it is there.
TEST_F(WarRoomPanelTest, TheGuestHasNoDeployButton)
{
    RecordedView view("briefing.uid");
    WarRoomBriefing briefing(view.view.Get());
    SFWidget* deploy = briefing.FindWidget("/deploy_btn");
    ASSERT_NE(deploy, nullptr);
    controller->SelectMission(0);
    for (const bool networked : {false, true})
    {
        CampaignManager::Instance()->GetNetwork()->SetID(networked ? 42u : CampaignNetwork::kNoID);
        briefing.SetVisible(false);
        briefing.SetVisible(true);
        EXPECT_EQ(deploy->IsVisible(), !networked) << networked;
    }
    CampaignManager::Instance()->GetNetwork()->SetID(CampaignNetwork::kNoID);
}

// Deploying the campaign's last mission asks first; another mission asks nothing.
TEST_F(WarRoomPanelTest, TheLastMissionAsksBeforeDeploying)
{
    RecordedView boxesView("message_box.uid");
    auto* boxes = new FEMessageBoxManager(boxesView.view.Get(), nullptr);
    SFMovieManager::Instance()->AddMovie(boxes, FEMessageBoxManager::kLayer);
    SFMovieManager::Instance()->Update(0.0f);
    ASSERT_EQ(FEMessageBoxManager::GetFrontEndMessageBoxManager(), boxes);
    MessageBoxManager::SetFrontEnd(boxes);  // as the front end does with its box manager
    state->ForcePopulateMission("ember_ford_hold", "ember_ford", false);
    RecordedView view("briefing.uid");
    WarRoomBriefing briefing(view.view.Get());

    const struct
    {
        const char* mission;
        size_t boxes;
    } cases[] = {{"ash_fields_vigil", 0}, {"ember_ford_hold", 1}};
    for (const auto& c : cases)
    {
        int32_t index = -1;
        for (int32_t n = 0; n < state->GetActiveMissionCount(); ++n)
        {
            if (std::string(state->GetActiveMission(n)->GetId()) == c.mission)
            {
                index = n;
            }
        }
        ASSERT_GE(index, 0) << c.mission;
        controller->SelectMission(index);
        Show(briefing);
        briefing.OnDeployRelease(briefing.FindWidget("/deploy_btn"), "");
        EXPECT_EQ(boxes->GetBoxCount(), c.boxes) << c.mission;
        briefing.SetVisible(false);
    }
    // A release not from the movie does nothing.
    briefing.OnDeployRelease(nullptr, nullptr);
    EXPECT_EQ(boxes->GetBoxCount(), 1u);
    MessageBoxManager::SetFrontEnd(nullptr);
}

// A slot's reward names: two upgrades fill both unlock names, a third overwrites the second, a
// wargear fills its own name and a group of another type is a content error.
TEST_F(WarRoomPanelTest, TheRewardNamesOfTwoAndThreeUpgrades)
{
    WarRoomStarmap::SetUnlockNameQuery([](const PropertyBagGroup& reward)
                                       { return "unlocks " + reward.GetFilename(); });
    auto group = [](const char* name)
    {
        const PropertyBagGroup* found = PropertyBagGroupManager::Instance()->GetGroup(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    };
    const PropertyBagGroup* shields = group("upgrade\\ordovar\\layered_shields");
    const PropertyBagGroup* edges = group("upgrade\\ordovar\\keen_edges");
    const PropertyBagGroup* pauldron = group("wargear\\wargear\\slate_pauldron");
    const PropertyBagGroup* squad = group("sbps\\ordovar\\slate_breakers");
    const struct
    {
        const PropertyBagGroup* groups[3];
        bool wargear;
        std::string first;
        std::string second;
        size_t errors;
    } cases[] = {
        {{shields, edges, nullptr},
         false,
         "unlocks upgrade\\ordovar\\layered_shields",
         "unlocks upgrade\\ordovar\\keen_edges",
         0},
        {{shields, edges, shields},
         false,
         "unlocks upgrade\\ordovar\\layered_shields",
         "unlocks upgrade\\ordovar\\layered_shields",
         0},
        {{pauldron, nullptr, edges}, true, "unlocks upgrade\\ordovar\\keen_edges", "", 0},
        {{squad, nullptr, nullptr}, false, "", "", 1},
    };
    RecordedView view("starmap.uid");
    WarRoomStarmap map(view.view.Get());
    for (const auto& c : cases)
    {
        testsupport::ContentCapture content;
        WarRoomStarmap::Slot slot;
        slot.wargear = "stale";
        slot.firstUnlock = "stale";
        map.SetupMissionBlipsRewards(slot, c.groups[0], c.groups[1], c.groups[2]);
        EXPECT_EQ(slot.wargear.empty(), !c.wargear) << c.first;
        EXPECT_EQ(slot.firstUnlock, c.first);
        EXPECT_EQ(slot.secondUnlock, c.second);
        EXPECT_EQ(content.Count(), c.errors) << c.first;
    }
    WarRoomStarmap::SetUnlockNameQuery(nullptr);
}

// The trainer's unlock gives nothing without the "trainer" option, in a networked campaign or
// for a release that does not come from the movie.
TEST_F(WarRoomPanelTest, TheTrainerUnlockNeedsTheOptionAndALocalCampaign)
{
    RecordedView view("starmap.uid");
    WarRoomStarmap map(view.view.Get());
    Show(map);
    SFWidget* hit = map.GetArmyUnit(0).unit.hit;
    ASSERT_NE(hit, nullptr);
    const int32_t upgrades = state->GetPlayerUpgradeCount();
    const struct
    {
        bool option;
        bool networked;
        const char* args;
    } cases[] = {{false, false, ""}, {true, true, ""}, {true, false, nullptr}, {true, false, ""}};
    for (const auto& c : cases)
    {
        std::vector<const char*> argv = {"afl2"};
        if (c.option)
        {
            argv.push_back("-trainer");
        }
        Plat::Options::SetCommandLine(static_cast<int>(argv.size()), argv.data());
        CampaignManager::Instance()->GetNetwork()->SetID(c.networked ? 42u
                                                                     : CampaignNetwork::kNoID);
        map.OnTrainerUnlock(hit, c.args);
        // The sample army lists no squad, so even the trainer finds no upgrade to give.
        EXPECT_EQ(state->GetPlayerUpgradeCount(), upgrades) << c.option << c.networked;
    }
    const char* none[] = {"afl2"};
    Plat::Options::SetCommandLine(1, none);
    CampaignManager::Instance()->GetNetwork()->SetID(CampaignNetwork::kNoID);
}

// The map fills the window's height (times aspect x 0.75 below 4:3), is centred, and tells the
// movie how far its content moved.
TEST_F(WarRoomPanelTest, TheViewportIsCentredAndItsOffsetSent)
{
    RecordedView view("starmap.uid");
    WarRoomStarmap map(view.view.Get());
    const struct
    {
        int32_t width;
        int32_t height;
        int32_t left;
        int32_t top;
        int32_t movieWidth;
        double offset;
    } cases[] = {{1024, 768, 0, 0, 1024, 0.0},
                 {1920, 1080, 240, 0, 1440, 240.0 * 768.0 / 1080.0},
                 {800, 800, 0, 100, 800, 0.0}};
    for (const auto& c : cases)
    {
        int32_t left = -1;
        int32_t top = -1;
        int32_t width = 1024;
        int32_t height = 768;
        map.AdjustViewport(c.width, c.height, 1.0f, left, top, width, height);
        EXPECT_EQ(left, c.left) << c.width;
        EXPECT_EQ(top, c.top) << c.width;
        EXPECT_EQ(width, c.movieWidth) << c.width;
        const GFxJournalEntry* sent =
            view.Recording().Journal().Last(GFxJournalKind::Invoke, "Receive_SetXOffset");
        ASSERT_NE(sent, nullptr);
        EXPECT_NEAR(sent->args[0].GetNumber(), c.offset, 0.01) << c.width;
    }
}

// A planet not yet visible plays its intro when asked (this machine hosts no match, so the
// planet stays as the campaign has it); the movie's end of the intro reveals the planet whose
// name its clip path ends with.
TEST_F(WarRoomPanelTest, TheIntroPlaysAndTheRevealFollowsTheMovie)
{
    RecordedView view("starmap.uid");
    WarRoomStarmap map(view.view.Get());
    Show(map);
    state->GetPlanet(0)->SetVisible(false);
    map.RefreshPlanets(false);
    EXPECT_EQ(warroomtest::FrameLabels(view.Recording(), "/orveth"),
              std::vector<std::string>{"enabled"});
    map.RefreshPlanets(true);
    EXPECT_EQ(warroomtest::FrameLabels(view.Recording(), "/orveth"),
              (std::vector<std::string>{"enabled", "enabled_intro"}));
    EXPECT_FALSE(state->GetPlanet(0)->IsVisible());
    const std::string blip = map.GetPlanetRecord(0).slots[1].available->GetClipPath();
    const size_t before = warroomtest::FrameLabels(view.Recording(), blip).size();
    map.OnPlanetRevealed("_level0/Orveth");
    EXPECT_EQ(warroomtest::FrameLabels(view.Recording(), blip).size(), before + 1);
}

// A planet's release opens its details with its texts and description; closing hides them.
TEST_F(WarRoomPanelTest, ThePlanetDetailsOpenAndClose)
{
    RecordedView view("starmap.uid");
    WarRoomStarmap map(view.view.Get());
    Show(map);
    const WarRoomStarmap::Planet& orveth = map.GetPlanetRecord(0);
    map.OnPlanetRelease(orveth.hitArea, "");
    SFWidget* details = map.FindWidget("/planetary_details");
    ASSERT_NE(details, nullptr);
    EXPECT_TRUE(details->IsVisible());
    EXPECT_TRUE(map.GetDimmer()->IsVisible());
    EXPECT_TRUE(orveth.detailsImage->IsVisible());
    EXPECT_EQ(warroomtest::FrameLabels(view.Recording(), "/planetary_details"),
              std::vector<std::string>{"open"});
    const GFxJournalEntry* text =
        view.Recording().Journal().Last(GFxJournalKind::Invoke, "Receive_PopulateScrollBox");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->args[0].GetStringW(), state->GetPlanet(0)->description.GetText());
    map.OnDetailsClose(nullptr, "");
    EXPECT_FALSE(details->IsVisible());
    EXPECT_FALSE(map.GetDimmer()->IsVisible());
    EXPECT_FALSE(orveth.detailsImage->IsVisible());
    EXPECT_EQ(murmel::getPlayCount("ui/fe/x_x_ui_button_cancel"), 1);
}

// The chosen reward is marked and the others muted; a mission's rewards mark none. The
// wargear takes the first box.
TEST_F(WarRoomPanelTest, TheChosenRewardIsMarkedAndTheOthersMuted)
{
    RecordedView view("briefing.uid");
    WarRoomBriefing briefing(view.view.Get());
    const PropertyBagGroup* pauldron =
        PropertyBagGroupManager::Instance()->GetGroup("wargear\\wargear\\slate_pauldron");
    ASSERT_NE(pauldron, nullptr);
    const struct
    {
        int32_t chosen;
        std::vector<bool> selected;
        std::vector<bool> muted;
    } cases[] = {{1, {false, true, false}, {true, false, true}},
                 {-1, {false, false, false}, {false, false, false}},
                 {0, {true, false, false}, {false, true, true}}};
    for (const auto& c : cases)
    {
        briefing.SetupRewards(pauldron, nullptr, nullptr, c.chosen);
        for (int32_t index = 0; index < WarRoomBriefing::kRewardCount; ++index)
        {
            const std::string box = "/reward_0" + std::to_string(index);
            EXPECT_EQ(briefing.FindWidget((box + "/reward_selected").c_str())->IsVisible(),
                      c.selected[static_cast<size_t>(index)])
                << c.chosen << " " << index;
            EXPECT_EQ(briefing.FindWidget((box + "/mute").c_str())->IsVisible(),
                      c.muted[static_cast<size_t>(index)])
                << c.chosen << " " << index;
            EXPECT_EQ(briefing.FindWidget(box.c_str())->IsVisible(), index == 0) << index;
        }
        EXPECT_EQ(briefing.GetRewardSubject(0), pauldron);
    }
}

// The deploy button's texts and release follow the campaign's deployment-first flag: with it
// the squad deployment opens (mode 4), without it the plain texts show. Close goes back to the
// star map.
TEST_F(WarRoomPanelTest, TheDeployButtonFollowsTheDeploymentFirstFlag)
{
    RecordedView view("briefing.uid");
    WarRoomBriefing briefing(view.view.Get());
    controller->SelectMission(0);
    const struct
    {
        bool flag;
        uint32_t first;
        uint32_t second;
        uint32_t mode;
    } cases[] = {
        {true, WarRoomBriefing::kDeploymentFirstFirst, WarRoomBriefing::kDeploymentFirstSecond,
         WarRoomController::kModeDeployment},
        {false, WarRoomBriefing::kDeployFirst, WarRoomBriefing::kDeploySecond,
         WarRoomController::kModeBriefing},
    };
    for (const auto& c : cases)
    {
        controller->SelectMission(0);
        state->SetFlag(static_cast<int32_t>(WarRoomBriefing::kDeploymentFirstFlag), c.flag);
        briefing.UpdateDeployButtonText();
        const GFxJournalEntry* texts = view.Recording().Journal().Last(
            GFxJournalKind::Invoke, "Receive_UpdateDeployButtonText");
        ASSERT_NE(texts, nullptr);
        EXPECT_EQ(texts->args[0].GetStringW(), Localizer::GetString(c.first).GetText());
        EXPECT_EQ(texts->args[1].GetStringW(), Localizer::GetString(c.second).GetText());
        briefing.OnDeployRelease(nullptr, "");
        EXPECT_EQ(controller->GetMode(), c.mode) << c.flag;
    }
    briefing.OnCloseRelease(nullptr, "");
    EXPECT_EQ(controller->GetMode(), WarRoomController::kModeStarMap);
    // The close's own cancel sound, and the controller's on its way back to the plain view.
    EXPECT_EQ(murmel::getPlayCount("ui/fe/x_x_ui_button_cancel"), 2);
}

// A race name from mission data goes into a picture path only when it is a plain name: the
// mission's enemy race "../vendrake" gives the star map and the briefing no race picture.
TEST(WarRoomMissionData, OnlyPlainRaceNamesBecomePicturePaths)
{
    testsupport::SampleCampaignData data;
    ASSERT_TRUE(data.IsLoaded());
    testsupport::CampaignDataFolder own;
    ASSERT_TRUE(own.IsMounted());
    std::ifstream sample(std::string(AFL2_SAMPLE_DATA) +
                         "/campaign/xp2_ordovar/missions/ash_fields_vigil.lua");
    std::stringstream text;
    text << sample.rdbuf();
    std::string mission = text.str();
    const size_t race = mission.find("race = \"vendrake\"");
    ASSERT_NE(race, std::string::npos);
    mission.replace(race, std::string("race = \"vendrake\"").size(), "race = \"../vendrake\"");
    own.Write("campaign/xp2_ordovar/missions/ash_fields_vigil.lua", mission);

    testsupport::TempFolder folder;
    SFMovieManager::Create();
    CampaignState* state = warroomtest::StartSampleCampaign(folder);
    ASSERT_NE(state, nullptr);
    const CampaignMission* vigil = state->FindMission("ash_fields_vigil");
    ASSERT_NE(vigil, nullptr);
    ASSERT_NE(vigil->GetEnemyPlayer(), nullptr);
    EXPECT_STREQ(vigil->GetEnemyPlayer()->race.data(), "../vendrake");
    EXPECT_EQ(WarRoomStarmap::GetMissionRaceImagePath(*vigil), "");

    WarRoomController* controller = CreateWarRoomController();
    {
        RecordedView mapView("starmap.uid");
        WarRoomStarmap map(mapView.view.Get());
        map.SetVisible(false);
        map.SetVisible(true);
        EXPECT_EQ(map.GetPlanetRecord(0).slots[1].raceImage, "");
        RecordedView briefingView("briefing.uid");
        WarRoomBriefing briefing(briefingView.view.Get());
        for (int32_t n = 0; n < state->GetActiveMissionCount(); ++n)
        {
            if (state->GetActiveMission(n) == vigil)
            {
                controller->SelectMission(n);
            }
        }
        briefing.Fill();
        const auto* image = dynamic_cast<SFImage*>(briefing.FindWidget("/enemy_race_img"));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->GetImage(), "");
    }
    DestroyWarRoomController();
    CampaignManager::Destroy();
    SFMovieManager::Destroy();
}

// A completed mission of the campaign's history: its blip on the star map, the replay button,
// its briefing (status, rewards with the chosen one marked, deploy disabled) and, while its
// reward is still to be chosen, the deploy button that leads to the reward dialog.
TEST(WarRoomHistory, ACompletedMissionShowsOnTheMapAndInTheBriefing)
{
    testsupport::SampleCampaignData data;
    ASSERT_TRUE(data.IsLoaded());
    std::ifstream sample(std::string(AFL2_SAMPLE_DATA) +
                         "/campaign/xp2_ordovar/default_profile/campaign.lua");
    std::stringstream text;
    text << sample.rdbuf();
    for (const int32_t chosen : {1, -1})
    {
        std::string profile = text.str();
        const size_t at = profile.find("completed_missions = {},");
        ASSERT_NE(at, std::string::npos);
        profile.replace(
            at, std::string("completed_missions = {},").size(),
            "completed_missions = { { id = \"cinder_hollow_raid\", day_completed_on = 1,"
            " location_completed_on = \"cinder_hollow\", planet_completed_on = "
            "\"orveth\", planet_blip_id = 4, total_army_rewards = 2,"
            " armybuilder_wargear = \"wargear\\\\wargear\\\\slate_pauldron\","
            " armybuilder_category_reward = \"upgrade\\\\ordovar\\\\keen_edges\","
            " armybuilder_reward_chosen = " +
                std::to_string(chosen) + " } },");
        testsupport::CampaignDataFolder own;
        ASSERT_TRUE(own.IsMounted());
        own.Write("campaign/xp2_ordovar/default_profile/campaign.lua", profile);
        testsupport::TempFolder folder;
        SFMovieManager::Create();
        CampaignState* state = warroomtest::StartSampleCampaign(folder);
        ASSERT_NE(state, nullptr);
        ASSERT_EQ(state->GetCompletedMissionCount(), 1);
        WarRoomController* controller = CreateWarRoomController();
        {
            RecordedView mapView("starmap.uid");
            WarRoomStarmap map(mapView.view.Get());
            map.SetVisible(false);
            map.SetVisible(true);
            const WarRoomStarmap::Slot& slot = map.GetPlanetRecord(0).slots[4];
            EXPECT_EQ(slot.state, WarRoomStarmap::kSlotCompleted);
            EXPECT_EQ(slot.record, 0);
            EXPECT_EQ(slot.rewardCount, 2);
            EXPECT_TRUE(slot.completed->IsVisible());
            EXPECT_TRUE(map.GetReplayButton()->IsVisible());
            map.OnBlipRelease(slot.completed, "");
            EXPECT_TRUE(controller->IsCompletedSelected());
            EXPECT_EQ(controller->GetSelectedCompletedIndex(), 0);

            RecordedView briefingView("briefing.uid");
            WarRoomBriefing briefing(briefingView.view.Get());
            briefing.Fill();
            const auto* status = dynamic_cast<SFText*>(briefing.FindWidget("/mission_status_txt"));
            ASSERT_NE(status, nullptr);
            EXPECT_EQ(status->GetText().GetText(),
                      Localizer::GetString(WarRoomBriefing::kCompletedStatusText).GetText());
            EXPECT_FALSE(briefing.FindWidget("/deploy_btn")->IsEnabled());
            for (int32_t index = 0; index < WarRoomBriefing::kRewardCount; ++index)
            {
                const std::string box = "/reward_0" + std::to_string(index);
                EXPECT_EQ(briefing.FindWidget((box + "/reward_selected").c_str())->IsVisible(),
                          index == chosen)
                    << chosen << " " << index;
                EXPECT_EQ(briefing.FindWidget((box + "/mute").c_str())->IsVisible(),
                          chosen >= 0 && index != chosen)
                    << chosen << " " << index;
            }
            briefing.UpdateDeployButtonText();
            const GFxJournalEntry* texts = briefingView.Recording().Journal().Last(
                GFxJournalKind::Invoke, "Receive_UpdateDeployButtonText");
            ASSERT_NE(texts, nullptr);
            EXPECT_EQ(texts->args[0].GetStringW(),
                      Localizer::GetString(chosen < 0 ? WarRoomBriefing::kRewardPendingFirst
                                                      : WarRoomBriefing::kDeployFirst)
                          .GetText());
            if (chosen < 0)
            {
                briefing.OnDeployRelease(nullptr, "");
                EXPECT_EQ(controller->GetMode(), WarRoomController::kModeRewardDialog);
            }
        }
        DestroyWarRoomController();
        CampaignManager::Destroy();
        SFMovieManager::Destroy();
    }
}

// The two movies keep the panels' contracts: every widget the panels make is a clip, every call
// of their own is declared (the clip calls are the runtime's) and the reveal is raised.
TEST(WarRoomMovies, TheDescriptionsKeepThePanelsContracts)
{
    const struct
    {
        const char* file;
        std::vector<std::string> widgets;
        std::vector<std::string> calls;
        std::vector<std::string> events;
    } cases[] = {
        {"starmap.uid",
         {"/dimmer", "/replay_movie_btn", "/orveth", "/orveth/hit_area",
          "/orveth/all_planets_small/orveth",
          "/orveth/planet_and_sector_txt/planet_title_mc/txt_mc",
          "/orveth/planet_and_sector_txt/sector_name_mc/txt_mc",
          "/orveth/missions/mission_05/mission_final_btn",
          "/dolmara/missions/mission_00/mission_complete", "/planetary_details",
          "/planetary_details/planets/dolmara",
          "/planetary_details/information/location_images/orveth",
          "/planetary_details/information/close_btn", "/army_builder/unit07",
          "/army_builder/unit07_upgrade02/hit"},
         {"Receive_ShowInfoPanel", "Receive_HideInfoPanel", "Receive_PopulateScrollBox",
          "Receive_SetXOffset"},
         {"OnPlanetRevealed"}},
        {"briefing.uid",
         {"/close_btn",
          "/deploy_btn",
          "/tellmore_btn",
          "/tellmore_btn/btn_txt",
          "/intercepted_vox_mc",
          "/mission_img",
          "/planet_img",
          "/enemy_race_img",
          "/mission_name_txt",
          "/mission_status_txt",
          "/planet_name_txt",
          "/mission_details",
          "/cheat_ui",
          "/cheat_ui/force_win_btn",
          "/cheat_ui/force_lose_btn",
          "/portrait",
          "/reward_02",
          "/reward_02/category_txt",
          "/reward_02/reward_selected",
          "/reward_02/mute",
          "/reward_02/hit_area"},
         {"Receive_UpdateBriefing", "Receive_SetTellMeMoreScrollboxVisible",
          "Receive_UpdateDeployButtonText"},
         {}},
    };
    for (const auto& c : cases)
    {
        UIContract contract;
        contract.widgetPaths = c.widgets;
        contract.calls = c.calls;
        contract.events = c.events;
        EXPECT_EQ(warroomtest::CheckMovieContract(c.file, contract), std::vector<std::string>{})
            << c.file;
    }
}
}  // namespace

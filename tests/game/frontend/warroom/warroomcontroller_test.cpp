// The War Room controller over recording panels in the movie manager: the modes and what
// each shows, the queue of War Room actions, the modal count, the talking head's size, the
// selection while a launch is pending, the campaign's end, the reward and video actions and
// the front end's part (the movies it makes, its per-frame update).

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/filesystem/filepath.h"
#include "engine/platform/input.h"
#include "engine/platform/window.h"
#include "game/frontend/frontendaudiotest.h"
#include "game/game/src/frontend/scaleformfrontend/formmanager.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomactions.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroombriefing.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroombuttonspanel.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomcontroller.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomexitmenu.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroominventory.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroommissionrewarddialog.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroommovies.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomsquaddeployment.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomsquadtabs.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomstarmap.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomtalkinghead.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomtutorial.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomuidimmer.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomwaitingforpanel.h"
#include "game/game/src/frontend/scaleformfrontend/scaleformfrontend.h"
#include "game/game/src/frontend/scaleformfrontend/transitioncontrolform.h"
#include "game/gameengine/ui/inputhandlerstack.h"
#include "game/gamemod/campaign/campaigndescription.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignmission.h"
#include "game/gamemod/campaign/campaignnetwork.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/campaign/campaigntestsupport.h"
#include "game/gamemodui/panels/fullscreendisplaypanel.h"
#include "game/gamemodui/talkingheadplayer.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfmovieloader.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/uicontract.h"
#include "kits/gfx/gfxjournal.h"
#include "kits/gfx/recordingmovieview.h"
#include "kits/gfx/uidesc/uidescription.h"
#include "shared/network/internal/interfaces/accountinterface.h"
#include "shared/renderanim/moviemanager.h"
#include "shared/renderanim/renderanim.h"
#include "support/renderdevice.h"
#include "support/tempfolder.h"
#include "warroomtestsupport.h"

namespace
{
constexpr const char* kToggleOn = "ui/fe/x_x_ui_button_toggle_on";
constexpr const char* kCancel = "ui/fe/x_x_ui_button_cancel";

// Counts its runs.
class CountingAction : public WarRoomAction
{
public:
    explicit CountingAction(int* runs) : m_runs(runs) {}
    void Execute() override { ++*m_runs; }

private:
    int* m_runs;
};

// The reward dialog's slot held by a plain movie: the controller's tests follow its modes
// whatever a record would offer (the dialog itself closes when its record offers nothing, which
// its own tests cover).
class RewardDialogSlot : public SFMovie
{
public:
    static constexpr int32_t kLayer = WarRoomMissionRewardDialog::kLayer;
    explicit RewardDialogSlot(GFxMovieView* view)
        : SFMovie(view, WarRoomMissionRewardDialog::kMovieName)
    {
        SetPanelMovieID(WarRoomMissionRewardDialog::kPanelSlot, GetMovieId());
    }
    ~RewardDialogSlot() override
    {
        if (GetPanelMovieID(WarRoomMissionRewardDialog::kPanelSlot) == GetMovieId())
        {
            ClearPanelMovieID(WarRoomMissionRewardDialog::kPanelSlot);
        }
    }
};

class WarRoomControllerTest : public formtest::FrontEndAudioTest
{
protected:
    void SetUp() override
    {
        formtest::FrontEndAudioTest::SetUp();
        InputHandlerStack::Create();
        SFMovieManager::Create();
        movies = SFMovieManager::Instance();
        starmap = Add<WarRoomStarmap>();
        briefing = Add<WarRoomBriefing>();
        inventory = Add<WarRoomInventory>();
        tabs = Add<WarRoomSquadTabs>();
        deployment = Add<WarRoomSquadDeployment>();
        exitMenu = Add<WarRoomExitMenu>();
        reward = Add<RewardDialogSlot>();
        tutorial = Add<WarRoomTutorial>();
        head = Add<WarRoomTalkingHead>();
        headView = views.back();
        dimmer = Add<WarRoomUIDimmer>();
        waiting = Add<WarRoomWaitingForPanel>();
        display = AddIn<FullScreenDisplayPanel>(0);
        movies->ProcessRequestQueue();
        controller = CreateWarRoomController();
        ASSERT_NE(controller, nullptr);
    }
    void TearDown() override
    {
        DestroyWarRoomController();
        CampaignManager::Destroy();
        SFMovieManager::Destroy();
        InputHandlerStack::Destroy();
        formtest::FrontEndAudioTest::TearDown();
    }

    template <typename Panel>
    Panel* AddIn(int32_t layer)
    {
        definitions.emplace_back(GFxNew<RecordingMovieDef>("panel.uid", 1024.0f, 768.0f));
        views.emplace_back(definitions.back()->CreateInstance(true));
        auto* panel = new Panel(views.back().Get());
        panel->SetVisibleQuiet(false);
        movies->AddMovie(panel, layer);
        return panel;
    }
    template <typename Panel>
    Panel* Add()
    {
        return AddIn<Panel>(Panel::kLayer);
    }

    // A campaign with a bare state of its own; returns the state.
    CampaignState* MakeCampaign(std::unique_ptr<CampaignState> state = nullptr)
    {
        CampaignManager::Create();
        CampaignManager::Instance()->SetCurrentState(
            state != nullptr ? std::move(state)
                             : std::make_unique<CampaignState>(nullptr, nullptr, true));
        return CampaignManager::Instance()->GetCurrentState();
    }

    RecordingMovieView& HeadRecording() const
    {
        return static_cast<RecordingMovieView&>(*headView);
    }

    std::vector<GFxPtr<RecordingMovieDef>> definitions;
    std::vector<GFxPtr<GFxMovieView>> views;
    SFMovieManager* movies = nullptr;
    WarRoomStarmap* starmap = nullptr;
    WarRoomBriefing* briefing = nullptr;
    WarRoomInventory* inventory = nullptr;
    WarRoomSquadTabs* tabs = nullptr;
    WarRoomSquadDeployment* deployment = nullptr;
    WarRoomExitMenu* exitMenu = nullptr;
    RewardDialogSlot* reward = nullptr;
    WarRoomTutorial* tutorial = nullptr;
    WarRoomTalkingHead* head = nullptr;
    GFxPtr<GFxMovieView> headView;
    WarRoomUIDimmer* dimmer = nullptr;
    WarRoomWaitingForPanel* waiting = nullptr;
    FullScreenDisplayPanel* display = nullptr;
    WarRoomController* controller = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Modes

// Each mode shows its own panel set over the star map and gives it back on the way to the
// plain view; the covering modes take input from layers 1 and 2, the squad window hides the
// star map's layer.
TEST_F(WarRoomControllerTest, EachModeShowsItsPanelsAndTheMapComesBack)
{
    struct Case
    {
        uint32_t mode;
        std::vector<const SFMovie*> shown;
        bool mapLayerVisible;
        bool mapLayersTakeInput;
    };
    const std::vector<Case> cases = {
        {WarRoomController::kModeSquadWindow, {inventory}, false, true},
        {WarRoomController::kModeBriefing, {briefing}, true, true},
        {WarRoomController::kModeCompletedBriefing, {briefing}, true, true},
        {WarRoomController::kModeDeployment, {deployment}, true, true},
        {WarRoomController::kModeExitMenu, {exitMenu, dimmer}, true, false},
        {WarRoomController::kModeRewardDialog, {reward, dimmer}, true, false},
        {WarRoomController::kModeTutorial, {tutorial, dimmer}, true, false},
    };
    const std::vector<const SFMovie*> covering = {inventory, briefing, deployment, exitMenu,
                                                  reward,    tutorial, dimmer};
    for (const Case& c : cases)
    {
        controller->SetMode(c.mode);
        movies->ProcessRequestQueue();
        EXPECT_EQ(controller->GetMode(), c.mode);
        for (const SFMovie* panel : covering)
        {
            const bool expected = std::find(c.shown.begin(), c.shown.end(), panel) != c.shown.end();
            EXPECT_EQ(panel->IsVisible(), expected) << c.mode << " " << panel->GetMovieName();
        }
        EXPECT_TRUE(starmap->IsVisible()) << c.mode;
        EXPECT_EQ(movies->IsLayerVisible(WarRoomController::kStarMapLayer), c.mapLayerVisible)
            << c.mode;
        EXPECT_EQ(movies->IsLayerInputEnabled(WarRoomController::kStarMapLayer),
                  c.mapLayersTakeInput)
            << c.mode;
        EXPECT_EQ(movies->IsLayerInputEnabled(WarRoomController::kPanelLayer), c.mapLayersTakeInput)
            << c.mode;

        controller->SetMode(WarRoomController::kModeStarMap);
        movies->ProcessRequestQueue();
        for (const SFMovie* panel : covering)
        {
            EXPECT_FALSE(panel->IsVisible()) << c.mode << " " << panel->GetMovieName();
        }
        EXPECT_TRUE(movies->IsLayerVisible(WarRoomController::kStarMapLayer)) << c.mode;
        EXPECT_TRUE(movies->IsLayerInputEnabled(WarRoomController::kStarMapLayer)) << c.mode;
    }
}

// Entering a mode plays the toggle sound, returning to the plain view the cancel sound; the
// mode that shows already changes nothing and plays nothing.
TEST_F(WarRoomControllerTest, TheSameModeTwicePlaysNoSound)
{
    for (uint32_t mode : {WarRoomController::kModeSquadWindow, WarRoomController::kModeBriefing,
                          WarRoomController::kModeDeployment, WarRoomController::kModeExitMenu,
                          WarRoomController::kModeTutorial})
    {
        murmel::clearPlayedNames();
        controller->SetMode(mode);
        EXPECT_EQ(murmel::getPlayCount(kToggleOn), 1) << mode;
        controller->SetMode(mode);
        EXPECT_EQ(murmel::getPlayCount(kToggleOn), 1) << mode;
        EXPECT_EQ(controller->GetMode(), mode);
        controller->SetMode(WarRoomController::kModeStarMap);
        controller->SetMode(WarRoomController::kModeStarMap);
        EXPECT_EQ(murmel::getPlayCount(kCancel), 1) << mode;
    }
}

// The first SetMode activates the War Room: the map, tabs and talking head show, the covering
// panels stay hidden; deactivating hides everything again.
TEST_F(WarRoomControllerTest, ActivationShowsTheMapAndDeactivationHidesAll)
{
    EXPECT_FALSE(controller->IsActive());
    controller->SetMode(WarRoomController::kModeStarMap);
    EXPECT_TRUE(controller->IsActive());
    EXPECT_TRUE(controller->IsInputEnabled());
    for (const SFMovie* panel : std::vector<const SFMovie*>{starmap, tabs, head})
    {
        EXPECT_TRUE(panel->IsVisible()) << panel->GetMovieName();
    }
    EXPECT_FALSE(briefing->IsVisible());
    controller->SetMode(WarRoomController::kModeBriefing);
    controller->SetActive(false);
    for (const SFMovie* panel : std::vector<const SFMovie*>{starmap, tabs, head, briefing})
    {
        EXPECT_FALSE(panel->IsVisible()) << panel->GetMovieName();
    }
}

// ---------------------------------------------------------------------------------------------
// The action queue

// SetMode(0) plays one queued action at a time and keeps the mode until the queue is empty;
// only then does the War Room return to its plain view.
TEST_F(WarRoomControllerTest, PlainViewWithThreeQueuedActionsPlaysTheFirstOnly)
{
    controller->SetMode(WarRoomController::kModeSquadWindow);
    int runs = 0;
    for (int i = 0; i < 3; ++i)
    {
        controller->QueueAction(std::make_unique<CountingAction>(&runs));
    }
    controller->SetMode(WarRoomController::kModeStarMap);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(controller->GetQueuedActionCount(), 2u);
    EXPECT_EQ(controller->GetMode(), WarRoomController::kModeSquadWindow);
    controller->SetMode(WarRoomController::kModeStarMap);
    controller->SetMode(WarRoomController::kModeStarMap);
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(controller->GetMode(), WarRoomController::kModeSquadWindow);
    controller->SetMode(WarRoomController::kModeStarMap);
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(controller->GetMode(), WarRoomController::kModeStarMap);
}

// The reward dialog on a client of a co-operative campaign is the plain view (the host's
// dialog decides), queue test included; on its own or on the host it skips the queue.
TEST_F(WarRoomControllerTest, RewardDialogOnACoopClientActsAsThePlainView)
{
    struct Case
    {
        bool coopClient;
        uint32_t expectedMode;
        int expectedRuns;
    };
    for (const Case& c : {Case{true, WarRoomController::kModeStarMap, 1},
                          Case{false, WarRoomController::kModeRewardDialog, 0}})
    {
        MakeCampaign();
        if (c.coopClient)
        {
            CampaignManager::Instance()->GetNetwork()->SetID(5);  // a partner; no match hosted
        }
        controller->SetMode(WarRoomController::kModeSquadWindow);
        int runs = 0;
        controller->QueueAction(std::make_unique<CountingAction>(&runs));
        controller->SetMode(WarRoomController::kModeRewardDialog);
        EXPECT_EQ(runs, c.expectedRuns) << c.coopClient;
        controller->SetMode(WarRoomController::kModeRewardDialog);
        EXPECT_EQ(controller->GetMode(), c.expectedMode) << c.coopClient;
        EXPECT_EQ(controller->GetQueuedActionCount(), 1u - static_cast<size_t>(c.expectedRuns));

        controller->SetMode(WarRoomController::kModeStarMap);
        controller->SetMode(WarRoomController::kModeStarMap);
        CampaignManager::Destroy();
    }
}

// ---------------------------------------------------------------------------------------------
// Modal count and idleness

// Opening and closing the reward dialog gives the modal count back; while it is open the War
// Room is not idle. After EndModalStep it never is again.
TEST_F(WarRoomControllerTest, TheRewardDialogLeavesTheModalCountAsItWas)
{
    controller->SetMode(WarRoomController::kModeStarMap);
    controller->Update(0.1f);  // the video state becomes known: idle
    EXPECT_TRUE(controller->IsIdle());

    controller->SetMode(WarRoomController::kModeRewardDialog);
    controller->SetMode(WarRoomController::kModeRewardDialog);  // once, however often asked
    EXPECT_EQ(controller->GetModalCount(), -1);
    EXPECT_FALSE(controller->IsIdle());
    controller->SetMode(WarRoomController::kModeStarMap);
    EXPECT_EQ(controller->GetModalCount(), 0);
    EXPECT_TRUE(controller->IsIdle());

    controller->EndModalStep();
    controller->SetMode(WarRoomController::kModeRewardDialog);
    controller->SetMode(WarRoomController::kModeStarMap);
    EXPECT_EQ(controller->GetModalCount(), -1);
    EXPECT_FALSE(controller->IsIdle());
}

// The waiting panel shows exactly while input is off and a text is given; input follows the
// flag.
TEST_F(WarRoomControllerTest, TheWaitingPanelShowsOnlyWithATextWhileInputIsOff)
{
    struct Case
    {
        bool inputEnabled;
        bool withText;
        bool shown;
    };
    const Case cases[] = {
        {false, true, true},
        {false, false, false},
        {true, true, false},
        {true, false, false},
    };
    controller->SetMode(WarRoomController::kModeStarMap);
    for (const Case& c : cases)
    {
        controller->SetWaitingText(
            c.inputEnabled,
            c.withText ? std::optional<std::u16string>(u"Waiting for Ada...") : std::nullopt);
        EXPECT_EQ(waiting->IsVisible(), c.shown) << c.inputEnabled << c.withText;
        EXPECT_EQ(controller->IsInputEnabled(), c.inputEnabled);
    }
}

// A change of the co-operative status resets the War Room to its plain view and opens the
// reward dialog again when it showed, keeping the modal count.
TEST_F(WarRoomControllerTest, ACoopStatusChangeReopensTheRewardDialog)
{
    controller->SetMode(WarRoomController::kModeRewardDialog);
    controller->OnCoopStatusChanged();
    EXPECT_TRUE(controller->IsActive());
    EXPECT_EQ(controller->GetMode(), WarRoomController::kModeRewardDialog);
    EXPECT_EQ(controller->GetModalCount(), -1);
    controller->SetMode(WarRoomController::kModeDeployment);
    controller->OnCoopStatusChanged();
    EXPECT_EQ(controller->GetMode(), WarRoomController::kModeStarMap);
    EXPECT_EQ(controller->GetModalCount(), 0);
}

// The campaign scripts reach the open War Room: visibility bits become campaign flags, bridge
// videos are queued (not for an ended campaign); without a War Room the calls are dropped.
TEST_F(WarRoomControllerTest, TheCampaignScriptsReachTheOpenWarRoom)
{
    CampaignState* state = MakeCampaign();
    ASSERT_EQ(CampaignWarRoom::GetOpen(), controller);
    CampaignWarRoom::GetOpen()->SetUIVisibility(static_cast<int32_t>(0x8000), true);
    EXPECT_TRUE(state->TestFlag(0x8000));
    SetWarRoomCampaignFlag(0x8000, false);
    EXPECT_FALSE(state->TestFlag(0x8000));

    CampaignWarRoom::GetOpen()->PlayVideoInBridge("intro");
    EXPECT_EQ(controller->GetQueuedActionCount(), 1u);
    state->SetComplete();
    CampaignWarRoom::GetOpen()->PlayVideoInBridge("outro");
    EXPECT_EQ(controller->GetQueuedActionCount(), 1u);

    DestroyWarRoomController();
    controller = nullptr;
    EXPECT_EQ(CampaignWarRoom::GetOpen(), nullptr);
    EXPECT_EQ(GetWarRoomVideoPlayer(), nullptr);
    SetWarRoomCampaignFlag(0x8000, true);  // nothing to reach
    EXPECT_FALSE(state->TestFlag(0x8000));
}

// ---------------------------------------------------------------------------------------------
// Selection

// The mission the host announced for launch keeps its selection: a click on another blip
// changes nothing until the launch is called off.
TEST_F(WarRoomControllerTest, SelectMissionIsIgnoredWhileALaunchIsPending)
{
    controller->SetMode(WarRoomController::kModeStarMap);
    controller->SetLaunchMission(2);
    EXPECT_TRUE(controller->IsLaunchPending());
    controller->SelectMission(4);
    EXPECT_EQ(controller->GetSelectedMissionIndex(), 2);
    EXPECT_EQ(controller->GetMode(), WarRoomController::kModeStarMap);

    controller->SetLaunchMission(-1);
    EXPECT_FALSE(controller->IsLaunchPending());
    controller->SelectMission(4);
    EXPECT_EQ(controller->GetSelectedMissionIndex(), 4);
    EXPECT_FALSE(controller->IsCompletedSelected());
    EXPECT_EQ(controller->GetMode(), WarRoomController::kModeBriefing);

    controller->ShowCompletedMission(1);
    EXPECT_EQ(controller->GetSelectedCompletedIndex(), 1);
    EXPECT_TRUE(controller->IsCompletedSelected());
    EXPECT_EQ(controller->GetMode(), WarRoomController::kModeCompletedBriefing);
}

// Releases reported with another flag than 0 are not the movie's clicks: nothing happens.
TEST_F(WarRoomControllerTest, ButtonHandlersActOnlyOnAReleaseFlagOfZero)
{
    using Handler = std::function<void(WarRoomController&, int32_t)>;
    struct Case
    {
        Handler handler;
        uint32_t mode;
    };
    const std::vector<Case> cases = {
        {[](WarRoomController& c, int32_t flag) { c.OnRewardButton(nullptr, flag); },
         WarRoomController::kModeRewardDialog},
        {[](WarRoomController& c, int32_t flag) { c.OnExitButton(nullptr, flag); },
         WarRoomController::kModeExitMenu},
        {[](WarRoomController& c, int32_t flag) { c.OnTutorialButton(nullptr, flag); },
         WarRoomController::kModeTutorial},
        {[](WarRoomController& c, int32_t flag) { c.OnDeploymentButton(nullptr, flag); },
         WarRoomController::kModeDeployment},
        {[](WarRoomController& c, int32_t flag) { c.OnSquadTabButton(3, flag); },
         WarRoomController::kModeSquadWindow},
    };
    for (const Case& c : cases)
    {
        controller->SetMode(WarRoomController::kModeStarMap);
        c.handler(*controller, 1);
        EXPECT_EQ(controller->GetMode(), WarRoomController::kModeStarMap) << c.mode;
        c.handler(*controller, 0);
        EXPECT_EQ(controller->GetMode(), c.mode);
    }
    controller->OnBriefingClose(nullptr, 0);
    EXPECT_EQ(controller->GetMode(), WarRoomController::kModeStarMap);
}

// ---------------------------------------------------------------------------------------------
// The talking head

// Opening the squad window twice plays "shrinking" once; closing it plays "enlarging" once.
TEST_F(WarRoomControllerTest, OpeningTheSquadWindowTwiceShrinksTheTalkingHeadOnce)
{
    controller->SelectSquad(0);
    controller->SelectSquad(1);
    controller->SetMode(WarRoomController::kModeSquadWindow);
    EXPECT_EQ(warroomtest::FrameLabels(HeadRecording(), WarRoomTalkingHead::kIntelEventClip),
              std::vector<std::string>{"shrinking"});
    EXPECT_FALSE(head->IsLarge());
    controller->SetMode(WarRoomController::kModeStarMap);
    controller->SetMode(WarRoomController::kModeStarMap);
    EXPECT_EQ(warroomtest::FrameLabels(HeadRecording(), WarRoomTalkingHead::kIntelEventClip),
              (std::vector<std::string>{"shrinking", "enlarging"}));
    EXPECT_TRUE(head->IsLarge());
}

// The frame's size changes only on a change of its flag; without animation the end label
// shows at once.
TEST_F(WarRoomControllerTest, TheTalkingHeadChangesSizeOnlyOnAChange)
{
    struct Step
    {
        bool enlarge;
        bool animate;
        const char* label;  // null: nothing played
    };
    const Step steps[] = {
        {true, true, nullptr},    // large at construction
        {false, false, "small"},  // at once
        {false, true, nullptr},   // already small
        {true, false, "large"},   // at once
        {true, true, nullptr},    // a later animated enlarge does nothing
        {false, true, "shrinking"}, {true, true, "enlarging"},
    };
    std::vector<std::string> expected;
    for (const Step& step : steps)
    {
        step.enlarge ? head->Enlarge(step.animate) : head->Shrink(step.animate);
        if (step.label != nullptr)
        {
            expected.emplace_back(step.label);
        }
        EXPECT_EQ(warroomtest::FrameLabels(HeadRecording(), WarRoomTalkingHead::kIntelEventClip),
                  expected);
        EXPECT_EQ(head->IsLarge(), step.enlarge);
    }
    // The portrait starts at its large frame.
    EXPECT_EQ(warroomtest::FrameLabels(HeadRecording(), WarRoomTalkingHead::kPortraitClip),
              std::vector<std::string>{"large"});
}

// A campaign speech plays in the talking head: the frame shows, large at once; Escape stops
// it (the input handler consumes only that key, only while a speech plays) and the War Room
// is idle again at the next frame.
TEST_F(WarRoomControllerTest, ASpeechShowsTheTalkingHeadAndEscapeStopsIt)
{
    InputHandlerStack* input = InputHandlerStack::Instance();
    ASSERT_TRUE(input->HasHandler(WarRoomController::kInputHandlerName));
    Plat::InputEvent escape;
    escape.type = Plat::InputEvent_KeyPress;
    escape.device = Plat::InputDevice_Keyboard;
    escape.key = Plat::Key_Escape;
    EXPECT_FALSE(input->DispatchEvent(escape)) << "nothing plays";

    controller->SelectSquad(0);  // the frame is small while the squad window shows
    head->SetVisible(false);
    controller->PostSpeech("narrator", 1234);
    controller->Update(0.1f);  // the frame slides in first
    EXPECT_FALSE(controller->GetVideoPlayer()->IsPlaying());
    HeadRecording().RaiseFSCommand("OnSlideInComplete", "");
    controller->Update(0.1f);
    ASSERT_TRUE(controller->GetVideoPlayer()->IsPlaying());
    EXPECT_EQ(controller->GetVideoState(), WarRoomController::kVideoPlaying);
    EXPECT_TRUE(head->IsVisible());
    EXPECT_TRUE(head->IsLarge());
    EXPECT_EQ(warroomtest::FrameLabels(HeadRecording(), WarRoomTalkingHead::kIntelEventClip),
              (std::vector<std::string>{"shrinking", "large"}));
    EXPECT_FALSE(controller->IsIdle());

    Plat::InputEvent other = escape;
    other.key = Plat::Key_Space;
    EXPECT_FALSE(input->DispatchEvent(other));
    EXPECT_TRUE(input->DispatchEvent(escape));
    EXPECT_FALSE(controller->GetVideoPlayer()->IsPlaying());
    controller->Update(0.1f);
    EXPECT_EQ(controller->GetVideoState(), WarRoomController::kVideoIdle);
    EXPECT_TRUE(controller->IsIdle());

    DestroyWarRoomController();
    controller = nullptr;
    EXPECT_FALSE(input->HasHandler(WarRoomController::kInputHandlerName));
}

// ---------------------------------------------------------------------------------------------
// The War Room actions

// A video that cannot be played (missing, or a name that is no plain file name) leaves the War
// Room in its plain view at once, with the video no longer marked as playing.
TEST_F(WarRoomControllerTest, AMissingVideoReturnsToThePlainView)
{
    for (const char* name : {"no_such_video", "../outside", "sub/folder", "c:video", ""})
    {
        controller->SetMode(WarRoomController::kModeSquadWindow);
        QueueWarRoomVideo(name);
        ASSERT_EQ(controller->GetQueuedActionCount(), 1u);
        controller->SetMode(WarRoomController::kModeStarMap);
        EXPECT_EQ(controller->GetMode(), WarRoomController::kModeStarMap) << name;
        EXPECT_FALSE(controller->IsVideoPaused()) << name;
        EXPECT_EQ(controller->GetQueuedActionCount(), 0u) << name;
        EXPECT_FALSE(display->IsVisible()) << name;
        movies->ProcessRequestQueue();
        for (int32_t layer : {1, 2, 3})
        {
            EXPECT_TRUE(movies->IsLayerVisible(layer)) << name << " " << layer;
        }
    }
}

// A War Room video on the full-screen display: the sample start-up clip, played through the
// null device.
class WarRoomVideoTest : public WarRoomControllerTest
{
protected:
    void SetUp() override
    {
        std::string reason;
        ASSERT_TRUE(testsupport::StartTestDevice(false, 320, 180, reason)) << reason;
        ASSERT_TRUE(fs::FilePath::AddAlias("DATA", kSource, AFL2_SAMPLE_DATA, 0));
        ASSERT_TRUE(fs::FilePath::AddAlias("MOVIES", kSource, AFL2_SAMPLE_DATA "/movies", 0));
        ASSERT_TRUE(ra::Startup("Data:"));
        ASSERT_TRUE(MovieManager::Create());
        WarRoomControllerTest::SetUp();
    }
    void TearDown() override
    {
        WarRoomControllerTest::TearDown();
        MovieManager::Destroy();
        ra::Shutdown();
        fs::FilePath::RemoveAlias("MOVIES", kSource);
        fs::FilePath::RemoveAlias("DATA", kSource);
        testsupport::StopTestDevice();
        Plat::Window::Shutdown();
        Plat::Input::Shutdown();
    }

    static constexpr const char* kSource = "war room video test";
};

// The video plays over the hidden War Room (mode 7, layers 1 to 3 hidden, the video marked as
// playing); Escape skips it outside a networked campaign and the War Room returns to its
// plain view. In a networked campaign the video cannot be skipped.
TEST_F(WarRoomVideoTest, AVideoPlaysFullScreenAndEscapeSkipsItUnlessNetworked)
{
    for (bool networked : {false, true})
    {
        if (networked)
        {
            MakeCampaign();
            CampaignManager::Instance()->GetNetwork()->SetID(9);
        }
        controller->SetMode(WarRoomController::kModeSquadWindow);
        QueueWarRoomVideo("startup");
        controller->SetMode(WarRoomController::kModeStarMap);
        movies->ProcessRequestQueue();
        EXPECT_EQ(controller->GetMode(), WarRoomController::kModeVideo) << networked;
        EXPECT_TRUE(controller->IsVideoPaused());
        EXPECT_TRUE(display->IsVisible());
        EXPECT_TRUE(display->IsPlaying());
        for (int32_t layer : {1, 2, 3})
        {
            EXPECT_FALSE(movies->IsLayerVisible(layer)) << layer;
        }
        EXPECT_FALSE(head->IsVisible());

        Plat::InputEvent escape;
        escape.type = Plat::InputEvent_KeyPress;
        escape.device = Plat::InputDevice_Keyboard;
        escape.key = Plat::Key_Escape;
        EXPECT_EQ(display->OnInputEvent(escape, false, true), !networked);
        if (networked)
        {
            EXPECT_EQ(controller->GetMode(), WarRoomController::kModeVideo);
            display->Stop();
            controller->OnVideoFinished();
        }
        movies->ProcessRequestQueue();
        EXPECT_EQ(controller->GetMode(), WarRoomController::kModeStarMap) << networked;
        EXPECT_FALSE(controller->IsVideoPaused());
        for (int32_t layer : {1, 2, 3})
        {
            EXPECT_TRUE(movies->IsLayerVisible(layer)) << layer;
        }
        EXPECT_TRUE(head->IsVisible());
        CampaignManager::Destroy();
    }
}

class WarRoomRewardActionTest : public WarRoomControllerTest
{
protected:
    // A campaign whose history is the profile's completed missions.
    CampaignState* LoadCampaign(const std::string& history)
    {
        folder.Write(
            "campaign/t1/default_profile/campaign.lua",
            "campaign = { version = 24, id = \"t1\",\ncompleted_missions = " + history + "\n}\n");
        auto state = std::make_unique<CampaignState>(nullptr, nullptr, true);
        EXPECT_TRUE(state->LoadProfileTables("data:campaign/t1/default_profile/"));
        return MakeCampaign(std::move(state));
    }

    testsupport::CampaignDataFolder folder;
};

// The reward action opens the dialog only for a last mission whose reward is still to be
// chosen (a reward chosen already, by the partner for example, opens none and leaves the mode
// as it was), and an ended campaign goes back to the plain view.
TEST_F(WarRoomRewardActionTest, AChosenRewardOpensNoDialog)
{
    struct Case
    {
        const char* history;
        bool ended;
        uint32_t mode;  // after the action ran
    };
    const Case cases[] = {
        {"{ { id = 'a' }, { id = 'b', armybuilder_reward_chosen = 2 } }", false,
         WarRoomController::kModeSquadWindow},
        {"{ { id = 'a', armybuilder_reward_chosen = 0 }, { id = 'b' } }", false,
         WarRoomController::kModeRewardDialog},
        {"{ { id = 'b' } }", true, WarRoomController::kModeStarMap},
        {"{}", false, WarRoomController::kModeSquadWindow},
    };
    for (const Case& c : cases)
    {
        CampaignState* state = LoadCampaign(c.history);
        ASSERT_NE(state, nullptr);
        if (c.ended)
        {
            state->SetComplete();
        }
        controller->SetMode(WarRoomController::kModeSquadWindow);
        controller->QueueRewardChoiceShowAction();
        controller->SetMode(WarRoomController::kModeStarMap);
        EXPECT_EQ(controller->GetQueuedActionCount(), 0u) << c.history;
        EXPECT_EQ(controller->GetMode(), c.mode) << c.history;
        EXPECT_EQ(reward->IsVisible(), c.mode == WarRoomController::kModeRewardDialog) << c.history;
        EXPECT_EQ(controller->GetModalCount(),
                  c.mode == WarRoomController::kModeRewardDialog ? -1 : 0)
            << c.history;
        controller->SetMode(WarRoomController::kModeStarMap);
        EXPECT_EQ(controller->GetModalCount(), 0) << c.history;
        CampaignManager::Destroy();
    }
}

// The sample campaign, new, its squads owned.
class WarRoomSampleCampaignTest : public WarRoomControllerTest
{
protected:
    void SetUp() override
    {
        WarRoomControllerTest::SetUp();
        ASSERT_TRUE(data.IsLoaded());
        EXPECT_FALSE(controller->SelectCurrentMission()) << "no campaign";
        Net::SetLocalAccountFolder(account.Path());
        CampaignManager::Create();
        CampaignManager* manager = CampaignManager::Instance();
        manager->SetCurrentCampaignKey("xp2_ordovar");
        const int32_t slot = manager->AddNewCampaign("xp2_ordovar", LocString(u"Old Guard"), 1);
        ASSERT_GE(slot, 0);
        manager->ActivateSaveSlot(slot, false, true);
        state = manager->GetCurrentState();
        ASSERT_NE(state, nullptr);
        if (!state->IsSquadSelectionComplete())
        {
            state->ReassignSquadOwners();
        }
    }
    void TearDown() override
    {
        WarRoomControllerTest::TearDown();
        Net::SetLocalAccountFolder({});
    }

    testsupport::SampleCampaignData data;
    testsupport::TempFolder account;
    CampaignState* state = nullptr;
};

// The campaign's record is the mission last deployed to: a new campaign has none (its War
// Room opens instead of launching a mission, even when its final mission is on the star map),
// each deployed mission is selected by its running index, and a mission over clears it.
TEST_F(WarRoomSampleCampaignTest, TheCurrentMissionIsTheMissionLastDeployedTo)
{
    EXPECT_STREQ(state->GetRecordedMissionName(), "");
    EXPECT_FALSE(state->IsRecordedMissionCompleted());
    EXPECT_FALSE(controller->SelectCurrentMission()) << "nothing deployed yet";

    // The final mission on the star map is not a deployment of its own.
    const char* last = state->GetCampaignRecord()->GetLastMission();
    if (state->FindMission(last) == nullptr)
    {
        char location[256] = {};
        state->GetMissionLocation(last, location, sizeof(location));
        ASSERT_NE(location[0], '\0');
        state->ForcePopulateMission(last, location, false);
    }
    EXPECT_FALSE(controller->SelectCurrentMission()) << "the final mission is not deployed";

    ASSERT_GE(state->GetActiveMissionCount(), 2);
    for (int32_t deployed : {state->GetActiveMissionCount() - 1, 0})
    {
        state->SetCurrentMission(deployed);
        EXPECT_STREQ(state->GetRecordedMissionName(), state->GetActiveMission(deployed)->GetId());
        EXPECT_TRUE(controller->SelectCurrentMission()) << deployed;
        EXPECT_EQ(controller->GetSelectedMissionIndex(), deployed);
    }

    state->ProcessMissionResults();  // the mission's results settled: nothing is deployed
    EXPECT_STREQ(state->GetRecordedMissionName(), "");
    EXPECT_FALSE(controller->SelectCurrentMission()) << "the mission is over";
}

// A launch needs an active mission at the selected index and its scenario: without the
// scenario ("Couldn't find scenario") nothing starts, but the mission has become the current
// one; an index outside the active missions changes nothing.
TEST_F(WarRoomSampleCampaignTest, ALaunchWithoutItsScenarioStartsNothing)
{
    ASSERT_GT(state->GetActiveMissionCount(), 0);
    ASSERT_TRUE(state->IsSquadSelectionComplete());
    for (int32_t index : {-1, state->GetActiveMissionCount()})
    {
        controller->SetLaunchMission(index);
        EXPECT_FALSE(controller->LaunchSelectedMission()) << index;
        EXPECT_EQ(state->GetCurrentMission(), nullptr) << index;
    }
    controller->SetLaunchMission(0);
    EXPECT_FALSE(controller->LaunchSelectedMission());
    EXPECT_EQ(state->GetCurrentMission(), state->GetActiveMission(0));
}

// ---------------------------------------------------------------------------------------------
// The campaign's end and the front end

class WarRoomFrontEndTest : public WarRoomControllerTest
{
protected:
    void SetUp() override
    {
        WarRoomControllerTest::SetUp();
        forms = AddIn<FormManager>(2);
        formsView = views.back();
        movies->ProcessRequestQueue();
        static_cast<RecordingMovieView&>(*formsView)
            .RaiseFSCommand("OnLoadInit", "name:=_root.transition;url:=transition_movie.swf");
        ASSERT_NE(frontEnd.FindForm(TransitionControlForm::kFormId), nullptr);
        controller->SetFrontEnd(&frontEnd);
    }

    ScaleformFrontEnd frontEnd;
    FormManager* forms = nullptr;
    GFxPtr<GFxMovieView> formsView;
};

// A campaign that completes while the exit menu is open ends only once the War Room is back in
// its plain view: then the controller is gone.
TEST_F(WarRoomFrontEndTest, ACampaignCompletingInTheExitMenuEndsOnlyInThePlainView)
{
    CampaignState* state = MakeCampaign();
    controller->SetMode(WarRoomController::kModeExitMenu);
    state->SetComplete();
    controller->Update(0.1f);
    ASSERT_EQ(WarRoomController::Instance(), controller);
    EXPECT_EQ(controller->GetMode(), WarRoomController::kModeExitMenu);

    controller->SetMode(WarRoomController::kModeStarMap);
    controller->Update(0.1f);
    EXPECT_EQ(WarRoomController::Instance(), nullptr);
    EXPECT_TRUE(forms->IsVisible());
    controller = nullptr;
}

// The front end steps the controller each frame: its video state becomes known.
TEST_F(WarRoomFrontEndTest, TheFrontEndUpdatesTheControllerEachFrame)
{
    controller->SetMode(WarRoomController::kModeStarMap);
    EXPECT_EQ(controller->GetVideoState(), WarRoomController::kVideoUnknown);
    frontEnd.Update(true, 0.1f);
    EXPECT_EQ(controller->GetVideoState(), WarRoomController::kVideoIdle);
}

// The front end's War Room movies: each once, hidden, in its layer, in its slot. They are
// made through a movie loader of the test's own, whose end drops the definitions it was asked
// for, so that no later test finds them cached.
TEST(WarRoomMoviesTest, EveryMovieIsMadeHiddenInItsLayer)
{
    ASSERT_TRUE(SFMovieLoader::Create("english"));
    SFMovieManager::Create();
    SFMovieManager* movies = SFMovieManager::Instance();
    CreateWarRoomMovies(*movies);
    movies->ProcessRequestQueue();
    struct Case
    {
        int32_t slot;
        int32_t layer;
    };
    const Case cases[] = {
        {WarRoomStarmap::kPanelSlot, 1},      {WarRoomBriefing::kPanelSlot, 2},
        {WarRoomButtonsPanel::kPanelSlot, 2}, {WarRoomInventory::kPanelSlot, 2},
        {WarRoomSquadTabs::kPanelSlot, 2},    {WarRoomSquadDeployment::kPanelSlot, 2},
        {WarRoomExitMenu::kPanelSlot, 5},     {WarRoomMissionRewardDialog::kPanelSlot, 5},
        {WarRoomTutorial::kPanelSlot, 5},     {WarRoomTalkingHead::kPanelSlot, 6},
        {WarRoomUIDimmer::kPanelSlot, 4},     {WarRoomWaitingForPanel::kPanelSlot, 2},
    };
    for (const Case& c : cases)
    {
        const SFMovie* movie = FindPanelMovie(c.slot, c.layer);
        ASSERT_NE(movie, nullptr) << c.slot;
        EXPECT_FALSE(movie->IsVisible()) << c.slot;
    }
    SFMovieManager::Destroy();
    SFMovieLoader::Destroy();
}

// The talking head's description holds the clips the panel and its speech player drive and
// raises the player's slide-in event.
TEST(WarRoomTalkingHeadMovie, ItsDescriptionKeepsThePanelsContract)
{
    UIContract contract;
    contract.widgetPaths = {WarRoomTalkingHead::kContainerClip,
                            WarRoomTalkingHead::kIntelEventClip,
                            WarRoomTalkingHead::kPortraitClip,
                            WarRoomTalkingHead::kSubtitleClip,
                            WarRoomTalkingHead::kActorNameClip,
                            WarRoomTalkingHead::kInterceptedVoxClip,
                            "/container_mc/intel_event/subtitle_background_mc"};
    contract.events = {"OnSlideInComplete"};
    EXPECT_EQ(warroomtest::CheckMovieContract("talking_head.uid", contract),
              std::vector<std::string>{});
}
}  // namespace

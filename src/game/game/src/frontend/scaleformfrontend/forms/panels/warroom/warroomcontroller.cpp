/*
 * Runs the campaign War Room as one mode at a time (star map, squad window, briefings, deployment,
 * exit menu, reward dialog, video, tutorial), showing and hiding the panel movies and layers each
 * mode needs. Button handlers, script requests and match events mostly end in SetMode, which
 * leaves the old mode and enters the new one, or runs the next queued action when asked for the
 * star map. Update drives the video player each frame and, in a co-operative campaign, holds input
 * back until the players are in step. Launching turns m_selectedMission into game settings and
 * starts the game. One controller exists between CreateWarRoomController and
 * DestroyWarRoomController; the free functions at the end cope with its absence.
 */
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomcontroller.h"

#include <utility>
#include <vector>

#include "engine/base/asciicase.h"
#include "engine/debug/trace.h"
#include "engine/localizer/localizer.h"
#include "engine/prismel/device.h"
#include "game/game/src/app/gameapp.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/app/gameinfo/gameinfomodsetup.h"
#include "game/game/src/app/lua/setupscript.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/matchsetuphelpers.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/onlineinterfaces.h"
#include "game/game/src/frontend/scaleformfrontend/femessageboxmanager.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomactions.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroombriefing.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroombuttonspanel.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomexitmenu.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroominventory.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroommissionrewarddialog.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomsquaddeployment.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomsquadtabs.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomstarmap.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomtalkinghead.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomtutorial.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomuidimmer.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomwaitingforpanel.h"
#include "game/game/src/frontend/scaleformfrontend/frontendsounds.h"
#include "game/game/src/frontend/scaleformfrontend/panelcallbacks.h"
#include "game/game/src/frontend/scaleformfrontend/scaleformfrontend.h"
#include "game/game/src/frontend/scaleformfrontend/transitioncontrolform.h"
#include "game/gameengine/ui/inputhandlerstack.h"
#include "game/gameengine/worldmanager.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignmission.h"
#include "game/gamemod/campaign/campaignnetwork.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemodui/panels/messageboxmanager.h"
#include "game/gamemodui/panels/tooltippanel.h"
#include "game/gamemodui/talkingheadplayer.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfmoviemanager.h"
#include "shared/network/internal/interfaces/match/matchevents.h"
#include "shared/network/internal/interfaces/matchinfo.h"
#include "shared/network/internal/interfaces/matchinterface.h"

namespace
{
// The front-end movie hidden with the credits when the War Room is left.
constexpr int32_t kFrontEndOverlaySlot = 61;

// Returns a reference to the pointer itself, so that CreateWarRoomController and
// DestroyWarRoomController can assign through it. It is null before the first creation and after
// each destruction.
WarRoomController*& TheController()
{
    static WarRoomController* controller = nullptr;
    return controller;
}

bool IsCoopCampaign()
{
    return CampaignManager::IsNetworkCampaign();
}

Net::MatchInterface* Match()
{
    return FEHelper::GetMatchInterface();
}

// A true result also means that Match() is not null, which is why callers use Match()-> straight
// after this test.
bool InMatch()
{
    const Net::MatchInterface* match = Match();
    return match != nullptr && match->IsConnected();
}

// False without a match interface as well as on a client, so "not host" alone does not prove that
// there is a match.
bool IsMatchHost()
{
    const Net::MatchInterface* match = Match();
    return match != nullptr && match->IsHost();
}

// A co-operative campaign on the machine that does not host its match.
bool IsCoopClient()
{
    // IsMatchHost is false without a match too, so a co-operative campaign that has no match
    // interface counts as a client here.
    return IsCoopCampaign() && !IsMatchHost();
}

// A slot without a movie is skipped quietly, so the mode code can switch panels without first
// checking which ones are loaded.
void ShowPanel(int32_t slot, bool visible)
{
    if (SFMovie* panel = FindPanelMovie(slot))
    {
        panel->SetVisible(visible);
    }
}

void SetLayerVisible(int32_t layer, bool visible)
{
    if (SFMovieManager* movies = SFMovieManager::Instance())
    {
        movies->SetLayerVisible(layer, visible);
    }
}

void SetLayerEnabled(int32_t layer, bool enabled)
{
    if (SFMovieManager* movies = SFMovieManager::Instance())
    {
        movies->SetLayerInputEnabled(layer, enabled);
    }
}

void SetTabsEnabled(bool enabled)
{
    if (WarRoomSquadTabs* tabs = WarRoomSquadTabs::Find())
    {
        tabs->SetTabsEnabled(enabled);
    }
}

void ShowTabs(bool show)
{
    if (WarRoomSquadTabs* tabs = WarRoomSquadTabs::Find())
    {
        tabs->ShowTabs(show);
    }
}

void SetStarMapDimmed(bool dimmed)
{
    if (WarRoomStarmap* starmap = WarRoomStarmap::Find())
    {
        starmap->SetDimmed(dimmed);
    }
}

void HideTooltip()
{
    if (TooltipPanel* tooltips = TooltipPanel::Instance())
    {
        tooltips->HideAll();
    }
}

// Does nothing without a campaign manager. Both flags go straight to SaveCampaignState: the launch
// and exit paths pass notifyPartner as false, while the end of a single-player video and
// OnHostReady pass true.
void SaveCampaign(bool notifyPartner, bool snapshotSquads)
{
    if (CampaignManager* manager = CampaignManager::Instance())
    {
        manager->SaveCampaignState(notifyPartner, snapshotSquads);
    }
}

// The new box's id; 0 without a front-end message box manager.
int32_t ShowMessageBox(uint32_t title, uint32_t text, int32_t button1Kind, int32_t button2Kind,
                       MessageBoxManager::ResultDelegate answer = {})
{
    // Traced before the manager is looked up, so the log shows the request even when no box can be
    // created.
    dbTracef("FE -- Message box %u: %u", title, text);
    if (MessageBoxManager* boxes = MessageBoxManager::GetFrontEnd())
    {
        return boxes->CreateMessageBox(Localizer::GetString(title), Localizer::GetString(text),
                                       button1Kind, button2Kind, answer, nullptr);
    }
    return 0;
}

// Clears what may lie over the War Room before its panels are reset or left, so that an old
// question cannot be answered against the new state.
void CloseMessageBoxesAndPopups()
{
    if (MessageBoxManager* boxes = MessageBoxManager::GetFrontEnd())
    {
        boxes->DeleteAllMessageBoxes();
    }
    ShowPanel(PanelMovieIDs::kPopupMenuManager, false);
}

// The answer of the "player left" boxes: back to the main menu.
void OnQuitToMainMenuAnswer(int32_t /*boxId*/, int32_t /*buttonKind*/)
{
    QuitCoopCampaignToMainMenu();
}
}  // namespace

// The stored pointer is assigned only after this constructor returns, so
// WarRoomController::Instance() does not yet give this object while it runs.
// CampaignWarRoom::SetOpen comes last, when the video player and the input handler are in place.
WarRoomController::WarRoomController()
{
    m_videoPlayer = std::make_unique<TalkingHeadPlayer>(nullptr, WarRoomTalkingHead::kPanelSlot);
    if (InputHandlerStack* input = InputHandlerStack::Instance())
    {
        // The handler captures this, so it must not outlive the controller; the destructor removes
        // it by the same name.
        input->PushHandler(kInputHandlerName,
                           [this](const Plat::InputEvent& event, bool) { return OnInput(event); });
    }
    // The host's id is copied while the match is connected because OnMatchEvent needs it after the
    // connection has gone, when the match can no longer be relied on to supply it.
    if (InMatch())
    {
        CopyHostId();
    }
    CampaignWarRoom::SetOpen(this);
}

WarRoomController::~WarRoomController()
{
    // Clears the registration only while it still points here, so that a different War Room
    // registered since then stays registered.
    if (CampaignWarRoom::GetOpen() == this)
    {
        CampaignWarRoom::SetOpen(nullptr);
    }
    // Actions still in the queue are dropped without being executed, and they go before the video
    // player does.
    m_actions.clear();
    m_videoPlayer.reset();
    ShowPanel(WarRoomTalkingHead::kPanelSlot, false);
    if (InputHandlerStack* input = InputHandlerStack::Instance())
    {
        input->RemoveHandler(kInputHandlerName);
    }
}

WarRoomController* WarRoomController::Instance()
{
    return TheController();
}

// A front end stored in m_frontEnd wins; otherwise the application's current one is used. The
// result is null without an application or when its front end is of another type, so callers have
// to check it.
ScaleformFrontEnd* WarRoomController::GetFrontEnd() const
{
    if (m_frontEnd != nullptr)
    {
        return m_frontEnd;
    }
    GameApp* app = GameApp::Instance();
    return app != nullptr ? dynamic_cast<ScaleformFrontEnd*>(app->GetFrontEnd()) : nullptr;
}

// Escape stops a playing video and is reported as handled. Every other event, and Escape with no
// video playing, returns false. The null test covers the moment in the destructor when the player
// is gone but the handler is still registered.
bool WarRoomController::OnInput(const Plat::InputEvent& event)
{
    if (event.type != Plat::InputEvent_KeyPress || event.key != Plat::Key_Escape ||
        m_videoPlayer == nullptr || !m_videoPlayer->IsPlaying())
    {
        return false;
    }
    m_videoPlayer->StopAll();
    return true;
}

// Keeps the previous m_hostId when no match info is available, so the last known host survives a
// lost connection.
void WarRoomController::CopyHostId()
{
    const Net::MatchInterface* match = Match();
    const Net::MatchInfo* info = match != nullptr ? match->GetMatchInfo() : nullptr;
    if (info != nullptr)
    {
        m_hostId = info->hostUserID;
    }
}

// Sets the local player's ready state in the match. Nothing happens outside a connected match, on
// the host when clientsOnly is set, or when the match does not know the local user.
void WarRoomController::SetLocalPlayerFlag(bool clientsOnly, bool value)
{
    Net::MatchInterface* match = Match();
    if (match == nullptr || !match->IsConnected() || (clientsOnly && match->IsHost()))
    {
        return;
    }
    Net::MatchPlayerInfo local;
    if (match->GetPlayer(FEHelper::GetLocalUserID(), local))
    {
        match->SetPlayerReady(local.userID, value);
    }
}

// Compares the change number each player's station has acknowledged with the match's current one.
// With a current number of 7, stations at 7 and 7 give true, while 7 and 6 give false. Only the
// host can get true; a client, a missing match, unreadable match info or an unknown station all
// give false.
bool WarRoomController::AllPlayersInStep()
{
    const Net::MatchInterface* match = Match();
    Net::MatchInfo info;
    if (match == nullptr || !match->IsHost() || !match->GetMatchInfo(info))
    {
        return false;
    }
    std::vector<Net::MatchPlayerInfo> players;
    match->GetPlayers(players);
    for (const Net::MatchPlayerInfo& player : players)
    {
        Net::StationInfo station;
        if (!match->GetStation(player.stationID, station) ||
            station.ackedChangeNumber != static_cast<int64_t>(info.changeNumber))
        {
            return false;
        }
    }
    return true;
}

// ---- Per frame and visibility

void WarRoomController::Update(float seconds)
{
    // While the War Room is inactive, neither the video nor a pending co-operative change
    // advances; a change noted earlier waits until it is active again.
    if (!m_active)
    {
        return;
    }
    // The pause stops only the player's clock. The state machine below still runs, so a change in
    // IsPlaying is noticed even then.
    if (!m_videoPaused)
    {
        m_videoPlayer->Update(seconds);
    }
    UpdateVideoState();

    // Set by OnMatchEvent when a player leaves the host's match. The flag is cleared first so that
    // the reset runs once, and old boxes are closed before the new one is created, since closing
    // afterwards would delete it too.
    if (m_pendingCoopChange)
    {
        m_pendingCoopChange = false;
        CloseMessageBoxesAndPopups();
        OnCoopStatusChanged();
        ShowMessageBox(kPlayerLeftTitle, kPlayerLeftText, 3, 0);
    }

    // A campaign that completed ends once the War Room is back in its plain view.
    const CampaignState* campaign = CampaignManager::CurrentState();
    // Fetched into a local because EndCampaign is called after the controller has been deleted,
    // when GetFrontEnd can no longer be used.
    ScaleformFrontEnd* frontEnd = GetFrontEnd();
    if (campaign != nullptr && campaign->IsComplete() && m_mode == kModeStarMap &&
        frontEnd != nullptr && frontEnd->FindForm(TransitionControlForm::kFormId) != nullptr)
    {
        // Passing false keeps the match and the campaign manager alive here, so that EndCampaign
        // still finds them; with true, ExitToMainMenu would already have destroyed the manager.
        ExitToMainMenu(false);
        DestroyWarRoomController();
        // The controller is gone: nothing of it may be touched from here on.
        frontEnd->EndCampaign();
    }
}

// Turns the player's IsPlaying into steps that run once per change rather than each frame. In
// single player a video takes the state from playing to idle and the campaign is saved. In a
// co-operative campaign it goes from playing to waiting, where the other player's name is shown,
// and then to idle once AllPlayersInStep is true.
void WarRoomController::UpdateVideoState()
{
    if (m_videoPlayer->IsPlaying())
    {
        // The steps below belong to the first frame of playback; later frames of the same video
        // stop here.
        if (m_videoState == kVideoPlaying)
        {
            return;
        }
        m_videoState = kVideoPlaying;
        if (IsCoopCampaign())
        {
            SetWaitingText(false, Localizer::GetString(kWaitingForVideoText).GetText());
        }
        if (WarRoomTalkingHead* head = WarRoomTalkingHead::Find())
        {
            head->SetVisible(true);
            head->Enlarge(false);
        }
        // The local player counts as not ready while a video runs; the step that ends a
        // co-operative video sets the flag again.
        SetLocalPlayerFlag(false, false);
        return;
    }
    switch (m_videoState)
    {
        // SetActive leaves this state outside a co-operative campaign. The first frame without a
        // video moves it to idle without the save that follows a real video.
        case kVideoUnknown:
            m_videoState = kVideoIdle;
            break;
        case kVideoPlaying:
            if (IsCoopCampaign())
            {
                m_videoState = kVideoWaiting;
                SetLocalPlayerFlag(false, true);
                ShowWaitingForPlayers(true);
            }
            else
            {
                m_videoState = kVideoIdle;
                SetWaitingText(true, std::nullopt);
                SaveCampaign(true, false);
            }
            break;
        case kVideoWaiting:
            // This is false on every machine but the host's, so only the host moves on from here
            // by itself. Input comes back first, and the modal step ends only if the recorded
            // mission is still open and found among the active ones.
            if (AllPlayersInStep())
            {
                m_videoState = kVideoIdle;
                SetWaitingText(true, std::nullopt);
                if (SelectCurrentMission())
                {
                    EndModalStep();
                }
            }
            break;
        default:
            break;
    }
}

// Shows or hides the War Room as a whole and brings its panels to a known starting state. A call
// with the current value does nothing, which lets SetMode call it every time. m_mode is not
// touched, so after a deactivation in the reward dialog the mode still says reward dialog, and the
// next SetMode runs LeaveMode for it.
void WarRoomController::SetActive(bool active)
{
    if (m_active == active)
    {
        return;
    }
    m_active = active;
    if (CampaignState* campaign = CampaignManager::CurrentState())
    {
        if (active)
        {
            campaign->Update();
            campaign->SetFlag(static_cast<int32_t>(kFlagRefreshOnEntry), false);
        }
        if (WarRoomInventory* inventory = WarRoomInventory::Find())
        {
            inventory->SelectSquad(-1);
        }
    }

    // These make up the plain view and follow the active flag.
    for (int32_t slot :
         {PanelMovieIDs::kButtonsPanel, PanelMovieIDs::kSquadTabs, PanelMovieIDs::kEventCues,
          PanelMovieIDs::kStarMap, PanelMovieIDs::kTalkingHead, PanelMovieIDs::kBridgeCursor})
    {
        ShowPanel(slot, active);
    }
    if (WarRoomSquadTabs* tabs = WarRoomSquadTabs::Find())
    {
        const CampaignState* campaign = CampaignManager::CurrentState();
        tabs->SetSquadTabsFlag(campaign != nullptr &&
                               campaign->TestFlag(static_cast<int32_t>(kFlagSquadTabs)));
    }
    // These belong to single modes or to a temporary state, so they are closed in both directions;
    // EnterMode shows the one its mode needs.
    for (int32_t slot :
         {PanelMovieIDs::kTrainerPanel, PanelMovieIDs::kWarRoomBriefing,
          PanelMovieIDs::kSquadDeployment, PanelMovieIDs::kInventory, PanelMovieIDs::kExitMenu,
          PanelMovieIDs::kTutorial, PanelMovieIDs::kMissionRewardDialog, PanelMovieIDs::kUIDimmer})
    {
        ShowPanel(slot, false);
    }
    if (WarRoomWaitingForPanel* waiting = WarRoomWaitingForPanel::Find())
    {
        waiting->Close();
    }
    // Some modes hide or disable these layers. Restoring both here means that a War Room switched
    // off in the middle of such a mode does not leave them that way.
    for (int32_t layer : {kStarMapLayer, kPanelLayer})
    {
        SetLayerVisible(layer, true);
        SetLayerEnabled(layer, true);
    }

    // A pending launch does not survive a change of the active state; otherwise SelectMission
    // would go on refusing every choice.
    m_launchPending = false;
    m_inputEnabled = active;
    if (active)
    {
        if (pm::Device* device = pm::Device::Instance())
        {
            device->Refresh();
        }
    }
    else if (WarRoomInventory* inventory = WarRoomInventory::Find())
    {
        inventory->ClearRows();
    }
    // A co-operative campaign starts in the waiting state even if no video has played, so the host
    // goes through the AllPlayersInStep check before its first modal step ends. The local player
    // starts as not ready.
    if (IsCoopCampaign())
    {
        m_videoState = kVideoWaiting;
        SetLocalPlayerFlag(false, false);
    }
    else
    {
        m_videoState = kVideoUnknown;
    }
    if (InMatch())
    {
        CopyHostId();
    }
}

// Affects input only; the star map and panel layers stay visible. The modes that lie over the
// dimmer use it to block clicks on what is behind them.
void WarRoomController::SetMapLayersEnabled(bool enabled)
{
    SetLayerEnabled(kStarMapLayer, enabled);
    SetLayerEnabled(kPanelLayer, enabled);
}

// Switches modes and returns 1 if the switch's sound was played, otherwise 0. It activates the War
// Room first, whatever the mode. Asking for the current mode changes nothing, so an open panel is
// neither reopened nor given a second sound.
int32_t WarRoomController::SetMode(uint32_t mode)
{
    SetActive(true);
    // A co-operative client is sent to the star map instead, so the reward dialog opens only on
    // the host or in single player.
    if (mode == kModeRewardDialog && IsCoopClient())
    {
        mode = kModeStarMap;
    }
    // Every queued action plays before the War Room returns to its plain view.
    if (mode == kModeStarMap && !m_actions.empty())
    {
        // The action is taken off the queue before it runs, because Execute may itself come back
        // to SetMode and would otherwise find the same action in front. The local pointer keeps it
        // alive meanwhile. m_mode is not changed here: with two actions queued during a briefing,
        // the first two requests for the star map run them and the third leaves the briefing,
        // unless an action changes the mode itself.
        std::unique_ptr<WarRoomAction> action = std::move(m_actions.front());
        m_actions.pop_front();
        action->Execute();
        return 0;
    }
    if (mode == m_mode)
    {
        return 0;
    }
    HideTooltip();
    // Leaving must come before entering because modes share panels. From the exit menu to the
    // tutorial, LeaveMode hides the dimmer and enables the map layers, then EnterMode shows the
    // dimmer and disables them again; the other order would leave the tutorial undimmed with the
    // map clickable behind it.
    LeaveMode(m_mode);
    m_mode = mode;
    EnterMode(mode);
    return PlayFrontEndSound(mode != kModeStarMap ? kSoundToggleOn : kSoundCancel) ? 1 : 0;
}

// Each case has its counterpart in LeaveMode. A panel, layer or dimming changed in one normally
// has to be put back in the other, or the star map returns in the wrong state.
void WarRoomController::EnterMode(uint32_t mode)
{
    switch (mode)
    {
        case kModeStarMap:
            ShowPanel(PanelMovieIDs::kSquadTabSpeechBubbles, true);
            // Leaving a briefing or the deployment view clears the dimming without a condition. If
            // input is still held back, for example while waiting for another player, the star map
            // has to be dimmed again here.
            if (!m_inputEnabled)
            {
                SetStarMapDimmed(true);
            }
            break;
        case kModeSquadWindow:
            SetLayerVisible(kStarMapLayer, false);
            SetTabsEnabled(false);
            if (WarRoomTalkingHead* head = WarRoomTalkingHead::Find())
            {
                head->Shrink(true);
            }
            ShowPanel(PanelMovieIDs::kInventory, true);
            break;
        case kModeBriefing:
        case kModeCompletedBriefing:
            SetStarMapDimmed(true);
            SetTabsEnabled(false);
            ShowPanel(PanelMovieIDs::kWarRoomBriefing, true);
            break;
        case kModeDeployment:
            SetStarMapDimmed(true);
            ShowTabs(false);
            ShowPanel(PanelMovieIDs::kSquadDeployment, true);
            break;
        case kModeExitMenu:
            ShowPanel(PanelMovieIDs::kUIDimmer, true);
            SetMapLayersEnabled(false);
            ShowPanel(PanelMovieIDs::kExitMenu, true);
            break;
        case kModeRewardDialog:
            ShowPanel(PanelMovieIDs::kUIDimmer, true);
            SetMapLayersEnabled(false);
            ShowTabs(false);
            ShowPanel(PanelMovieIDs::kMissionRewardDialog, true);
            // LeaveMode adds this back, so opening and closing the dialog leaves m_modalCount
            // unchanged. An early return between the two would shift the count for good.
            --m_modalCount;
            break;
        case kModeVideo:
            // The form layer is hidden along with the two War Room layers, which leaves the full
            // picture to the video.
            for (int32_t layer : {kStarMapLayer, kPanelLayer, kFormLayer})
            {
                SetLayerVisible(layer, false);
            }
            ShowTabs(false);
            ShowPanel(PanelMovieIDs::kTalkingHead, false);
            break;
        case kModeTutorial:
            ShowPanel(PanelMovieIDs::kUIDimmer, true);
            SetMapLayersEnabled(false);
            ShowPanel(PanelMovieIDs::kTutorial, true);
            break;
        default:
            break;
    }
}

void WarRoomController::LeaveMode(uint32_t mode)
{
    switch (mode)
    {
        case kModeStarMap:
            ShowPanel(PanelMovieIDs::kSquadTabSpeechBubbles, false);
            break;
        case kModeSquadWindow:
            SetLayerVisible(kStarMapLayer, true);
            // The tabs follow m_inputEnabled rather than simply turning on, because a wait for
            // another player may have begun while the squad window was open.
            SetTabsEnabled(m_inputEnabled);
            if (WarRoomTalkingHead* head = WarRoomTalkingHead::Find())
            {
                head->Enlarge(true);
            }
            ShowPanel(PanelMovieIDs::kInventory, false);
            if (WarRoomSquadTabs* tabs = WarRoomSquadTabs::Find())
            {
                // Index -1 clears the selection, so no tab stays marked once the window has
                // closed.
                tabs->SetSelectedSquad(-1);
            }
            break;
        case kModeBriefing:
        case kModeCompletedBriefing:
            SetStarMapDimmed(false);
            if (WarRoomStarmap* starmap = WarRoomStarmap::Find())
            {
                starmap->HidePlanetDetails();
            }
            SetTabsEnabled(true);
            ShowPanel(PanelMovieIDs::kWarRoomBriefing, false);
            break;
        case kModeDeployment:
            SetStarMapDimmed(false);
            ShowTabs(true);
            ShowPanel(PanelMovieIDs::kSquadDeployment, false);
            break;
        case kModeExitMenu:
            ShowPanel(PanelMovieIDs::kUIDimmer, false);
            SetMapLayersEnabled(true);
            ShowPanel(PanelMovieIDs::kExitMenu, false);
            break;
        case kModeRewardDialog:
            ShowPanel(PanelMovieIDs::kUIDimmer, false);
            SetMapLayersEnabled(true);
            ShowTabs(m_inputEnabled);
            ShowPanel(PanelMovieIDs::kMissionRewardDialog, false);
            if (WarRoomStarmap* starmap = WarRoomStarmap::Find())
            {
                // The choice made in the dialog can change the army and the planets, so the star
                // map is refreshed as the dialog closes.
                starmap->RefreshArmyBuilder();
                starmap->RefreshPlanets(true);
            }
            ++m_modalCount;
            break;
        case kModeVideo:
            for (int32_t layer : {kStarMapLayer, kPanelLayer, kFormLayer})
            {
                SetLayerVisible(layer, true);
            }
            ShowTabs(m_inputEnabled);
            // Dims the map if input is still held back and clears the dimming otherwise, so a
            // video that ends during a wait does not make the map look usable.
            SetStarMapDimmed(!m_inputEnabled);
            ShowPanel(PanelMovieIDs::kTalkingHead, true);
            break;
        case kModeTutorial:
            ShowPanel(PanelMovieIDs::kUIDimmer, false);
            SetMapLayersEnabled(true);
            ShowPanel(PanelMovieIDs::kTutorial, false);
            break;
        default:
            break;
    }
}

// ---- Missions, squads and planets

void WarRoomController::SelectMission(int32_t index)
{
    // While a launch is pending, m_selectedMission must keep the mission that is being launched,
    // so clicks on other missions are ignored. SetLaunchMission with a negative index, or a change
    // in SetActive, lifts the block.
    if (m_launchPending)
    {
        return;
    }
    m_selectedMission = index;
    m_completedSelected = false;
    SetMode(kModeBriefing);
}

// Completed missions have their own index, so looking one up does not disturb m_selectedMission,
// which the launch functions read.
void WarRoomController::ShowCompletedMission(int32_t index)
{
    m_selectedCompleted = index;
    m_completedSelected = true;
    SetMode(kModeCompletedBriefing);
}

// The inventory and the tabs get the index before the mode changes. When the squad window is
// already open, SetMode does nothing and these two calls alone switch the squad.
void WarRoomController::SelectSquad(int32_t index)
{
    if (WarRoomInventory* inventory = WarRoomInventory::Find())
    {
        inventory->SelectSquad(index);
    }
    if (WarRoomSquadTabs* tabs = WarRoomSquadTabs::Find())
    {
        tabs->SetSelectedSquad(index);
    }
    SetMode(kModeSquadWindow);
}

// A negative index calls the launch off but keeps the selected mission. Any other index selects
// the mission, blocks SelectMission and has the buttons panel create the launch arbiter.
void WarRoomController::SetLaunchMission(int32_t index)
{
    if (index < 0)
    {
        m_launchPending = false;
        return;
    }
    m_selectedMission = index;
    m_launchPending = true;
    if (WarRoomButtonsPanel* buttons = WarRoomButtonsPanel::Find())
    {
        buttons->CreateLaunchArbiter();
    }
}

// Loads the tutorial pages of the current campaign, then looks for the recorded mission among the
// active ones by id, ignoring case. It returns true only if that mission was found and is not
// completed. On false m_selectedMission keeps its old value, though the pages have been loaded all
// the same.
bool WarRoomController::SelectCurrentMission()
{
    CampaignManager* manager = CampaignManager::Instance();
    if (WarRoomTutorial* tutorial = WarRoomTutorial::Find(); tutorial != nullptr && manager)
    {
        tutorial->LoadPages(manager->GetCurrentCampaignKey());
    }
    const CampaignState* campaign = CampaignManager::CurrentState();
    if (campaign == nullptr || campaign->IsRecordedMissionCompleted())
    {
        return false;
    }
    const char* name = campaign->GetRecordedMissionName();
    for (int32_t i = 0; i < campaign->GetActiveMissionCount(); ++i)
    {
        const CampaignMission* mission = campaign->GetActiveMission(i);
        if (mission != nullptr && base::EqualsNoCase(mission->GetId(), name))
        {
            m_selectedMission = i;
            return true;
        }
    }
    return false;
}

// Ignored on a co-operative client, since the host chooses the planet, and for a null or empty
// name. The portrait and the running video are stopped even if the planet turns out to be unknown
// or already current.
void WarRoomController::SelectPlanetByName(const char* name)
{
    if ((IsCoopCampaign() && !IsMatchHost()) || name == nullptr || *name == '\0')
    {
        return;
    }
    if (WarRoomBriefing* briefing = WarRoomBriefing::Find())
    {
        briefing->ResetPortrait();
    }
    m_videoPlayer->StopAll();
    const CampaignState* campaign = CampaignManager::CurrentState();
    const int32_t index = campaign != nullptr ? campaign->FindPlanetIndex(name) : -1;
    // An index of 0 or more can only come from a campaign, so the pointer is valid in the second
    // test.
    if (index >= 0 && index != campaign->GetCurrentPlanetIndex())
    {
        ChangePlanet(index);
    }
}

// With a campaign network the change is sent out before it is applied here. SelectPlanetByName
// filters out the current planet and unknown names; this function passes its index on unchecked.
void WarRoomController::ChangePlanet(int32_t index)
{
    CampaignState* campaign = CampaignManager::CurrentState();
    if (campaign == nullptr)
    {
        return;
    }
    if (CampaignNetwork* network = CampaignManager::CurrentNetwork())
    {
        network->SendPlanetChange(index);
    }
    campaign->ChangePlanet(index);
}

// The state is written only when the flag differs, but the inventory is told either way, so
// calling again with the same value still brings its panel up to date. Nothing happens without a
// campaign.
void WarRoomController::SetCampaignFlag(uint32_t mask, bool on)
{
    CampaignState* campaign = CampaignManager::CurrentState();
    if (campaign == nullptr)
    {
        return;
    }
    const int32_t bits = static_cast<int32_t>(mask);
    if (campaign->TestFlag(bits) != on)
    {
        campaign->SetFlag(bits, on);
    }
    if (WarRoomInventory* inventory = WarRoomInventory::Find())
    {
        inventory->OnCampaignFlagChanged(mask, on);
    }
    if (mask == kFlagSquadTabs)
    {
        if (WarRoomSquadTabs* tabs = WarRoomSquadTabs::Find())
        {
            tabs->SetSquadTabsFlag(on);
        }
    }
}

// ---- Queue, modal steps and the co-operative side

void WarRoomController::QueueVideoAction(const char* name)
{
    QueueAction(std::make_unique<WarRoomVideoAction>(name != nullptr ? name : ""));
}

void WarRoomController::QueueRewardChoiceShowAction()
{
    QueueAction(std::make_unique<WarRoomRewardChoiceShowAction>());
}

// Only stores the action, in order of arrival and as its owner; a null one is dropped. It runs
// when SetMode is next asked for the star map, so queueing while the star map is already showing
// starts nothing by itself.
void WarRoomController::QueueAction(std::unique_ptr<WarRoomAction> action)
{
    if (action != nullptr)
    {
        m_actions.push_back(std::move(action));
    }
}

// Counts the finished step off before asking the buttons panel to start the launch, so the panel
// finds the new count if it reads it.
void WarRoomController::EndModalStep()
{
    --m_modalCount;
    if (WarRoomButtonsPanel* buttons = WarRoomButtonsPanel::Find())
    {
        buttons->StartLaunch(true);
    }
}

// Rebuilds the War Room by switching it off and on: SetMode activates it again, which resets
// panels, layers and video state. Whether the reward dialog was open has to be noted first,
// because the star map request replaces the mode.
void WarRoomController::OnCoopStatusChanged()
{
    dbTracef("WarRoomController::OnCoopStatusChanged");
    const bool rewardShown = m_mode == kModeRewardDialog;
    SetActive(false);
    SetMode(kModeStarMap);
    if (rewardShown)
    {
        SetMode(kModeRewardDialog);
    }
}

// Gives input back on any machine, but only the host saves, and not once the campaign is complete.
void WarRoomController::OnHostReady()
{
    SetWaitingText(true, std::nullopt);
    const CampaignState* campaign = CampaignManager::CurrentState();
    if (IsMatchHost() && campaign != nullptr && !campaign->IsComplete())
    {
        SaveCampaign(true, true);
    }
}

// With leaveMatch the match is left and the campaign is saved and destroyed; without it both stay
// for the caller to deal with. The controller itself lives on in either case and is removed by
// DestroyWarRoomController.
void WarRoomController::ExitToMainMenu(bool leaveMatch)
{
    if (leaveMatch && InMatch())
    {
        Match()->DisconnectAsync();
    }
    ShowPanel(PanelMovieIDs::kFormManager, true);
    ShowPanel(kFrontEndOverlaySlot, false);
    ShowPanel(PanelMovieIDs::kCreditsScreen, false);
    if (leaveMatch && CampaignManager::Exists())
    {
        // The save has to come before Destroy, which takes the campaign state away.
        if (CampaignManager::CurrentState() != nullptr)
        {
            SaveCampaign(false, true);
        }
        CampaignManager::Destroy();
    }
    SetActive(false);
    TransitionToScreen(ScaleformFrontEnd::kMainMenuScreen);
}

void WarRoomController::OnVideoFinished()
{
    if (TooltipPanel* tooltips = TooltipPanel::Instance())
    {
        tooltips->SetEnabled(true);
    }
    // Also the point at which the next queued action starts, so several queued videos follow one
    // another through this call.
    SetMode(kModeStarMap);
    m_videoPaused = false;
}

void WarRoomController::OnVideoEnded(int32_t /*reason*/)
{
    OnVideoFinished();
}

// Switches input on or off and sets the waiting message. The message shows only when input is off
// and a text is given: false with a text shows it, while false without one only dims the map, and
// true hides it whatever the text.
void WarRoomController::SetWaitingText(bool inputEnabled, const std::optional<std::u16string>& text)
{
    m_inputEnabled = inputEnabled;
    if (WarRoomWaitingForPanel* waiting = WarRoomWaitingForPanel::Find())
    {
        waiting->SetVisible(!inputEnabled && text.has_value());
        waiting->SetText(text);
    }
    ShowPanel(PanelMovieIDs::kTrainerPanel, false);
    SetStarMapDimmed(!inputEnabled);
    // Other modes hide or disable the tabs for their own panels, so the tabs are left alone there.
    // LeaveMode catches up from m_inputEnabled for the modes that depend on it.
    if (m_mode != kModeStarMap)
    {
        return;
    }
    if (WarRoomSquadTabs* tabs = WarRoomSquadTabs::Find())
    {
        tabs->SetTabsEnabled(inputEnabled);
        if (!inputEnabled && IsCoopCampaign())
        {
            tabs->ShowTabs(false);
        }
        const CampaignState* campaign = CampaignManager::CurrentState();
        tabs->SetSquadTabsFlag(campaign != nullptr &&
                               campaign->TestFlag(static_cast<int32_t>(kFlagSquadTabs)));
    }
}

// Names the first player who is not the local one and holds input back. If waiting is off, there
// is no match, or nobody else is in it, input is given back, so a player who is alone is never
// left waiting.
void WarRoomController::ShowWaitingForPlayers(bool on)
{
    const Net::MatchInterface* match = Match();
    if (on && match != nullptr)
    {
        std::vector<Net::MatchPlayerInfo> players;
        match->GetPlayers(players);
        const uint64_t local = FEHelper::GetLocalUserID();
        for (const Net::MatchPlayerInfo& player : players)
        {
            if (player.userID != local)
            {
                LocString text;
                Localizer::FormatText(text, kWaitingForPlayerText,
                                      std::u16string_view(player.name));
                SetWaitingText(false, text.GetText());
                return;
            }
        }
    }
    SetWaitingText(true, std::nullopt);
}

// ---- Mission launch

bool WarRoomController::LaunchSelectedMission()
{
    GameApp* app = GameApp::Instance();
    // A saved game of a mission under way goes on as it is, without a mission's map path.
    if (app != nullptr &&
        app->GetGameInfo().GetScenarioInfo().GetFileType() == ScenarioInfo::kFileTypeSavedGame)
    {
        GameInfo& gameInfo = app->GetGameInfo();
        ScenarioInfo scenario = gameInfo.GetScenarioInfo();
        // The scenario was copied, so the cleared path takes effect only once SetScenario writes
        // it back, and that must happen before the settings are applied to the mod setup.
        scenario.SetPathOverride(u"");
        gameInfo.SetScenario(scenario);
        ApplyGameInfoToModSetup(gameInfo);
        app->RequestGameStart();
        return true;
    }
    CampaignState* campaign = CampaignManager::CurrentState();
    // Checked before anything is changed: without a campaign, or with the squad selection
    // unfinished, the launch is refused and the state stays as it was.
    if (campaign == nullptr || !campaign->IsSquadSelectionComplete())
    {
        return false;
    }
    const CampaignMission* mission = campaign->GetActiveMission(m_selectedMission);
    if (mission == nullptr)
    {
        return false;
    }
    campaign->SetCurrentMission(m_selectedMission);
    const WorldManager* world = WorldManager::Instance();
    // Without a world manager the list is empty and the search below fails in the ordinary way.
    // The vector must live until the end of the function because found points into it.
    const std::vector<ScenarioInfo> scenarios =
        world != nullptr ? world->GetScenarios(WorldManager::ScenarioList::Campaign)
                         : std::vector<ScenarioInfo>{};
    const ScenarioInfo* found = nullptr;
    for (const ScenarioInfo& scenario : scenarios)
    {
        // A mission is tied to its map by name: the scenario's file name has to equal the
        // mission's id, ignoring case. The first match is taken.
        if (base::EqualsNoCase(scenario.GetFileName(), mission->GetId()))
        {
            found = &scenario;
            break;
        }
    }
    // Neither the new flags nor the saved campaign have been touched yet, so a mission without a
    // scenario ends here without a save.
    if (found == nullptr)
    {
        dbTracef("Couldn't find scenario %s", mission->GetId());
        return false;
    }
    // The flags are cleared before the save so that the stored campaign no longer carries them.
    campaign->ClearNewFlags();
    SaveCampaign(false, true);
    if (CampaignManager* manager = CampaignManager::Instance())
    {
        manager->RecordLaunch();
    }
    if (app == nullptr)
    {
        return false;
    }
    GameInfo& gameInfo = app->GetGameInfo();
    if (!DescribeCampaignMission(gameInfo, *found, *mission))
    {
        dbTracef("Couldn't find scenario %s", mission->GetId());
        return false;
    }
    // The game info must be complete before it is copied to the mod setup, and the start is
    // requested last because it relies on both.
    ApplyGameInfoToModSetup(gameInfo);
    app->RequestGameStart();
    return true;
}

// Starts the selected mission with the seed, guid and game type all machines share. Each check
// comes before the campaign is changed, so a failure leaves the current mission as it was, though
// the game info may already be filled in.
bool WarRoomController::LaunchCoopMission(uint32_t seed, const std::array<uint8_t, 16>& guid,
                                          const char* /*level*/, uint32_t gameType)
{
    // The level is the selected mission's; the arbiter's record carries none.
    if (!PopulateGameInfo(seed, guid, {}, kCoopSyncLevel, static_cast<int32_t>(gameType)))
    {
        return false;
    }
    CampaignState* campaign = CampaignManager::CurrentState();
    const CampaignMission* mission =
        campaign != nullptr ? campaign->GetActiveMission(m_selectedMission) : nullptr;
    GameApp* app = GameApp::Instance();
    ScaleformFrontEnd* frontEnd = GetFrontEnd();
    if (mission == nullptr || app == nullptr || frontEnd == nullptr)
    {
        return false;
    }
    campaign->SetCurrentMission(m_selectedMission);
    campaign->ClearNewFlags();
    // Applied after PopulateGameInfo, so the mission's own settings go on top of the general ones.
    ApplyCampaignMissionSettings(app->GetGameInfo(), *mission);
    const bool started = frontEnd->StartGame(nullptr);
    // If only one player is left, the match is no longer needed and is closed. This comes after
    // StartGame and does not affect the result.
    if (Net::MatchInterface* match = Match(); match != nullptr && match->GetPlayerCount() == 1)
    {
        match->DisconnectAsync();
    }
    return started;
}

// ---- Button handlers

void WarRoomController::OnRewardButton(SFWidget* /*widget*/, int32_t flag)
{
    if (flag == 0)
    {
        PlayFrontEndSound(kSoundClick);
        SetMode(kModeRewardDialog);
    }
}

void WarRoomController::OnExitButton(SFWidget* /*widget*/, int32_t flag)
{
    if (flag == 0)
    {
        PlayFrontEndSound(kSoundClick);
        SetMode(kModeExitMenu);
    }
}

void WarRoomController::OnTutorialButton(SFWidget* /*widget*/, int32_t flag)
{
    if (flag == 0)
    {
        PlayFrontEndSound(kSoundClick);
        SetMode(kModeTutorial);
    }
}

void WarRoomController::OnDeploymentButton(SFWidget* /*widget*/, int32_t flag)
{
    if (flag != 0)
    {
        return;
    }
    PlayFrontEndSound(kSoundClick);
    // The cheat view is turned off before the panel opens, so this button always leads to the
    // normal deployment view.
    if (WarRoomSquadDeployment* deployment = WarRoomSquadDeployment::Find())
    {
        deployment->SetCheatView(false);
    }
    SetMode(kModeDeployment);
}

void WarRoomController::OnSquadTabButton(int32_t squadIndex, int32_t flag)
{
    if (flag == 0)
    {
        SelectSquad(squadIndex);
    }
}

// The panel does the closing itself; this only passes the click on, and a missing panel makes it a
// no-op.
void WarRoomController::OnDeploymentBack(SFWidget* /*widget*/, int32_t flag)
{
    WarRoomSquadDeployment* deployment = WarRoomSquadDeployment::Find();
    if (flag == 0 && deployment != nullptr)
    {
        deployment->OnCloseRelease();
    }
}

void WarRoomController::RunLaunchButton()
{
    if (WarRoomButtonsPanel* buttons = WarRoomButtonsPanel::Find())
    {
        buttons->OnLaunchButton();
    }
}

// Returns the box's id at once, or 0 if none could be created; the answer arrives later in
// OnLaunchConfirmAnswer. The delegate holds this controller, so the box should not be answered
// after it is gone.
int32_t WarRoomController::AskLaunchConfirmation()
{
    PlayFrontEndSound(kSoundClick);
    return ShowMessageBox(
        kRelaunchTitle, kRelaunchText, 1, 2,
        MessageBoxManager::ResultDelegate(this, &WarRoomController::OnLaunchConfirmAnswer));
}

void WarRoomController::OnLaunchConfirmAnswer(int32_t /*boxId*/, int32_t buttonKind)
{
    PlayFrontEndSound(kSoundClick);
    // Kind 1 is the first of the two buttons AskLaunchConfirmation sets up. Any other answer plays
    // the click and launches nothing.
    if (buttonKind == 1)
    {
        RunLaunchButton();
    }
}

void WarRoomController::OnDeploymentLaunch(SFWidget* /*widget*/, int32_t flag)
{
    WarRoomSquadDeployment* deployment = WarRoomSquadDeployment::Find();
    if (flag == 0 && deployment != nullptr)
    {
        deployment->OnDeployRelease();
    }
}

void WarRoomController::OnBriefingClose(SFWidget* widget, int32_t flag)
{
    WarRoomBriefing* briefing = WarRoomBriefing::Find();
    if (flag == 0 && briefing != nullptr)
    {
        briefing->OnCloseRelease(widget, "");
    }
}

void WarRoomController::OnBriefingDeploy(SFWidget* widget, int32_t flag)
{
    WarRoomBriefing* briefing = WarRoomBriefing::Find();
    if (flag == 0 && briefing != nullptr)
    {
        briefing->OnDeployRelease(widget, "");
    }
}

void WarRoomController::OnSquadWindowClose(SFWidget* /*widget*/, int32_t flag)
{
    if (flag == 0)
    {
        SetMode(kModeStarMap);
    }
}

void WarRoomController::OnTutorialExit(const char* /*args*/)
{
    SetMode(kModeStarMap);
}

void WarRoomController::OnMissionBlip(SFWidget* widget, int32_t flag)
{
    WarRoomStarmap* starmap = WarRoomStarmap::Find();
    if (flag == 0 && starmap != nullptr)
    {
        starmap->OnBlipRelease(widget, "");
    }
}

// ---- What the campaign scripts ask of the War Room

void WarRoomController::SetUIVisibility(int32_t bits, bool visible)
{
    SetCampaignFlag(static_cast<uint32_t>(bits), visible);
}

// The video is queued rather than played, so it waits for the next return to the star map. A
// completed campaign takes no more videos, and a null or empty name is ignored.
void WarRoomController::PlayVideoInBridge(const char* video)
{
    const CampaignState* campaign = CampaignManager::CurrentState();
    if (campaign != nullptr && !campaign->IsComplete() && video != nullptr && *video != '\0')
    {
        QueueVideoAction(video);
    }
}

// Goes straight to the player without passing through the action queue, so it does not wait for a
// mode change. A null speech becomes an empty actor string.
void WarRoomController::PostSpeech(const char* speech, int32_t textId)
{
    TalkingHeadPlayer::Line line = TalkingHeadPlayer::MakeLine(textId);
    line.actor = speech != nullptr ? speech : "";
    m_videoPlayer->PlaySpeech(line, true);
}

void WarRoomController::RefreshSquadTabs()
{
    if (WarRoomSquadTabs* tabs = WarRoomSquadTabs::Find())
    {
        tabs->Refresh();
    }
}

void WarRoomController::RefreshInventory()
{
    FEHelpers::RefreshWarRoomPanel();
}

// ---- Match events

void WarRoomController::OnMatchEvent(const Net::MatchEvent& event)
{
    if (!m_active)
    {
        return;
    }
    switch (event.type)
    {
        case Net::kMatchEventRemovePlayer:
        {
            // Still being connected means that somebody else left. The host only notes it, and
            // Update resets the War Room on its next run; a client leaves the match and the
            // campaign and is told so.
            if (InMatch())
            {
                if (IsMatchHost())
                {
                    m_pendingCoopChange = true;
                    return;
                }
                ExitToMainMenu(true);
                // Shown after the exit so that the box belongs to the screen the player ends up
                // on.
                ShowMessageBox(kHostLeftTitle, kHostLeftText, 3, 0);
                return;
            }
            const auto* removed = dynamic_cast<const Net::RemovePlayerEvent*>(&event);
            const uint64_t userId = removed != nullptr ? removed->departure.userID : 0;
            // Reached once the local connection is gone. With a known host of 5, a departure of 5
            // or an unknown one (0) shows nothing, while 8 shows the box. With m_hostId still 0,
            // the box always appears.
            if (m_hostId != 0 && (userId == 0 || userId == m_hostId))
            {
                return;
            }
            ShowMessageBox(kMatchLostTitle, kMatchLostText, 3, 0,
                           MessageBoxManager::ResultDelegate(&OnQuitToMainMenuAnswer));
            return;
        }
        case Net::kMatchEventMatchInfoAck:
            // The id is refreshed on every acknowledgement, so a changed host is known before a
            // later departure is judged against it.
            CopyHostId();
            if (IsMatchHost() && MatchSetupHelpers::AreAllPlayersReady(1))
            {
                OnHostReady();
            }
            return;
        default:
            return;
    }
}

// ---- Process-wide functions

WarRoomController* CreateWarRoomController()
{
    if (TheController() == nullptr)
    {
        TheController() = new WarRoomController();
    }
    if (CampaignState* campaign = CampaignManager::CurrentState();
        campaign != nullptr && !campaign->IsSquadSelectionComplete())
    {
        campaign->ReassignSquadOwners();
    }
    SetTabsEnabled(true);
    return TheController();
}

// Does nothing without a controller. Every pointer to the controller is invalid afterwards, so a
// member function that leads here must not touch its own object once this returns.
void DestroyWarRoomController()
{
    WarRoomController* controller = TheController();
    if (controller == nullptr)
    {
        return;
    }
    if (WarRoomTutorial* tutorial = WarRoomTutorial::Find())
    {
        tutorial->ReleasePages();
    }
    // The War Room is switched off while it can still be reached through TheController. The
    // pointer is then cleared before the delete, so code that runs during destruction finds no
    // controller rather than a half-destroyed one.
    controller->SetActive(false);
    TheController() = nullptr;
    delete controller;
}

TalkingHeadPlayer* GetWarRoomVideoPlayer()
{
    return TheController() != nullptr ? TheController()->GetVideoPlayer() : nullptr;
}

void SetWarRoomCampaignFlag(uint32_t mask, bool on)
{
    if (TheController() != nullptr)
    {
        TheController()->SetCampaignFlag(mask, on);
    }
}

void QueueWarRoomVideo(const char* name)
{
    if (TheController() != nullptr)
    {
        TheController()->QueueVideoAction(name);
    }
}

// Leaves the campaign from any state, with or without a War Room. The front-end panels are put in
// order and boxes closed first, because both routes below end in the main menu.
void QuitCoopCampaignToMainMenu()
{
    ShowPanel(PanelMovieIDs::kFullScreenDisplay, false);
    ShowPanel(PanelMovieIDs::kCreditsScreen, false);
    ShowPanel(kFrontEndOverlaySlot, false);
    ShowPanel(PanelMovieIDs::kFormManager, true);
    CloseMessageBoxesAndPopups();
    if (WarRoomController* controller = WarRoomController::Instance())
    {
        // Does the disconnecting, saving and screen change, so none of the steps further down may
        // run as well.
        controller->ExitToMainMenu(true);
        DestroyWarRoomController();
        return;
    }
    if (InMatch())
    {
        Match()->DisconnectAsync();
    }
    // Without a controller the campaign is dropped without a save, unlike in ExitToMainMenu.
    if (CampaignManager::Exists())
    {
        CampaignManager::Destroy();
    }
    PlayFrontEndSound(WarRoomController::kSoundCancel);
    PlayFrontEndSound(WarRoomController::kSoundScreenJump);
    TransitionToScreen(ScaleformFrontEnd::kMainMenuScreen);
}

/*
 * Carries out two steps that wait for the War Room: offering a mission reward and playing a
 * full-screen video. Both work through the War Room controller, whose mode they switch, and return
 * at once without it. The video action has two ways out: a movie that loads reports its end
 * through a callback, and one that does not is reported as finished on the spot.
 */
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomactions.h"

#include <cstdio>

#include "engine/debug/trace.h"
#include "engine/filesystem/filepath.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/onlineinterfaces.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomcontroller.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroommissionrewarddialog.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomstarmap.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/campaign/missionhistoryentry.h"
#include "game/gamemodui/panels/fullscreendisplaypanel.h"
#include "game/gamemodui/panels/tooltippanel.h"
#include "game/scaleform/panelmovieids.h"
#include "shared/network/internal/interfaces/matchinterface.h"

namespace
{
// Without a match the answer is false, so a campaign played offline takes the same path as a
// guest.
bool IsMatchHost()
{
    const Net::MatchInterface* match = FEHelper::GetMatchInterface();
    return match != nullptr && match->IsHost();
}
}  // namespace

WarRoomVideoAction::WarRoomVideoAction(std::string_view name) : m_name(name.substr(0, kMaxName)) {}

void WarRoomRewardChoiceShowAction::Execute()
{
    WarRoomController* controller = WarRoomController::Instance();
    const CampaignState* campaign = CampaignManager::CurrentState();
    if (controller == nullptr)
    {
        return;
    }
    // The campaign must not be complete here, so this switch to the reward dialog and the later
    // one to the star map exclude each other.
    if (campaign != nullptr && campaign->GetCompletedMissionCount() > 0 &&
        campaign->HasPendingReward() && !campaign->IsComplete())
    {
        if (WarRoomMissionRewardDialog* dialog = WarRoomMissionRewardDialog::Find())
        {
            dialog->PlayOpening();
        }
        controller->SetMode(WarRoomController::kModeRewardDialog);
    }
    if (!IsMatchHost())
    {
        if (WarRoomStarmap* starmap = WarRoomStarmap::Find())
        {
            starmap->RefreshPlanets(true);
        }
    }
    if (campaign != nullptr && campaign->IsComplete())
    {
        controller->SetMode(WarRoomController::kModeStarMap);
    }
}

void WarRoomVideoAction::Execute()
{
    WarRoomController* controller = WarRoomController::Instance();
    if (controller == nullptr)
    {
        return;
    }
    controller->SetVideoPaused(true);
    controller->SetMode(WarRoomController::kModeVideo);

    auto* panel =
        dynamic_cast<FullScreenDisplayPanel*>(FindPanelMovie(PanelMovieIDs::kFullScreenDisplay));
    // The format adds 11 characters and the end mark takes one more, so 16 extra places are enough
    // for a name of kMaxPlainNameLength.
    char path[fs::FilePath::kMaxPlainNameLength + 16] = {};
    const bool plain = fs::FilePath::IsPlainFileName(m_name);
    if (plain)
    {
        std::snprintf(path, sizeof(path), kVideoPathFormat, m_name.c_str());
    }
    else
    {
        dbTracef("FE -- War Room video '%s' is no plain file name: not played", m_name.c_str());
    }
    // The order of the tests matters: LoadMovie is not reached with the empty path of a refused
    // name. The controller is already paused and in video mode, and no callback is set yet, so it
    // has to be told here that the video is over.
    if (!plain || panel == nullptr || !panel->LoadMovie(path))
    {
        controller->OnVideoFinished();
        return;
    }
    FEHelper::MarkVideoSeen(m_name.c_str());
    if (TooltipPanel* tooltips = TooltipPanel::Instance())
    {
        tooltips->SetEnabled(false);
    }
    panel->SetFinishedCallback(
        FullScreenDisplayPanel::FinishedDelegate(controller, &WarRoomController::OnVideoEnded));
    // In a network campaign no player can skip the video.
    panel->SetSkippable(!CampaignManager::IsNetworkCampaign());
    panel->SetKeepAspect(true);
    // A modal show hides the cursor while it plays, which skipping with Escape needs too.
    panel->SetModal(true);
    panel->Play(false);
    panel->SetVisible(true);
}

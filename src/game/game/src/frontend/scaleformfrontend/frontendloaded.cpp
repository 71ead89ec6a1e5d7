/*
 * Settles two returns to the front end by filling a route that the caller then follows. A return
 * to the hub goes through ReturnToCampaign, which reads the current campaign state and picks
 * between a menu screen, the credits and the War Room. A stopped game with a live campaign tears
 * that campaign down and opens the main menu. The route starts from its defaults on each call, so
 * it holds a decision only when the function returns true.
 */
#include "game/game/src/frontend/scaleformfrontend/frontendloaded.h"

#include "engine/base/asciicase.h"
#include "engine/debug/trace.h"
#include "game/game/src/app/gameapp.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/onlineinterfaces.h"
#include "game/game/src/frontend/scaleformfrontend/forms/campaignentrysteps.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomcontroller.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroominventory.h"
#include "game/game/src/frontend/scaleformfrontend/frontend.h"
#include "game/game/src/frontend/scaleformfrontend/frontendentry.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/mod/modsetup.h"
#include "shared/network/internal/interfaces/matchinterface.h"

namespace
{
constexpr const char* kCampaignSelection = "campaign_selection_form";
constexpr const char* kCampaignSaveSelection = "campaign_save_game_selection_form";
// Game exit codes that end at the main menu with their own boxes.
constexpr int32_t kExitInvitation = 14;
constexpr int32_t kExitFirstCampaignBox = 15;
constexpr int32_t kExitLastCampaignBox = 16;

void ResetModSetup()
{
    if (ModSetup* setup = ModSetup::Instance(); setup != nullptr && !setup->Reset())
    {
        dbTracef("FE -- The mod set-up did not reset");
    }
}

// Outside a match the player hosts his own campaign.
bool IsLocalHost()
{
    const Net::MatchInterface* match = CampaignEntrySteps::ConnectedMatch();
    return match == nullptr || match->IsHost();
}

void ReturnToCampaign(FrontEndEntryRoute& route)
{
    ResetModSetup();
    CampaignManager* manager = CampaignManager::Instance();
    CampaignState* state = CampaignManager::CurrentState();
    if (state == nullptr)
    {
        dbTracef("FE -- Back from a campaign mission without a campaign: the main menu");
        route.screen = kMainMenuScreen;
        return;
    }
    if (base::EqualsNoCase(state->GetCampaignId(), kPrologueCampaign))
    {
        // Neither manager nor state is used after this call: the branch returns before it can
        // reach the save at the end.
        CampaignManager::Destroy();
        if (IsLocalHost())
        {
            route.newCampaignSession = true;
            route.screen = kCampaignSelection;
        }
        else
        {
            route.screen = kCampaignSaveSelection;
        }
        return;
    }
    // Cleared only after the exits above, which need the default of true to have their screen
    // opened.
    route.menus = false;
    if (state->IsComplete())
    {
        // The campaign has come to its end: its cached state is saved, then the credits.
        ShowCreditsAfterCampaign(manager);
        return;
    }
    if (WarRoomInventory* inventory = WarRoomInventory::Find())
    {
        inventory->PrecacheResources();
    }
    CampaignEntrySteps::HideMenusForWarRoom(nullptr);
    WarRoomController* controller = CreateWarRoomController();
    controller->QueueRewardChoiceShowAction();
    controller->SetMode(WarRoomController::kModeStarMap);
    manager->SaveCampaignState(false, true);
    dbTracef("FE -- Back in the War Room of %s, the reward choice queued, the campaign saved",
             state->GetCampaignId());
}
}  // namespace

bool OnFrontEndLoaded(int32_t entryKind, FrontEndEntryRoute& route)
{
    route = FrontEndEntryRoute();
    if (entryKind == FESTART_AfterStopToHub)
    {
        ReturnToCampaign(route);
        return true;
    }
    if (entryKind != FESTART_AfterGameStop || !CampaignManager::Exists())
    {
        // The route is still at its defaults here, since nothing has been written to it since the
        // reset.
        return false;
    }
    GameApp* app = GameApp::Instance();
    // Without an app the code reads 0, which lies outside 14 to 16, so the campaign is still ended
    // below.
    const int32_t code = app != nullptr ? app->GetGameExitInfo().endCode : 0;
    // Both ends of the range count: 14, 15 and 16 leave the campaign session alive and hand the
    // decision back, while 13 or 17 go on to the teardown.
    if (code == kExitInvitation || (code >= kExitFirstCampaignBox && code <= kExitLastCampaignBox))
    {
        return false;
    }
    DestroyWarRoomController();
    CampaignManager::Destroy();
    ResetModSetup();
    route.screen = kMainMenuScreen;
    return true;
}

/*
 * Takes a campaign entry screen into the War Room and, when a second player is in the match, holds
 * it there until that player has caught up. EnterWarRoom starts the path: it creates the
 * controller and returns which of three outcomes was taken. After WaitingForPartner the
 * controller's modal step is still open, so the caller has to poll IsPartnerReady and then call
 * FinishPartnerWait, which ends it. The functions keep no state of their own; what lasts between
 * calls lives in the controller, the match and the screen's starting flag.
 */
#include "game/game/src/frontend/scaleformfrontend/forms/campaignentrysteps.h"

#include <vector>

#include "engine/debug/trace.h"
#include "engine/localizer/localizer.h"
#include "engine/platform/input.h"
#include "engine/platform/options.h"
#include "game/game/src/frontend/scaleformfrontend/baseform.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/feoperations.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/onlineinterfaces.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomcontroller.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroominventory.h"
#include "game/game/src/frontend/scaleformfrontend/formscreenmovie.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignnetwork.h"
#include "game/gamemodui/panels/messageboxmanager.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfmovie.h"
#include "shared/network/internal/interfaces/matchinfo.h"
#include "shared/network/internal/interfaces/matchinterface.h"
#include "shared/network/internal/interfaces/matchplayerinfo.h"
#include "shared/network/internal/interfaces/stationinfo.h"

namespace CampaignEntrySteps
{
Net::MatchInterface* ConnectedMatch(Net::MatchInterface* match)
{
    if (match == nullptr)
    {
        match = FEHelper::GetMatchInterface();
    }
    // The && binds tighter than the ?:, so a match that exists but is not connected also comes
    // back as null.
    return match != nullptr && match->IsConnected() ? match : nullptr;
}

// Not a pure query: when a match of two or more players passes, the message boxes and the popup
// menu are closed before true is returned. The early true results, for no match or a lone player,
// leave them open.
bool IsPartnerReady(const Net::MatchInterface* match)
{
    if (match == nullptr)
    {
        match = FEHelper::GetMatchInterface();
    }
    if (match == nullptr || !match->IsConnected())
    {
        return true;
    }
    std::vector<Net::MatchPlayerInfo> players;
    match->GetPlayers(players);
    if (players.size() < 2)
    {
        return true;
    }
    Net::MatchInfo info;
    if (!match->CopyMatchInfo(info))
    {
        return false;
    }
    // Both sides are compared as 64-bit signed values. With change number 7 and stations that
    // acknowledged 7 and 6, the second one fails the test and the partner is not ready yet; a
    // player whose station cannot be found fails it too.
    const int64_t expected = static_cast<int64_t>(info.changeNumber);
    for (const Net::MatchPlayerInfo& player : players)
    {
        Net::StationInfo station;
        if (!match->GetStationOfPlayer(player.userID, station) ||
            station.ackedChangeNumber != expected)
        {
            return false;
        }
    }
    const CampaignNetwork* network = CampaignManager::CurrentNetwork();
    if (network != nullptr && network->IsBusy())
    {
        return false;
    }
    if (MessageBoxManager* boxes = MessageBoxManager::GetFrontEnd())
    {
        boxes->DeleteAllMessageBoxes();
    }
    FEHelper::ClosePopupMenu();
    return true;
}

std::u16string MakeWaitingForText(std::u16string_view playerName)
{
    LocString text;
    // A string_view need not end in a null character, so the name is copied to get a c_str() the
    // formatter can read.
    const std::u16string name(playerName);
    Localizer::FormatText(text, kWaitingForText, name.c_str());
    return std::u16string(text.GetText());
}

bool SendWaitingFor(BaseForm& form, std::u16string_view playerName)
{
    return form.SetWaitingFor(MakeWaitingForText(playerName));
}

std::u16string GetMatchPlayerName(const Net::MatchInterface& match, size_t index)
{
    std::vector<Net::MatchPlayerInfo> players;
    match.GetPlayers(players);
    // With one player in the match, index 0 gives that player's name and index 1 an empty string.
    return index < players.size() ? players[index].name : std::u16string();
}

void HideMenusForWarRoom(SFMovie* screen)
{
    if (screen != nullptr)
    {
        screen->SetVisible(false);
    }
    if (SFMovie* forms = FindPanelMovie(PanelMovieIDs::kFormManager))
    {
        forms->SetVisible(false);
    }
}

SFMovie* ScreenMovieOf(const BaseForm& form)
{
    return FormScreenMovie::Find(form.GetFormId());
}

WarRoomEntry EnterWarRoom(BaseForm* form, Net::MatchInterface* match)
{
    SFMovie* screen = form != nullptr ? ScreenMovieOf(*form) : nullptr;
    FEHelper::ClosePopupMenu();
    WarRoomController* controller = CreateWarRoomController();
    // The option is tested first, so without it the key state is not even read.
    if (Plat::Options::Exist(kTrainerKeyOption) &&
        Plat::Input::IsKeyPressed(static_cast<Plat::InputKey>(kTrainerKey)))
    {
        controller->SetTrainer(true);
    }
    Net::MatchInterface* connected = ConnectedMatch(match);
    if (controller->SelectCurrentMission())
    {
        if (connected != nullptr)
        {
            connected->SetJoinable(false);
        }
        std::vector<Net::MatchPlayerInfo> players;
        if (connected != nullptr)
        {
            connected->GetPlayers(players);
        }
        // The cast gives null for a null form as well as for a form that is no
        // CampaignEntryScreen; either way the wait is skipped. A non-null entry therefore also
        // proves that form can be dereferenced below.
        auto* entry = dynamic_cast<CampaignEntryScreen*>(form);
        if (entry != nullptr && connected != nullptr && connected->IsHost() && players.size() >= 2)
        {
            if (screen != nullptr)
            {
                screen->SetVisible(true);
            }
            // The size test above keeps index 1 in range. The modal step is deliberately not ended
            // on this path, since ending it is what launches the mission.
            SendWaitingFor(*form, players[1].name);
            entry->SetCampaignStarting(true);
            dbTracef("FE -- War Room entry: waiting for the partner");
            return WarRoomEntry::WaitingForPartner;
        }
        HideMenusForWarRoom(screen);
        controller->EndModalStep();
        dbTracef("FE -- War Room entry: the recorded mission launches");
        return WarRoomEntry::Launching;
    }
    // No mission was selected, so there is nothing to launch or to wait for, whether or not a
    // partner is connected.
    if (WarRoomInventory* inventory = WarRoomInventory::Find())
    {
        inventory->PrecacheResources();
    }
    HideMenusForWarRoom(screen);
    controller->SetMode(WarRoomController::kModeRewardDialog);
    dbTracef("FE -- War Room entry: the War Room opens");
    return WarRoomEntry::RewardMode;
}

void FinishPartnerWait(CampaignEntryScreen& entry, BaseForm& form)
{
    HideMenusForWarRoom(ScreenMovieOf(form));
    if (WarRoomController* controller = WarRoomController::Instance())
    {
        controller->EndModalStep();
    }
    // Cleared last, once the menus are hidden and the step has ended; a screen that polls while
    // its flag is set stops polling here.
    entry.SetCampaignStarting(false);
}
}  // namespace CampaignEntrySteps

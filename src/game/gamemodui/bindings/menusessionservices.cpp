/*
 * Answers the menu's questions about the session, using the installed services or a default object
 * of the base class. The methods defined here are the defaults that read live game objects (ModUI,
 * CampaignManager, World, LetterboxPanel), and an installed subclass inherits those it does not
 * override.
 */
#include "game/gamemodui/bindings/menusessionservices.h"

#include "engine/corvane/player.h"
#include "engine/corvane/world.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemodui/modui.h"
#include "game/gamemodui/panels/letterboxpanel.h"

namespace
{
// An instance of the base class itself, so Instance can return a reference and callers need no
// null check.
MenuSessionServices g_nullServices;
MenuSessionServices* g_services = nullptr;
}  // namespace

MenuSessionServices& MenuSessionServices::Instance()
{
    return g_services != nullptr ? *g_services : g_nullServices;
}

void MenuSessionServices::SetInstance(MenuSessionServices* services)
{
    g_services = services;
}

UIInterface* MenuSessionServices::GetGameUI() const
{
    const ModUI* ui = ModUI::Instance();
    return ui != nullptr ? ui->GetCreationContext().gameUI : nullptr;
}

bool MenuSessionServices::HasCampaignManager() const
{
    return CampaignManager::Exists();
}

bool MenuSessionServices::IsNetworkCampaign() const
{
    return CampaignManager::IsNetworkCampaign();
}

bool MenuSessionServices::IsSaveAllowed() const
{
    const CampaignManager* campaign = CampaignManager::Instance();
    // The tests run left to right: a manager without a current state refuses saving before
    // IsSaveEnabled is asked.
    return campaign != nullptr && campaign->GetCurrentState() != nullptr &&
           campaign->IsSaveEnabled();
}

int32_t MenuSessionServices::CountPlayersInMatch(const World* world) const
{
    if (world == nullptr)
    {
        return 0;
    }
    int32_t count = 0;
    for (size_t i = 0; i < world->GetPlayerCount(); ++i)
    {
        const Player* player = world->GetPlayerAt(i);
        // Empty slots and players out of the game are skipped: four slots with one empty and one
        // player out give 2.
        if (player != nullptr && !player->IsOutOfGame())
        {
            ++count;
        }
    }
    return count;
}

bool MenuSessionServices::IsLetterboxed() const
{
    const LetterboxPanel* letterbox = LetterboxPanel::Find();
    return letterbox != nullptr && letterbox->IsLetterboxed();
}

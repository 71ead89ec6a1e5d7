#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignnetwork.h"
#include "game/gamemod/campaign/campaignplanet.h"
#include "game/gamemod/campaign/campaignstate.h"

void CampaignNetwork::SendPlanetFlag(int32_t planetIndex, int32_t flag)
{
    CampaignState* state = CampaignManager::CurrentState();
    CampaignPlanet* planet = state != nullptr ? state->GetPlanet(planetIndex) : nullptr;
    if (planet != nullptr)
    {
        planet->SetVisible(flag != 0);
    }
}

void CampaignNetwork::SendPlanetChange(int32_t /*planetIndex*/)
{
    // Only a linked partner follows the change (the War Room changes its own state), and no
    // message layer links one yet: there is nothing to send.
}

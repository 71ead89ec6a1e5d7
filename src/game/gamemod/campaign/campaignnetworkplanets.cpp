#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignnetwork.h"
#include "game/gamemod/campaign/campaignplanet.h"
#include "game/gamemod/campaign/campaignstate.h"

void CampaignNetwork::SendPlanetFlag(int32_t planetIndex, int32_t flag)
{
    CampaignManager* manager = CampaignManager::Instance();
    CampaignState* state = manager != nullptr ? manager->GetCurrentState() : nullptr;
    CampaignPlanet* planet = state != nullptr ? state->GetPlanet(planetIndex) : nullptr;
    if (planet != nullptr)
    {
        planet->SetVisible(flag != 0);
    }
}

#include "game/gamemod/campaign/campaignplanet.h"

CampaignPlanet::~CampaignPlanet()
{
    // By index, counting again after each one: a location may still look at its planet while it
    // goes.
    for (size_t i = 0; i < locations.size(); ++i)
    {
        locations[i].reset();
    }
    locations.clear();
}

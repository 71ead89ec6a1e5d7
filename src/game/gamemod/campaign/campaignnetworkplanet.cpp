#include "game/gamemod/campaign/campaignnetwork.h"

void CampaignNetwork::SendPlanetChange(int32_t /*planetIndex*/)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_partnerConnected)
    {
        return;  // no partner to follow the change
    }
}

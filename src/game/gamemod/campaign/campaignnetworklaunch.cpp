/*
 * Keeps the announced mission index under m_lock, storing every negative index as -1, so -5 reads
 * back as -1.
 */
#include "game/gamemod/campaign/campaignnetwork.h"

void CampaignNetwork::SendLaunchMission(int32_t index)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_launchMission = index < 0 ? -1 : index;
}

int32_t CampaignNetwork::GetAnnouncedLaunchMission() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_launchMission;
}

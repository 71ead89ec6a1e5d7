// The newest completed-mission record, where the reward dialog records the chosen reward.

#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/campaign/missionhistoryentry.h"

const MissionHistoryEntry* CampaignState::GetLastCompletedMission() const
{
    return m_CompletedMissions.empty() ? nullptr : m_CompletedMissions.back().get();
}

MissionHistoryEntry* CampaignState::GetLastCompletedMission()
{
    return m_CompletedMissions.empty() ? nullptr : m_CompletedMissions.back().get();
}

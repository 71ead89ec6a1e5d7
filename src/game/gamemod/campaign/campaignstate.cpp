#include "game/gamemod/campaign/campaignstate.h"

const RaceBlueprint* CampaignState::GetRaceBlueprint() const
{
    return m_race ? &*m_race : nullptr;
}

const CampaignRecord* CampaignState::GetCampaignRecord() const
{
    return m_record ? &*m_record : nullptr;
}

void CampaignState::SetMissions(std::vector<CampaignMission> missions, size_t current)
{
    m_missions = std::move(missions);
    m_currentMission = current;
}

const CampaignMission* CampaignState::GetCurrentMission() const
{
    return m_currentMission < m_missions.size() ? &m_missions[m_currentMission] : nullptr;
}

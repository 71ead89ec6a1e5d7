#include "game/gamemod/campaign/campaignstate.h"

const RaceBlueprint* CampaignState::GetRaceBlueprint() const
{
    return m_race ? &*m_race : nullptr;
}

const CampaignRecord* CampaignState::GetCampaignRecord() const
{
    return m_record ? &*m_record : nullptr;
}

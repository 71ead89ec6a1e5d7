// State changes the campaign's own scripts make through their library.

#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/campaign/campaigntrace.h"

void CampaignState::SetComplete()
{
    if (m_bIsComplete)
    {
        return;
    }
    CampaignTracef("CAMPAIGNSTATE: Is Now Complete!");
    m_bIsComplete = true;
}

bool CampaignState::SetInventoryPing(int32_t type, int32_t index, bool ping)
{
    if (GetInventoryItem(type, index) == nullptr)
    {
        return false;
    }
    m_Inventory[static_cast<size_t>(type)][static_cast<size_t>(index)]->m_Ping = ping;
    return true;
}

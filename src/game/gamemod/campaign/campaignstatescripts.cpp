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

/*
 * Keeps the campaign's session id under m_lock and tells whether one is set, so a thread that
 * reads it while another writes it gets a whole value.
 */
#include "game/gamemod/campaign/campaignnetwork.h"

uint64_t CampaignNetwork::GetID() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_id;
}

void CampaignNetwork::SetID(uint64_t id)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_id = id;
}

void CampaignNetwork::SendSaveNotice()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_partnerConnected)
    {
        return;  // no partner: the notice has nobody to go to
    }
}

void CampaignNetwork::SendLeaveNotice()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_partnerConnected)
    {
        return;
    }
}

bool CampaignNetworkHasValidID(const CampaignNetwork* network)
{
    // The null test comes first, so GetID is not called through a null pointer.
    return network != nullptr && network->GetID() != CampaignNetwork::kNoID;
}

// The War Room's requests to the partner of a co-operative campaign. No campaign message layer
// links a partner yet, so every request is decided on this machine: the callers apply the
// change to the campaign state at once on the main thread.

#include "game/gamemod/campaign/campaignnetwork.h"

#include "shared/network/internal/interfaces/networkmanager.h"

bool CampaignNetwork::IsGuestRequest(int32_t policy) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (policy != kAskPolicy || !m_partnerConnected)
    {
        return false;
    }
    Net::NetworkManager* network = Net::NetworkManager::Get();
    Net::MatchInterface* match = network != nullptr ? network->GetMatchInterface() : nullptr;
    return match != nullptr && !match->IsHost();
}

bool CampaignNetwork::SendDeploymentMode(int32_t /*squadIndex*/, int32_t /*mode*/, int32_t policy)
{
    return IsGuestRequest(policy);
}

bool CampaignNetwork::SendSquadOwner(int32_t /*squadIndex*/, int32_t /*owner*/, int32_t /*slot*/,
                                     int32_t policy)
{
    return IsGuestRequest(policy);
}

void CampaignNetwork::SendRewardChoiceIndex(int32_t /*index*/)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_partnerConnected)
    {
        return;  // single player: the record already holds the choice
    }
}

void CampaignNetwork::SendReward(uint32_t /*groupId*/, int32_t /*blueprintType*/)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_partnerConnected)
    {
        return;  // single player: the reward is already given
    }
}

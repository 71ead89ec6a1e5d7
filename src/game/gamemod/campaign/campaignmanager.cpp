#include "game/gamemod/campaign/campaignmanager.h"

#include "engine/localizer/localizer.h"

namespace
{
std::unique_ptr<CampaignManager> g_campaignManager;
}  // namespace

CampaignManager* CampaignManager::Instance()
{
    return g_campaignManager.get();
}

void CampaignManager::Create()
{
    g_campaignManager = std::make_unique<CampaignManager>();
}

void CampaignManager::Destroy()
{
    g_campaignManager.reset();
}

LocString CampaignManager::GetDefaultCommanderName()
{
    return Localizer::GetString(kDefaultCommanderNameId);
}

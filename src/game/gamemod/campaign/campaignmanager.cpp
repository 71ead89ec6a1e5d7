#include "game/gamemod/campaign/campaignmanager.h"

#include "engine/filesystem/ramstream.h"
#include "engine/localizer/localizer.h"
#include "engine/util/random.h"
#include "game/gamemod/campaign/campaigndescription.h"
#include "game/gamemod/campaign/campaignnetwork.h"
#include "game/gamemod/campaign/campaigntuning.h"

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

bool CampaignManager::IsNetworkCampaign()
{
    return false;
}

CampaignManager::CampaignManager(const uint32_t* randomSeed, Net::AccountInterface* account)
    : m_Random(std::make_unique<Random>(randomSeed != nullptr ? *randomSeed : 4u)),
      m_Account(account)
{
}

CampaignManager::~CampaignManager()
{
    DestroyCurrentState();
}

void CampaignManager::DestroyCurrentState()
{
    delete m_Current.state;
    m_Current = CampaignSaveSlot{};
}

void CampaignManager::SetCurrentState(std::unique_ptr<CampaignState> state)
{
    DestroyCurrentState();
    m_Current.state = state.release();
}

LocString CampaignManager::GetDefaultCommanderName()
{
    return Localizer::GetString(kDefaultCommanderNameId);
}

#include "game/gamemod/contentmanagement/bastionmanager.h"

#include <memory>

#include "game/gamemod/mod/modworld.h"

namespace
{
std::unique_ptr<BastionManager> g_bastionManager;

// The survival state's part of the world's high-level sync token, while the mode runs.
void SurvivalSyncToken(CRCBlock& block)
{
    if (g_bastionManager != nullptr && g_bastionManager->IsActive())
    {
        g_bastionManager->GetState().AppendChecksum(block);
    }
}
}  // namespace

BastionManager* BastionManager::Instance()
{
    return g_bastionManager.get();
}

void BastionManager::Create()
{
    g_bastionManager = std::make_unique<BastionManager>();
    ModWorld::SetSurvivalSyncToken(&SurvivalSyncToken);
}

void BastionManager::Destroy()
{
    ModWorld::SetSurvivalSyncToken(nullptr);
    g_bastionManager.reset();
}

const BastionTuning* GetBastionManagerTuning()
{
    BastionManager* manager = BastionManager::Instance();
    return manager != nullptr ? &manager->GetTuning() : nullptr;
}

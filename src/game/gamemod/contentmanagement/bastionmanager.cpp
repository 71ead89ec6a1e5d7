#include "game/gamemod/contentmanagement/bastionmanager.h"

#include <memory>

namespace
{
std::unique_ptr<BastionManager> g_bastionManager;
}  // namespace

BastionManager* BastionManager::Instance()
{
    return g_bastionManager.get();
}

void BastionManager::Create()
{
    g_bastionManager = std::make_unique<BastionManager>();
}

void BastionManager::Destroy()
{
    g_bastionManager.reset();
}

const BastionTuning* GetBastionManagerTuning()
{
    BastionManager* manager = BastionManager::Instance();
    return manager != nullptr ? &manager->GetTuning() : nullptr;
}

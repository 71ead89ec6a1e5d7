#include "shared/renderanim/lightmanager.h"

#include <memory>

namespace
{
std::unique_ptr<LightManager> g_lightManager;
}  // namespace

bool LightManager::Create()
{
    if (g_lightManager != nullptr)
    {
        return false;
    }
    g_lightManager.reset(new LightManager());
    return true;
}

void LightManager::Destroy()
{
    g_lightManager.reset();
}

LightManager* LightManager::Instance()
{
    return g_lightManager.get();
}

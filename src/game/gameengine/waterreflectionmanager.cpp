#include "game/gameengine/waterreflectionmanager.h"

#include <memory>

#include "game/viz/vizmanager.h"

namespace
{
// Lives for the rest of the process once made.
std::unique_ptr<WaterReflectionManager> g_waterReflection;
}  // namespace

bool WaterReflectionManager::CreateWaterReflection(EngineWorld& engineWorld)
{
    if (g_waterReflection == nullptr)
    {
        g_waterReflection.reset(new WaterReflectionManager(engineWorld));
    }
    else if (g_waterReflection->m_engineWorld == nullptr)
    {
        g_waterReflection->m_engineWorld = &engineWorld;
    }
    if (Viz::Manager* visuals = Viz::Manager::Instance())
    {
        visuals->AddObserver(g_waterReflection.get());
    }
    return true;
}

WaterReflectionManager* WaterReflectionManager::Instance()
{
    return g_waterReflection.get();
}

void WaterReflectionManager::ForgetWorld(const EngineWorld& engineWorld)
{
    if (g_waterReflection != nullptr && g_waterReflection->m_engineWorld == &engineWorld)
    {
        g_waterReflection->m_engineWorld = nullptr;
    }
}

void WaterReflectionManager::OnUpdate(float /*seconds*/)
{
    // The scroll update goes to the terrain's water reflection of a render device; the null
    // device has none.
}

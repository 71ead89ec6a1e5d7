#include "game/gameengine/engineworld.h"

#include "game/gameengine/waterreflectionmanager.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/simterrain.h"

EngineWorld::EngineWorld(std::unique_ptr<ModWorld> world) : EngineWorld(nullptr, world.get())
{
    m_world = std::move(world);
}

EngineWorld::EngineWorld(std::unique_ptr<World> world, ModWorld* modWorld)
    : m_world(std::move(world)), m_modWorld(modWorld)
{
}

std::unique_ptr<EngineWorld> EngineWorld::AroundCoreWorld(std::unique_ptr<World> world)
{
    return std::unique_ptr<EngineWorld>(new EngineWorld(std::move(world), nullptr));
}

EngineWorld::~EngineWorld()
{
    Destroy();
}

const SimTerrain* EngineWorld::SetTerrain(std::unique_ptr<SimTerrain> terrain)
{
    if (terrain == nullptr)
    {
        return nullptr;
    }
    if (m_modWorld != nullptr)
    {
        m_modWorld->SetTerrain(*terrain);
    }
    else if (m_world != nullptr)
    {
        m_world->SetHeightField(terrain->GetHeightField());
    }
    m_terrain = std::move(terrain);
    m_worldWidth = m_terrain->GetWidth();
    m_worldLength = m_terrain->GetLength();
    // The render bounds, the physics floor and the terrain material map on the game interface
    // follow once their devices exist; the flat terrain has no material map.
    return m_terrain.get();
}

void EngineWorld::Destroy()
{
    WaterReflectionManager::ForgetWorld(*this);
    if (m_world != nullptr)
    {
        m_world->DestroyWorld();
    }
    m_terrain.reset();
    m_worldWidth = 0.0f;
    m_worldLength = 0.0f;
    m_modWorld = nullptr;
    m_world.reset();
}

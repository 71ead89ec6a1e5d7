#include "game/gameengine/engineworld.h"

#include "game/gameengine/waterreflectionmanager.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/simterrain.h"

EngineWorld::EngineWorld(std::unique_ptr<ModWorld> world) : m_world(std::move(world)) {}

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
    if (m_world != nullptr)
    {
        m_world->SetTerrain(*terrain);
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
    m_world.reset();
}

#pragma once

// The engine's record of one match's world: the game world and the world's visual data (the
// terrain and the world size). Made by the world manager right after the game world, filled by
// the world data reader, torn down by Destroy in a fixed order. The wall splines, waypoints,
// ambient actions, atmosphere and start camera join it with their owners.

#include <memory>

class ModWorld;
class SimTerrain;

class EngineWorld
{
public:
    // Create: takes the game world, which the record deletes at Destroy.
    explicit EngineWorld(std::unique_ptr<ModWorld> world);
    // Destroys what Destroy has not.
    ~EngineWorld();
    EngineWorld(const EngineWorld&) = delete;
    EngineWorld& operator=(const EngineWorld&) = delete;

    ModWorld* GetWorld() { return m_world.get(); }
    const ModWorld* GetWorld() const { return m_world.get(); }
    const SimTerrain* GetTerrain() const { return m_terrain.get(); }
    // The world size of the visual data (width along x, length along z); 0 before a terrain.
    float GetWorldWidth() const { return m_worldWidth; }
    float GetWorldLength() const { return m_worldLength; }

    // The terrain becomes the world's terrain and sizes the world; null changes nothing and
    // gives null. Returns the terrain kept.
    const SimTerrain* SetTerrain(std::unique_ptr<SimTerrain> terrain);

    // The game world's teardown, then the visual data, then the game world itself; the water
    // reflection forgets this record. A second call does nothing.
    void Destroy();

private:
    std::unique_ptr<ModWorld> m_world;
    // The world visual data
    std::unique_ptr<SimTerrain> m_terrain;
    float m_worldWidth = 0.0f;
    float m_worldLength = 0.0f;
};

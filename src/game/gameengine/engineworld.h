#pragma once

// The engine's record of one match's world: the game world, the world's visual data (the
// terrain and the world size), the walls, the waypoint paths, the ambient actions, the
// atmosphere interface and the scenario's start camera. Made by the world manager right after
// the game world, filled by the world data reader, torn down by Destroy in a fixed order.

#include <memory>

class AmbientActionManager;
class AtmosphereInterface;
class ModWorld;
class ScenarioCamera;
class ModSimTerrain;
class WallSplineManager;
class WaypointManager;
class World;

class EngineWorld
{
public:
    // Create: takes the game world, which the record deletes at Destroy.
    explicit EngineWorld(std::unique_ptr<ModWorld> world);
    // A record around a core world that is not the game's (a stand-in world of the session's
    // tests); the terrain then sets only its heights.
    static std::unique_ptr<EngineWorld> AroundCoreWorld(std::unique_ptr<World> world);
    // Destroys what Destroy has not.
    ~EngineWorld();
    EngineWorld(const EngineWorld&) = delete;
    EngineWorld& operator=(const EngineWorld&) = delete;

    World* GetWorld() { return m_world.get(); }
    const World* GetWorld() const { return m_world.get(); }
    // The game world; null around a core world.
    ModWorld* GetModWorld() { return m_modWorld; }
    const ModWorld* GetModWorld() const { return m_modWorld; }
    const ModSimTerrain* GetTerrain() const { return m_terrain.get(); }
    // The world size of the visual data (width along x, length along z); 0 before a terrain.
    float GetWorldWidth() const { return m_worldWidth; }
    float GetWorldLength() const { return m_worldLength; }

    // The terrain becomes the world's terrain and sizes the world; null changes nothing and
    // gives null. Returns the terrain kept.
    const ModSimTerrain* SetTerrain(std::unique_ptr<ModSimTerrain> terrain);

    // The walls and waypoints are null until the world data is read, the ambient actions
    // unless the world carries any; setting one replaces (and deletes) the one held.
    WallSplineManager* GetWallSplines() const { return m_wallSplines.get(); }
    void SetWallSplines(std::unique_ptr<WallSplineManager> walls);
    WaypointManager* GetWaypoints() const { return m_waypoints.get(); }
    void SetWaypoints(std::unique_ptr<WaypointManager> waypoints);
    AmbientActionManager* GetAmbientActions() const { return m_ambientActions.get(); }
    void SetAmbientActions(std::unique_ptr<AmbientActionManager> actions);
    // Made with the record; null only after Destroy.
    AtmosphereInterface* GetAtmosphere() const { return m_atmosphere.get(); }
    ScenarioCamera* GetStartCamera() const { return m_startCamera.get(); }

    // The game world's teardown, the atmosphere blender, the visual data, the walls, waypoints
    // and ambient actions, the start camera and last the atmosphere interface; the water
    // reflection forgets this record. A second call does nothing.
    void Destroy();

private:
    EngineWorld(std::unique_ptr<World> world, ModWorld* modWorld);

    std::unique_ptr<World> m_world;
    ModWorld* m_modWorld;  // m_world when it is the game's
    // The world visual data
    std::unique_ptr<ModSimTerrain> m_terrain;
    float m_worldWidth = 0.0f;
    float m_worldLength = 0.0f;
    std::unique_ptr<WallSplineManager> m_wallSplines;
    std::unique_ptr<WaypointManager> m_waypoints;
    std::unique_ptr<AmbientActionManager> m_ambientActions;
    std::unique_ptr<AtmosphereInterface> m_atmosphere;
    std::unique_ptr<ScenarioCamera> m_startCamera;
};

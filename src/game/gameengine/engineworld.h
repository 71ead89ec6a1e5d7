#pragma once

// The engine's record of one match's world: the game world, the world's visual data (the
// terrain and the world size), the walls, the waypoint paths, the ambient actions, the
// atmosphere interface and the scenario's start camera. Made by the world manager right after
// the game world, filled by the world data reader, torn down by Destroy in a fixed order.

#include <memory>
#include <utility>
#include <vector>

namespace Dirt
{
class Terrain;
struct HeightFieldData;
}  // namespace Dirt

namespace ra
{
class Atmosphere;
}

class AmbientActionManager;
class AtmosphereInterface;
class ModWorld;
class ScenarioCamera;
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
    // The world's terrain, owned by the record; null before InstallTerrain.
    Dirt::Terrain* GetTerrain() { return m_terrain.get(); }
    const Dirt::Terrain* GetTerrain() const { return m_terrain.get(); }
    // The base heights as the terrain was loaded: the world writer saves the terrain with
    // them (the deformations are saved apart, as differences from them). Null before a terrain.
    const Dirt::HeightFieldData* GetLoadedBaseHeights() const { return m_loadedBaseHeights.get(); }
    // The world size of the visual data (width along x, length along z); 0 before a terrain.
    float GetWorldWidth() const { return m_worldWidth; }
    float GetWorldLength() const { return m_worldLength; }

    // The terrain becomes the world's: the record keeps it and a copy of its base heights, the
    // core world gets it (World::SetTerrain), the world size comes from its world width and
    // length, its material goes to the game interface, and the physics terrain is built from
    // it (InstallPhysicsTerrain). Null changes nothing and gives null. Returns the terrain.
    Dirt::Terrain* InstallTerrain(std::unique_ptr<Dirt::Terrain> terrain);

    // The walls and waypoints are null until the world data is read, the ambient actions
    // unless the world carries any; setting one replaces (and deletes) the one held.
    WallSplineManager* GetWallSplines() const { return m_wallSplines.get(); }
    void SetWallSplines(std::unique_ptr<WallSplineManager> walls);
    WaypointManager* GetWaypoints() const { return m_waypoints.get(); }
    void SetWaypoints(std::unique_ptr<WaypointManager> waypoints);
    AmbientActionManager* GetAmbientActions() const { return m_ambientActions.get(); }
    void SetAmbientActions(std::unique_ptr<AmbientActionManager> actions);
    // The visual manager's ids of the objects a saved game's presentation folder loaded, kept
    // until the session hands them to its visual side.
    void SetLoadedVisuals(std::vector<int32_t> ids) { m_loadedVisuals = std::move(ids); }
    std::vector<int32_t> TakeLoadedVisuals() { return std::exchange(m_loadedVisuals, {}); }
    // The atmosphere the world data carries ("ATMO"); null when it has none (the presentation
    // then starts from the default one). Not applied: the presentation applies its own copy.
    const ra::Atmosphere* GetWorldAtmosphere() const { return m_worldAtmosphere.get(); }
    void SetWorldAtmosphere(std::unique_ptr<ra::Atmosphere> atmosphere);
    // Made with the record; null only after Destroy.
    AtmosphereInterface* GetAtmosphere() const { return m_atmosphere.get(); }
    ScenarioCamera* GetStartCamera() const { return m_startCamera.get(); }

    // The game world's teardown, the atmosphere blender, the visual data, the walls, waypoints
    // and ambient actions, the start camera and last the atmosphere interface; the water
    // reflection forgets this record. A second call does nothing.
    void Destroy();

private:
    EngineWorld(std::unique_ptr<World> world, ModWorld* modWorld);
    // The physics world's terrain body from the terrain (null: the floor at -0.5), when a
    // physics world exists; the terrain's material becomes the current terrain material.
    static void InstallPhysicsTerrain(const Dirt::Terrain* terrain);
    // The terrain leaves the core world and the game interface, then goes (the physics world
    // keeps its body until a new terrain or the world's end replaces it).
    void ForgetTerrain();

    std::unique_ptr<World> m_world;
    ModWorld* m_modWorld;  // m_world when it is the game's
    // The world visual data
    std::unique_ptr<Dirt::Terrain> m_terrain;
    std::unique_ptr<Dirt::HeightFieldData> m_loadedBaseHeights;
    float m_worldWidth = 0.0f;
    float m_worldLength = 0.0f;
    std::unique_ptr<WallSplineManager> m_wallSplines;
    std::unique_ptr<WaypointManager> m_waypoints;
    std::unique_ptr<AmbientActionManager> m_ambientActions;
    std::vector<int32_t> m_loadedVisuals;
    std::unique_ptr<ra::Atmosphere> m_worldAtmosphere;
    std::unique_ptr<AtmosphereInterface> m_atmosphere;
    std::unique_ptr<ScenarioCamera> m_startCamera;
};

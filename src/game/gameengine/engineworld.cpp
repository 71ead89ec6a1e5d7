#include "game/gameengine/engineworld.h"

#include "game/dirt/deformation.h"
#include "game/dirt/heightfielddata.h"
#include "game/dirt/heightmanager.h"
#include "game/dirt/terrain.h"
#include "game/dirt/terrainmaterial.h"
#include "game/gameengine/ambientactionmanager.h"
#include "game/gameengine/atmosphereinterface.h"
#include "game/gameengine/scenariocamera.h"
#include "game/gameengine/wallsplinemanager.h"
#include "game/gameengine/waterreflectionmanager.h"
#include "game/gameengine/waypointmanager.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/dynamics/worldwaypoints.h"
#include "game/simvis/materialmanager.h"
#include "game/simvis/visualphysics.h"
#include "game/viz/atmosphereblender.h"
#include "shared/havok/physics/physicsground.h"
#include "shared/havok/physics/phyworld.h"
#include "shared/havok/physics/terrainshapes.h"
#include "shared/renderanim/atmospherestate.h"

EngineWorld::EngineWorld(std::unique_ptr<ModWorld> world) : EngineWorld(nullptr, world.get())
{
    m_world = std::move(world);
}

EngineWorld::EngineWorld(std::unique_ptr<World> world, ModWorld* modWorld)
    : m_world(std::move(world)),
      m_modWorld(modWorld),
      m_atmosphere(std::make_unique<AtmosphereInterface>()),
      m_startCamera(std::make_unique<ScenarioCamera>())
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

Dirt::Terrain* EngineWorld::InstallTerrain(std::unique_ptr<Dirt::Terrain> terrain)
{
    if (terrain == nullptr)
    {
        return nullptr;
    }
    ForgetTerrain();
    m_terrain = std::move(terrain);
    const Dirt::HeightManager* heights = m_terrain->GetCore().heightManager.get();
    const Dirt::HeightFieldData* base = heights != nullptr ? heights->GetBaseData() : nullptr;
    m_loadedBaseHeights =
        base != nullptr ? std::make_unique<Dirt::HeightFieldData>(*base) : nullptr;
    m_worldWidth = m_terrain->GetWorldWidth();
    m_worldLength = m_terrain->GetWorldLength();
    if (m_modWorld != nullptr)
    {
        m_modWorld->SetTerrainDeformation(m_terrain->GetSimState().deformation.get(),
                                          m_loadedBaseHeights.get());
    }
    if (m_world != nullptr)
    {
        m_world->SetTerrain(m_terrain.get());
    }
    // The terrain hook: the game interface keeps the terrain and hands its material to the
    // weapon hits. The scene lighting's grid follows once the renderer of the ground exists.
    if (ModGameInterface* game = ModGameInterface::Instance())
    {
        game->SetTerrain(m_terrain.get());
        game->SetTerrainMaterials(m_terrain->GetMaterial());
    }
    InstallPhysicsTerrain(m_terrain.get());
    return m_terrain.get();
}

namespace
{
// The simulation's terrain as the physics world's ground, only for the copy the terrain body
// takes while the world loads (no step runs then). It offers no grid, so that nothing of the
// simulation's heights is read once the match runs.
class LoadedTerrainGround final : public Havok::PhysicsGround
{
public:
    explicit LoadedTerrainGround(const Dirt::Terrain& terrain) : m_terrain(terrain) {}
    float GetSampleSpacing() const override { return m_terrain.GetSampleSpacing(); }
    float GetHeightAndNormal(float x, float z, Math::Vector3f& normal) const override
    {
        return m_terrain.GetHeightAndNormal(x, z, normal);
    }
    float GetWorldWidth() const override { return m_terrain.GetWorldWidth(); }
    float GetWorldLength() const override { return m_terrain.GetWorldLength(); }
    Havok::PhysicsHeightGrid GetHeightFieldData() const override { return {}; }

private:
    const Dirt::Terrain& m_terrain;
};
}  // namespace

void EngineWorld::InstallPhysicsTerrain(const Dirt::Terrain* terrain)
{
    Phy::World* world = Phy::GetCurrentWorld();
    if (world == nullptr)
    {
        return;
    }
    if (terrain == nullptr)
    {
        Phy::SetCurrentTerrainMaterial(nullptr);
        Phy::InstallTerrainPhysics(*world, Phy::FloorTerrainInitImp(-0.5f));
        return;
    }
    Phy::SetCurrentTerrainMaterial(terrain->GetMaterial());
    // The simulation's heights change inside its steps, possibly on a worker: the body takes a
    // sampled copy of them now, while the world loads and no step runs. The presentation puts
    // the view over its height mirror in its place (Phy::SetTerrainPhysics), which follows the
    // craters.
    const LoadedTerrainGround ground(*terrain);
    Phy::InstallTerrainPhysics(*world, Phy::TerrainInitImp(&ground, terrain->GetMaterial()));
}

void EngineWorld::ForgetTerrain()
{
    if (m_terrain == nullptr)
    {
        return;
    }
    if (ModGameInterface* game = ModGameInterface::Instance();
        game != nullptr && game->GetTerrain() == m_terrain.get())
    {
        game->SetTerrain(nullptr);
        game->SetTerrainMaterials(nullptr);
    }
    if (m_modWorld != nullptr)
    {
        m_modWorld->SetTerrainDeformation(nullptr, nullptr);
    }
    if (m_world != nullptr && m_world->GetTerrain() == m_terrain.get())
    {
        m_world->World::SetTerrain(nullptr);
    }
    m_terrain.reset();
    m_loadedBaseHeights.reset();
    m_worldWidth = 0.0f;
    m_worldLength = 0.0f;
}

void EngineWorld::SetWallSplines(std::unique_ptr<WallSplineManager> walls)
{
    m_wallSplines = std::move(walls);
}

void EngineWorld::SetWaypoints(std::unique_ptr<WaypointManager> waypoints)
{
    if (m_waypoints != nullptr && GetWorldWaypoints() == m_waypoints.get())
    {
        SetWorldWaypoints(nullptr);
    }
    m_waypoints = std::move(waypoints);
    // The simulation's orders (patrols) read the paths of the world being played.
    SetWorldWaypoints(m_waypoints.get());
}

void EngineWorld::SetAmbientActions(std::unique_ptr<AmbientActionManager> actions)
{
    m_ambientActions = std::move(actions);
}

void EngineWorld::SetWorldAtmosphere(std::unique_ptr<ra::Atmosphere> atmosphere)
{
    m_worldAtmosphere = std::move(atmosphere);
}

void EngineWorld::Destroy()
{
    WaterReflectionManager::ForgetWorld(*this);
    if (m_world != nullptr)
    {
        m_world->DestroyWorld();
    }
    DestroyBlender();
    ForgetTerrain();
    // Between matches the physics world stands on its floor: the material manager forgets the
    // world's terrain and gives the visual physics world its floor again; any other physics
    // world gets the floor here.
    MaterialManager* materials = MaterialManager::Instance();
    if (materials != nullptr)
    {
        materials->ResetForWorld();
    }
    if (materials == nullptr || !SimVis::IsPhysicsRunning())
    {
        InstallPhysicsTerrain(nullptr);
    }
    // Each member is cleared before its object goes, so nothing reaches it half destroyed.
    std::unique_ptr<WallSplineManager>(std::move(m_wallSplines)).reset();
    if (m_waypoints != nullptr && GetWorldWaypoints() == m_waypoints.get())
    {
        SetWorldWaypoints(nullptr);
    }
    std::unique_ptr<WaypointManager>(std::move(m_waypoints)).reset();
    std::unique_ptr<AmbientActionManager>(std::move(m_ambientActions)).reset();
    // The physics floor returns to flat once a physics world exists.
    std::unique_ptr<ScenarioCamera>(std::move(m_startCamera)).reset();
    std::unique_ptr<ra::Atmosphere>(std::move(m_worldAtmosphere)).reset();
    std::unique_ptr<AtmosphereInterface>(std::move(m_atmosphere)).reset();
    m_modWorld = nullptr;
    m_world.reset();
}

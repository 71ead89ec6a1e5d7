// The engine's world record: the terrain sizes the game world and the record, the teardown
// order, and the water reflection forgetting a destroyed world.
#include <gtest/gtest.h>

#include <memory>

#include "engine/util/systemconfig.h"
#include "game/dirt/flatterrain.h"
#include "game/dirt/heightmirror.h"
#include "game/dirt/heightmirrorphysics.h"
#include "game/dirt/terrain.h"
#include "game/dirt/terraindata.h"
#include "game/dirt/terrainmaterial.h"
#include "game/gameengine/ambientactionmanager.h"
#include "game/gameengine/atmosphereinterface.h"
#include "game/gameengine/engineworld.h"
#include "game/gameengine/scenariocamera.h"
#include "game/gameengine/wallsplinemanager.h"
#include "game/gameengine/waterreflectionmanager.h"
#include "game/gameengine/waypointmanager.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/mod/modworld.h"
#include "game/simvis/materialmanager.h"
#include "game/simvis/visualphysics.h"
#include "game/viz/atmosphereblender.h"
#include "game/viz/vizmanager.h"
#include "shared/havok/phyentity.h"
#include "shared/havok/physics/phytypes.h"
#include "shared/havok/physics/phyworld.h"

namespace
{
// A game world that records its teardown hooks.
struct TeardownWorld : ModWorld
{
    explicit TeardownWorld(int& destroyed) : destroyed(destroyed) {}
    void OnDestroyWorld() override { ++destroyed; }
    int& destroyed;
};

// InstallTerrain: the record owns the terrain and a copy of its loaded heights, the core world
// and the game interface get it (with its material), the world is sized by it; null changes
// nothing; Destroy takes it back from everyone.
TEST(EngineWorld, InstallTerrainHandsTheTerrainToTheWorldAndTheGameInterface)
{
    ModGameInterface& game = CreateModGameInterface(nullptr);
    EngineWorld engine(CreateModWorld(nullptr));
    ASSERT_NE(engine.GetWorld(), nullptr);
    EXPECT_EQ(engine.InstallTerrain(nullptr), nullptr);
    EXPECT_EQ(engine.GetWorldWidth(), 0.0f);
    EXPECT_EQ(engine.GetLoadedBaseHeights(), nullptr);

    std::unique_ptr<Dirt::TerrainData> data = Dirt::TerrainData::MakeFlat(129, 65, 120.0f, 60.0f);
    data->base.heights[5] = 3.0f;
    Dirt::Terrain* terrain = engine.InstallTerrain(Dirt::BuildTerrain(*data));
    ASSERT_NE(terrain, nullptr);
    EXPECT_EQ(engine.GetTerrain(), terrain);
    EXPECT_EQ(engine.GetWorld()->GetTerrain(), terrain);
    EXPECT_EQ(engine.GetWorldWidth(), 128.0f);
    EXPECT_EQ(engine.GetWorldLength(), 64.0f);
    // The play area is the terrain's.
    EXPECT_EQ(engine.GetWorld()->GetPlayableWidth(), 120.0f);
    EXPECT_EQ(engine.GetWorld()->GetPlayableLength(), 60.0f);
    EXPECT_EQ(engine.GetModWorld()->GetImpassWidth(), 120);
    ASSERT_NE(engine.GetLoadedBaseHeights(), nullptr);
    EXPECT_EQ(engine.GetLoadedBaseHeights()->heights, data->base.heights);
    EXPECT_EQ(game.GetTerrain(), terrain);
    EXPECT_EQ(game.GetTerrainMaterials(), terrain->GetMaterial());
    EXPECT_NE(game.GetTerrainMaterials(), nullptr);

    EXPECT_EQ(engine.InstallTerrain(nullptr), nullptr);
    EXPECT_EQ(engine.GetTerrain(), terrain);
    engine.Destroy();
    EXPECT_EQ(game.GetTerrain(), nullptr);
    EXPECT_EQ(game.GetTerrainMaterials(), nullptr);
    EXPECT_EQ(engine.GetLoadedBaseHeights(), nullptr);
    DestroyModGameInterface();
}

// With a physics world running, the terrain gives it a terrain body with the terrain's
// materials, and the engine world's end stands it on the floor, without materials.
TEST(EngineWorld, ItsEndStandsThePhysicsWorldOnTheFloor)
{
    Phy::World* physics = Phy::CreatePhysicsWorld([](Phy::PhysicsSettings&) { return true; });
    ASSERT_NE(physics, nullptr);
    Phy::SetCurrentWorld(physics);
    {
        EngineWorld engine(CreateModWorld(nullptr));
        Dirt::Terrain* terrain = engine.InstallTerrain(Dirt::BuildFlatTerrain(33, 33));
        ASSERT_NE(terrain, nullptr);
        const Phy::Entity* ground = physics->GetTerrainEntity();
        ASSERT_NE(ground, nullptr);
        EXPECT_NE(ground->GetFlags() & Phy::kEntityTerrain, 0);
        const Havok::HavokTerrainMaterialInterface* materials = terrain->GetMaterial();
        EXPECT_EQ(Phy::GetCurrentTerrainMaterial(), materials);

        engine.Destroy();
        // The floor's install clears the materials (the old body is gone: its address may
        // be the new one's).
        const Phy::Entity* floor = physics->GetTerrainEntity();
        ASSERT_NE(floor, nullptr);
        EXPECT_NE(floor->GetFlags() & Phy::kEntityTerrain, 0);
        EXPECT_EQ(Phy::GetCurrentTerrainMaterial(), nullptr);
    }
    Phy::DestroyPhysicsWorld();
    Phy::SetCurrentWorld(nullptr);
}

// With the visual physics running, the world's end goes through the material manager: it
// forgets the terrain's materials and the visual physics world stands on the floor again in
// place of the presentation's ground.
TEST(EngineWorld, ItsEndGivesTheVisualPhysicsWorldItsFloorThroughTheMaterialManager)
{
    SystemConfig::Initialize();
    SystemConfig::Instance().SetSetting(Dictionary::Instance().GetKey("Physics"), 2);
    ASSERT_TRUE(MaterialManager::Create());
    ASSERT_TRUE(SimVis::StartPhysics([](Phy::PhysicsSettings&) { return true; }));
    Phy::World* physics = Phy::GetCurrentWorld();
    {
        EngineWorld engine(CreateModWorld(nullptr));
        Dirt::Terrain* terrain = engine.InstallTerrain(Dirt::BuildFlatTerrain(33, 33));
        ASSERT_NE(terrain, nullptr);
        MaterialManager::Instance()->SetTerrainMaterials(terrain->GetMaterial());
        const Dirt::HeightMirror mirror(*terrain);
        const Dirt::HeightMirrorPhysicsTerrain ground(mirror);
        SimVis::SetPhysicsTerrain(&ground, terrain->GetMaterial());
        ASSERT_GT(SimVis::GetPhysicsCounts().terrainSamplesX, 0);
        engine.Destroy();
        EXPECT_EQ(SimVis::GetPhysicsCounts().terrainSamplesX, 0);
        ASSERT_NE(physics->GetTerrainEntity(), nullptr);
        EXPECT_NE(physics->GetTerrainEntity()->GetFlags() & Phy::kEntityTerrain, 0);
        EXPECT_EQ(MaterialManager::Instance()->GetTerrainMaterials(), nullptr);
        EXPECT_EQ(Phy::GetCurrentTerrainMaterial(), nullptr);
    }
    SimVis::StopPhysics();
    MaterialManager::Destroy();
    SystemConfig::Shutdown();
}

TEST(EngineWorld, DestroyTearsTheWorldDownOnceAndClearsTheGlobals)
{
    int destroyed = 0;
    {
        EngineWorld engine(std::make_unique<TeardownWorld>(destroyed));
        engine.InstallTerrain(Dirt::BuildFlatTerrain(32, 32));
        EXPECT_NE(g_World, nullptr);
        engine.Destroy();
        EXPECT_EQ(destroyed, 1);
        EXPECT_EQ(engine.GetWorld(), nullptr);
        EXPECT_EQ(engine.GetTerrain(), nullptr);
        EXPECT_EQ(g_World, nullptr);
        EXPECT_EQ(ModWorld::Instance(), nullptr);
        engine.Destroy();
    }
    EXPECT_EQ(destroyed, 1);

    // Never destroyed explicitly: the destructor runs the teardown.
    {
        EngineWorld engine(std::make_unique<TeardownWorld>(destroyed));
    }
    EXPECT_EQ(destroyed, 2);
}

TEST(EngineWorld, HoldsItsContentsUntilDestroy)
{
    EngineWorld engine(CreateModWorld(nullptr));
    // Made with the record: the atmosphere interface and the default start camera.
    ASSERT_NE(engine.GetAtmosphere(), nullptr);
    ASSERT_NE(engine.GetStartCamera(), nullptr);
    EXPECT_EQ(*engine.GetStartCamera(), ScenarioCamera{});
    EXPECT_FALSE(engine.GetStartCamera()->apply);
    EXPECT_EQ(engine.GetStartCamera()->distance, 42.0f);
    // The others wait for the world data.
    EXPECT_EQ(engine.GetWallSplines(), nullptr);
    EXPECT_EQ(engine.GetWaypoints(), nullptr);
    EXPECT_EQ(engine.GetAmbientActions(), nullptr);

    engine.SetWallSplines(std::make_unique<WallSplineManager>());
    engine.SetWaypoints(std::make_unique<WaypointManager>());
    engine.SetAmbientActions(std::make_unique<AmbientActionManager>(engine.GetTerrain()));
    EXPECT_NE(engine.GetWallSplines(), nullptr);
    CreateBlender(nullptr);
    engine.Destroy();
    EXPECT_FALSE(BlenderExists());
    EXPECT_EQ(engine.GetWallSplines(), nullptr);
    EXPECT_EQ(engine.GetWaypoints(), nullptr);
    EXPECT_EQ(engine.GetAmbientActions(), nullptr);
    EXPECT_EQ(engine.GetStartCamera(), nullptr);
    EXPECT_EQ(engine.GetAtmosphere(), nullptr);
}

TEST(WaterReflectionManager, KeepsItsWorldUntilThatWorldIsDestroyed)
{
    auto first = std::make_unique<EngineWorld>(CreateModWorld(nullptr));
    EXPECT_TRUE(WaterReflectionManager::CreateWaterReflection(*first));
    WaterReflectionManager* instance = WaterReflectionManager::Instance();
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->GetEngineWorld(), first.get());

    // A second match while the first world lives keeps the first.
    {
        EngineWorld second(std::unique_ptr<ModWorld>{});
        EXPECT_TRUE(WaterReflectionManager::CreateWaterReflection(second));
        EXPECT_EQ(WaterReflectionManager::Instance(), instance);
        EXPECT_EQ(instance->GetEngineWorld(), first.get());
    }

    // Destroying the world clears the pointer; the next match's world is taken.
    first->Destroy();
    EXPECT_EQ(instance->GetEngineWorld(), nullptr);
    instance->OnUpdate(0.033f);
    first.reset();
    EngineWorld next(CreateModWorld(nullptr));
    EXPECT_TRUE(WaterReflectionManager::CreateWaterReflection(next));
    EXPECT_EQ(WaterReflectionManager::Instance(), instance);
    EXPECT_EQ(instance->GetEngineWorld(), &next);
    next.Destroy();
    EXPECT_EQ(instance->GetEngineWorld(), nullptr);

    // With a match's visuals it hears their frame.
    ASSERT_TRUE(Viz::Manager::Initialize());
    EngineWorld shown(CreateModWorld(nullptr));
    EXPECT_TRUE(WaterReflectionManager::CreateWaterReflection(shown));
    Viz::Manager::Instance()->Update(0.033f);
    Viz::Manager::Shutdown();
}
}  // namespace

// The engine's world record: the terrain sizes the game world and the record, the teardown
// order, and the water reflection forgetting a destroyed world.
#include <gtest/gtest.h>

#include <memory>

#include "game/gameengine/ambientactionmanager.h"
#include "game/gameengine/atmosphereinterface.h"
#include "game/gameengine/engineworld.h"
#include "game/gameengine/scenariocamera.h"
#include "game/gameengine/wallsplinemanager.h"
#include "game/gameengine/waterreflectionmanager.h"
#include "game/gameengine/waypointmanager.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/simterrain.h"
#include "game/viz/atmosphereblender.h"
#include "game/viz/vizmanager.h"

namespace
{
// A game world that records its teardown hooks.
struct TeardownWorld : ModWorld
{
    explicit TeardownWorld(int& destroyed) : destroyed(destroyed) {}
    void OnDestroyWorld() override { ++destroyed; }
    int& destroyed;
};

TEST(EngineWorld, TerrainSizesTheWorldAndANullTerrainChangesNothing)
{
    EngineWorld engine(CreateModWorld(nullptr));
    ASSERT_NE(engine.GetWorld(), nullptr);
    EXPECT_EQ(engine.SetTerrain(nullptr), nullptr);
    EXPECT_EQ(engine.GetWorldWidth(), 0.0f);

    const ModSimTerrain* terrain = engine.SetTerrain(std::make_unique<ModSimTerrain>(128, 64));
    ASSERT_NE(terrain, nullptr);
    EXPECT_EQ(engine.GetTerrain(), terrain);
    EXPECT_EQ(engine.GetWorldWidth(), 128.0f);
    EXPECT_EQ(engine.GetWorldLength(), 64.0f);
    EXPECT_EQ(engine.GetWorld()->GetPlayableLength(), 64.0f);
    EXPECT_EQ(engine.GetModWorld()->GetImpassWidth(), 128);

    EXPECT_EQ(engine.SetTerrain(nullptr), nullptr);
    EXPECT_EQ(engine.GetTerrain(), terrain);
}

TEST(EngineWorld, DestroyTearsTheWorldDownOnceAndClearsTheGlobals)
{
    int destroyed = 0;
    {
        EngineWorld engine(std::make_unique<TeardownWorld>(destroyed));
        engine.SetTerrain(std::make_unique<ModSimTerrain>(32, 32));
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
    AtmosphereBlender::Create();
    engine.Destroy();
    EXPECT_EQ(AtmosphereBlender::Instance(), nullptr);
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
    Viz::Manager::Create();
    EngineWorld shown(CreateModWorld(nullptr));
    EXPECT_TRUE(WaterReflectionManager::CreateWaterReflection(shown));
    EXPECT_TRUE(Viz::Manager::Instance()->HasObserver(instance));
    Viz::Manager::Instance()->Advance(0.033f);
    Viz::Manager::Destroy();
}
}  // namespace

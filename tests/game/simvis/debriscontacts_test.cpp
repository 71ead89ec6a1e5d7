// The sample "debris_spray" thrown into a physics world over ash_fields' own height mirror south
// of the ridge, its chunks' contacts heard by the debris visual: every chunk launched lands on
// the ground and rests there, and the impacts name the terrain material under them.

#include "game/simvis/debriscontacts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/math/transform.h"
#include "fxplay/effectplayer.h"
#include "game/dirt/heightmirror.h"
#include "game/dirt/heightmirrorphysics.h"
#include "game/dirt/terrain.h"
#include "game/dirt/terrainmaterial.h"
#include "game/simvis/materialmanager.h"
#include "shared/fx/fxmanager.h"
#include "shared/havok/phyentity.h"
#include "shared/havok/physics/phyfxphyworldenv.h"
#include "shared/havok/physics/phyworld.h"
#include "support/renderdevice.h"
#include "terrainshot/groundscene.h"

namespace
{
// South of the ridge, where fxplay and `make run` throw it.
constexpr float kX = 10.0f;
constexpr float kZ = 30.0f;
constexpr float kSeconds = 5.0f;
// The sample chunk's one box (data/physmake/debris_chunk.lua): 0.8 x 0.45 x 0.5.
constexpr Math::Vector3f kChunkHalf = {0.4f, 0.225f, 0.25f};
constexpr float kRestSpeed = 0.05f;
constexpr float kRestSpin = 0.1f;

// The chunk's lowest corner and how far it lies above the mirror's ground under it.
float GapUnderChunk(const Math::Matrix43f& transform, const Dirt::HeightMirror& mirror)
{
    float lowest = 1e9f;
    float gap = 0.0f;
    for (int32_t corner = 0; corner < 8; ++corner)
    {
        const Math::Vector3f local{(corner & 1) ? kChunkHalf.x : -kChunkHalf.x,
                                   (corner & 2) ? kChunkHalf.y : -kChunkHalf.y,
                                   (corner & 4) ? kChunkHalf.z : -kChunkHalf.z};
        const Math::Vector3f p = Math::TransformPoint43(local, transform);
        if (p.y < lowest)
        {
            lowest = p.y;
            gap = p.y - mirror.GetHeight(p.x, p.z);
        }
    }
    return gap;
}

// What was last seen of one chunk's body.
struct LastSeen
{
    Math::Matrix43f transform;
    float speed = 0.0f;
    float spin = 0.0f;
    float seconds = 0.0f;
};

class DebrisContactsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(terrainshot::MountData(AFL2_SAMPLE_DATA, ""));
        std::string reason;
        ASSERT_TRUE(testsupport::StartTestDevice(false, 64, 64, reason)) << reason;
        std::string error;
        m_terrain = terrainshot::LoadScenarioTerrain(
            std::string(AFL2_SAMPLE_DATA) + "/Maps/FreeForAll/ash_fields.scenario", error);
        ASSERT_NE(m_terrain, nullptr) << error;
        m_mirror = std::make_unique<Dirt::HeightMirror>(*m_terrain);
        ASSERT_TRUE(MaterialManager::Create());
        MaterialManager::Instance()->SetTerrainMaterials(m_terrain->GetMaterial());
        m_world = Phy::CreatePhysicsWorld();
        ASSERT_NE(m_world, nullptr);
        Phy::SetCurrentWorld(m_world);
        Phy::SetCurrentTerrainMaterial(m_terrain->GetMaterial());
        m_ground = std::make_unique<Dirt::HeightMirrorPhysicsTerrain>(*m_mirror);
        Phy::SetTerrainPhysics(m_ground.get());
    }
    void TearDown() override
    {
        Phy::StopFXPhysicsIntegration();
        Phy::DestroyPhysicsWorld();
        Phy::SetCurrentWorld(nullptr);
        Phy::SetCurrentTerrainMaterial(nullptr);
        MaterialManager::Destroy();
        testsupport::StopTestDevice();
    }

    std::unique_ptr<Dirt::Terrain> m_terrain;
    std::unique_ptr<Dirt::HeightMirror> m_mirror;
    std::unique_ptr<Dirt::HeightMirrorPhysicsTerrain> m_ground;
    Phy::World* m_world = nullptr;
};

TEST(DebrisContactsAlone, WithoutTheIntegrationNothingIsHeard)
{
    SimVis::DebrisContacts contacts("debris");
    EXPECT_FALSE(contacts.Attach());
    contacts.Update(0.1f);
    EXPECT_EQ(contacts.GetImpactCount(), 0u);
    EXPECT_EQ(contacts.GetManagerCount(), 0u);
    EXPECT_TRUE(contacts.GetFiredEvents().empty());
}

TEST_F(DebrisContactsTest, TheSpraysChunksLandRestAndNameTheGroundTheyHit)
{
    const Math::Vector3f at{kX, m_mirror->GetHeight(kX, kZ), kZ};
    const Math::Camera camera = fxplay::MakeEffectCamera(at);
    std::string error;
    fxplay::EffectPlayer player(m_mirror.get());
    ASSERT_TRUE(player.Start(error)) << error;
    ASSERT_TRUE(Phy::StartFXPhysicsIntegration());
    std::map<std::pair<uint32_t, uint32_t>, LastSeen> seen;
    {
        SimVis::DebrisContacts contacts("debris");
        ASSERT_TRUE(contacts.Attach());
        ASSERT_TRUE(player.Create("debris_spray", at, error)) << error;
        std::vector<Phy::FXPhysicsIntegration::DebrisBody> bodies;
        const int32_t frames = fxplay::EffectPlayer::FramesFor(kSeconds);
        for (int32_t frame = 1; frame <= frames; ++frame)
        {
            player.Step(camera);
            FXManager::Instance()->RunHooks();
            m_world->Update(fxplay::kFrameSeconds);
            contacts.Update(fxplay::kFrameSeconds);
            Phy::GetFXPhysicsIntegration()->CollectDebrisBodies(bodies);
            for (const auto& [handle, body] : bodies)
            {
                LastSeen& last = seen[{handle.index, handle.serial}];
                body->GetTransform(last.transform);
                Math::Vector3f velocity;
                Math::Vector3f spin;
                body->GetLinearVelocity(velocity);
                body->GetAngularVelocity(spin);
                last.speed = Math::Length(velocity);
                last.spin = Math::Length(spin);
                last.seconds = static_cast<float>(frame) * fxplay::kFrameSeconds;
            }
        }
        const uint32_t launched = Phy::GetFXPhysicsIntegration()->GetLaunchedCount();
        ASSERT_GT(launched, 0u);
        EXPECT_EQ(seen.size(), launched);
        for (const auto& [handle, last] : seen)
        {
            const Math::Vector3f p = last.transform.Row(3);
            const std::string where = "chunk " + std::to_string(handle.first) + " at " +
                                      std::to_string(p.x) + " " + std::to_string(p.y) + " " +
                                      std::to_string(p.z) + ", " + std::to_string(last.seconds) +
                                      " s";
            EXPECT_NEAR(GapUnderChunk(last.transform, *m_mirror), 0.0f, 0.02f) << where;
            EXPECT_LT(last.speed, kRestSpeed) << where;
            EXPECT_LT(last.spin, kRestSpin) << where;
        }

        // Impacts on the ground name the material under their point; one chunk hitting another
        // names the other's material instead. At least one hit the ground.
        EXPECT_GT(contacts.GetImpactCount(), 0u);
        EXPECT_EQ(contacts.GetManagerCount(), launched);  // one a piece, all still there
        const TerrainMaterialInterface& materials = *m_terrain->GetMaterial();
        int32_t onTheGround = 0;
        for (const SimVis::DebrisContacts::FiredEvent& fired : contacts.GetFiredEvents())
        {
            if (fired.event != "system\\trigger_havokcollision")
            {
                continue;
            }
            EXPECT_EQ(fired.objectMaterial, "debris");
            EXPECT_LT(std::fabs(fired.at.x - kX) + std::fabs(fired.at.z - kZ), 12.0f);
            if (fired.terrainMaterial == "debris")
            {
                continue;
            }
            const char* under =
                materials.GetMaterialName(materials.GetMaterialAt(fired.at.x, fired.at.z));
            ASSERT_NE(under, nullptr);
            EXPECT_EQ(fired.terrainMaterial, under);
            ++onTheGround;
        }
        EXPECT_GT(onTheGround, 0);
    }
    // The listener has gone while the bodies live on: their contacts reach nobody.
    for (int32_t frame = 0; frame < 3; ++frame)
    {
        m_world->Update(fxplay::kFrameSeconds);
    }
}
}  // namespace

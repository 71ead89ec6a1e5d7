// The physics world over the presentation's copy of ash_fields' ground: a crate dropped beside
// the pond settles on the mirror's interpolated height, a small sphere on a saddle cell rests on
// the mirror's triangles, and the ground body follows the crater patches the mirror is given.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "game/dirt/deformation.h"
#include "game/dirt/heightfield.h"
#include "game/dirt/heightmirror.h"
#include "game/dirt/heightmirrorphysics.h"
#include "game/dirt/terrain.h"
#include "game/dirt/terrainmaterial.h"
#include "game/dirt/terrainsavechunk.h"
#include "shared/havok/havokblueprintnodes.h"
#include "shared/havok/physics/havokentity.h"
#include "shared/havok/physics/terrainshapes.h"
#include "shared/havok/physics/worldimp.h"
#include "terrainshot/groundscene.h"

namespace
{

// The terrain of the sample map's scenario file.
std::unique_ptr<Dirt::Terrain> LoadAshFields()
{
    std::string error;
    return terrainshot::LoadScenarioTerrain(
        std::string(AFL2_SAMPLE_DATA) + "/Maps/FreeForAll/ash_fields.scenario", error);
}

class PhysicsGroundTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        std::unique_ptr<Dirt::Terrain> terrain = LoadAshFields();
        ASSERT_NE(terrain, nullptr);
        s_mirror = new Dirt::HeightMirror(*terrain);
    }
    static void TearDownTestSuite()
    {
        delete s_mirror;
        s_mirror = nullptr;
    }
    void SetUp() override
    {
        m_world = std::make_unique<Havok::WorldImp>(
            std::make_unique<Phy::PhysicsSettings>(Phy::CreatePhysicsSettings()));
        m_view = std::make_unique<Dirt::HeightMirrorPhysicsTerrain>(*s_mirror);
        ASSERT_NE(m_view->GetHeightFieldData().heights, nullptr);
        m_world->ReplaceTerrainEntity(
            m_world->CreateTerrainEntity(Phy::SimpleHeightFieldInitImp(m_view.get(), nullptr)));
    }
    void TearDown() override { m_world->DestroyEntities(m_entities); }

    Phy::Entity* Drop(Phy::BodyDescription body, float mass, const Math::Matrix43f& at)
    {
        auto data = std::make_shared<Havok::HkRigidBodyData>();
        body.mass = mass;
        body.friction = 0.8f;
        body.restitution = 0.1f;
        data->body = body;
        auto node =
            std::make_shared<Havok::HavokRigidBodyNode>(&Havok::NodeSerializer::Instance(), data);
        m_nodes.push_back(node);
        std::vector<Phy::Entity*> made;
        m_world->CreateEntities({{node.get()}}, at, true, made);
        m_entities.push_back(made[0]);
        return made[0];
    }

    static Dirt::HeightMirror* s_mirror;
    std::unique_ptr<Havok::WorldImp> m_world;
    std::unique_ptr<Dirt::HeightMirrorPhysicsTerrain> m_view;
    std::vector<std::shared_ptr<Phy::RigidBodyNode>> m_nodes;
    std::vector<Phy::Entity*> m_entities;
};

Dirt::HeightMirror* PhysicsGroundTest::s_mirror = nullptr;

// The corners of a box of the half extents under the transform.
std::vector<Math::Vector3f> Corners(const Math::Matrix43f& t, const Math::Vector3f& half)
{
    std::vector<Math::Vector3f> corners;
    for (const float sx : {-1.0f, 1.0f})
    {
        for (const float sy : {-1.0f, 1.0f})
        {
            for (const float sz : {-1.0f, 1.0f})
            {
                const float x = sx * half.x;
                const float y = sy * half.y;
                const float z = sz * half.z;
                corners.push_back({x * t.m[0][0] + y * t.m[1][0] + z * t.m[2][0] + t.m[3][0],
                                   x * t.m[0][1] + y * t.m[1][1] + z * t.m[2][1] + t.m[3][1],
                                   x * t.m[0][2] + y * t.m[1][2] + z * t.m[2][2] + t.m[3][2]});
            }
        }
    }
    return corners;
}

TEST_F(PhysicsGroundTest, ACrateDroppedBesideThePondRestsOnItsBank)
{
    // The pond (centre (-36, -50)) is sunk 2 units with a bank one cell wide. Walking east
    // from the centre, the bank starts where the ground first slopes; the crate is dropped
    // from 5 m at the bank's foot, its near side half a unit from the slope.
    float bankFoot = 0.0f;
    for (float x = -36.0f; x <= -26.0f; x += 0.25f)
    {
        Math::Vector3f normal;
        s_mirror->GetHeightAndNormal(x, -50.0f, normal);
        if (normal.y < 0.99f)
        {
            bankFoot = x;
            break;
        }
    }
    ASSERT_LT(bankFoot, 0.0f) << "no bank east of the pond";
    const float bestX = bankFoot - 1.0f;
    const float ground = s_mirror->GetHeight(bestX, -50.0f);
    EXPECT_FLOAT_EQ(ground, s_mirror->GetLowestGroundHeight());
    Phy::BodyDescription crate;
    crate.shape = Phy::ShapeKind::Box;
    crate.halfExtents = {0.4f, 0.4f, 0.4f};
    Math::Matrix43f at;
    at.SetRow(3, {bestX, ground + 5.0f, -50.0f});
    Phy::Entity* entity = Drop(crate, 20.0f, at);

    for (int frame = 0; frame < 60; ++frame)  // 3 s at 20 frames a second
    {
        m_world->Update(0.05f);
    }
    Math::Vector3f velocity;
    entity->GetLinearVelocity(velocity);
    EXPECT_LT(
        std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z),
        0.05f);
    Math::Matrix43f rest;
    entity->GetTransform(rest);

    const std::vector<Math::Vector3f> corners = Corners(rest, crate.halfExtents);
    const auto lowest = std::min_element(corners.begin(), corners.end(),
                                         [](const Math::Vector3f& a, const Math::Vector3f& b)
                                         { return a.y < b.y; });
    EXPECT_NEAR(lowest->y, s_mirror->GetHeight(lowest->x, lowest->z), 0.01f);

    // And it stays there.
    for (int frame = 0; frame < 40; ++frame)
    {
        m_world->Update(0.05f);
    }
    Math::Matrix43f later;
    entity->GetTransform(later);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(later.m[3][i], rest.m[3][i], 0.005f) << i;
    }
}

TEST_F(PhysicsGroundTest, ASmallSphereOnASaddleCellRestsOnTheMirrorsTriangles)
{
    // A cell whose two diagonals differ by more than 5 cm: the sphere's lowest point lies on
    // the plane of the mirror's triangle under its centre.
    const Dirt::HeightFieldInterface* field = s_mirror->GetHeightField();
    ASSERT_NE(field, nullptr);
    const int32_t samplesX = static_cast<int32_t>(s_mirror->GetSamplesX());
    const int32_t samplesZ = static_cast<int32_t>(s_mirror->GetSamplesZ());
    const float halfWidth = s_mirror->GetWorldWidth() * 0.5f;
    const float halfLength = s_mirror->GetWorldLength() * 0.5f;
    int32_t bestC = -1;
    int32_t bestR = -1;
    float bestDifference = 0.0f;
    for (int32_t r = 1; r < samplesZ - 2; ++r)
    {
        for (int32_t c = 1; c < samplesX - 2; ++c)
        {
            const float main = field->GetHeightAt(c, r) + field->GetHeightAt(c + 1, r + 1);
            const float other = field->GetHeightAt(c + 1, r) + field->GetHeightAt(c, r + 1);
            const float difference = std::fabs(main - other) * 0.5f;
            // A cell lower along its main diagonal, so that a sphere settles in its groove.
            if (other > main && difference > bestDifference)
            {
                bestDifference = difference;
                bestC = c;
                bestR = r;
            }
        }
    }
    ASSERT_GT(bestDifference, 0.05f) << "no saddle cell";
    const float x = static_cast<float>(bestC) + 0.5f - halfWidth;
    const float z = static_cast<float>(bestR) + 0.5f - halfLength;
    Phy::BodyDescription ball;
    ball.shape = Phy::ShapeKind::Sphere;
    ball.radius = 0.05f;
    Math::Matrix43f at;
    at.SetRow(3, {x, s_mirror->GetHeight(x, z) + 0.5f, z});
    Phy::Entity* entity = Drop(ball, 1.0f, at);
    for (int frame = 0; frame < 10; ++frame)
    {
        m_world->Update(0.05f);
    }
    Math::Vector3f centre;
    entity->GetCenterOfMass(centre);
    // The touching point is below the centre along the normal of the mirror's triangle there.
    Math::Vector3f normal;
    const float below = s_mirror->GetHeightAndNormal(centre.x, centre.z, normal);
    const float touch = centre.y - ball.radius / normal.y;
    EXPECT_NEAR(touch, below, 0.01f) << "saddle cell " << bestC << ", " << bestR;
}
TEST(PhysicsGroundPatchTest, TheTerrainBodyFollowsACraterPatchOfTheMirror)
{
    const std::unique_ptr<Dirt::Terrain> terrain = LoadAshFields();
    ASSERT_NE(terrain, nullptr);
    Dirt::HeightMirror mirror(*terrain);
    const Dirt::HeightMirrorPhysicsTerrain view(mirror);
    Havok::WorldImp world(std::make_unique<Phy::PhysicsSettings>(Phy::CreatePhysicsSettings()));
    Phy::InstallTerrainPhysics(world, Phy::SimpleHeightFieldInitImp(&view, nullptr));

    // A crater of 8 x 8 samples 1.5 units deep round world (10, 10), as the simulation's
    // deformation hands it to the mirror.
    const float halfWidth = mirror.GetWorldWidth() * 0.5f;
    const float halfLength = mirror.GetWorldLength() * 0.5f;
    Dirt::TerrainHeightPatch crater;
    crater.x0 = static_cast<int32_t>(10.0f + halfWidth) - 4;
    crater.z0 = static_cast<int32_t>(10.0f + halfLength) - 4;
    crater.width = 8;
    crater.height = 8;
    const float before = mirror.GetHeight(10.0f, 10.0f);
    crater.heights.assign(64, before - 1.5f);
    ASSERT_TRUE(mirror.Apply(crater));

    auto data = std::make_shared<Havok::HkRigidBodyData>();
    data->body.shape = Phy::ShapeKind::Sphere;
    data->body.radius = 0.25f;
    const auto node =
        std::make_shared<Havok::HavokRigidBodyNode>(&Havok::NodeSerializer::Instance(), data);
    Math::Matrix43f at;
    at.SetRow(3, {10.0f, before + 2.0f, 10.0f});
    std::vector<Phy::Entity*> entities;
    world.CreateEntities({{node.get()}}, at, true, entities);
    for (int frame = 0; frame < 40; ++frame)
    {
        world.Update(0.05f);
    }
    Math::Vector3f centre;
    entities[0]->GetCenterOfMass(centre);
    EXPECT_NEAR(centre.y, before - 1.5f + 0.25f, 0.02f);
    world.DestroyEntities(entities);
}
TEST(PhysicsGroundMaterialTest, ContactsTakeTheSettingsMaterialOfTheGroundUnderThem)
{
    const std::unique_ptr<Dirt::Terrain> terrain = LoadAshFields();
    ASSERT_NE(terrain, nullptr);
    std::ifstream file(std::string(AFL2_SAMPLE_DATA) + "/config/physics_globals.lua");
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    Phy::PhysicsSettings settings = Phy::CreatePhysicsSettings();
    ASSERT_TRUE(Phy::ReadPhysicsSettingsText(settings, text, "physics_globals.lua"));
    const Phy::TerrainColListener listener(terrain->GetMaterial(), settings);
    struct Case
    {
        float x;
        float z;
        float friction;  // of the material the sample map paints there
    };
    const Case cases[] = {
        {-36.0f, -50.0f, 0.35f},  // the pond's mud
        {0.0f, 0.0f, 0.55f},      // ash round the centre
        {110.0f, -110.0f, 0.6f},  // dirt
        {0.0f, 52.0f, 0.8f},      // the ridge's rock
        {500.0f, 0.0f, 0.5f},     // off the map: the default
    };
    for (const Case& c : cases)
    {
        EXPECT_FLOAT_EQ(listener.GetMaterialAt(c.x, c.z).friction, c.friction)
            << c.x << ", " << c.z;
    }
}
}  // namespace

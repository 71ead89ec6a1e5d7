// The ground bodies: their sizes, the triangles they are split into, the floor, and the
// mixing of terrain materials with the bodies touching them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "physicsfixture.h"
#include "shared/havok/physics/havokterrainmaterialinterface.h"
#include "shared/havok/physics/terrainshapes.h"

namespace
{
using physicstest::At;
using physicstest::GridTerrain;
using physicstest::MakeWorld;
using physicstest::SphereNode;

// A terrain of a given size and spacing, flat at a height, without a plain grid.
class SizedTerrain final : public Havok::PhysicsGround
{
public:
    SizedTerrain(float spacing, float width) : m_spacing(spacing), m_width(width) {}
    float GetSampleSpacing() const override { return m_spacing; }
    float GetHeightAndNormal(float, float, Math::Vector3f& normal) const override
    {
        normal = {0.0f, 1.0f, 0.0f};
        return height;
    }
    float height = 0.0f;
    float GetWorldWidth() const override { return m_width; }
    float GetWorldLength() const override { return m_width; }
    Havok::PhysicsHeightGrid GetHeightFieldData() const override { return {}; }

private:
    float m_spacing;
    float m_width;
};

// A terrain material of the friction (restitution 0), kept in key order.
void AddMaterial(Phy::PhysicsSettings& settings, const char* name, float friction)
{
    Phy::PhysicsMaterial material;
    material.name = Dictionary::Instance().GetKey(name);
    material.friction = friction;
    material.restitution = 0.0f;
    settings.materials.push_back({material.name, material});
    std::sort(settings.materials.begin(), settings.materials.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
}

// One material name over the whole map.
class OneMaterial final : public Havok::HavokTerrainMaterialInterface
{
public:
    explicit OneMaterial(const char* name) : m_name(name) {}
    uint32_t GetGridWidth() const override { return 1; }
    uint32_t GetGridHeight() const override { return 1; }
    uint8_t GetMaterialAt(float, float) const override { return 0; }
    const char* GetMaterialName(uint8_t index) const override
    {
        return index == 0 ? m_name : nullptr;
    }

private:
    const char* m_name;
};

TEST(TerrainShapesTest, SampledTerrainSizes)
{
    struct Case
    {
        float spacing;
        float width;
        int32_t k;
        int32_t samples;
    };
    const Case cases[] = {
        {1.0f, 127.5f, 1, 128},  // trunc(128.5)
        {0.3f, 10.0f, 4, 41},
        {2.0f, 10.0f, 1, 11},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Phy::SamplesPerUnit(c.spacing), c.k) << c.spacing;
        const SizedTerrain terrain(c.spacing, c.width);
        const Phy::HeightFieldLayout layout = Phy::TerrainInitImp(&terrain, nullptr).GetLayout();
        EXPECT_EQ(layout.samplesX, c.samples) << c.spacing;
        EXPECT_FLOAT_EQ(layout.scaleXZ, 1.0f / static_cast<float>(c.k)) << c.spacing;
    }
    EXPECT_EQ(Phy::SamplesPerUnit(0.0f), 1);
    EXPECT_EQ(Phy::SamplesPerUnit(NAN), 1);
}

// Drops a sphere of the radius at (x, z) from the height and answers where it rests.
Math::Vector3f DropSphere(Havok::WorldImp& world, float radius, float x, float z, float height)
{
    auto node = SphereNode(1.0f, radius);
    std::vector<Phy::Entity*> entities;
    world.CreateEntities({{node.get()}}, At({x, height, z}), true, entities);
    for (int i = 0; i < 100; ++i)
    {
        world.Update(0.05f);
    }
    Math::Vector3f at;
    entities[0]->GetCenterOfMass(at);
    world.DestroyEntities(entities);
    return at;
}

TEST(TerrainShapesTest, TheFloorHoldsWhatIsOverItAndNothingFarOutside)
{
    auto world = MakeWorld();
    world->ReplaceTerrainEntity(world->CreateTerrainEntity(Phy::FloorTerrainInitImp(-0.5f)));
    const Math::Vector3f onFloor = DropSphere(*world, 0.5f, 10.0f, -20.0f, 3.0f);
    EXPECT_NEAR(onFloor.y, 0.0f, 0.01f);
    const Math::Vector3f far = DropSphere(*world, 0.5f, 200.0f, 0.0f, 3.0f);
    EXPECT_LT(far.y, -10.0f);
}

TEST(TerrainShapesTest, ASaddleCellIsSplitAlongTheMainDiagonal)
{
    // Cell (1, 1) of a 4 x 4 grid: corners (1, 1) and (2, 2) low, (2, 1) and (1, 2) high. Split
    // from (c, r) to (c + 1, r + 1) the cell is a groove along that diagonal; split the other
    // way it would be a ridge 1 high at the centre.
    std::vector<float> heights(16, 0.0f);
    heights[2 + 1 * 4] = 1.0f;
    heights[1 + 2 * 4] = 1.0f;
    GridTerrain terrain(4, 4, heights);
    auto world = MakeWorld();
    world->ReplaceTerrainEntity(
        world->CreateTerrainEntity(Phy::SimpleHeightFieldInitImp(&terrain, nullptr)));
    // The grid is centred: sample (c, r) at (c - 1.5, r - 1.5); the cell's centre is (0, 0).
    const float radius = 0.1f;
    const Math::Vector3f rest = DropSphere(*world, radius, 0.0f, 0.0f, 1.5f);
    // In a groove whose walls rise by 1 over a run of 1 / sqrt(2) on either side, a sphere's
    // centre sits r sqrt(3) above the groove's floor.
    EXPECT_NEAR(rest.y, radius * std::sqrt(3.0f), 0.01f);
    EXPECT_NEAR(rest.x - rest.z, 0.0f, 0.01f);
}

TEST(TerrainShapesTest, TheGridIsReadInPlaceSoItsPatchesReachTheShape)
{
    GridTerrain terrain(3, 3, std::vector<float>(9, 0.0f));
    auto world = MakeWorld();
    world->ReplaceTerrainEntity(
        world->CreateTerrainEntity(Phy::SimpleHeightFieldInitImp(&terrain, nullptr)));
    for (float& h : terrain.Heights())
    {
        h = 0.5f;
    }
    const Math::Vector3f rest = DropSphere(*world, 0.2f, 0.2f, 0.3f, 2.0f);
    EXPECT_NEAR(rest.y, 0.7f, 0.01f);
}

TEST(TerrainShapesTest, ASampledTerrainIsCopiedWhenItsBodyIsBuilt)
{
    SizedTerrain terrain(1.0f, 20.0f);
    terrain.height = 1.0f;
    auto world = MakeWorld();
    Phy::InstallTerrainPhysics(*world, Phy::TerrainInitImp(&terrain, nullptr));
    EXPECT_TRUE(world->GetTerrainEntity()->HasFlag(Phy::kEntityTerrain));
    terrain.height = 5.0f;  // later changes of the terrain do not reach the body
    const Math::Vector3f rest = DropSphere(*world, 0.5f, 2.0f, -3.0f, 3.0f);
    EXPECT_NEAR(rest.y, 1.5f, 0.02f);
}

TEST(TerrainColListenerTest, MixingBySquareRoot)
{
    struct Case
    {
        float groundFriction;
        float groundRestitution;
        bool withOther;
        float otherFriction;
        float otherRestitution;
        uint16_t friction;
        uint8_t restitution;
    };
    const Case cases[] = {
        {1.0f, 0.4f, true, 0.25f, 0.4f, 128, 51},  // 0.5 x 256; 0.4 x 128 = 51.2
        {0.5f, 0.4f, false, 0.0f, 0.0f, 128, 51},  // no other body: the material's own
        {1.0f, 1.0f, true, 1.0f, 4.0f, 256, 255},  // restitution 2 clamps to 8 bits
        {0.0f, 0.0f, true, -1.0f, -1.0f, 0, 0},
    };
    for (const Case& c : cases)
    {
        Phy::PhysicsMaterial ground;
        ground.friction = c.groundFriction;
        ground.restitution = c.groundRestitution;
        Phy::PhysicsMaterial other;
        other.friction = c.otherFriction;
        other.restitution = c.otherRestitution;
        const auto mixed = Phy::TerrainColListener::Mix(ground, c.withOther ? &other : nullptr);
        EXPECT_EQ(mixed.friction, c.friction) << c.groundFriction << " " << c.otherFriction;
        EXPECT_EQ(mixed.restitution, c.restitution) << c.groundFriction;
    }
}

TEST(TerrainColListenerTest, TheMaterialUnderTheContactComesFromTheSettings)
{
    Phy::PhysicsSettings settings = Phy::CreatePhysicsSettings();
    AddMaterial(settings, "mud", 0.9f);
    const OneMaterial mud("mud");
    const OneMaterial unknown("lava");
    const OneMaterial empty("");
    EXPECT_FLOAT_EQ(Phy::TerrainColListener(&mud, settings).GetMaterialAt(0, 0).friction, 0.9f);
    EXPECT_FLOAT_EQ(Phy::TerrainColListener(&unknown, settings).GetMaterialAt(0, 0).friction, 0.5f);
    EXPECT_FLOAT_EQ(Phy::TerrainColListener(&empty, settings).GetMaterialAt(0, 0).friction, 0.5f);
    EXPECT_FLOAT_EQ(Phy::TerrainColListener(nullptr, settings).GetMaterialAt(0, 0).friction, 0.5f);
}

TEST(TerrainColListenerTest, ASlipperyGroundLetsABoxSlideWhereAGrippingOneHoldsIt)
{
    // A slope of 0.3 (about 17 degrees); a box of friction 0.25 on ground of friction 1.0
    // gets 0.5 and holds; on ground of 0.04 it gets 0.1 and slides.
    for (const float groundFriction : {1.0f, 0.04f})
    {
        std::vector<float> heights(9 * 9);
        for (int z = 0; z < 9; ++z)
        {
            for (int x = 0; x < 9; ++x)
            {
                heights[static_cast<size_t>(x + z * 9)] = 0.3f * static_cast<float>(x);
            }
        }
        GridTerrain terrain(9, 9, heights);
        auto settings = std::make_unique<Phy::PhysicsSettings>(Phy::CreatePhysicsSettings());
        AddMaterial(*settings, "ice", groundFriction);
        Havok::WorldImp world(std::move(settings));
        const OneMaterial ice("ice");
        world.ReplaceTerrainEntity(
            world.CreateTerrainEntity(Phy::SimpleHeightFieldInitImp(&terrain, &ice)));
        Phy::BodyDescription body;
        body.halfExtents = {0.25f, 0.25f, 0.25f};
        body.friction = 0.25f;
        body.restitution = 0.0f;
        auto node = physicstest::BodyNode(body);
        Math::Matrix43f placement;
        // Tilted with the slope so that it lands flat.
        const float c = 1.0f / std::sqrt(1.09f);
        const float s = 0.3f * c;
        placement.m[0][0] = c;
        placement.m[0][1] = s;
        placement.m[1][0] = -s;
        placement.m[1][1] = c;
        placement.SetRow(3, {0.0f, 0.3f * 4.0f + 0.3f, 0.0f});
        std::vector<Phy::Entity*> entities;
        world.CreateEntities({{node.get()}}, placement, true, entities);
        for (int i = 0; i < 30; ++i)
        {
            world.Update(0.05f);
        }
        Math::Vector3f at;
        entities[0]->GetCenterOfMass(at);
        if (groundFriction == 1.0f)
        {
            EXPECT_NEAR(at.x, 0.0f, 0.1f);
        }
        else
        {
            EXPECT_LT(at.x, -0.5f);
        }
        world.DestroyEntities(entities);
    }
}
}  // namespace

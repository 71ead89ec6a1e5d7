// Object cover and the soldiers' cover: the spots an object lays out along its sides, the
// world's object spots found and removed by bucket, the cover a soldier takes (an object's over
// the terrain's, dropped when the object goes), the evaluation every other step, and the saved
// state of both extensions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/world.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/attrtext.h"
#include "game/gamemod/simulation/cover/coverext.h"
#include "game/gamemod/simulation/cover/objcoverext.h"
#include "game/gamemod/simulation/cover/terraincoverspots.h"
#include "game/gamemod/simulation/cover/worldcoverqueries.h"
#include "game/gamemod/simulation/propertybags/coverextinfo.h"
#include "game/gamemod/simulation/propertybags/objcoverextinfo.h"
#include "simworld.h"

namespace
{
using simtest::kPlayerA;

// Every candidate usable; the nearer to the origin the better.
class NearestPred final : public CoverSpotManager::ComparePred
{
public:
    bool Score(const CoverSpot& candidate, uint32_t, CoverSpotManager::Score& out) const override
    {
        out.value = -std::sqrt(candidate.position.x * candidate.position.x +
                               candidate.position.y * candidate.position.y);
        return true;
    }
    bool IsBetter(const CoverSpotManager::Score& a, const CoverSpotManager::Score& b) const override
    {
        return a.value > b.value;
    }
};

struct CoverTest : ::testing::Test
{
    CoverTest()
        : terrain([this](const Math::Vector2f& p) { return p.x < mapEdge ? terrainType : 255; })
    {
        sim.world.GetCollisionSystem().SetPlayArea(128.0f, 128.0f);
        CoverSpotManager::Install(&terrain);
        CoverQueries::Install(&queries);
    }
    ~CoverTest() override
    {
        CoverQueries::Install(nullptr);
        CoverSpotManager::Install(nullptr);
    }

    // An object of half extents (hx, hz) facing +z whose "obj_cover_ext" is the text.
    Entity* Wall(float x, float z, float hx, float hz, const std::string& values)
    {
        const PropertyBagGroup* blueprint =
            sim.blueprints.Make("wall" + std::to_string(++count), {"obj_cover_ext"});
        AttributeTree tree;
        AttrReadError error;
        EXPECT_TRUE(AttrText::Parse(("attrib 1\n" + values).c_str(), tree, error));
        AttributesInterface attributes(tree, "test");
        auto info = std::make_unique<ObjCoverExtInfo>();
        info->Load(attributes, *blueprint);
        // The collision attributes read the flag through the blueprint access.
        if (values.find("is_obj_cover = true") != std::string::npos)
        {
            sim.blueprints.SetValue(blueprint, "obj_cover_ext", "is_obj_cover", 1.0f);
        }
        const_cast<PropertyBagGroup&>(*blueprint).AddBag(ObjCoverExtInfo::kKey, std::move(info));
        Entity* wall = sim.world.CreateEntity(blueprint, kPlayerA, {x, 0.0f, z});
        wall->SetSize({hx, 1.0f, hz});
        wall->SetHeading({0.0f, 0.0f, 1.0f});
        wall->UpdatePathfindingFootprint();
        wall->SetEntityFlag(Entity::EF_Alive);
        sim.world.SpawnEntity(*wall, {x, 0.0f, z});
        return wall;
    }
    // A soldier whose cover type 0 is unsafe and 1 safe.
    Entity* Soldier(float x, float z)
    {
        const PropertyBagGroup* blueprint =
            sim.blueprints.Make("soldier" + std::to_string(++count), {"cover_ext"});
        auto info = std::make_unique<CoverExtInfo>();
        info->entries.resize(2);
        info->entries[0].safetyValue = -0.1f;
        info->entries[1].safetyValue = 0.3f;
        const_cast<PropertyBagGroup&>(*blueprint).AddBag(CoverExtInfo::kKey, std::move(info));
        return sim.Spawn(blueprint, kPlayerA, x, z);
    }
    void Step(int ticks = 1)
    {
        for (int i = 0; i < ticks; ++i)
        {
            sim.world.Simulate();
        }
    }

    simtest::SimWorld sim;
    float mapEdge = 1000.0f;
    int32_t terrainType = 1;
    TerrainCoverSpots terrain;
    WorldCoverQueries queries;
    int count = 0;
};

std::vector<CoverSpot> FindObjectSpots(const CoverSpotManager& manager, Math::Vector2f centre,
                                       float radius, size_t count = 100)
{
    std::vector<CoverSpot> found;
    manager.FindObjectCoverSpots(centre, radius, NearestPred(), count, found);
    return found;
}

TEST_F(CoverTest, AnObjectLaysOutItsSpotsAlongItsSidesInsideItsCoverRectangle)
{
    // Half extents (2, 1.42: the least footprint), spacing 1, 0.1 from the sides: 5 spots
    // behind and in front at x = -2 .. 2, 3 on each side at z = -1 .. 1.
    const struct
    {
        const char* values;
        size_t spots;
    } cases[] = {
        {"is_obj_cover = true\nuse_simbox_range_plus_spots = true\n", 16},
        {"is_obj_cover = true\nuse_simbox_range_plus_spots = true\nlengthwise_spots = true\n", 10},
        {"is_obj_cover = true\nuse_simbox_range = true\n", 0},  // every row lies outside
        {"is_obj_cover = false\nuse_simbox_range_plus_spots = true\n", 0},
    };
    for (const auto& c : cases)
    {
        Entity* wall = Wall(20.0f, 20.0f, 2.0f, 1.0f, c.values);
        const float hz = wall->GetFootprint().extents[1];
        ASSERT_FLOAT_EQ(hz, Entity::kMinFootprintHalfExtent);
        const std::vector<CoverSpot> found = FindObjectSpots(terrain, {20.0f, 20.0f}, 4.0f);
        EXPECT_EQ(found.size(), c.spots) << c.values;
        for (const CoverSpot& spot : found)
        {
            EXPECT_EQ(spot.objectEntityID, wall->GetID());
            const float dx = std::fabs(spot.position.x - 20.0f);
            const float dz = std::fabs(spot.position.y - 20.0f);
            EXPECT_TRUE((std::fabs(dz - (hz + 0.1f)) < 1e-4f && dx <= 2.0001f) ||
                        (std::fabs(dx - 2.1f) < 1e-4f && dz <= 1.0001f))
                << spot.position.x << "," << spot.position.y;
        }
        // Gone with the object.
        sim.world.DespawnEntity(*wall);
        EXPECT_TRUE(FindObjectSpots(terrain, {20.0f, 20.0f}, 4.0f).empty());
        EXPECT_EQ(terrain.GetObjectSpotCount(), 0u);
    }
}

TEST_F(CoverTest, ObjectSpotsAreFoundInsideTheRadiusAndRemovedOnlyForTheirObject)
{
    ASSERT_TRUE(terrain.AddObjectSpot(7, {10.0f, 10.0f}, 2));
    ASSERT_TRUE(terrain.AddObjectSpot(8, {10.5f, 10.0f}, 2));
    ASSERT_TRUE(terrain.AddObjectSpot(7, {17.0f, 10.0f}, 2));              // another bucket
    EXPECT_FALSE(terrain.AddObjectSpot(7, {500.0f, 0.0f}, 2));             // off the map
    EXPECT_EQ(FindObjectSpots(terrain, {10.0f, 10.0f}, 7.0f).size(), 2u);  // 7 is not < 7
    EXPECT_EQ(FindObjectSpots(terrain, {10.0f, 10.0f}, 7.5f).size(), 3u);
    EXPECT_EQ(FindObjectSpots(terrain, {10.0f, 10.0f}, 7.5f, 1).front().objectEntityID, 7u);
    EXPECT_TRUE(FindObjectSpots(terrain, {10.0f, 10.0f}, 0.0f).empty());
    EXPECT_TRUE(FindObjectSpots(terrain, {900.0f, 10.0f}, 5.0f).empty());
    terrain.RemoveObjectSpots({10.0f, 10.0f}, 8.0f, 7);
    const std::vector<CoverSpot> left = FindObjectSpots(terrain, {10.0f, 10.0f}, 10.0f);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left.front().objectEntityID, 8u);
}

TEST_F(CoverTest, ASoldierTakesTheObjectsCoverAndDropsItWhenTheObjectGoes)
{
    terrainType = 0;
    Entity* wall =
        Wall(0.0f, 0.0f, 2.0f, 0.5f, "is_obj_cover = true\nuse_simbox_range_plus_spots = true\n");
    Entity* inside = Soldier(0.0f, 1.5f);
    Entity* outside = Soldier(0.0f, 4.0f);
    Step(2);  // each has evaluated once, on the step its id's parity gives
    const CoverExt& cover = *CoverExt::Of(*inside);
    EXPECT_EQ(cover.GetCoverObjectID(), wall->GetID());
    EXPECT_EQ(CoverExt::Of(*outside)->GetCoverObjectID(), 0u);
    EXPECT_EQ(CoverExt::Of(*outside)->GetCoverType(), 0u);
    EXPECT_FALSE(CoverExt::Of(*outside)->IsInCover());  // type 0 is unsafe for it
    EXPECT_EQ(queries.GetEntityCoverType(*inside), static_cast<int32_t>(cover.GetCoverType()));
    // The object goes: the next step drops it before anything reads it, whatever the parity.
    const uint32_t wallID = wall->GetID();
    sim.world.DeleteEntity(wallID);
    Step();
    EXPECT_EQ(cover.GetCoverObjectID(), 0u);
    EXPECT_EQ(cover.GetCoverType(), 0u);
    // Off the terrain cover map: the open type, with no object, even inside a rectangle.
    mapEdge = -100.0f;
    terrainType = 1;
    Wall(0.0f, 0.0f, 2.0f, 0.5f, "is_obj_cover = true\nuse_simbox_range_plus_spots = true\n");
    Step(2);
    EXPECT_EQ(cover.GetCoverObjectID(), 0u);
    EXPECT_EQ(cover.GetCoverType(), CoverExt::OpenCoverType());
}

TEST_F(CoverTest, SoldiersEvaluateEveryOtherStepOnAlternateSteps)
{
    Entity* a = Soldier(0.0f, 0.0f);
    Entity* b = Soldier(1.0f, 0.0f);
    ASSERT_NE(a->GetID() % 2, b->GetID() % 2);
    Entity* even = a->GetID() % 2 == 0 ? a : b;
    Entity* odd = even == a ? b : a;
    terrainType = 1;
    Step();  // the even id evaluates on the first step
    EXPECT_EQ(CoverExt::Of(*even)->GetCoverType(), 1u);
    EXPECT_EQ(CoverExt::Of(*odd)->GetCoverType(), CoverExt::OpenCoverType());
    terrainType = 0;
    Step();  // then the odd one
    EXPECT_EQ(CoverExt::Of(*even)->GetCoverType(), 1u);
    EXPECT_EQ(CoverExt::Of(*odd)->GetCoverType(), 0u);
    Step();
    EXPECT_EQ(CoverExt::Of(*even)->GetCoverType(), 0u);
}

template <class Ext>
std::vector<uint8_t> Save(const Ext& ext)
{
    fs::RamStream stream;
    EXPECT_TRUE(stream.Open(0));
    fs::Chunky out(stream);
    ext.SaveExt(out);
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}

template <class Ext>
bool Load(Ext& ext, std::vector<uint8_t> bytes)
{
    fs::RamStream stream;
    EXPECT_TRUE(stream.Attach(bytes.data(), bytes.size()));
    fs::Chunky in(stream);
    try
    {
        return ext.LoadExt(in, ext.GetSaveVersion());
    }
    catch (const fs::Chunky::Exception&)
    {
        return false;
    }
}

// Save -> load -> save gives the same bytes; a truncated or bad chunk changes nothing.
template <class Ext>
void CheckSavedState(Ext& saved, Ext& fresh, size_t countdownAt)
{
    const std::vector<uint8_t> bytes = Save(saved);
    const std::vector<uint8_t> before = Save(fresh);
    std::vector<uint8_t> truncated(bytes.begin(), bytes.end() - 2);
    EXPECT_FALSE(Load(fresh, truncated));
    std::vector<uint8_t> bad = bytes;
    bad[bad.size() - countdownAt] = 0x7F;  // a countdown no evaluation can have
    EXPECT_FALSE(Load(fresh, bad));
    EXPECT_EQ(Save(fresh), before);
    ASSERT_TRUE(Load(fresh, bytes));
    EXPECT_EQ(Save(fresh), bytes);
}

TEST_F(CoverTest, BothExtensionsSaveTheirStateAndRefuseBadBytes)
{
    terrainType = 0;
    Entity* wall =
        Wall(0.0f, 0.0f, 2.0f, 0.5f, "is_obj_cover = true\nuse_simbox_range_plus_spots = true\n");
    Entity* soldier = Soldier(0.0f, 1.5f);
    Step(3);
    ASSERT_NE(CoverExt::Of(*soldier)->GetCoverObjectID(), 0u);
    Entity* freshSoldier = Soldier(40.0f, 40.0f);
    CheckSavedState(*CoverExt::Of(*soldier), *CoverExt::Of(*freshSoldier), 5);
    Entity* freshWall = Wall(-40.0f, -40.0f, 1.0f, 1.0f, "is_obj_cover = false\n");
    CheckSavedState(*ObjCoverExt::Of(*wall), *ObjCoverExt::Of(*freshWall), 6);
}
}  // namespace

// Object cover and the soldiers' cover: the spots an object lays out along its sides, the
// world's object spots found and removed by bucket, the cover a soldier takes (an object's over
// the terrain's, dropped when the object goes), the evaluation every other step, and the saved
// state of both extensions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/world.h"
#include "engine/debug/fatalhandler.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/attrtext.h"
#include "fakerecords.h"
#include "game/gamemod/mod/blueprintfolder.h"
#include "game/gamemod/simulation/cover/coverext.h"
#include "game/gamemod/simulation/cover/coverqueries.h"
#include "game/gamemod/simulation/cover/objcoverext.h"
#include "game/gamemod/simulation/cover/terraincoverspots.h"
#include "game/gamemod/simulation/cover/worldcoverqueries.h"
#include "game/gamemod/simulation/events/modevents.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/coverextinfo.h"
#include "game/gamemod/simulation/propertybags/coverinfo.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/objcoverextinfo.h"
#include "simworld.h"
#include "switchprerequisite.h"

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

    // The blueprint of an object whose "obj_cover_ext" is the text, then changed by `adjust`.
    const PropertyBagGroup* WallBlueprint(const std::string& values,
                                          const std::function<void(ObjCoverExtInfo&)>& adjust = {},
                                          std::vector<std::string> bags = {})
    {
        bags.push_back("obj_cover_ext");
        const PropertyBagGroup* blueprint =
            sim.blueprints.Make("wall" + std::to_string(++count), bags);
        AttributeTree tree;
        AttrReadError error;
        EXPECT_TRUE(AttrText::Parse(("attrib 1\n" + values).c_str(), tree, error));
        AttributesInterface attributes(tree, "test");
        auto info = std::make_unique<ObjCoverExtInfo>();
        info->Load(attributes, *blueprint);
        if (adjust)
        {
            adjust(*info);
        }
        // The collision attributes read the flag through the blueprint access.
        if (values.find("is_obj_cover = true") != std::string::npos)
        {
            sim.blueprints.SetValue(blueprint, "obj_cover_ext", "is_obj_cover", 1.0f);
        }
        const_cast<PropertyBagGroup&>(*blueprint).AddBag(ObjCoverExtInfo::kKey, std::move(info));
        return blueprint;
    }
    // An object of half extents (hx, hz) facing `heading`, made (and, with `spawn`, placed).
    Entity* PlaceWall(const PropertyBagGroup* blueprint, float x, float z, float hx, float hz,
                      Math::Vector3f heading = {0.0f, 0.0f, 1.0f}, bool spawn = true)
    {
        Entity* wall = sim.world.CreateEntity(blueprint, kPlayerA, {x, 0.0f, z});
        wall->SetSize({hx, 1.0f, hz});
        wall->SetHeading(heading);
        wall->UpdatePathfindingFootprint();
        wall->SetEntityFlag(Entity::EF_Alive);
        if (spawn)
        {
            sim.world.SpawnEntity(*wall, {x, 0.0f, z});
        }
        return wall;
    }
    Entity* Wall(float x, float z, float hx, float hz, const std::string& values)
    {
        return PlaceWall(WallBlueprint(values), x, z, hx, hz);
    }
    // A soldier whose cover type 0 is unsafe and 1 safe.
    Entity* Soldier(float x, float z, std::vector<std::string> bags = {})
    {
        bags.push_back("cover_ext");
        const PropertyBagGroup* blueprint =
            sim.blueprints.Make("soldier" + std::to_string(++count), bags);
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

// A slope faces the horizontal part of its normal once it leans more than 25 degrees; the codes
// step 360 / 254 degrees clockwise from +x.
TEST(SlopeFacing, CodesOfNormals)
{
    EXPECT_EQ(TerrainCoverSpots::kSlopeFacingCosLimit,
              static_cast<float>(std::cos(0.43633230961859226)));
    const float limit = TerrainCoverSpots::kSlopeFacingCosLimit;
    const float side = std::sqrt(1.0f - limit * limit);
    const struct
    {
        const char* what;
        Math::Vector3f normal;
        int code;
    } cases[] = {
        {"flat", {0.0f, 1.0f, 0.0f}, 255},
        {"upside down", {0.0f, -1.0f, 0.0f}, 255},
        {"just gentle", {0.43f, 0.9063079f, 0.0f}, 255},
        {"just steep enough, facing -z", {0.0f, limit, -side}, 63},
        {"facing -z", {0.0f, 0.0f, -1.0f}, 63},
        {"facing -x", {-1.0f, 0.0f, 0.0f}, 127},
        {"facing +z", {0.0f, 0.0f, 1.0f}, 190},
        {"no horizontal part", {0.0f, 0.5f, 0.0f}, 255},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(TerrainCoverSpots::EncodeSlopeFacing(c.normal), c.code) << c.what;
    }
    const uint8_t east = TerrainCoverSpots::EncodeSlopeFacing({1.0f, 0.0f, 0.0f});
    EXPECT_GE(east, 253) << "a full turn is the last code";
    EXPECT_LE(east, 254);
    // Decoding gives back the horizontal part, to within a step.
    for (const Math::Vector3f& normal :
         {Math::Vector3f{0.6f, 0.0f, -0.8f}, Math::Vector3f{-0.8f, 0.0f, 0.6f}})
    {
        const Math::Vector2f back =
            TerrainCoverSpots::DecodeSlopeFacing(TerrainCoverSpots::EncodeSlopeFacing(normal));
        EXPECT_NEAR(back.x * normal.x + back.y * normal.z, 1.0f, 0.0005f);
    }
}

TEST(SlopeFacing, TheGridAnswersByCellAndFollowsRegionUpdates)
{
    TerrainCoverSpots spots([](const Math::Vector2f&) { return -1; });
    Math::Vector2f direction;
    EXPECT_FALSE(spots.GetSlopeFacing({0.0f, 0.0f}, direction)) << "no grid yet";
    // East of x = 0 the ground slopes down towards -x; west of it, flat.
    Math::Vector3f eastNormal{-1.0f, 0.0f, 0.0f};
    std::vector<Math::Vector2f> asked;
    spots.BuildSlopeFacingGrid(4, 4,
                               [&](float x, float z)
                               {
                                   asked.push_back({x, z});
                                   return x < 0.0f ? Math::Vector3f{0.0f, 1.0f, 0.0f} : eastNormal;
                               });
    ASSERT_EQ(asked.size(), 16u);
    EXPECT_EQ(asked[0], (Math::Vector2f{-1.5f, -1.5f})) << "cell centres, row by row";
    EXPECT_EQ(asked[1], (Math::Vector2f{-0.5f, -1.5f}));
    EXPECT_TRUE(spots.GetSlopeFacing({-1.2f, 0.3f}, direction));
    EXPECT_EQ(direction, (Math::Vector2f{0.0f, 0.0f})) << "flat: no facing";
    EXPECT_TRUE(spots.GetSlopeFacing({1.2f, 0.3f}, direction));
    EXPECT_NEAR(direction.x, -1.0f, 1e-4f);
    EXPECT_FALSE(spots.GetSlopeFacing({2.1f, 0.0f}, direction)) << "outside";
    EXPECT_FALSE(spots.GetSlopeFacing({0.0f, -2.1f}, direction));

    // The ground east of x = 0 turns to face +z; only the region's cells are asked again.
    eastNormal = Math::Vector3f{0.0f, 0.0f, 1.0f};
    asked.clear();
    spots.UpdateSlopeFacingRegion(0.0f, 1.0f, -9.0f, 9.0f);
    EXPECT_EQ(asked.size(), 4u) << "one column, every row";
    ASSERT_TRUE(spots.GetSlopeFacing({0.5f, 0.0f}, direction));
    EXPECT_NEAR(direction.y, 1.0f, 1e-3f);
    ASSERT_TRUE(spots.GetSlopeFacing({1.5f, 0.0f}, direction));
    EXPECT_NEAR(direction.x, -1.0f, 1e-4f) << "beyond the region's end: as before";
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
    const std::string debug = cover.GetDebugString();
    EXPECT_EQ(debug.rfind("CoverExt: Entity Cover - type: ", 0), 0u) << debug;
    EXPECT_NE(debug.find(" entity id: " + std::to_string(wall->GetID()) +
                         " name: " + wall->GetBlueprint()->GetFilename() + "\n"),
              std::string::npos)
        << debug;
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
    simtest::RecordingAnimator animator;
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
    // The animator hears "cover" on entering cover and off on leaving it, once per change.
    animator.Take();
    EXPECT_EQ(animator.states,
              (std::vector<std::string>{"cover:on@0.000000", "cover:off@0.000000"}));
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
    // With an announced deep cover object; more of them than a save may hold are refused.
    CoverExt::Of(*soldier)->AddNearbyCoverObject(wall->GetID());
    CheckSavedState(*CoverExt::Of(*soldier), *CoverExt::Of(*freshSoldier), 9);
    std::vector<uint8_t> many = Save(*CoverExt::Of(*soldier));
    many[many.size() - 5] = 0x01;  // the count's top byte
    const std::vector<uint8_t> before = Save(*CoverExt::Of(*freshSoldier));
    EXPECT_FALSE(Load(*CoverExt::Of(*freshSoldier), many));
    EXPECT_EQ(Save(*CoverExt::Of(*freshSoldier)), before);
    Entity* freshWall = Wall(-40.0f, -40.0f, 1.0f, 1.0f, "is_obj_cover = false\n");
    CheckSavedState(*ObjCoverExt::Of(*wall), *ObjCoverExt::Of(*freshWall), 6);
}

TEST_F(CoverTest, TheCoverBoxGivesTheRectangleAroundItsOffsetTurnedWithTheObject)
{
    // Offset 2 ahead, half extents 3 across and 1 along; the object faces +x, so "ahead" is +x
    // and "across" runs along z.
    const auto box = [](ObjCoverExtInfo& info)
    {
        info.coverBox.offset[0] = 0.0f;
        info.coverBox.offset[1] = 2.0f;
        info.coverBox.scale[0] = 3.0f;
        info.coverBox.scale[1] = 1.0f;
    };
    Entity* wall = PlaceWall(WallBlueprint("is_obj_cover = true\n", box), 20.0f, 20.0f, 1.0f, 1.0f,
                             {1.0f, 0.0f, 0.0f});
    const struct
    {
        float x, z;
        bool inside;
    } points[] = {
        {22.0f, 20.0f, true},  {22.9f, 22.9f, true},  {21.1f, 17.1f, true},
        {23.1f, 20.0f, false}, {22.0f, 23.1f, false}, {20.0f, 20.0f, false},
    };
    for (const auto& p : points)
    {
        EXPECT_EQ(GivesCoverAt({p.x, p.z}, wall), p.inside) << p.x << "," << p.z;
    }
    // The simulation box grown by the spot size (1.5) is moved by the offset too; the
    // simulation box alone is not.
    Entity* plus = PlaceWall(WallBlueprint("is_obj_cover = true\nuse_simbox_range_plus_spots = "
                                           "true\n",
                                           box),
                             60.0f, 20.0f, 1.0f, 1.0f);
    const float grown = plus->GetFootprint().extents[1] + 1.5f;
    EXPECT_TRUE(GivesCoverAt({60.0f, 20.0f + grown + 1.0f}, plus));
    EXPECT_FALSE(GivesCoverAt({60.0f, 20.0f - grown + 0.5f}, plus));
    Entity* simbox = PlaceWall(WallBlueprint("is_obj_cover = true\nuse_simbox_range = true\n", box),
                               100.0f, 20.0f, 1.0f, 1.0f);
    const float hz = simbox->GetFootprint().extents[1];
    EXPECT_TRUE(GivesCoverAt({100.0f, 20.0f - hz + 0.05f}, simbox));
    EXPECT_FALSE(GivesCoverAt({100.0f, 20.0f + hz + 0.5f}, simbox));
}

using simtest::SwitchPrerequisite;

TEST_F(CoverTest, TheRequirementListsSwitchTheCoverAndTheAnimatorFollows)
{
    simtest::RecordingAnimator animator;
    auto disable = std::make_shared<SwitchPrerequisite>();
    auto enable = std::make_shared<SwitchPrerequisite>();
    const auto lists = [&](ObjCoverExtInfo& info)
    {
        info.coverDisableRequirements = {disable};
        info.coverEnableRequirements = {enable};
        info.hasRequirements = true;
        info.stateMachineName = dca::GetKey("cover");
        info.coverEnabledState = dca::GetKey("up");
        info.coverDisabledState = dca::GetKey("down");
    };
    const std::string values = "is_obj_cover = true\nuse_simbox_range_plus_spots = true\n";
    Entity* wall = PlaceWall(WallBlueprint(values, lists), 20.0f, 20.0f, 2.0f, 0.5f);
    const ObjCoverExt& ext = *ObjCoverExt::Of(*wall);
    const auto spots = [&] { return FindObjectSpots(terrain, {20.0f, 20.0f}, 5.0f).size(); };
    Step();
    animator.Take();
    EXPECT_TRUE(ext.IsCoverActive() && ext.AreSpotsPlaced());
    EXPECT_EQ(animator.states, std::vector<std::string>{"cover:up@0.000000"});
    const size_t placed = spots();
    ASSERT_GT(placed, 0u);
    // Every disable requirement met: off, with its spots and the disabled state.
    disable->on = true;
    enable->on = true;  // not asked while the cover is on
    Step();
    animator.Take();
    EXPECT_FALSE(ext.IsCoverEnabled() || ext.IsCoverActive() || ext.AreSpotsPlaced());
    EXPECT_EQ(spots(), 0u);
    EXPECT_EQ(animator.states.back(), "cover:down@0.000000");
    EXPECT_FALSE(GivesCoverAt({20.0f, 21.0f}, wall));
    // Now the enable list is asked, and met.
    Step();
    animator.Take();
    EXPECT_TRUE(ext.IsCoverEnabled() && ext.AreSpotsPlaced());
    EXPECT_EQ(spots(), placed);
    EXPECT_EQ(animator.states.back(), "cover:up@0.000000");

    // Only one list: neither is asked.
    disable->on = true;
    Entity* one = PlaceWall(WallBlueprint(values,
                                          [&](ObjCoverExtInfo& info)
                                          {
                                              info.coverDisableRequirements = {disable};
                                              info.hasRequirements = false;
                                          }),
                            60.0f, 20.0f, 2.0f, 0.5f);
    Step(2);
    EXPECT_TRUE(ObjCoverExt::Of(*one)->IsCoverEnabled());

    // The object-cover action's count: two disables need two enables.
    ObjCoverExt& counted = *ObjCoverExt::Of(*one);
    counted.ChangeEnableCount(-1);
    counted.ChangeEnableCount(-1);
    counted.ChangeEnableCount(1);
    EXPECT_FALSE(counted.IsCoverActive() || counted.AreSpotsPlaced());
    counted.ChangeEnableCount(1);
    EXPECT_EQ(counted.GetEnableCount(), 1);
    EXPECT_TRUE(counted.IsCoverActive() && counted.AreSpotsPlaced());
}

TEST_F(CoverTest, ADeepCoverBoxAnnouncesItselfToSoldiersBeyondTheSearchRadius)
{
    terrainType = 0;
    const auto deep = [](ObjCoverExtInfo& info)
    {
        info.coverBox.scale[0] = 3.0f;
        info.coverBox.scale[1] = 20.0f;
        info.deepCover = true;
    };
    Entity* wall =
        PlaceWall(WallBlueprint("is_obj_cover = true\n", deep), 20.0f, 20.0f, 1.0f, 1.0f);
    // 12 ahead: inside the box, beyond the soldier's own search (5).
    Entity* far = Soldier(20.0f, 32.0f, {"health_ext"});
    Entity* beside = Soldier(24.0f, 32.0f, {"health_ext"});  // outside the box
    Step(4);
    EXPECT_EQ(CoverExt::Of(*far)->GetCoverObjectID(), wall->GetID());
    EXPECT_TRUE(ObjCoverExt::Of(*wall)->IsLiveObjectCover());
    EXPECT_EQ(CoverExt::Of(*beside)->GetCoverObjectID(), 0u);
    // Without the announcing the soldier finds no object there.
    EXPECT_EQ(CoverExt::FindEntityCover(*far, {}).objectID, 0u);
    // Switched off, the object announces nothing, and the soldier leaves its cover.
    ObjCoverExt::Of(*wall)->ChangeEnableCount(-1);
    Step(4);
    EXPECT_EQ(CoverExt::Of(*far)->GetCoverObjectID(), 0u);
}

TEST_F(CoverTest, AnObjectUnderConstructionGetsItsSpotsWhenItIsFinished)
{
    const PropertyBagGroup* blueprint =
        WallBlueprint("is_obj_cover = true\nuse_simbox_range_plus_spots = true\n", {},
                      {"construction_ext", "cost_ext"});
    sim.blueprints.SetValue(blueprint, "cost_ext", "time", 10.0f);
    Entity* site = PlaceWall(blueprint, 20.0f, 20.0f, 2.0f, 0.5f, {0.0f, 0.0f, 1.0f}, false);
    GetEntityConstructionExt(*site)->BeginConstruction();
    ASSERT_TRUE(IsEntityUnderConstruction(*site));
    sim.world.SpawnEntity(*site, {20.0f, 0.0f, 20.0f});
    Step(3);
    EXPECT_FALSE(ObjCoverExt::Of(*site)->AreSpotsPlaced());
    EXPECT_TRUE(FindObjectSpots(terrain, {20.0f, 20.0f}, 5.0f).empty());
    GetEntityConstructionExt(*site)->CompleteNow();
    EXPECT_TRUE(ObjCoverExt::Of(*site)->AreSpotsPlaced());
    EXPECT_FALSE(FindObjectSpots(terrain, {20.0f, 20.0f}, 5.0f).empty());
    // Despawned, the spots go, and a later notice places nothing.
    sim.world.DespawnEntity(*site);
    site->GetController()->SendModEvent(StructureNotifyEvent(site, 0));
    EXPECT_FALSE(ObjCoverExt::Of(*site)->AreSpotsPlaced());
}
}  // namespace

namespace
{
// The cover tuning ranks "tp_heavy" (2) above "tp_light" (1) above "tp_open" (0); a lower
// priority value ranks higher.
struct CoverQueryTest : CoverTest
{
    CoverQueryTest()
    {
        folder.Write("attributes.attr",
                     "type_cover = { \"tp_open\", \"tp_light\", \"tp_heavy\" }\n");
        folder.Write("Tuning/tuning.attr",
                     "cover = { cover_information = { tp_open = { priority = 3 },\n"
                     "  tp_light = { priority = 2 }, tp_heavy = { priority = 1 } } }\n");
        EXPECT_TRUE(FamilyManager::Create(GameBlueprints::kBasePath));
        folder.Load();  // the tuning lacks every other bag: only the cover tuning counts
        const ModTuning::CoverInfo* tuning = GetCoverTuningBag();
        EXPECT_TRUE(tuning != nullptr && tuning->GetCoverPriority(2) == 1);
    }
    ~CoverQueryTest() override { FamilyManager::Destroy(); }

    // Object cover of the type whose rectangle is its simulation box grown by the spot size.
    Entity* TypedWall(int32_t type, float x, float z, Math::Vector3f heading = {0.0f, 0.0f, 1.0f},
                      bool directional = false)
    {
        const PropertyBagGroup* blueprint =
            WallBlueprint("is_obj_cover = true\nuse_simbox_range_plus_spots = true\n",
                          [&](ObjCoverExtInfo& info)
                          {
                              info.coverType = type;
                              info.isCoverDirectional = directional;
                          });
        return PlaceWall(blueprint, x, z, 2.0f, 0.5f, heading);
    }

    testsupport::BlueprintFolder folder;
};

TEST_F(CoverQueryTest, TheCoverAtAPositionRanksObjectsOverTheTerrainAndBreaksTiesByDistance)
{
    terrainType = 1;  // light
    Entity* heavy = TypedWall(2, 0.0f, 20.0f);
    Entity* light = TypedWall(1, 5.0f, 0.0f);
    Entity* open = TypedWall(0, -9.0f, 0.0f);
    Entity* fartherLight = TypedWall(1, 8.0f, 0.0f);
    Entity* mirrorLight = TypedWall(1, -5.0f, 0.0f);  // as near as `light`, a higher id
    ASSERT_LT(light->GetID(), mirrorLight->GetID());
    struct Case
    {
        const char* what;
        std::vector<const Entity*> group;
        uint32_t type;
        const Entity* object;
    };
    const Case cases[] = {
        {"the terrain alone", {}, 1, nullptr},
        {"an object ranked lower leaves the terrain", {open}, 1, nullptr},
        {"an object ranked equal replaces the terrain", {light}, 1, light},
        {"the better object, whatever the order", {light, heavy}, 2, heavy},
        {"the better object, in the other order", {heavy, light}, 2, heavy},
        {"equal objects: the nearer", {fartherLight, light}, 1, light},
        {"equal objects: the nearer, in the other order", {light, fartherLight}, 1, light},
        {"equal and as near: the lower id", {mirrorLight, light}, 1, light},
    };
    for (const Case& c : cases)
    {
        const CoverAtPosition found = GetCoverAtPosition(c.group, {0.0f, 0.0f, 0.0f});
        EXPECT_EQ(found.coverType, c.type) << c.what;
        EXPECT_EQ(found.object, c.object) << c.what;
        EXPECT_EQ(found.info, c.object != nullptr ? GetObjectCoverData(*c.object).info : nullptr)
            << c.what;
    }

    // An object under construction gives no cover.
    const PropertyBagGroup* siteBlueprint = WallBlueprint(
        "is_obj_cover = true\nuse_simbox_range_plus_spots = true\n",
        [](ObjCoverExtInfo& info) { info.coverType = 2; }, {"construction_ext", "cost_ext"});
    sim.blueprints.SetValue(siteBlueprint, "cost_ext", "time", 10.0f);
    Entity* site = PlaceWall(siteBlueprint, 30.0f, 30.0f, 2.0f, 0.5f, {0.0f, 0.0f, 1.0f}, false);
    GetEntityConstructionExt(*site)->BeginConstruction();
    ASSERT_TRUE(IsEntityUnderConstruction(*site));
    EXPECT_EQ(GetCoverAtPosition({site}, {0.0f, 0.0f, 0.0f}).object, nullptr);
}

// Around an entity or a position the cover objects are gathered first; without a terrain cover
// grid, or where the terrain's type is unknown, every query gives the empty result and the
// terrain type of an entity is the open type.
TEST_F(CoverQueryTest, TheGatheringFormsAndTheEmptyResult)
{
    terrainType = 1;
    Entity* wall = TypedWall(2, 0.0f, 0.0f);
    Entity* far = TypedWall(2, 40.0f, 40.0f);
    Entity* soldier = Soldier(0.0f, 1.5f);
    EXPECT_EQ(GetCoverForEntity(*soldier).object, wall);
    EXPECT_EQ(GetCoverForPosition({0.0f, 0.0f, 1.5f}).object, wall);
    EXPECT_EQ(GetCoverForPosition({0.0f, 0.0f, 9.0f}).object, nullptr);
    EXPECT_EQ(GetCoverForPosition({0.0f, 0.0f, 9.0f}, {far, far}).object, far);
    EXPECT_EQ(GetTerrainCoverTypeOfEntity(*soldier), 1u);

    mapEdge = -100.0f;  // the terrain's type unknown everywhere
    EXPECT_TRUE(GetCoverForEntity(*soldier).IsEmpty());
    EXPECT_EQ(GetTerrainCoverTypeOfEntity(*soldier), CoverExt::OpenCoverType());
    CoverSpotManager::Install(nullptr);
    mapEdge = 1000.0f;
    const std::vector<const Entity*> group{wall};
    for (const CoverAtPosition& found :
         {GetCoverAtPosition(group, {0.0f, 0.0f, 1.5f}), GetCoverForEntity(*soldier),
          GetCoverForPosition({0.0f, 0.0f, 1.5f}), GetCoverForPosition({0.0f, 0.0f, 1.5f}, group)})
    {
        EXPECT_TRUE(found.IsEmpty());
        EXPECT_EQ(found.object, nullptr);
        EXPECT_EQ(found.info, nullptr);
    }
    EXPECT_EQ(GetTerrainCoverTypeOfEntity(*soldier), CoverExt::OpenCoverType());
}

// A query that starts while another runs would clear the shared group under it: a fatal stop,
// after which the queries work again.
TEST_F(CoverQueryTest, AQueryStartedInsideAnotherIsAFatalStop)
{
    TypedWall(2, 0.0f, 0.0f);
    bool nest = true;
    TerrainCoverSpots nesting(
        [&](const Math::Vector2f& p)
        {
            if (nest)
            {
                GetCoverForPosition({p.x, 0.0f, p.y});
            }
            return 1;
        });
    CoverSpotManager::Install(&nesting);
    {
        const dbFatal::ScopedThrowingHandler fatal;
        EXPECT_THROW(GetCoverForPosition({0.0f, 0.0f, 1.5f}), dbFatal::FatalException);
    }
    nest = false;
    EXPECT_EQ(GetCoverForPosition({0.0f, 0.0f, 1.5f}).coverType, 2u);
}

// The cover most members stand in; equal counts go to the cover of the member with the lowest id.
TEST_F(CoverQueryTest, TheMostUsedCoverOfASquad)
{
    const PropertyBagGroup* soldierBlueprint = sim.blueprints.Make("cover soldier", {"cover_ext"});
    auto info = std::make_unique<CoverExtInfo>();
    info->entries.resize(3);
    const_cast<PropertyBagGroup&>(*soldierBlueprint).AddBag(CoverExtInfo::kKey, std::move(info));
    Squad* squad = sim.SpawnSquad(sim.SquadBlueprint("cover squad"), soldierBlueprint, kPlayerA, 3,
                                  50.0f, 50.0f);
    std::vector<CoverExt*> members;
    for (uint32_t id : squad->GetMemberIDs())
    {
        members.push_back(CoverExt::Of(*sim.world.GetEntityFromID(id)));
        ASSERT_NE(members.back(), nullptr);
    }
    ASSERT_LT(squad->GetMemberIDs()[0], squad->GetMemberIDs()[1]);
    struct Case
    {
        const char* what;
        std::vector<EntityCover> covers;  // by member, the last member's left out when absent
        EntityCover expected;
    };
    const EntityCover wallA{2, 901};
    const EntityCover wallB{1, 902};
    const EntityCover terrain{1, 0};
    const Case cases[] = {
        {"two at the same wall", {wallB, wallA, wallA}, wallA},
        {"a tie: the lowest member's", {wallB, terrain, wallA}, wallB},
        {"a tie the other way", {terrain, wallB, wallA}, terrain},
        {"the object and the type tell covers apart", {wallB, {2, 902}, terrain}, wallB},
    };
    for (const Case& c : cases)
    {
        for (size_t i = 0; i < members.size(); ++i)
        {
            members[i]->ApplyCover(c.covers[i]);
        }
        EntityCover found{99, 99};
        ASSERT_TRUE(FindMostUsedCoverSpot(*squad, found)) << c.what;
        EXPECT_EQ(found.type, c.expected.type) << c.what;
        EXPECT_EQ(found.objectID, c.expected.objectID) << c.what;
    }
    Squad* bare = sim.SpawnSquad(sim.SquadBlueprint("bare squad"), sim.blueprints.Make("bare", {}),
                                 kPlayerA, 2, 60.0f, 60.0f);
    EntityCover untouched{7, 7};
    EXPECT_FALSE(FindMostUsedCoverSpot(*bare, untouched));
    EXPECT_EQ(untouched.type, 7u);
}

// The objects whose cover rectangle holds the entity, a directional one only when it lies ahead
// of the entity along its heading; nearest first.
TEST_F(CoverQueryTest, TheObjectsCoveringAnEntity)
{
    Entity* soldier = Soldier(0.0f, 0.0f);
    soldier->SetHeading({0.0f, 0.0f, 1.0f});
    Entity* around = TypedWall(1, 0.0f, 0.0f);
    Entity* ahead = TypedWall(2, 0.0f, 1.0f, {0.0f, 0.0f, 1.0f}, true);
    TypedWall(2, 0.0f, -1.0f, {0.0f, 0.0f, 1.0f}, true);  // behind: left out
    TypedWall(2, 0.5f, 20.0f);                            // out of reach
    Entity* aside = TypedWall(0, 1.5f, 0.0f);
    std::vector<const Entity*> covering{soldier};  // appended after what is there
    CollectObjectsCoveringEntity(*soldier, covering);
    EXPECT_EQ(covering, (std::vector<const Entity*>{soldier, around, ahead, aside}));
}
}  // namespace

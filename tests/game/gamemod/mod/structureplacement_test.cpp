// Structure placement: the spot check's codes, the automatic offsets toward the player's base,
// the anchor's range, and the line layout's count, spacing and repeated translations.
#include "game/gamemod/mod/structureplacement.h"

#include <gtest/gtest.h>

#include <vector>

#include "checksworld.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/entity/entitydynamics.h"
#include "engine/corvane/target/target.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/controllers/entityfactoryimp.h"

namespace
{
using checkstest::kVendrake;

class StructurePlacementTest : public checkstest::ChecksWorld
{
protected:
    void SetUp() override
    {
        m_folder.Write("attributes.attr", "type_construction_menu = { \"core\" }\n");
        // 4 m wide (x), 2 m deep, spaced 1 m in a line.
        m_folder.Write("EBPs/post.attr",
                       "entity_blueprint_ext = { art_name = \"x\", sim_box = { x = 2, z = 1 } }\n"
                       "construction_ext = { spacing_distance = 1 }\n"
                       "structure_ext = {}\n");
        m_folder.Write("EBPs/auto_post.attr",
                       "entity_blueprint_ext = { art_name = \"x\", sim_box = { x = 1, z = 1 } }\n"
                       "construction_ext = { automatic_placement = true }\n"
                       "structure_ext = {}\n");
        // A building that sits on the building grid.
        m_folder.Write("EBPs/hut.attr",
                       "entity_blueprint_ext = { art_name = \"x\", sim_box = { x = 2, z = 1 } }\n"
                       "construction_ext = {}\n"
                       "structure_ext = {}\n"
                       "impass_ext = {}\n");
        m_folder.Write("EBPs/bare.attr", "entity_blueprint_ext = { art_name = \"x\" }\n");
        // A soldier that walks (the game's entity factory gives it ground dynamics), so it stands
        // on the pathfinder's occupancy grid where the entity check looks.
        m_folder.Write("EBPs/rock.attr",
                       "entity_blueprint_ext = { art_name = \"x\" }\n"
                       "moving_ext = { speed_max = 4, rotation_rate = 270 }\n");
        Start();
        m_world->SetEntityFactory(&m_entityFactory);
        m_world->GetCollisionSystem().SetPlayArea(64.0f, 64.0f);
        m_world->Simulate();  // the pathfinding maps
    }
    static Math::Matrix43f At(float x, float z)
    {
        Math::Matrix43f transform;
        transform.SetIdentityWithTranslation({x, 0.0f, z});
        return transform;
    }
    int32_t Check(const char* blueprint, Math::Matrix43f& transform, const Entity* anchor = nullptr)
    {
        return CheckBlueprintPlacement(Group(blueprint), {}, &Player(kVendrake), transform, false,
                                       true, nullptr, anchor);
    }
    Entity* Rock(float x, float z)
    {
        Entity* rock = m_world->CreateEntity(Group("ebps\\rock"), kVendrake, {x, 0.0f, z});
        rock->SetEntityFlag(Entity::EF_Alive);
        m_world->SpawnEntity(*rock, {x, 0.0f, z});
        return rock;
    }

    EntityFactoryImp m_entityFactory;
};

TEST_F(StructurePlacementTest, TheSpotCheckAnswersWithItsCodes)
{
    Math::Matrix43f free = At(0.0f, 0.0f);
    EXPECT_EQ(Check("ebps\\post", free), PR_Ok);
    Math::Matrix43f outside = At(40.0f, 0.0f);
    EXPECT_EQ(Check("ebps\\post", outside), PR_Invalid);
    Math::Matrix43f bare = At(0.0f, 0.0f);
    EXPECT_EQ(Check("ebps\\bare", bare), PR_Invalid) << "no construction data";
    Entity* walker = Rock(10.5f, 0.5f);
    Math::Matrix43f blocked = At(10.0f, 0.0f);
    EXPECT_EQ(Check("ebps\\post", blocked), PR_Blocked);
    // The check reads where the walker stands now: once it has walked off, the site is free and
    // the site it walked to is blocked.
    Target away;
    away.SetPosition({10.5f, 0.0f, 12.5f});
    walker->GetController()->GetDynamics()->RequestMove(away);
    for (int tick = 0; tick < 60; ++tick)
    {
        m_world->Simulate();
    }
    ASSERT_NEAR(walker->GetPosition().z, 12.5f, 0.5f);
    blocked = At(10.0f, 0.0f);
    EXPECT_EQ(Check("ebps\\post", blocked), PR_Ok);
    Math::Matrix43f reached = At(10.0f, 12.0f);
    EXPECT_EQ(Check("ebps\\post", reached), PR_Blocked);
    // An anchor with neither strategic-point nor engineer data does not limit the range.
    Entity* anchor = Rock(-20.0f, -20.0f);
    Math::Matrix43f far = At(20.0f, 20.0f);
    EXPECT_EQ(Check("ebps\\post", far, anchor), PR_Ok);
}

TEST_F(StructurePlacementTest, AutomaticPlacementTriesTheOffsetsTowardTheBaseFirst)
{
    // The player's base is at the origin, due east of the spot.
    struct Case
    {
        std::vector<Math::Vector2f> blocked;
        int32_t result;
        Math::Vector2f placed;
    };
    const Case cases[] = {
        {{}, PR_Ok, {-12.0f, 0.0f}},
        {{{-12.0f, 0.0f}}, PR_Ok, {-20.0f, -8.0f}},
        {{{-12.0f, 0.0f}, {-20.0f, -8.0f}}, PR_Ok, {-20.0f, 8.0f}},
        {{{-12.0f, 0.0f}, {-20.0f, -8.0f}, {-20.0f, 8.0f}}, PR_Ok, {-28.0f, 0.0f}},
        {{{-12.0f, 0.0f}, {-20.0f, -8.0f}, {-20.0f, 8.0f}, {-28.0f, 0.0f}}, PR_Ok, {-12.0f, -8.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.blocked.size());
        std::vector<Entity*> rocks;
        for (const Math::Vector2f& at : c.blocked)
        {
            rocks.push_back(Rock(at.x, at.y));
        }
        Math::Matrix43f transform = At(-20.0f, 0.0f);
        EXPECT_EQ(Check("ebps\\auto_post", transform), c.result);
        EXPECT_FLOAT_EQ(transform.Row(3).x, c.placed.x);
        EXPECT_FLOAT_EQ(transform.Row(3).z, c.placed.y);
        for (Entity* rock : rocks)
        {
            m_world->DeleteEntity(rock->GetID());
        }
    }
    // All eight taken: nothing fits, and the spot itself is never tried.
    for (float x : {-28.0f, -20.0f, -12.0f})
    {
        for (float z : {-8.0f, 0.0f, 8.0f})
        {
            if (x != -20.0f || z != 0.0f)
            {
                Rock(x, z);
            }
        }
    }
    Math::Matrix43f transform = At(-20.0f, 0.0f);
    EXPECT_EQ(Check("ebps\\auto_post", transform), PR_Invalid);
}

TEST_F(StructurePlacementTest, ALineIsSpacedByTheWidthAndItsSpacingFromTheSecondPoint)
{
    const PropertyBagGroup& post = *Group("ebps\\post");
    std::vector<PlacementRecord> line;
    EXPECT_TRUE(PlanLinePlacement({10.0f, 0.0f, 0.0f}, post, &Player(kVendrake), {0.0f, 0.0f, 0.0f},
                                  false, line));
    ASSERT_EQ(line.size(), 3u) << "trunc(10 / 5 + 1)";
    for (size_t i = 0; i < line.size(); ++i)
    {
        EXPECT_FLOAT_EQ(line[i].transform.Row(3).x, 5.0f * static_cast<float>(i));
        EXPECT_TRUE(line[i].ok);
    }
    // The same line again appends nothing, so nothing of it is ok; two equal points make one
    // copy.
    EXPECT_FALSE(PlanLinePlacement({10.0f, 0.0f, 0.0f}, post, &Player(kVendrake),
                                   {0.0f, 0.0f, 0.0f}, false, line));
    EXPECT_EQ(line.size(), 3u);
    std::vector<PlacementRecord> one;
    EXPECT_TRUE(PlanLinePlacement({-10.0f, 0.0f, -10.0f}, post, &Player(kVendrake),
                                  {-10.0f, 0.0f, -10.0f}, false, one));
    EXPECT_EQ(one.size(), 1u);
}

TEST_F(StructurePlacementTest, NoBuildMarkersRefuseTheSpotsInsideThem)
{
    ModNoBuildMarker circle;
    circle.marker.id = 1;
    circle.marker.kind = ModLockoutMarker::Circle;
    circle.marker.position = {0.0f, 0.0f, 0.0f};
    circle.marker.radius = 5.0f;
    ModNoBuildMarker rectangle;
    rectangle.marker.id = 2;
    rectangle.marker.kind = ModLockoutMarker::Rectangle;
    rectangle.marker.position = {-20.0f, 0.0f, 0.0f};
    rectangle.marker.halfWidth = 3.0f;
    rectangle.marker.halfLength = 1.0f;
    // A marker tied to an object holds only for checks about that object.
    ModNoBuildMarker tied = circle;
    tied.marker.id = 3;
    tied.marker.position = {20.0f, 0.0f, 0.0f};
    tied.associatedObject = 77;
    for (const ModNoBuildMarker& marker : {circle, rectangle, tied})
    {
        Player(kVendrake).AddNoBuildMarker(marker);
    }
    const struct
    {
        float x, z;
        int32_t result;
    } cases[] = {
        {2.0f, 0.0f, PR_NoBuildZone}, {6.0f, 0.0f, PR_Ok},  {-17.0f, 0.0f, PR_NoBuildZone},
        {-20.0f, 1.5f, PR_Ok},        {20.0f, 0.0f, PR_Ok},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.x);
        Math::Matrix43f transform = At(c.x, c.z);
        EXPECT_EQ(Check("ebps\\post", transform), c.result);
    }
    EXPECT_TRUE(Player(kVendrake).IsInsideNoBuildMarker(77, {20.0f, 0.0f, 0.0f}));
    Player(kVendrake).RemoveNoBuildMarker(1);
    Math::Matrix43f transform = At(2.0f, 0.0f);
    EXPECT_EQ(Check("ebps\\post", transform), PR_Ok);
}

TEST_F(StructurePlacementTest, ABuildingSnapsToTheBuildingGridInsideTheMap)
{
    // 4 x 2 cells facing +z, so 2 wide and 4 deep on a 64 x 64 map: onto a cell centre, and
    // moved in from the edge until the footprint fits.
    const struct
    {
        float x, z, snappedX, snappedZ;
    } cases[] = {
        {0.3f, 0.2f, 0.5f, 0.5f}, {-7.9f, 3.6f, -7.5f, 3.5f}, {31.9f, -31.9f, 31.5f, -29.5f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.x);
        Math::Matrix43f transform = At(c.x, c.z);
        Math::Vector3f position = transform.Row(3);
        SnapPlacementToTerrain(*Group("ebps\\hut"), &transform, position);
        EXPECT_FLOAT_EQ(transform.Row(3).x, c.snappedX);
        EXPECT_FLOAT_EQ(transform.Row(3).z, c.snappedZ);
    }
    // Without "impass_ext" only the height follows the terrain.
    Math::Matrix43f post = At(0.3f, 0.2f);
    Math::Vector3f position = post.Row(3);
    SnapPlacementToTerrain(*Group("ebps\\post"), &post, position);
    EXPECT_FLOAT_EQ(post.Row(3).x, 0.3f);
}

TEST_F(StructurePlacementTest, TheFootprintsCellsMustTakeABuildingAndLieInsideTheWorld)
{
    // Cells that already bar building under part of the footprint.
    Math::OBB2f barred;
    barred.centre = {10.0f, 10.0f};
    barred.extents[0] = barred.extents[1] = 1.5f;
    m_world->GetCanBuildMap().AddBox(barred);
    Math::Matrix43f over = At(11.0f, 10.0f);
    EXPECT_EQ(Check("ebps\\post", over), PR_Blocked);
    m_world->GetCanBuildMap().RemoveBox(barred);
    over = At(11.0f, 10.0f);
    EXPECT_EQ(Check("ebps\\post", over), PR_Ok);
    // The centre is on the map, the footprint's box (half width 2 + 0.5) is not.
    Math::Matrix43f edge = At(30.0f, 0.0f);
    EXPECT_EQ(Check("ebps\\post", edge), PR_Blocked);
}
}  // namespace

// A bridge in the game world's pathfinding maps: its footprint is barred for everyone but the
// deck, which takes the bridge's own impass bits (its long edges drawn in, its ends drawn out)
// and the surface's cover type; when the deck is lost the whole footprint is barred; when the
// bridge leaves, the terrain bytes and the cover come back. A square footprint is reported.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "blueprintfolder.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/filesystem/filepath.h"
#include "game/dirt/flatterrain.h"
#include "game/dirt/terrain.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/controllers/entityfactoryimp.h"
#include "game/gamemod/simulation/extensions/extensionregistry.h"
#include "game/gamemod/simulation/extensions/walkablesurfaceext.h"
#include "game/gamemod/simulation/propertybags/blueprintaccessimpl.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "support/contentcapture.h"
#include "support/tempfolder.h"

namespace
{
constexpr uint8_t kTerrain = 0x1E;
constexpr uint8_t kBarred = 0xBE;
constexpr uint8_t kDeck = 0x80;  // the bridge's impass bits: only building is barred
constexpr const char* kSquare = "Walkable entities must not have square OBBs";

class WalkableSurfaceWorldTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_setup.Reset();
        ModSetup::SetInstance(&m_setup);
        RegisterExtensionCreators();
        fs::FilePath::AddAlias("DATA", "walkable world test", m_art.Path(), 0);
        // A deck 3.6 wide and 12 long on a footprint 4 x 12, lost from damage level 2: drawn in
        // by 1/sqrt 2 across, it opens the two middle columns.
        m_art.Write("art/bridge.walkablesurface",
                    "attrib 1\nwalkable_surface = { deck = { size = { x = 1.8, z = 6 }, "
                    "height = 1, lost_at = 2 } }\n");
        const std::string surface =
            "walkable_surface_ext = { cover_type = \"tp_heavy\", "
            "impassable_short_edge_override = false }\n"
            "impass_ext = { land = false, jumper = false, light_crush = false, "
            "medium_crush = false, heavy_crush = false }\n"
            "structure_ext = { }\nhealth_ext = { hitpoints = 100 }\n";
        m_blueprints.Write("EBPs/bridge.attr",
                           "entity_blueprint_ext = { art_name = \"art\\\\bridge\", sim_box = { x "
                           "= 2, z = 6 } }\n" +
                               surface);
        m_blueprints.Write("EBPs/square.attr",
                           "entity_blueprint_ext = { art_name = \"art\\\\bridge\", sim_box = { x "
                           "= 3, z = 3 } }\n" +
                               surface);
        // A deck 13 long on the same footprint: drawn out by 1/sqrt 2, its stamp reaches a cell
        // past each end of the footprint.
        m_art.Write("art/longbridge.walkablesurface",
                    "attrib 1\nwalkable_surface = { deck = { size = { x = 1.8, z = 6.5 }, "
                    "height = 1, lost_at = 2 } }\n");
        m_blueprints.Write("EBPs/longbridge.attr",
                           "entity_blueprint_ext = { art_name = \"art\\\\longbridge\", sim_box = "
                           "{ x = 2, z = 6 } }\n" +
                               surface);
        m_blueprints.Write("attributes.attr", "type_cover = { \"tp_open\", \"tp_heavy\" }\n");
        ASSERT_TRUE(FamilyManager::Create(GameBlueprints::kBasePath));
        const bool read = m_blueprints.Load();
        FamilyManager::Destroy();
        ASSERT_TRUE(read);
        BlueprintAccess::SetInstance(&m_access);
    }
    void TearDown() override
    {
        BlueprintAccess::SetInstance(nullptr);
        UnregisterExtensionCreators();
        ModSetup::SetInstance(nullptr);
        fs::FilePath::RemoveAlias("DATA", "walkable world test");
    }

    std::unique_ptr<ModWorld> NewWorld()
    {
        auto world = std::make_unique<ModWorld>();
        world->SetTerrain(m_terrain.get());
        world->SetEntityFactory(&m_factory);
        return world;
    }
    static Entity* Place(ModWorld& world, const char* name)
    {
        const PropertyBagGroup* blueprint = PropertyBagGroupManager::Instance()->GetGroup(name);
        Entity* entity = world.CreateEntity(blueprint, Player::InvalidID, {0.0f, 0.0f, 0.0f});
        entity->SetEntityFlag(Entity::EF_Alive);
        world.SpawnEntity(*entity, {0.0f, 0.0f, 0.0f});
        return entity;
    }
    // The impass byte and the cover type of the cell at world (x, z) (cells of one unit from
    // the 32 x 24 map's corner).
    static uint8_t Impass(const ModWorld& world, float x, float z)
    {
        return world.GetImpassCell(static_cast<int32_t>(x + 16.0f),
                                   static_cast<int32_t>(z + 12.0f));
    }
    static uint8_t Cover(const ModWorld& world, float x, float z)
    {
        return world.GetTerrainCoverMap().GetCoverType({x, z});
    }

    ModSetup m_setup;
    const std::unique_ptr<Dirt::Terrain> m_terrain = Dirt::BuildFlatTerrain(32, 24);
    testsupport::TempFolder m_art;
    testsupport::BlueprintFolder m_blueprints;
    BlueprintAccessImpl m_access;
    EntityFactoryImp m_factory;
};
}  // namespace

TEST_F(WalkableSurfaceWorldTest, TheDeckIsOpenItsEdgesBarredAndLosingItBarsTheFootprint)
{
    std::unique_ptr<ModWorld> world = NewWorld();
    testsupport::ContentCapture content;
    Entity* bridge = Place(*world, "ebps\\bridge");
    ASSERT_NE(WalkableSurfaceExt::Of(*bridge), nullptr);
    ASSERT_NE(WalkableSurfaceExt::Of(*bridge)->GetSurface(), nullptr);
    world->Simulate();
    world->Simulate();
    ASSERT_TRUE(world->IsInPathfinding(*bridge));
    const uint8_t open = Cover(*world, 10.0f, 0.0f);
    // Across: the deck's two middle columns (x -1 .. 1) are open, the edge columns barred.
    const struct
    {
        float x, z;
        uint8_t impass;
        bool heavyCover;
    } cases[] = {
        {-0.5f, 0.5f, kDeck, true},    {0.5f, -5.5f, kDeck, true},
        {0.5f, 5.5f, kDeck, true},     {-1.5f, 0.5f, kBarred, false},
        {1.5f, 3.5f, kBarred, false},  {0.5f, 6.5f, kTerrain, false},  // past the footprint's end
        {2.5f, 0.5f, kTerrain, false},                                 // beside it
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Impass(*world, c.x, c.z), c.impass) << c.x << ", " << c.z;
        EXPECT_EQ(Cover(*world, c.x, c.z) != open, c.heavyCover) << c.x << ", " << c.z;
    }
    EXPECT_EQ(content.Count(kSquare), 0u);

    // The deck goes: the whole footprint is barred.
    WalkableSurfaceExt::Of(*bridge)->SetDamageLevel(2);
    world->Simulate();
    EXPECT_EQ(Impass(*world, -0.5f, 0.5f), kBarred);
    EXPECT_EQ(Impass(*world, 0.5f, 5.5f), kBarred);

    // Gone, the bridge gives back the terrain and its cover.
    world->DeleteEntity(bridge->GetID());
    world->Simulate();
    for (const auto& c : cases)
    {
        EXPECT_EQ(Impass(*world, c.x, c.z), kTerrain) << c.x << ", " << c.z;
        EXPECT_EQ(Cover(*world, c.x, c.z), open) << c.x << ", " << c.z;
    }
}

TEST_F(WalkableSurfaceWorldTest, ASquareFootprintIsReportedAndStillStamped)
{
    std::unique_ptr<ModWorld> world = NewWorld();
    testsupport::ContentCapture content;
    Entity* square = Place(*world, "ebps\\square");
    world->Simulate();
    world->Simulate();
    ASSERT_TRUE(world->IsInPathfinding(*square));
    EXPECT_GE(content.Count(kSquare), 1u);
    EXPECT_EQ(Impass(*world, -0.5f, 0.5f), kDeck);
    EXPECT_EQ(Impass(*world, -2.5f, 0.5f), kBarred);
}

// A bridge's ghost stamps plainly: its impass bits, then the walkable stamping, which bars the
// footprint; a ghost is not placed, so it has no surface whose parts open it again.
TEST_F(WalkableSurfaceWorldTest, AGhostBridgeBarsItsFootprint)
{
    std::unique_ptr<ModWorld> world = NewWorld();
    world->Simulate();
    world->SetPathfindingUpdatesEnabled(false);  // the ghost never enters the maps
    const PropertyBagGroup* blueprint =
        PropertyBagGroupManager::Instance()->GetGroup("ebps\\bridge");
    Entity* ghost = world->CreateEntity(blueprint, Player::InvalidID, {0.0f, 0.0f, 0.0f});
    ghost->UpdatePathfindingFootprint();
    ASSERT_NE(WalkableSurfaceExt::Of(*ghost), nullptr);
    EXPECT_EQ(WalkableSurfaceExt::Of(*ghost)->GetSurface(), nullptr);
    EXPECT_EQ(Impass(*world, 0.5f, 0.5f), kTerrain);
    world->PreviewBuilding(*ghost);
    EXPECT_EQ(Impass(*world, 0.5f, 0.5f), kBarred);
    EXPECT_EQ(Impass(*world, -1.5f, 5.5f), kBarred);
    EXPECT_EQ(Impass(*world, 2.5f, 0.5f), kTerrain);
}

// A deck longer than the footprint stamps cells past its ends; the bridge's removal gives
// every one of them back, with its cover.
TEST_F(WalkableSurfaceWorldTest, AStampPastTheFootprintIsGivenBackWhenTheBridgeGoes)
{
    std::unique_ptr<ModWorld> world = NewWorld();
    Entity* bridge = Place(*world, "ebps\\longbridge");
    world->Simulate();
    world->Simulate();
    ASSERT_TRUE(world->IsInPathfinding(*bridge));
    const uint8_t open = Cover(*world, 10.0f, 0.0f);
    for (const float z : {6.5f, -6.5f})
    {
        ASSERT_EQ(Impass(*world, 0.5f, z), kDeck) << z;
        ASSERT_NE(Cover(*world, 0.5f, z), open) << z;
    }
    world->DeleteEntity(bridge->GetID());
    world->Simulate();
    for (const float z : {6.5f, -6.5f, 0.5f})
    {
        EXPECT_EQ(Impass(*world, 0.5f, z), kTerrain) << z;
        EXPECT_EQ(Cover(*world, 0.5f, z), open) << z;
    }
}

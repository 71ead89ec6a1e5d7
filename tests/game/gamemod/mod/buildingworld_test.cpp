// A building's life in the game world's pathfinding maps: placed and begun, it is carved into the
// sectors at the first step and stamped unfinished (medium and heavy crushers cross it); once its
// impassability is final it is stamped again. A game saved half built resumes over its saved
// maps with the stamp as saved, and over maps generated anew with the construction state read.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "blueprintfolder.h"
#include "commandline.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/filesystem/chunky.h"
#include "game/dirt/flatterrain.h"
#include "game/dirt/terrain.h"
#include "game/gameengine/worldchunktest.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/controllers/entityfactoryimp.h"
#include "game/gamemod/simulation/dynamics/buildingdynamics.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/extensions/extensionregistry.h"
#include "game/gamemod/simulation/propertybags/blueprintaccessimpl.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/savebytes.h"

namespace
{
using testsupport::CommandLine;
using worldchunktest::Bytes;

constexpr uint8_t kFinished = 0xBE;    // every impass bit of the bag
constexpr uint8_t kUnfinished = 0xB8;  // without the medium and heavy crushers
constexpr float kAt = 4.5f;

class BuildingWorldTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_setup.Reset();
        ModSetup::SetInstance(&m_setup);
        RegisterExtensionCreators();
        m_blueprints.Write("EBPs/workshop.attr",
                           "entity_blueprint_ext = { art_name = \"x\", sim_box = { x = 1.5, z = "
                           "1.5 } }\n"
                           "impass_ext = { }\nstructure_ext = { }\n"
                           "cost_ext = { time_cost = { time_seconds = 2 } }\n"
                           "construction_ext = { crushability_threshold = 50 }\n");
        m_blueprints.Write("attributes.attr", "type_cover = { \"tp_open\" }\n");
        ASSERT_TRUE(FamilyManager::Create(GameBlueprints::kBasePath));
        const bool read = m_blueprints.Load();
        FamilyManager::Destroy();
        ASSERT_TRUE(read);
        m_workshop = PropertyBagGroupManager::Instance()->GetGroup("ebps\\workshop");
        ASSERT_NE(m_workshop, nullptr);
        BlueprintAccess::SetInstance(&m_access);
    }
    void TearDown() override
    {
        BlueprintAccess::SetInstance(nullptr);
        UnregisterExtensionCreators();
        ModSetup::SetInstance(nullptr);
    }

    std::unique_ptr<ModWorld> NewWorld()
    {
        auto world = std::make_unique<ModWorld>();
        world->SetTerrain(m_terrain.get());
        world->SetEntityFactory(&m_factory);
        return world;
    }
    Entity* Place(ModWorld& world) const
    {
        Entity* entity = world.CreateEntity(m_workshop, Player::InvalidID, {kAt, 0.0f, kAt});
        entity->SetEntityFlag(Entity::EF_Alive);
        world.SpawnEntity(*entity, {kAt, 0.0f, kAt});
        return entity;
    }
    static ConstructionExt& Construction(Entity& entity)
    {
        return *GetEntityConstructionExt(entity);
    }
    // What the maps hold at the building's centre cell.
    struct Seen
    {
        uint8_t impass = 0;
        bool inSectors = false;
        bool buildable = true;
    };
    static Seen Look(const ModWorld& world, const Entity& entity)
    {
        const int32_t x = world.GetImpassWidth() / 2 + 4;
        const int32_t y = world.GetImpassHeight() / 2 + 4;
        const PathSector* sector = world.GetPathfinder()->GetSectorMap().GetSectorAt(x, y);
        return {world.GetImpassCell(x, y), sector != nullptr && sector->HasBuilding(entity.GetID()),
                world.GetCanBuildMap().IsBuildable(x, y)};
    }
    static void ExpectSeen(const ModWorld& world, const Entity& entity, uint8_t impass)
    {
        const Seen seen = Look(world, entity);
        EXPECT_EQ(seen.impass, impass);
        EXPECT_TRUE(seen.inSectors);
        EXPECT_FALSE(seen.buildable);
    }
    // Steps until the building's impassability is final (at half its two seconds of work).
    static int StepUntilFinal(ModWorld& world, Entity& entity)
    {
        int steps = 0;
        while (IsEntityImpassPending(entity) && steps < 40)
        {
            world.Simulate();
            ++steps;
        }
        return steps;
    }
    ModSetup m_setup;
    const std::unique_ptr<Dirt::Terrain> m_terrain = Dirt::BuildFlatTerrain(32, 24);
    testsupport::BlueprintFolder m_blueprints;
    const PropertyBagGroup* m_workshop = nullptr;
    BlueprintAccessImpl m_access;
    EntityFactoryImp m_factory;
};

TEST_F(BuildingWorldTest, AnUnfinishedBuildingIsStampedAgainWhenItsImpassabilityIsFinal)
{
    std::unique_ptr<ModWorld> world = NewWorld();
    Entity* workshop = Place(*world);
    const auto* dynamics =
        dynamic_cast<const BuildingDynamics*>(workshop->GetController()->GetDynamics());
    ASSERT_NE(dynamics, nullptr);
    EXPECT_TRUE(world->IsInPathfinding(*workshop));
    Construction(*workshop).StartSelfConstruction();
    ASSERT_TRUE(IsEntityImpassPending(*workshop));
    // Counted for building at once; carved and stamped by the first step, unfinished.
    EXPECT_FALSE(Look(*world, *workshop).buildable);
    EXPECT_FALSE(Look(*world, *workshop).inSectors);
    world->Simulate();
    EXPECT_TRUE(dynamics->IsConstructed());
    ExpectSeen(*world, *workshop, kUnfinished);

    // Saved half built: over the saved maps, and over maps generated anew.
    const Bytes maps = worldchunktest::Write([&](fs::Chunky& c) { world->OnSave(c, true); });
    const std::vector<uint8_t> controller = simtest::SaveBytes(*workshop->GetController());

    const int steps = StepUntilFinal(*world, *workshop);
    EXPECT_GT(steps, 0);
    EXPECT_LT(steps, 40);
    ExpectSeen(*world, *workshop, kFinished);
    const uint32_t id = workshop->GetID();
    world.reset();

    for (const bool regenerate : {false, true})
    {
        SCOPED_TRACE(regenerate ? "maps generated" : "saved maps");
        CommandLine line(regenerate ? std::vector<const char*>{"-force_path_regen"}
                                    : std::vector<const char*>{});
        std::unique_ptr<ModWorld> loaded = NewWorld();
        // As a saved game is read: the entities, the world's maps, the controllers, the restore.
        Entity* again = Place(*loaded);
        ASSERT_EQ(again->GetID(), id);
        worldchunktest::Read(maps, [&](fs::Chunky& c) { loaded->OnLoad(c); });
        EXPECT_EQ(loaded->GetPathfinder()->IsLoaded(), !regenerate);
        ASSERT_TRUE(simtest::LoadBytes(*again->GetController(), controller));
        loaded->OnRestoreEntity(*again);
        ASSERT_TRUE(IsEntityImpassPending(*again));
        loaded->Simulate();
        ExpectSeen(*loaded, *again, kUnfinished);

        // The work left goes on from where it stood.
        EXPECT_EQ(StepUntilFinal(*loaded, *again), steps - 1);
        ExpectSeen(*loaded, *again, kFinished);
        // It leaves the maps as it entered them.
        loaded->RemoveFromPathfinding(*again);
        const Seen gone = Look(*loaded, *again);
        EXPECT_EQ(gone.impass, 0x1E);
        EXPECT_FALSE(gone.inSectors);
        EXPECT_TRUE(gone.buildable);
    }
}
}  // namespace

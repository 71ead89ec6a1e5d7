// A small economy run for many steps: four builders raise a structure (build_decrease 0.25:
// 2.5 ticks of work a step, so a 20-tick structure takes 8 steps), a producer makes two squads
// one after the other and sends them to its rally point, and a resource point is drained to
// depletion. Two runs give the same checksum stream, and a run whose controllers are saved
// mid-build, disturbed and loaded again goes on with the checksums of the uninterrupted one.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/worldcommand.h"
#include "engine/corvane/worldcommandreceiver.h"
#include "engine/util/crc/crcblock.h"
#include "game/gamemod/mod/blueprintfolder.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/extensions/productionqueueext.h"
#include "game/gamemod/simulation/extensions/resourceext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/resourceextinfo.h"
#include "game/gamemod/simulation/propertybags/spawnerextinfo.h"
#include "game/gamemod/simulation/savebytes.h"
#include "game/gamemod/simulation/simworld.h"

namespace
{
using simtest::kPlayerA;

constexpr int kTicks = 30;
constexpr int kSaveTick = 5;  // mid-build: 12.5 of 20 ticks done

class EconomyWorld
{
public:
    EconomyWorld()
    {
        sim.world.GetCollisionSystem().SetPlayArea(256.0f, 256.0f);
        folder.Write("attributes.attr", "type_construction_menu = { \"core\" }\n");
        folder.Write("SBPs/crew.attr",
                     "squad_loadout_ext = {}\nsquad_ui_ext = {}\nsquad_formation_ext = {}\n");
        EXPECT_TRUE(FamilyManager::Create(GameBlueprints::kBasePath));
        EXPECT_TRUE(folder.Load());
        const PropertyBagGroupManager& groups = *PropertyBagGroupManager::Instance();
        const PropertyBagGroup* crew = groups.GetGroup("sbps\\crew");
        for (uint32_t i = 0; i < groups.GetGroupCount(1); ++i)
        {
            crewIndex = groups.GetGroup(1, i) == crew ? i : crewIndex;
        }
        sim.SquadBlueprint(crew->GetFilename());
        const PropertyBagGroup* member = sim.blueprints.Make("crewman", {"cost_ext"});
        sim.blueprints.SetValue(member, "cost_ext", "time", 2.0f);
        sim.blueprints.SetSquadLoadout(crew, {{1, 1, member}});
        sim.blueprints.SetTuning("building_info", "build_decrease", 0.25f);

        const PropertyBagGroup* barracks = sim.blueprints.Make("barracks", {"spawner_ext"});
        auto spawner = std::make_unique<SpawnerExtInfo>();
        spawner->squadTable = {crew};
        spawner->postSpawnDelay = 1;
        const_cast<PropertyBagGroup*>(barracks)->AddBag(SpawnerExtInfo::kKey, std::move(spawner));
        producer = sim.Spawn(barracks, kPlayerA, 40.0f, 40.0f);

        const PropertyBagGroup* site =
            sim.blueprints.Make("site", {"construction_ext", "cost_ext"});
        sim.blueprints.SetValue(site, "cost_ext", "time", 20.0f);
        structure = sim.Spawn(site, kPlayerA, 60.0f, 60.0f);
        GetEntityConstructionExt(*structure)->BeginConstruction();
        const PropertyBagGroup* engineer = sim.blueprints.Make("engineer", {"engineer_ext"});
        for (int i = 0; i < 4; ++i)
        {
            builders.push_back(sim.Spawn(engineer, kPlayerA, 58.0f + static_cast<float>(i), 58.0f));
        }

        const PropertyBagGroup* well = sim.blueprints.Make("well", {"resource_ext"});
        auto info = std::make_unique<ResourceExtInfo>();
        info->totalAmountOfResources.requisition = 30.0f;
        info->resourceChoicePerSecond.requisition = 2.5f;
        info->teamResourceMultipliers.fill(1.0f);
        const_cast<PropertyBagGroup*>(well)->AddBag(ResourceExtInfo::kKey, std::move(info));
        point = sim.Spawn(well, kPlayerA, 20.0f, 20.0f);

        for (int i = 0; i < 2; ++i)
        {
            WorldCommand build(CMD_BuildSquad, WorldCommand::PT_Immediate, kPlayerA);
            build.AddReceiver(WorldCommandReceiver::RT_Entity, producer->GetID());
            SetCommandFlagData(build, crewIndex);
            sim.world.DoCommand(build);
        }
        Target rally;
        rally.SetPosition({80.0f, 0.0f, 40.0f});
        WorldCommand command(CMD_RallyPoint, WorldCommand::PT_Immediate, kPlayerA);
        command.AddReceiver(WorldCommandReceiver::RT_Entity, producer->GetID());
        SetCommandSingleTargetData(command, rally);
        sim.world.DoCommand(command);
    }
    ~EconomyWorld() { FamilyManager::Destroy(); }

    // One step: the builders work, the point is collected from, the world steps.
    uint32_t Step()
    {
        for (Entity* builder : builders)
        {
            GetEntityConstructionExt(*structure)->AddConstruction(builder, 1.0f);
        }
        ResourceExt::Amounts yield{};
        GetEntityResourceExt(*point)->GetAvailable(yield, 1);
        GetEntityResourceExt(*point)->TakeResources(yield);
        sim.world.Simulate();
        CRCBlock block;
        sim.world.GetSyncToken(block);
        return block.GetCRCValue();
    }
    std::vector<ControllerBase*> Controllers() const
    {
        std::vector<ControllerBase*> controllers;
        for (Entity* entity : sim.world.GetEntitiesInIdOrder())
        {
            controllers.push_back(entity->GetController());
        }
        return controllers;
    }

    testsupport::BlueprintFolder folder;
    simtest::SimWorld sim;
    uint32_t crewIndex = 0;
    Entity* producer = nullptr;
    Entity* structure = nullptr;
    Entity* point = nullptr;
    std::vector<Entity*> builders;
};

TEST(EconomyWorld, TwoRunsAndARunResumedMidBuildGiveTheSameChecksumStream)
{
    std::vector<uint32_t> uninterrupted;
    {
        EconomyWorld played;
        for (int tick = 0; tick < kTicks; ++tick)
        {
            uninterrupted.push_back(played.Step());
            if (tick == 7)
            {
                EXPECT_FALSE(IsEntityUnderConstruction(*played.structure)) << "8 steps of 2.5";
            }
        }
        EXPECT_TRUE(GetEntityResourceExt(*played.point)->IsDepleted(0));
        EXPECT_FLOAT_EQ(GetEntityResourceExt(*played.point)->GetTaken()[0], 30.0f);
        size_t crews = 0;
        for (const Squad* squad : played.sim.world.GetSquadsInIdOrder())
        {
            crews += squad->GetOwnerID() == kPlayerA ? 1 : 0;
        }
        EXPECT_EQ(crews, 2u) << "two squads, one after the other";
    }
    EconomyWorld reloaded;
    for (int tick = 0; tick < kSaveTick; ++tick)
    {
        ASSERT_EQ(reloaded.Step(), uninterrupted[static_cast<size_t>(tick)]) << tick;
    }
    ASSERT_TRUE(IsEntityUnderConstruction(*reloaded.structure));
    const std::vector<ControllerBase*> controllers = reloaded.Controllers();
    std::vector<std::vector<uint8_t>> saved;
    saved.reserve(controllers.size());
    for (ControllerBase* controller : controllers)
    {
        saved.push_back(simtest::SaveBytes(*controller));
    }
    // Disturb what the saves hold, then read them back over it.
    GetEntityConstructionExt(*reloaded.structure)->SetConstructionLeft(20.0f);
    GetEntityResourceExt(*reloaded.point)->TakeResources({5.0f, 0.0f, 0.0f, 0.0f});
    for (size_t i = 0; i < controllers.size(); ++i)
    {
        ASSERT_TRUE(simtest::LoadBytes(*controllers[i], saved[i])) << i;
        EXPECT_EQ(simtest::SaveBytes(*controllers[i]), saved[i]) << i;
    }
    for (ControllerBase* controller : controllers)
    {
        controller->SendEvent(SimEvent(SimEvent::SE_GameLoaded));
    }
    for (int tick = kSaveTick; tick < kTicks; ++tick)
    {
        EXPECT_EQ(reloaded.Step(), uninterrupted[static_cast<size_t>(tick)]) << tick;
    }
}
}  // namespace

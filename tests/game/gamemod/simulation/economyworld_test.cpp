// A small economy run for many steps: four builders raise a structure (build_decrease 0.25:
// 2.5 ticks of work a step, so a 20-tick structure takes 8 steps), a producer makes two squads
// one after the other and sends each to its rally point, then buys itself an upgrade, the first
// squad uses a slot item that recharges between uses, and a resource point is drained to
// depletion. Two runs give the same checksum stream, and a run whose entity and squad
// controllers are saved mid-build (the upgrade queued), disturbed and loaded again goes on with
// the checksums of the uninterrupted one and ends as it did; so does a world deleted whole and
// made anew from its save, which first saves the same bytes again.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/corvane/worldcommandreceiver.h"
#include "engine/util/crc/crcblock.h"
#include "game/gamemod/mod/blueprintfolder.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/extensions/productionqueueext.h"
#include "game/gamemod/simulation/extensions/resourceext.h"
#include "game/gamemod/simulation/extensions/squaditemslotext.h"
#include "game/gamemod/simulation/extensions/upgradeext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/resourceextinfo.h"
#include "game/gamemod/simulation/propertybags/spawnerextinfo.h"
#include "game/gamemod/simulation/propertybags/upgradeextinfo.h"
#include "game/gamemod/simulation/savebytes.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/upgrades/upgradecontainer.h"
#include "game/gamemod/simulation/wargear/slotitemcontainer.h"

namespace
{
using simtest::kPlayerA;

constexpr int kTicks = 30;
constexpr int kSaveTick = 5;  // mid-build: 12.5 of 20 ticks done
// The first squad's flare (2 uses, 3 ticks of recharge): given, then tried on every step from
// kFlareTick on; each try while it recharges spends nothing. Its recharge runs across the save.
constexpr int kFlareTick = 3;

class EconomyWorld
{
public:
    EconomyWorld()
    {
        sim.world.GetCollisionSystem().SetPlayArea(256.0f, 256.0f);
        folder.Write("attributes.attr", "type_construction_menu = { \"core\" }\n");
        folder.Write("SBPs/crew.attr",
                     "squad_loadout_ext = {}\nsquad_ui_ext = {}\nsquad_formation_ext = {}\n");
        folder.Write("Slot_Item/flare.attr",
                     "slot_item_bag = { owner_type = \"squad\", item_uses = 2, "
                     "recharge_time = 0.3, remove_if_empty = false }\n");
        folder.Write("Upgrade/drill.attr",
                     "upgrade_bag = { owner_type = \"self\", time_cost = { time_seconds = 0.3, "
                     "energy = 0 } }\n");
        EXPECT_TRUE(FamilyManager::Create(GameBlueprints::kBasePath));
        EXPECT_TRUE(folder.Load());
        const PropertyBagGroupManager& groups = *PropertyBagGroupManager::Instance();
        const PropertyBagGroup* crew = groups.GetGroup("sbps\\crew");
        for (uint32_t i = 0; i < groups.GetGroupCount(1); ++i)
        {
            crewIndex = groups.GetGroup(1, i) == crew ? i : crewIndex;
        }
        sim.SquadBlueprint(crew->GetFilename(), {"squad_item_slot_ext"});
        sim.blueprints.SetValue(crew, "squad_item_slot_ext", "num_slots", 2.0f);
        flare = groups.GetGroup("slot_item\\flare");
        drill = groups.GetGroup("upgrade\\drill");
        const PropertyBagGroup* member = sim.blueprints.Make("crewman", {"cost_ext"});
        sim.blueprints.SetValue(member, "cost_ext", "time", 2.0f);
        sim.blueprints.SetSquadLoadout(crew, {{1, 1, member}});
        sim.blueprints.SetTuning("building_info", "build_decrease", 0.25f);

        const PropertyBagGroup* barracks =
            sim.blueprints.Make("barracks", {"spawner_ext", "upgrade_ext"});
        auto spawner = std::make_unique<SpawnerExtInfo>();
        spawner->squadTable = {crew};
        spawner->postSpawnDelay = 1;
        const_cast<PropertyBagGroup*>(barracks)->AddBag(SpawnerExtInfo::kKey, std::move(spawner));
        auto upgrades = std::make_unique<UpgradeExtInfo>();
        upgrades->slotKinds[0].slots = 1;
        upgrades->slotKinds[0].upgrades = {drill};
        const_cast<PropertyBagGroup*>(barracks)->AddBag(UpgradeExtInfo::kKey, std::move(upgrades));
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
        WorldCommand upgrade(CMD_Upgrade, WorldCommand::PT_Immediate, kPlayerA);
        upgrade.AddReceiver(WorldCommandReceiver::RT_Entity, producer->GetID());
        uint32_t drillIndex = 0;
        for (uint32_t i = 0; i < groups.GetGroupCount(5); ++i)
        {
            drillIndex = groups.GetGroup(5, i) == drill ? i : drillIndex;
        }
        SetCommandFlagData(upgrade, drillIndex);
        sim.world.DoCommand(upgrade);
        Target rally;
        rally.SetPosition({80.0f, 0.0f, 40.0f});
        WorldCommand command(CMD_RallyPoint, WorldCommand::PT_Immediate, kPlayerA);
        command.AddReceiver(WorldCommandReceiver::RT_Entity, producer->GetID());
        SetCommandSingleTargetData(command, rally);
        sim.world.DoCommand(command);
    }
    ~EconomyWorld() { FamilyManager::Destroy(); }

    // One step: the builders work, the point is collected from, the first squad tries its
    // flare, the world steps.
    uint32_t Step()
    {
        if (tick == kFlareTick)
        {
            EXPECT_TRUE(Flares().AddItem(flare));
        }
        if (tick >= kFlareTick && !Flares().GetItems().empty())
        {
            Flares().UseItem(0);
        }
        ++tick;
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
        return simtest::ControllersInIdOrder(sim.world);
    }
    std::vector<Squad*> Crews() const
    {
        std::vector<Squad*> crews;
        for (Squad* squad : sim.world.GetSquadsInIdOrder())
        {
            if (squad->GetOwnerID() == kPlayerA)
            {
                crews.push_back(squad);
            }
        }
        return crews;
    }
    SlotItemContainer& Flares() const
    {
        const std::vector<Squad*> crews = Crews();
        EXPECT_FALSE(crews.empty());
        return const_cast<SquadItemSlotExt*>(GetSquadItemSlotExt(crews.front()))->GetSlotItems();
    }
    // The flare's uses left and recharge, or {-9, 0} without one.
    std::pair<int32_t, uint32_t> Flare() const
    {
        size_t index = 0;
        const SlotItemContainer::ItemRecord* record = Flares().FindItem(flare, index);
        return record != nullptr ? std::make_pair(record->remainingUses, record->rechargeTicks)
                                 : std::make_pair(-9, 0u);
    }

    // The ids of the entities the run reads, and those entities found again by them once the
    // world was made anew.
    std::vector<uint32_t> EntityIDs() const
    {
        std::vector<uint32_t> ids = {producer->GetID(), structure->GetID(), point->GetID()};
        for (const Entity* builder : builders)
        {
            ids.push_back(builder->GetID());
        }
        return ids;
    }
    void Rebind(const std::vector<uint32_t>& ids)
    {
        producer = sim.world.GetEntityFromID(ids[0]);
        structure = sim.world.GetEntityFromID(ids[1]);
        point = sim.world.GetEntityFromID(ids[2]);
        for (size_t i = 0; i < builders.size(); ++i)
        {
            builders[i] = sim.world.GetEntityFromID(ids[3 + i]);
        }
    }

    testsupport::BlueprintFolder folder;
    simtest::SimWorld sim;
    uint32_t crewIndex = 0;
    int tick = 0;
    const PropertyBagGroup* flare = nullptr;
    const PropertyBagGroup* drill = nullptr;
    Entity* producer = nullptr;
    Entity* structure = nullptr;
    Entity* point = nullptr;
    std::vector<Entity*> builders;
};

// What a saved game holds of the world, as the world's save writes it: every entity (id,
// blueprint, owner, place, the flags a save keeps) and squad (id, blueprint, owner, members),
// the step and the random stream, and each one's controller bytes.
struct SavedWorld
{
    struct SavedEntity
    {
        uint32_t id = 0;
        const PropertyBagGroup* blueprint = nullptr;
        uint32_t owner = 0;
        Math::Vector3f position, heading, up, size;
        uint32_t flags = 0;
        std::vector<uint8_t> controller;
        bool operator==(const SavedEntity&) const = default;
    };
    struct SavedSquad
    {
        uint32_t id = 0;
        const PropertyBagGroup* blueprint = nullptr;
        uint32_t owner = 0;
        std::vector<uint32_t> members;
        std::vector<uint8_t> controller;
        bool operator==(const SavedSquad&) const = default;
    };
    std::vector<SavedEntity> entities;
    std::vector<SavedSquad> squads;
    uint32_t tick = 0;
    uint32_t seed = 0;
    uint32_t draws = 0;
    uint32_t nextEntityID = 0;
    uint32_t nextSquadID = 0;
    bool operator==(const SavedWorld&) const = default;
};

constexpr uint32_t kSavedFlags = Entity::EF_Selectable | Entity::EF_PathfindingObstacle |
                                 Entity::EF_Visible | Entity::EF_Spawned | Entity::EF_Alive;

SavedWorld SaveWorld(const World& world)
{
    SavedWorld saved;
    for (const Entity* entity : world.GetEntitiesInIdOrder())
    {
        saved.entities.push_back({entity->GetID(), entity->GetBlueprint(), entity->GetOwnerID(),
                                  entity->GetPosition(), entity->GetHeading(), entity->GetUp(),
                                  entity->GetSize(), entity->GetEntityFlags() & kSavedFlags,
                                  simtest::SaveBytes(*entity->GetController())});
    }
    for (const Squad* squad : world.GetSquadsInIdOrder())
    {
        saved.squads.push_back({squad->GetID(), squad->GetBlueprint(), squad->GetOwnerID(),
                                squad->GetMemberIDs(),
                                simtest::SaveBytes(*squad->GetController())});
    }
    saved.tick = world.GetTick();
    saved.seed = world.GetRandomSeed();
    saved.draws = world.GetRandomDrawCount();
    saved.nextEntityID = world.GetNextEntityID();
    saved.nextSquadID = world.GetNextSquadID();
    return saved;
}

// Everything in the world is deleted, then made anew from the save in the order a saved game
// is read: the entities and the squads with their members (without owners), the players
// taking back theirs, the step and the random stream, the
// entity then the squad controllers, the entities put back into the world (each controller's
// Restore), and the game-loaded event to every entity, then every squad.
::testing::AssertionResult LoadWorld(World& world, const SavedWorld& saved)
{
    for (const Squad* squad : world.GetSquadsInIdOrder())
    {
        world.DeleteSquad(squad->GetID());
    }
    for (const Entity* entity : world.GetEntitiesInIdOrder())
    {
        world.DeleteEntity(entity->GetID());
    }
    for (const SavedWorld::SavedEntity& record : saved.entities)
    {
        Entity* entity = world.CreateEntityWithID(record.id, record.blueprint, Player::InvalidID,
                                                  record.position);
        if (entity == nullptr)
        {
            return ::testing::AssertionFailure() << "entity " << record.id << " not made";
        }
        entity->SetHeading(record.heading);
        entity->SetUp(record.up);
        entity->SetSize(record.size);
        entity->ClearEntityFlag(kSavedFlags);
        entity->SetEntityFlag(record.flags & ~Entity::EF_Spawned);
    }
    for (const SavedWorld::SavedSquad& record : saved.squads)
    {
        Squad* squad = world.CreateSquadWithID(record.id, record.blueprint, Player::InvalidID);
        if (squad == nullptr)
        {
            return ::testing::AssertionFailure() << "squad " << record.id << " not made";
        }
        for (uint32_t member : record.members)
        {
            squad->AddEntity(*world.GetEntityFromID(member));
        }
    }
    // The players take back their entities and squads.
    for (const SavedWorld::SavedEntity& record : saved.entities)
    {
        if (record.owner != Player::InvalidID)
        {
            world.ChangeEntityOwner(*world.GetEntityFromID(record.id), record.owner);
        }
    }
    for (const SavedWorld::SavedSquad& record : saved.squads)
    {
        world.GetSquadFromID(record.id)->SetOwnerID(record.owner);
    }
    world.SetTick(saved.tick);
    world.SetRandomSeed(saved.seed);
    world.SetRandomDrawCount(saved.draws);
    world.RaiseNextEntityID(saved.nextEntityID);
    world.RaiseNextSquadID(saved.nextSquadID);
    for (const SavedWorld::SavedEntity& record : saved.entities)
    {
        if (!simtest::LoadBytes(*world.GetEntityFromID(record.id)->GetController(),
                                record.controller))
        {
            return ::testing::AssertionFailure() << "entity " << record.id << " refused";
        }
    }
    for (const SavedWorld::SavedSquad& record : saved.squads)
    {
        if (!simtest::LoadBytes(*world.GetSquadFromID(record.id)->GetController(),
                                record.controller))
        {
            return ::testing::AssertionFailure() << "squad " << record.id << " refused";
        }
    }
    for (const SavedWorld::SavedEntity& record : saved.entities)
    {
        Entity& entity = *world.GetEntityFromID(record.id);
        if ((record.flags & Entity::EF_Spawned) != 0)
        {
            world.SpawnEntity(entity, entity.GetPosition());
        }
        entity.GetController()->Restore();
    }
    for (Entity* entity : world.GetEntitiesInIdOrder())
    {
        entity->GetController()->SendEvent(SimEvent(SimEvent::SE_GameLoaded));
    }
    for (Squad* squad : world.GetSquadsInIdOrder())
    {
        squad->GetController()->SendEvent(SimEvent(SimEvent::SE_GameLoaded));
    }
    return ::testing::AssertionSuccess();
}

// What both runs end with: the structure built, the point depleted, two squads, the upgrade
// applied, the flare spent on its two ready steps.
void ExpectTheEnd(const EconomyWorld& world)
{
    EXPECT_FALSE(IsEntityUnderConstruction(*world.structure));
    EXPECT_TRUE(GetEntityResourceExt(*world.point)->IsDepleted(0));
    EXPECT_FLOAT_EQ(GetEntityResourceExt(*world.point)->GetTaken()[0], 30.0f);
    EXPECT_EQ(world.Crews().size(), 2u) << "two squads, one after the other";
    const UpgradeContainer& upgrades = UpgradeExt::Of(*world.producer)->GetUpgrades();
    EXPECT_EQ(upgrades.CountUpgrade(world.drill), 1u);
    EXPECT_EQ(upgrades.CountQueued(world.drill), 0u);
    EXPECT_TRUE(dynamic_cast<const ProductionQueueExt&>(
                    *world.producer->GetController()->QI(EXTID_ProductionQueue))
                    .GetQueued()
                    .empty());
    EXPECT_EQ(world.Flare(), std::make_pair(0, 0u)) << "both uses spent, the recharge over";
}

TEST(EconomyWorld, TwoRunsAndARunResumedMidBuildGiveTheSameChecksumStream)
{
    std::vector<uint32_t> uninterrupted;
    {
        EconomyWorld played;
        const uint32_t rallied = ProductionQueueExt::GetRallyOrderCount();
        for (int tick = 0; tick < kTicks; ++tick)
        {
            uninterrupted.push_back(played.Step());
            if (tick == 7)
            {
                EXPECT_FALSE(IsEntityUnderConstruction(*played.structure)) << "8 steps of 2.5";
            }
            // Used at once, refused while recharging (3 ticks), used again.
            if (tick == kFlareTick)
            {
                EXPECT_EQ(played.Flare(), std::make_pair(1, 2u)) << "one step of recharge run";
            }
            if (tick == kFlareTick + 1 || tick == kFlareTick + 2)
            {
                EXPECT_EQ(played.Flare().first, 1) << tick;
            }
            if (tick == kFlareTick + 3)
            {
                EXPECT_EQ(played.Flare().first, 0);
            }
        }
        EXPECT_EQ(ProductionQueueExt::GetRallyOrderCount() - rallied, 2u)
            << "each squad sent to the rally point";
        ExpectTheEnd(played);
    }
    EconomyWorld reloaded;
    for (int tick = 0; tick < kSaveTick; ++tick)
    {
        ASSERT_EQ(reloaded.Step(), uninterrupted[static_cast<size_t>(tick)]) << tick;
    }
    ASSERT_TRUE(IsEntityUnderConstruction(*reloaded.structure));
    ASSERT_EQ(UpgradeExt::Of(*reloaded.producer)->GetUpgrades().CountQueued(reloaded.drill), 1u)
        << "the upgrade waits behind the squads";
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
    ExpectTheEnd(reloaded);
}
}  // namespace

namespace
{
// The world saved mid-build (the structure half done, the second squad and the upgrade queued,
// the flare recharging, the point half drained) is deleted and made anew from its save: the
// new world saves the same bytes and the same sync token, and goes on with the uninterrupted
// run's checksums to the same end.
TEST(EconomyWorld, AWorldMadeAnewFromItsSaveSavesTheSameBytesAndRunsOnAlike)
{
    std::vector<uint32_t> uninterrupted;
    {
        EconomyWorld played;
        for (int tick = 0; tick < kTicks; ++tick)
        {
            uninterrupted.push_back(played.Step());
        }
    }
    EconomyWorld loaded;
    for (int tick = 0; tick < kSaveTick; ++tick)
    {
        ASSERT_EQ(loaded.Step(), uninterrupted[static_cast<size_t>(tick)]) << tick;
    }
    ASSERT_TRUE(IsEntityUnderConstruction(*loaded.structure));
    const SavedWorld saved = SaveWorld(loaded.sim.world);
    CRCBlock atSave;
    loaded.sim.world.GetSyncToken(atSave);

    const std::vector<uint32_t> ids = loaded.EntityIDs();
    ASSERT_TRUE(LoadWorld(loaded.sim.world, saved));
    loaded.Rebind(ids);
    const SavedWorld again = SaveWorld(loaded.sim.world);
    ASSERT_EQ(again.entities.size(), saved.entities.size());
    for (size_t i = 0; i < saved.entities.size(); ++i)
    {
        EXPECT_TRUE(again.entities[i] == saved.entities[i]) << "entity " << saved.entities[i].id;
    }
    ASSERT_EQ(again.squads.size(), saved.squads.size());
    for (size_t i = 0; i < saved.squads.size(); ++i)
    {
        EXPECT_TRUE(again.squads[i] == saved.squads[i]) << "squad " << saved.squads[i].id;
    }
    EXPECT_TRUE(again == saved);
    CRCBlock afterLoad;
    loaded.sim.world.GetSyncToken(afterLoad);
    EXPECT_EQ(afterLoad.GetCRCValue(), atSave.GetCRCValue());
    for (int tick = kSaveTick; tick < kTicks; ++tick)
    {
        EXPECT_EQ(loaded.Step(), uninterrupted[static_cast<size_t>(tick)]) << tick;
    }
    ExpectTheEnd(loaded);
}
}  // namespace

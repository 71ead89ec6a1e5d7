// A producer's queue: build commands from the owner (and, with control_override_ext, from
// anyone) queue one squad at a time for its build time, the finished squad is spawned beside
// the producer, the rally point follows the Parts of a command, captures cancel or keep the
// queue, and the extension's saved state comes back byte for byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "engine/base/bytewriter.h"
#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/target/target.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/corvane/worldcommandreceiver.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "engine/util/crc/crcblock.h"
#include "game/gamemod/mod/blueprintfolder.h"
#include "game/gamemod/simulation/controllers/modprerequisiteownerqueries.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/productionqueueext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/production/spawnproductionitem.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/spawnerextinfo.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemod/simulation/queries/playervisibility.h"
#include "game/gamemod/simulation/simworld.h"

namespace
{
using simtest::kAllyOfA;
using simtest::kEnemy;
using simtest::kPlayerA;

// The squads of a limited blueprint a player may still have: the blueprint's limit in `limits`
// less the player's squads of it in the world; -1 for one without a limit.
class SquadLimitRules : public simtest::TestRules
{
public:
    int32_t GetSquadAvailabilityLeft(uint32_t playerID,
                                     const PropertyBagGroup* squadBlueprint) const override
    {
        auto at = limits.find(squadBlueprint);
        if (at == limits.end())
        {
            return -1;
        }
        int32_t left = at->second;
        for (const Squad* squad : g_World->GetSquadsInIdOrder())
        {
            left -=
                squad->GetBlueprint() == squadBlueprint && squad->GetOwnerID() == playerID ? 1 : 0;
        }
        return left;
    }
    std::map<const PropertyBagGroup*, int32_t> limits;
};

class ProductionQueueExtTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sim.world.GetCollisionSystem().SetPlayArea(256.0f, 256.0f);
        folder.Write("attributes.attr", "type_construction_menu = { \"core\" }\n");
        folder.Write("SBPs/crew.attr",
                     "squad_loadout_ext = {}\nsquad_ui_ext = {}\nsquad_formation_ext = {}\n");
        folder.Write("SBPs/hero.attr",
                     "squad_availability_ext = { availability_max = 1 }\nsquad_loadout_ext = {}\n"
                     "squad_ui_ext = {}\nsquad_formation_ext = {}\n");
        ASSERT_TRUE(FamilyManager::Create(GameBlueprints::kBasePath));
        ASSERT_TRUE(folder.Load());
        const PropertyBagGroupManager& groups = *PropertyBagGroupManager::Instance();
        crew = groups.GetGroup("sbps\\crew");
        hero = groups.GetGroup("sbps\\hero");
        ASSERT_NE(crew, nullptr);
        ASSERT_NE(hero, nullptr);
        for (uint32_t i = 0; i < groups.GetGroupCount(BGT_Squad); ++i)
        {
            if (groups.GetGroup(BGT_Squad, i) == crew)
            {
                crewIndex = i;
            }
            if (groups.GetGroup(BGT_Squad, i) == hero)
            {
                heroIndex = i;
            }
        }
        // The same file name answers the bag questions of the test blueprints.
        sim.SquadBlueprint(crew->GetFilename());
        sim.SquadBlueprint(hero->GetFilename());
        member = sim.blueprints.Make("crewman", {"cost_ext", "moving_ext"});
        sim.blueprints.SetValue(member, "cost_ext", "time", 3.0f);
        sim.blueprints.SetSquadLoadout(crew, {{2, 2, member}});
        sim.blueprints.SetSquadLoadout(hero, {{1, 1, member}});
    }
    void TearDown() override { FamilyManager::Destroy(); }

    // A producer of `crew` (or of `squads`) owned by `owner`.
    Entity& Producer(uint32_t owner = kPlayerA, std::vector<std::string> bags = {},
                     int32_t postDelay = 0, std::vector<const PropertyBagGroup*> squads = {})
    {
        bags.push_back("spawner_ext");
        const PropertyBagGroup* blueprint = sim.blueprints.Make("barracks", bags);
        auto spawner = std::make_unique<SpawnerExtInfo>();
        spawner->squadTable = squads.empty() ? std::vector<const PropertyBagGroup*>{crew} : squads;
        spawner->postSpawnDelay = postDelay;
        const_cast<PropertyBagGroup*>(blueprint)->AddBag(SpawnerExtInfo::kKey, std::move(spawner));
        return *sim.Spawn(blueprint, owner, 50.0f, 50.0f);
    }
    static ProductionQueueExt& Ext(Entity& entity)
    {
        return *dynamic_cast<ProductionQueueExt*>(
            entity.GetController()->QI(EXTID_ProductionQueue));
    }
    static WorldCommand Command(uint32_t id, uint32_t player, const Entity& receiver)
    {
        WorldCommand command(id, WorldCommand::PT_Immediate, player);
        command.AddReceiver(WorldCommandReceiver::RT_Entity, receiver.GetID());
        return command;
    }
    bool Build(Entity& producer, uint32_t player, uint32_t index)
    {
        WorldCommand command = Command(CMD_BuildSquad, player, producer);
        SetCommandFlagData(command, index);
        return Ext(producer).PerformCommand(command);
    }
    void Step(int ticks)
    {
        for (int i = 0; i < ticks; ++i)
        {
            sim.world.Simulate();
        }
    }
    static std::vector<uint8_t> save(const ProductionQueueExt& ext)
    {
        fs::RamStream stream;
        EXPECT_TRUE(stream.Open(0));
        fs::Chunky out(stream);
        ext.SaveExt(out);
        return std::vector<uint8_t>(stream.GetBuffer(),
                                    stream.GetBuffer() + stream.GetBufferLength());
    }
    // False when the load is refused.
    static bool load(ProductionQueueExt& ext, std::vector<uint8_t> bytes)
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
    size_t CrewSquads(uint32_t owner) const { return SquadsOf(crew, owner); }
    size_t SquadsOf(const PropertyBagGroup* blueprint, uint32_t owner) const
    {
        size_t count = 0;
        for (const Squad* squad : sim.world.GetSquadsInIdOrder())
        {
            count += squad->GetBlueprint() == blueprint && squad->GetOwnerID() == owner ? 1 : 0;
        }
        return count;
    }

    testsupport::BlueprintFolder folder;
    simtest::SimWorld sim;
    const PropertyBagGroup* crew = nullptr;
    const PropertyBagGroup* hero = nullptr;  // limited by "squad_availability_ext"
    const PropertyBagGroup* member = nullptr;
    uint32_t crewIndex = 0;
    uint32_t heroIndex = 0;
};

// The squad caps count the spawn orders of the blueprint waiting in every producer the player
// owns, not those of another player or of another blueprint.
TEST_F(ProductionQueueExtTest, TheSquadsQueuedByAPlayerAreCounted)
{
    Entity& first = Producer(kPlayerA);
    Entity& second = Producer(kPlayerA, {}, 0, {crew, hero});
    Entity& foreign = Producer(kEnemy);
    ASSERT_TRUE(Build(first, kPlayerA, crewIndex));
    ASSERT_TRUE(Build(first, kPlayerA, crewIndex));
    ASSERT_TRUE(Build(second, kPlayerA, crewIndex));
    ASSERT_TRUE(Build(second, kPlayerA, heroIndex));
    ASSERT_TRUE(Build(foreign, kEnemy, crewIndex));
    const ModPrerequisiteOwnerQueries& queries = ModPrerequisiteOwnerQueries::Get();
    const Player& player = *sim.world.GetPlayerFromID(kPlayerA);
    EXPECT_EQ(queries.CountQueuedSquads(player, *crew), 3);
    EXPECT_EQ(queries.CountQueuedSquads(player, *hero), 1);
    EXPECT_EQ(queries.CountQueuedSquads(*sim.world.GetPlayerFromID(kEnemy), *hero), 0);
}

// The order of a player let through is that player's: it pays for it and gets the squad, even on
// a producer another player owns.
TEST_F(ProductionQueueExtTest, WhoseBuildCommandsQueueAndWhichAreSwallowed)
{
    struct Case
    {
        const char* what;
        uint32_t sender;
        bool controlOverride;
        int32_t indexOffset;  // from the crew's index
        size_t queued;
        uint32_t gameType;
    };
    const Case cases[] = {
        {"the owner", kPlayerA, false, 0, 1, 0},
        {"a foreign player is swallowed", kEnemy, false, 0, 0, 0},
        {"control_override_ext lets it through", kEnemy, true, 0, 1, 0},
        {"an index past the squad blueprints", kPlayerA, false, 1000, 0, 0},
        {"anyone in a single-player campaign", kEnemy, false, 0, 1, 0x2},
        {"anyone in a multiplayer campaign", kEnemy, false, 0, 1, 0x8},
        {"a foreign player in a skirmish is swallowed", kEnemy, false, 0, 0, 0x4 | 0x10},
        {"a foreign player in survival is swallowed", kEnemy, false, 0, 0, 0x20},
    };
    for (const Case& c : cases)
    {
        sim.rules.gameType = c.gameType;
        Entity& producer =
            c.controlOverride ? Producer(kPlayerA, {"control_override_ext"}) : Producer(kPlayerA);
        EXPECT_TRUE(Build(producer, c.sender, crewIndex + static_cast<uint32_t>(c.indexOffset)))
            << c.what;
        EXPECT_EQ(Ext(producer).GetQueued().size(), c.queued) << c.what;
        if (c.queued == 1)
        {
            const Player* orderedFor = Ext(producer).GetQueued()[0].owner.player;
            ASSERT_NE(orderedFor, nullptr) << c.what;
            EXPECT_EQ(orderedFor->GetID(), c.sender) << c.what;
        }
        WorldCommand noData = Command(CMD_BuildSquad, kPlayerA, producer);
        EXPECT_TRUE(Ext(producer).PerformCommand(noData)) << "swallowed without flag data";
        EXPECT_EQ(Ext(producer).GetQueued().size(), c.queued) << c.what;
        sim.world.DeleteEntity(producer.GetID());
    }
    sim.rules.gameType = 0;
    Entity& producer = Producer();
    EXPECT_FALSE(Ext(producer).PerformCommand(Command(CMD_ChooseResource, kPlayerA, producer)));
    EXPECT_EQ(Ext(producer).DefaultCommand(nullptr, {}), static_cast<uint32_t>(CMD_RallyPoint));
}

// An instant build is made at once, outside the queue, for the producer's own player, whoever
// sent it; a foreign player's is swallowed outside the campaigns.
TEST_F(ProductionQueueExtTest, AnInstantBuildIsMadeForTheProducersOwnPlayer)
{
    struct Case
    {
        const char* what;
        uint32_t sender;
        uint32_t gameType;
        size_t made;  // squads of the producer's owner
    };
    const Case cases[] = {
        {"the owner", kPlayerA, 0, 1},
        {"a foreign player is swallowed", kEnemy, 0, 0},
        {"a foreign player in a campaign", kEnemy, 0x2, 1},
    };
    for (const Case& c : cases)
    {
        sim.rules.gameType = c.gameType;
        Entity& producer = Producer(kPlayerA);
        const size_t before = CrewSquads(kPlayerA);
        WorldCommand command = Command(CMD_InstantBuildSquad, c.sender, producer);
        SetCommandFlagData(command, crewIndex);
        EXPECT_TRUE(Ext(producer).PerformCommand(command)) << c.what;
        EXPECT_EQ(CrewSquads(kPlayerA), before + c.made) << c.what;
        EXPECT_EQ(CrewSquads(kEnemy), 0u) << c.what;
        EXPECT_TRUE(Ext(producer).GetQueued().empty()) << c.what;
        sim.world.DeleteEntity(producer.GetID());
    }
    sim.rules.gameType = 0;
}

// The squads of a blueprint a player may still field bound its orders: one past them is
// refused with 9. An order whose limit fell while it was built is not
// made: the player hears of it once (GE_SquadCapReached), the order waits at the head and is
// made once the limit allows it again.
TEST_F(ProductionQueueExtTest, SquadLimitsBoundTheOrdersAndHoldTheirCompletion)
{
    constexpr int32_t kNoLimit = -1;
    struct Case
    {
        const char* what;
        bool limited;  // the hero (with the bag), else the crew
        int32_t limit;
        int owned;                     // squads of the blueprint the player has first
        std::vector<int32_t> results;  // the last queue-add result after each order
        int32_t limitWhileBuilt;       // set after the orders; kNoLimit leaves it
        size_t made;
        size_t capEvents;
        size_t queuedAfter;
    };
    const Case cases[] = {
        {"no limit", false, kNoLimit, 0, {PR_Allowed, PR_Allowed}, kNoLimit, 2, 0, 0},
        {"one allowed, none owned", true, 1, 0, {PR_Allowed, PR_MaxCount}, kNoLimit, 1, 0, 0},
        {"two allowed, one owned", true, 2, 1, {PR_Allowed, PR_MaxCount}, kNoLimit, 1, 0, 0},
        {"the owned squad takes the only one", true, 1, 1, {PR_MaxCount}, kNoLimit, 0, 0, 0},
        {"two allowed, both queue",
         true,
         2,
         0,
         {PR_Allowed, PR_Allowed, PR_MaxCount},
         kNoLimit,
         2,
         0,
         0},
        {"the limit falls while it is built", true, 1, 0, {PR_Allowed}, 0, 0, 1, 1},
    };
    SquadLimitRules rules;
    ModMatchRules::SetInstance(&rules);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const PropertyBagGroup* blueprint = c.limited ? hero : crew;
        rules.limits.clear();
        if (c.limit != kNoLimit)
        {
            rules.limits[blueprint] = c.limit;
        }
        for (int i = 0; i < c.owned; ++i)
        {
            sim.SpawnSquad(blueprint, member, kPlayerA, 1, 10.0f + static_cast<float>(i), 10.0f);
        }
        Entity& producer = Producer(kPlayerA, {}, 0, {crew, hero});
        const size_t capEvents = sim.events.Count(GameEventSys::GE_SquadCapReached);
        for (const int32_t expected : c.results)
        {
            EXPECT_TRUE(Build(producer, kPlayerA, c.limited ? heroIndex : crewIndex));
            EXPECT_EQ(Ext(producer).GetLastQueueAddResult(), expected);
        }
        if (c.limitWhileBuilt != kNoLimit)
        {
            rules.limits[blueprint] = c.limitWhileBuilt;
        }
        Step(20);
        EXPECT_EQ(SquadsOf(blueprint, kPlayerA) - static_cast<size_t>(c.owned), c.made);
        EXPECT_EQ(sim.events.Count(GameEventSys::GE_SquadCapReached) - capEvents, c.capEvents)
            << "told once, though retried every step";
        EXPECT_EQ(Ext(producer).GetQueued().size(), c.queuedAfter);
        if (c.queuedAfter > 0)
        {
            rules.limits[blueprint] = 1;
            Step(1);
            EXPECT_EQ(SquadsOf(blueprint, kPlayerA), 1u) << "made once the limit allows it";
            EXPECT_TRUE(Ext(producer).GetQueued().empty());
        }
        sim.world.DeleteEntity(producer.GetID());
        for (Squad* squad : sim.world.GetSquadsInIdOrder())
        {
            sim.world.DeleteSquad(squad->GetID());
        }
    }
    ModMatchRules::SetInstance(&sim.rules);
}

TEST_F(ProductionQueueExtTest, OneSquadAtATimeInItsBuildTimeThenToTheRallyPoint)
{
    Entity& producer = Producer(kPlayerA, {}, 2);
    ASSERT_TRUE(Build(producer, kPlayerA, crewIndex));
    ASSERT_TRUE(Build(producer, kPlayerA, crewIndex));
    ASSERT_EQ(Ext(producer).GetQueued().size(), 2u);
    EXPECT_FLOAT_EQ(Ext(producer).GetQueued()[0].totalTime, 6.0f) << "two members of 3 ticks";
    EXPECT_TRUE(producer.GetController()->IsExtensionExecuteEnabled(EXTID_ProductionQueue));
    Step(5);
    EXPECT_EQ(CrewSquads(kPlayerA), 0u);
    EXPECT_EQ(Ext(producer).GetProductionState(), ProductionQueueExt::ProductionState_On);
    Step(2);
    EXPECT_EQ(CrewSquads(kPlayerA), 0u) << "its 6 ticks are out; the post-spawn delay follows";
    Step(1);
    EXPECT_EQ(CrewSquads(kPlayerA), 1u) << "the first after its 6 ticks and 2 of delay";
    EXPECT_EQ(Ext(producer).GetQueued().size(), 1u);
    Step(7);
    EXPECT_EQ(CrewSquads(kPlayerA), 1u);
    Step(1);
    EXPECT_EQ(CrewSquads(kPlayerA), 2u);
    EXPECT_TRUE(Ext(producer).GetQueued().empty());
    Step(1);
    EXPECT_EQ(Ext(producer).GetProductionState(), ProductionQueueExt::ProductionState_Off);
    EXPECT_FALSE(producer.GetController()->IsExtensionExecuteEnabled(EXTID_ProductionQueue))
        << "an idle producer does not run";

    // Cancelling by id takes the entry out; an unknown id does nothing.
    ASSERT_TRUE(Build(producer, kPlayerA, crewIndex));
    const int32_t id = Ext(producer).GetQueued()[0].itemId;
    WorldCommand cancel = Command(CMD_CancelProduction, kPlayerA, producer);
    SetCommandFlagData(cancel, static_cast<uint32_t>(id + 7));
    EXPECT_TRUE(Ext(producer).PerformCommand(cancel));
    EXPECT_EQ(Ext(producer).GetQueued().size(), 1u);
    WorldCommand cancelIt = Command(CMD_CancelProduction, kPlayerA, producer);
    SetCommandFlagData(cancelIt, static_cast<uint32_t>(id));
    EXPECT_TRUE(Ext(producer).PerformCommand(cancelIt));
    EXPECT_TRUE(Ext(producer).GetQueued().empty());
}

// Every player sees every entity but those hidden.
class HidingVisibility : public PlayerVisibility
{
public:
    HidingVisibility() { SetInstance(this); }
    ~HidingVisibility() override { SetInstance(nullptr); }
    bool IsEntityVisibleToPlayer(const Player* /*player*/, const Entity& entity, bool /*fog*/,
                                 bool /*ignoreRevealed*/) const override
    {
        return hidden.count(entity.GetID()) == 0;
    }
    std::set<uint32_t> hidden;
};

// Where a new squad is sent: nowhere while the rally point is the producer itself or its very
// spot, unless the producer spawns at the map entry point; with SCMD_Move to a position
// elsewhere and, from the entry point, to the producer.
TEST_F(ProductionQueueExtTest, WhereANewSquadIsSent)
{
    constexpr int32_t kSquadMoveState = 1;
    enum Rally
    {
        Itself,
        ItsSpot,
        Elsewhere
    };
    struct Case
    {
        const char* what;
        bool entryPoint;
        Rally rally;
        bool moved;
    };
    const Case cases[] = {
        {"the producer itself", false, Itself, false},
        {"the producer's spot", false, ItsSpot, false},
        {"a position elsewhere", false, Elsewhere, true},
        {"itself, spawned at the map entry point", true, Itself, true},
        {"its spot, spawned at the map entry point", true, ItsSpot, true},
        {"elsewhere, spawned at the map entry point", true, Elsewhere, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Entity& producer = Producer();
        const_cast<SpawnerExtInfo*>(QuerySpawnerExtInfo(*producer.GetBlueprint()))
            ->spawnAtMapEntryPoint = c.entryPoint;
        if (c.rally != Itself)
        {
            Target spot;
            spot.SetPosition(c.rally == ItsSpot ? producer.GetPosition()
                                                : Math::Vector3f{70.0f, 0.0f, 60.0f});
            WorldCommand rally = Command(CMD_RallyPoint, kPlayerA, producer);
            SetCommandSingleTargetData(rally, spot);
            ASSERT_TRUE(Ext(producer).PerformCommand(rally));
        }
        ASSERT_TRUE(Build(producer, kPlayerA, crewIndex));
        const uint32_t orders = ProductionQueueExt::GetRallyOrderCount();
        Step(6);
        const std::vector<Squad*> squads = sim.world.GetSquadsInIdOrder();
        ASSERT_FALSE(squads.empty());
        EXPECT_EQ(ProductionQueueExt::GetRallyOrderCount() - orders, c.moved ? 1u : 0u);
        EXPECT_EQ(squads.back()->GetController()->IsStateActive(kSquadMoveState) != nullptr,
                  c.moved)
            << "SCMD_Move puts it on its way";
        sim.world.DeleteEntity(producer.GetID());
    }
}

// The common rally target of player A, as the player keeps it.
class CommonRallyRules : public simtest::TestRules
{
public:
    Target* GetCommonRallyTarget(uint32_t playerID) const override
    {
        return playerID == kPlayerA ? &common : nullptr;
    }
    mutable Target common;
};

// Producers whose spawner uses the common rally point read and set their owner's common rally
// target: a rally order to one of them sends the squads of the other there too. A producer
// without it keeps its own.
TEST_F(ProductionQueueExtTest, ProducersOfTheCommonRallyPointShareTheirOwnersTarget)
{
    CommonRallyRules rules;
    ModMatchRules::SetInstance(&rules);
    Entity& first = Producer();
    Entity& second = Producer();
    Entity& own = Producer();
    for (Entity* producer : {&first, &second})
    {
        const_cast<SpawnerExtInfo*>(QuerySpawnerExtInfo(*producer->GetBlueprint()))
            ->useCommonRallyPoint = true;
    }
    Target spot;
    spot.SetPosition({70.0f, 0.0f, 60.0f});
    WorldCommand rally = Command(CMD_RallyPoint, kPlayerA, first);
    SetCommandSingleTargetData(rally, spot);
    ASSERT_TRUE(Ext(first).PerformCommand(rally));
    EXPECT_EQ(rules.common.GetKind(), Target::TK_Position);
    EXPECT_EQ(rules.common.GetPosition().x, 70.0f);
    EXPECT_EQ(Ext(second).GetRallyTarget().GetPosition().x, 70.0f);
    EXPECT_EQ(Ext(own).GetRallyTarget().GetEntity(), &own) << "its own: itself";

    ASSERT_TRUE(Build(second, kPlayerA, crewIndex));
    const uint32_t orders = ProductionQueueExt::GetRallyOrderCount();
    Step(6);
    EXPECT_EQ(ProductionQueueExt::GetRallyOrderCount() - orders, 1u) << "sent to the common spot";
    ModMatchRules::SetInstance(&sim.rules);
}

// A rally point on an enemy unit keeps the producer running: it holds while the owner sees the
// unit and becomes the unit's last position once it is out of sight.
TEST_F(ProductionQueueExtTest, AnEnemyRallyPointOutOfSightBecomesItsLastPosition)
{
    HidingVisibility sight;
    Entity& producer = Producer();
    Entity& enemy = *sim.Spawn(member, kEnemy, 90.0f, 70.0f);
    Target on;
    on.SetEntity(enemy);
    WorldCommand rally = Command(CMD_RallyPoint, kPlayerA, producer);
    SetCommandSingleTargetData(rally, on);
    ASSERT_TRUE(Ext(producer).PerformCommand(rally));
    EXPECT_TRUE(producer.GetController()->IsExtensionExecuteEnabled(EXTID_ProductionQueue))
        << "a foreign rally entity keeps the step on";
    Step(2);
    EXPECT_EQ(Ext(producer).GetRallyTarget().GetEntity(), &enemy) << "seen: it stays";
    enemy.SetPosition({95.0f, 0.0f, 72.0f});
    sight.hidden.insert(enemy.GetID());
    Step(1);
    EXPECT_EQ(Ext(producer).GetRallyTarget().GetKind(), Target::TK_Position);
    EXPECT_EQ(Ext(producer).GetRallyTarget().GetPosition(), (Math::Vector3f{95.0f, 0.0f, 72.0f}));
    EXPECT_FALSE(producer.GetController()->IsExtensionExecuteEnabled(EXTID_ProductionQueue))
        << "nothing left to watch";
}

TEST_F(ProductionQueueExtTest, RallyCommandsAndOwnershipChanges)
{
    Entity& producer = Producer();
    ASSERT_EQ(Ext(producer).GetRallyTarget().GetKind(), Target::TK_Entity) << "itself at first";
    Target spot;
    spot.SetPosition({70.0f, 0.0f, 60.0f});
    WorldCommand rally = Command(CMD_RallyPoint, kPlayerA, producer);
    SetCommandSingleTargetData(rally, spot);
    EXPECT_TRUE(Ext(producer).PerformCommand(rally));
    EXPECT_EQ(Ext(producer).GetRallyTarget().GetKind(), Target::TK_Position);
    WorldCommand nothing = Command(CMD_RallyPoint, kPlayerA, producer);
    SetCommandSingleTargetData(nothing, Target());
    EXPECT_TRUE(Ext(producer).PerformCommand(nothing));
    EXPECT_EQ(Ext(producer).GetRallyTarget().GetPosition().x, 70.0f) << "the old one stays";

    struct Case
    {
        uint32_t newOwner;
        size_t queuedAfter;
    };
    for (const Case& c : {Case{kAllyOfA, 1}, Case{kEnemy, 0}})
    {
        Entity& site = Producer();
        ASSERT_TRUE(Build(site, kPlayerA, crewIndex));
        SimEvent changing(SimEvent::SE_OwnerChanging);
        changing.values[0] = kPlayerA;
        changing.values[1] = c.newOwner;
        Ext(site).OnEvent(changing);
        site.SetOwnerID(c.newOwner);
        SimEvent changed(SimEvent::SE_OwnerChanged);
        Ext(site).OnEvent(changed);
        EXPECT_EQ(Ext(site).GetQueued().size(), c.queuedAfter) << c.newOwner;
        EXPECT_EQ(Ext(site).GetRallyTarget().GetEntity(), &site);
    }
}

TEST_F(ProductionQueueExtTest, TheSavedQueueComesBackByteForByte)
{
    Entity& producer = Producer();
    ASSERT_TRUE(Build(producer, kPlayerA, crewIndex));
    ASSERT_TRUE(Build(producer, kPlayerA, crewIndex));
    Step(2);
    const std::vector<uint8_t> bytes = save(Ext(producer));
    Entity& copy = Producer();
    const std::vector<uint8_t> fresh = save(Ext(copy));
    for (size_t cut = 0; cut + 1 < bytes.size(); cut += 7)
    {
        EXPECT_FALSE(load(Ext(copy), {bytes.begin(), bytes.begin() + static_cast<long>(cut)}))
            << cut;
    }
    EXPECT_EQ(save(Ext(copy)), fresh) << "a refused load changes nothing";
    ASSERT_TRUE(load(Ext(copy), bytes));
    Ext(copy).OnEvent(SimEvent(SimEvent::SE_GameLoaded));
    ASSERT_EQ(Ext(copy).GetQueued().size(), 2u);
    EXPECT_FLOAT_EQ(Ext(copy).GetQueued()[0].timeLeft, 4.0f);
    EXPECT_TRUE(copy.GetController()->IsExtensionExecuteEnabled(EXTID_ProductionQueue));
    CRCBlock a;
    Ext(producer).GetSyncToken(a);
    CRCBlock b;
    Ext(copy).GetSyncToken(b);
    EXPECT_EQ(a.GetCRCValue(), b.GetCRCValue());
    // The entries name their owner: loaded back into it, as a loaded world gives it, the queue
    // saves the same bytes.
    ASSERT_TRUE(load(Ext(producer), bytes));
    Ext(producer).OnEvent(SimEvent(SimEvent::SE_GameLoaded));
    EXPECT_EQ(save(Ext(producer)), bytes);
}
// A rebuild of the producible lists asked for outside the producer's step (its spawner-enable
// modifier changed) waits for that step: the step is turned on, the queue stays until then, and
// the step cancels it. A save keeps the mark; a save from before it ("PRDD" 2000) loads without.
TEST_F(ProductionQueueExtTest, ASpawnerRebuildWaitsForTheNextStepAndOlderSavesLoadWithoutIt)
{
    Entity& producer = Producer();
    ASSERT_TRUE(Build(producer, kPlayerA, crewIndex));
    Step(1);
    ProductionQueueExt& ext = Ext(producer);
    std::vector<uint8_t> older;
    {
        fs::RamStream stream;
        ASSERT_TRUE(stream.Open(0));
        fs::Chunky out(stream);
        out.WriteFolderChunk("PRDX", 2000);
        out.WriteDataChunk("PRDD", 2000);
        out.GetAdapter().WriteBool(false);
        out.GetAdapter().WriteInt32(ext.GetProductionState());
        out.GetAdapter().WriteUInt32(Player::InvalidID);
        out.GetAdapter().WriteUInt32(Player::InvalidID);
        out.PopChunk();
        ext.ProductionQueue::Save(out);
        out.WriteDataChunk("PRDT", 2000);
        std::vector<uint8_t> packed;
        base::ByteWriter writer(packed);
        ext.GetRallyTarget().PackTarget(writer);
        out.GetAdapter().WriteUInt32(static_cast<uint32_t>(packed.size()));
        out.GetAdapter().WriteBytes(packed.data(), packed.size());
        out.PopChunk();
        out.PopChunk();
        older.assign(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength());
    }

    ext.RequestSpawnerRebuild();
    EXPECT_TRUE(ext.IsSpawnerRebuildPending());
    EXPECT_EQ(ext.GetQueued().size(), 1u) << "nothing is rebuilt before the step";
    const std::vector<uint8_t> bytes = save(ext);
    Entity& copy = Producer();
    ASSERT_TRUE(load(Ext(copy), bytes));
    Ext(copy).OnEvent(SimEvent(SimEvent::SE_GameLoaded));
    EXPECT_TRUE(Ext(copy).IsSpawnerRebuildPending());
    EXPECT_TRUE(copy.GetController()->IsExtensionExecuteEnabled(EXTID_ProductionQueue));

    Entity& old = Producer();
    ASSERT_TRUE(load(Ext(old), older));
    Ext(old).OnEvent(SimEvent(SimEvent::SE_GameLoaded));
    EXPECT_FALSE(Ext(old).IsSpawnerRebuildPending());
    ASSERT_EQ(Ext(old).GetQueued().size(), 1u);

    Step(1);
    for (Entity* rebuilt : {&producer, &copy})
    {
        EXPECT_FALSE(Ext(*rebuilt).IsSpawnerRebuildPending());
        EXPECT_TRUE(Ext(*rebuilt).GetQueued().empty()) << "cancelled by the rebuild";
        EXPECT_EQ(Ext(*rebuilt).GetProducible(ProductionItem::PITEM_Spawn).size(), 1u)
            << "the spawner is still enabled";
    }
    EXPECT_EQ(Ext(old).GetQueued().size(), 1u) << "the older save asked for no rebuild";
}
// An unowned producer whose blueprint lets anyone command it ("control_override_ext") builds
// for the commanding player: the order keeps that player across a save and load, and the squad
// it makes is that player's.
TEST_F(ProductionQueueExtTest, AnUnownedProducerBuildsForItsCommandingPlayerAcrossASave)
{
    Entity& producer = Producer(Player::InvalidID, {"control_override_ext"});
    ASSERT_TRUE(Build(producer, kPlayerA, crewIndex));
    EXPECT_EQ(Ext(producer).GetLastQueueAddResult(), PR_Allowed);
    ASSERT_EQ(Ext(producer).GetQueued().size(), 1u);
    ASSERT_NE(Ext(producer).GetQueued()[0].owner.player, nullptr);
    EXPECT_EQ(Ext(producer).GetQueued()[0].owner.player->GetID(), kPlayerA);
    Step(2);
    const std::vector<uint8_t> bytes = save(Ext(producer));
    sim.world.DeleteEntity(producer.GetID());

    Entity& copy = Producer(Player::InvalidID, {"control_override_ext"});
    ASSERT_TRUE(load(Ext(copy), bytes));
    Ext(copy).OnEvent(SimEvent(SimEvent::SE_GameLoaded));
    ASSERT_EQ(Ext(copy).GetQueued().size(), 1u);
    ASSERT_NE(Ext(copy).GetQueued()[0].owner.player, nullptr);
    EXPECT_EQ(Ext(copy).GetQueued()[0].owner.player->GetID(), kPlayerA);
    EXPECT_FLOAT_EQ(Ext(copy).GetQueued()[0].timeLeft, 4.0f);
    Step(3);
    EXPECT_EQ(CrewSquads(kPlayerA), 0u);
    Step(1);
    EXPECT_EQ(CrewSquads(kPlayerA), 1u) << "made for the commanding player";
    EXPECT_TRUE(Ext(copy).GetQueued().empty());
}
// A queue saved in the older form ("PRDQ" 1) loads: an entry already completed and waiting out
// its delay is dropped, a running one keeps its time and counts as begun.
TEST_F(ProductionQueueExtTest, AQueueOfAnOlderSaveStillLoads)
{
    Entity& producer = Producer();
    fs::RamStream stream;
    ASSERT_TRUE(stream.Open(0));
    {
        fs::Chunky out(stream);
        out.WriteFolderChunk("PRDQ", 1);
        out.WriteDataChunk("PRQD", 1);
        fs::ByteStreamAdapter& data = out.GetAdapter();
        data.WriteInt32(3);   // last id
        data.WriteInt32(40);  // last order tick
        data.WriteInt32(PR_Allowed);
        data.WriteUInt32(3);
        const int32_t states[] = {2, 1, 5};  // completed, running, new
        for (int32_t i = 0; i < 3; ++i)
        {
            data.WriteInt32(ProductionItem::PITEM_Spawn);
            data.WriteString(std::string_view(crew->GetFilename()));
            data.WriteInt32(i + 1);
            data.WriteFloat(i == 1 ? 4.0f : 6.0f);
            data.WriteFloat(6.0f);
            data.WriteInt32(0);
            data.WriteInt32(states[i]);
            data.WriteBool(false);
            for (int axis = 0; axis < 3; ++axis)
            {
                data.WriteFloat(0.0f);
            }
        }
        out.PopChunk();
        out.PopChunk();
    }
    std::vector<uint8_t> bytes(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength());
    fs::RamStream in;
    ASSERT_TRUE(in.Attach(bytes.data(), bytes.size()));
    fs::Chunky reader(in);
    Ext(producer).Load(reader);
    Ext(producer).ResolveLoadedItems();
    ASSERT_EQ(Ext(producer).GetQueued().size(), 2u);
    EXPECT_EQ(Ext(producer).GetQueued()[0].itemId, 2);
    EXPECT_TRUE(Ext(producer).GetQueued()[0].HasStarted());
    EXPECT_EQ(Ext(producer).GetQueued()[0].timeLeft, 4.0f);
    EXPECT_FALSE(Ext(producer).GetQueued()[1].HasStarted());
    EXPECT_EQ(Ext(producer).GetQueued()[1].owner.player->GetID(), kPlayerA);
    EXPECT_EQ(Ext(producer).GetLastItemId(), 3);
    EXPECT_EQ(Ext(producer).GetLastQueueAddTime(), 40);
}
// A spawn whose completion first finds no room in the population (8) and then succeeds: the
// queue's own spawn item, with the completion answering 8 until `short` runs out.
class PopulationShortSpawn : public ProductionItem
{
public:
    explicit PopulationShortSpawn(const PropertyBagGroup* squad) : m_spawn(squad) {}
    Kind GetKind() const override { return m_spawn.GetKind(); }
    const PropertyBagGroup* GetBlueprint() const override { return m_spawn.GetBlueprint(); }
    int32_t GetBuildTime(const ProductionOwner& owner) const override
    {
        return m_spawn.GetBuildTime(owner);
    }
    int32_t GetPostProductionCount(const ProductionOwner& owner) const override
    {
        return m_spawn.GetPostProductionCount(owner);
    }
    PopulationPair GetPopulationCost(const ProductionOwner& owner) const override
    {
        return m_spawn.GetPopulationCost(owner);
    }
    int32_t CanProduce(const ProductionOwner& owner, bool instant) const override
    {
        return m_spawn.CanProduce(owner, instant);
    }
    int32_t Complete(const ProductionOwner& owner, const Math::Vector3f* location,
                     bool instant) const override
    {
        if (shortFor > 0)
        {
            --shortFor;
            return PR_PopulationCap;
        }
        return m_spawn.Complete(owner, location, instant);
    }
    void OnCompleteFailed(const ProductionOwner& owner, bool first, int32_t code) const override
    {
        m_spawn.OnCompleteFailed(owner, first, code);
    }
    mutable int32_t shortFor = 3;

private:
    SpawnProductionItem m_spawn;
};

class PopulationShortBuilder : public ProducibleListBuilder
{
public:
    explicit PopulationShortBuilder(const PropertyBagGroup* squad) : m_squad(squad)
    {
        SetInstance(this);
    }
    ~PopulationShortBuilder() override { SetInstance(nullptr); }
    void Build(ProductionItem::Kind kind, const ConstOwnerPointer&, ItemList& out) override
    {
        if (kind == ProductionItem::PITEM_Spawn)
        {
            out.push_back(std::make_unique<PopulationShortSpawn>(m_squad));
        }
    }

private:
    const PropertyBagGroup* m_squad;
};

// The first failed completion of a spawning order for population tells the player once
// (GE_PopulationCapReached, with the producer); the retries that follow tell nothing, and the
// order is made once there is room.
TEST_F(ProductionQueueExtTest, AFullPopulationAtCompletionIsToldOnce)
{
    GameEventSys::SimulationScope scope;
    Entity& producer = Producer();
    PopulationShortBuilder builder(crew);
    ProductionQueue queue{ConstOwnerPointer(&producer)};
    const ProductionItem* item = queue.GetProducible(ProductionItem::PITEM_Spawn).at(0).get();
    ASSERT_TRUE(queue.Enqueue(item, nullptr, nullptr, 0));
    const size_t told = sim.events.Count(GameEventSys::GE_PopulationCapReached);
    for (int i = 0; i < 6; ++i)  // its build time
    {
        queue.Update();
    }
    EXPECT_EQ(sim.events.Count(GameEventSys::GE_PopulationCapReached) - told, 1u);
    queue.Update();
    queue.Update();
    EXPECT_EQ(sim.events.Count(GameEventSys::GE_PopulationCapReached) - told, 1u)
        << "the retries tell nothing";
    EXPECT_EQ(CrewSquads(kPlayerA), 0u);
    queue.Update();
    EXPECT_EQ(CrewSquads(kPlayerA), 1u);
    EXPECT_TRUE(queue.GetQueued().empty());
}
}  // namespace

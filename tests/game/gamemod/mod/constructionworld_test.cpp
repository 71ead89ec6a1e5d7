// Construction on the sample mod: a Vendrake line squad (engineers) is ordered through the
// player's structure command to build a drill yard. The player pays, the squad walks to the
// plan, places the structure (which runs its building state) and builds it to completion;
// items of a plan are taken from the nearer end; another player's plan is refused; a site held
// by what the player cannot move drops the item with a refund; the face and build sub-states'
// tests; a structure told to stop while half built goes on being built. Two runs give the same
// checksums.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "checksworld.h"
#include "engine/corvane/command/customdatarecord.h"
#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/worldcommand.h"
#include "engine/math/intersection2.h"
#include "engine/util/crc/crcblock.h"
#include "game/gamemod/mod/constructionplanmanager.h"
#include "game/gamemod/mod/impassmap.h"
#include "game/gamemod/mod/modalliance.h"
#include "game/gamemod/mod/modworldrules.h"
#include "game/gamemod/simulation/controllers/entityfactoryimp.h"
#include "game/gamemod/simulation/controllers/squadfactoryimp.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/customdata/commandrecords.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/extensions/extensionregistry.h"
#include "game/gamemod/simulation/extensions/strategicpointext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/constructionextinfo.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/typeextinfo.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/states/constructionfacetostate.h"
#include "game/gamemod/simulation/states/constructionstate.h"
#include "game/gamemod/simulation/states/entitygrouporders.h"
#include "game/gamemod/simulation/states/squadstateconstruction.h"
#include "game/gamemod/simulation/states/statecreators.h"
#include "game/gamemod/simulation/states/statestructurebuilding.h"

namespace
{
using checkstest::kOrdovar;
using checkstest::kVendrake;

constexpr char kYard[] = "ebps\\vendrake\\drill_yard";
constexpr char kRifleman[] = "ebps\\vendrake\\ember_rifleman";

class ConstructionWorld : public checkstest::ChecksWorld
{
protected:
    void SetUp() override
    {
        RegisterExtensionCreators();
        RegisterStateCreators();
        GameEventSys::SetInstance(&m_events);
        m_codes.sent.clear();
        m_events.AddListener(&m_codes);
        StartWithSampleMod();
        m_world->GetCollisionSystem().SetPlayArea(64.0f, 64.0f);
        m_world->SetEntityFactory(&m_entityFactory);
        m_world->SetSquadFactory(&m_squadFactory);
        for (uint32_t id : {kVendrake, kOrdovar})
        {
            Player(id).SetResources({5000.0f, 5000.0f, 0.0f, 0.0f});
        }
    }
    void TearDown() override
    {
        checkstest::ChecksWorld::TearDown();
        m_events.RemoveListener(&m_codes);
        GameEventSys::SetInstance(nullptr);
        UnregisterStateCreators();
        UnregisterExtensionCreators();
    }

    Entity* SpawnAt(const char* blueprint, uint32_t owner, float x, float z)
    {
        Entity* entity = m_world->CreateEntity(Group(blueprint), owner, {x, 0.0f, z});
        entity->SetEntityFlag(Entity::EF_Alive);
        m_world->SpawnEntity(*entity, {x, 0.0f, z});
        return entity;
    }
    Squad* Engineers(int count, float x, float z, uint32_t owner = kVendrake)
    {
        Squad* squad = m_world->CreateSquad(Group("sbps\\vendrake\\ember_line"), owner);
        for (int i = 0; i < count; ++i)
        {
            squad->AddEntity(*SpawnAt(kRifleman, owner, x + 1.5f * static_cast<float>(i), z));
        }
        return squad;
    }
    // The player's structure (kind 0) or fence (kind 1) order for the squad, through the world.
    void Order(const Squad& squad, int32_t kind, const Math::Vector3f& position,
               const Math::Vector3f& facing)
    {
        const uint32_t code = kind == 1 ? PCMD_ConstructFence : PCMD_ConstructStructure;
        ModPlayer& player = Player(squad.GetOwnerID());
        std::unique_ptr<WorldCommand> command = WorldDoCommandPlayer(code, false, &player, player);
        StructurePlacementData data;
        data.blueprintID = Group(kYard)->GetID();
        data.position = position;
        data.heading = facing;
        data.squad = ConstSquadPointer(&squad);
        ASSERT_TRUE(PackCustomData(*command, data,
                                   kind == 1 ? CustomDataKind::FencePlacementData
                                             : CustomDataKind::StructurePlacementData));
        m_world->DoCommand(*command);
    }
    void BuildPlan(const Squad& squad, uint32_t handle, uint32_t from)
    {
        std::unique_ptr<WorldCommand> command =
            WorldDoCommandSquad(SCMD_BuildStructure, false, m_world->GetPlayerFromID(from), squad);
        ASSERT_TRUE(SetCommandFlagData(*command, handle));
        m_world->DoCommand(*command);
    }
    static int32_t RunningState(const Squad& squad)
    {
        const BaseState* state = squad.GetController()->GetStateProcessor().GetCurrentState();
        return state != nullptr ? state->GetStateID() : -1;
    }
    static const SquadStateConstruction& StateOf(const Squad& squad)
    {
        return *dynamic_cast<const SquadStateConstruction*>(
            squad.GetController()->QIState(SSID_Construction));
    }
    const ConstructionPlan* OnlyPlan(uint32_t player)
    {
        const std::vector<ConstructionPlan>& plans =
            Player(player).GetConstructionPlans().GetPlans();
        return plans.size() == 1 ? &plans.front() : nullptr;
    }
    Entity* FindYard() const
    {
        for (Entity* entity : m_world->GetEntitiesInIdOrder())
        {
            if (entity->GetBlueprint() == Group(kYard))
            {
                return entity;
            }
        }
        return nullptr;
    }
    uint32_t Step()
    {
        m_world->Simulate();
        CRCBlock block;
        m_world->GetSyncToken(block);
        return block.GetCRCValue();
    }

    // The codes of the game events sent, in order.
    struct Codes : GameEventSys::Listener
    {
        void OnGameEvent(const GameEventSys::Event& event) override { sent.push_back(event.code); }
        size_t Count(int32_t code) const
        {
            return static_cast<size_t>(std::count(sent.begin(), sent.end(), code));
        }
        std::vector<int32_t> sent;
    };
    GameEventSys m_events;
    Codes m_codes;
    GameEventSys::SimulationScope m_simulation;
    EntityFactoryImp m_entityFactory;
    SquadFactoryImp m_squadFactory;
};

// The whole match of one build: the checksum after every tick, and what was seen on the way.
struct BuildRun
{
    std::vector<uint32_t> checksums;
    bool sawBuildingState = false;
    float progressMidway = 0.0f;
    bool finished = false;
    bool squadLeft = false;
};

TEST_F(ConstructionWorld, EngineersWalkToTheirPlanPlaceTheStructureAndBuildIt)
{
    const auto run = [this]()
    {
        BuildRun result;
        Squad* squad = Engineers(3, -20.0f, -20.0f);
        const ResourceAmount before = Player(kVendrake).GetResources();
        Order(*squad, 0, {10.0f, 0.0f, 10.0f}, {10.0f, 0.0f, 20.0f});
        EXPECT_LT(Player(kVendrake).GetResources().requisition, before.requisition) << "paid";
        EXPECT_NE(OnlyPlan(kVendrake), nullptr);
        for (int tick = 0; tick < 900 && !result.squadLeft; ++tick)
        {
            result.checksums.push_back(Step());
            Entity* yard = FindYard();
            if (yard == nullptr)
            {
                EXPECT_EQ(RunningState(*squad), SSID_Construction) << tick;
                continue;
            }
            result.sawBuildingState |=
                yard->GetController()->IsStateActive(ESID_StructureBuilding) != nullptr;
            const ConstructionExt& construction = *GetEntityConstructionExt(*yard);
            if (result.progressMidway == 0.0f && construction.GetProgress() > 0.4f)
            {
                result.progressMidway = construction.GetProgress();
            }
            result.finished = !construction.HasConstructionLeft();
            result.squadLeft = result.finished && RunningState(*squad) != SSID_Construction;
        }
        return result;
    };
    const BuildRun first = run();
    EXPECT_TRUE(first.sawBuildingState);
    EXPECT_GT(first.progressMidway, 0.4f);
    EXPECT_TRUE(first.finished);
    EXPECT_TRUE(first.squadLeft);
    EXPECT_EQ(OnlyPlan(kVendrake), nullptr) << "a finished structure leaves its plan";
    EXPECT_EQ(m_codes.Count(GameEventSys::GE_StructurePlaced), 1u);
    EXPECT_EQ(m_codes.Count(GameEventSys::GE_PlanStructureFinished), 1u);
    EXPECT_EQ(m_codes.Count(GameEventSys::GE_StructureRefunded), 0u);
    const Entity* yard = FindYard();
    ASSERT_NE(yard, nullptr);
    EXPECT_NEAR(yard->GetPosition().x, 10.5f, 1e-4f) << "on the centre of its building-grid cell";
    EXPECT_EQ(yard->GetController()->IsStateActive(ESID_StructureBuilding), nullptr);

    TearDown();
    SetUp();
    EXPECT_EQ(run().checksums, first.checksums);
}

// The yard bars movers: once placed it stands in the pathfinding maps, so its engineers cannot
// walk to its centre. They work from the edge of its footprint, build it to the end, and the
// footprint stays barred all the while.
TEST_F(ConstructionWorld, EngineersBuildAStructureThatBarsMoversFromItsEdge)
{
    ASSERT_NE(QueryImpassExtInfo(*Group(kYard)), nullptr);
    m_world->Initialise();
    Squad* squad = Engineers(3, -20.0f, -20.0f);
    Order(*squad, 0, {10.0f, 0.0f, 10.0f}, {10.0f, 0.0f, 20.0f});
    ASSERT_EQ(RunningState(*squad), SSID_Construction);
    // The reach of its builders is the tuning's "no_build_distance".
    EXPECT_FLOAT_EQ(StateOf(*squad).GetConstruction().GetBuildRadius(), 10.0f);
    EXPECT_FLOAT_EQ(StateOf(*squad).GetMoveTo().GetOuterRadius(), 10.0f);
    const ImpassMap& impass = m_world->GetImpassMap();
    const ImpassMap::Cell centre = impass.WorldToCell(10.0f, 10.0f);
    const auto barred = [&]()
    { return (impass.GetCell(centre.x, centre.y) & ImpassMap::kLand) != 0; };
    float progressWhileBarred = 0.0f;
    bool finished = false;
    bool squadLeft = false;
    bool builderOnSite = false;
    for (int tick = 0; tick < 900 && !squadLeft; ++tick)
    {
        Step();
        const Entity* yard = FindYard();
        if (yard == nullptr)
        {
            continue;
        }
        const ConstructionExt& construction = *GetEntityConstructionExt(*yard);
        finished = !construction.HasConstructionLeft();
        squadLeft = finished && RunningState(*squad) != SSID_Construction;
        if (!finished && barred())
        {
            progressWhileBarred = std::max(progressWhileBarred, construction.GetProgress());
        }
        for (uint32_t id : squad->GetMemberIDs())
        {
            const Math::Vector3f& at = m_world->GetEntityFromID(id)->GetPosition();
            builderOnSite |= Math::PointOBB2fDistanceSq({at.x, at.z}, yard->GetFootprint()) == 0.0f;
        }
    }
    EXPECT_TRUE(finished);
    EXPECT_GT(progressWhileBarred, 0.5f) << "built while its footprint bars movers";
    EXPECT_TRUE(barred());
    EXPECT_FALSE(builderOnSite) << "the builders keep off its footprint";
    EXPECT_EQ(m_world->GetStampedBuildingCount(), 1u);
    EXPECT_EQ(m_codes.Count(GameEventSys::GE_PlanStructureFinished), 1u);
}

TEST_F(ConstructionWorld, APlanIsBuiltFromItsNearerEnd)
{
    struct Case
    {
        float squadX;
        bool inOrder;
        uint32_t firstItem;
    };
    // A fence of three yards at x = -16, 0 and 16 (each 16 m wide): from the west the first
    // item is nearest, from the east the last one.
    for (const Case& c : {Case{-31.0f, true, 0u}, Case{28.0f, false, 2u}})
    {
        SCOPED_TRACE(c.squadX);
        Squad* squad = Engineers(2, c.squadX, 20.0f);
        Order(*squad, 1, {-16.0f, 0.0f, 20.0f}, {16.0f, 0.0f, 20.0f});
        const ConstructionPlan* plan = OnlyPlan(kVendrake);
        ASSERT_NE(plan, nullptr);
        ASSERT_EQ(plan->structurePlans.size(), 3u);
        Step();
        ASSERT_EQ(RunningState(*squad), SSID_Construction);
        EXPECT_EQ(StateOf(*squad).IsInOrder(), c.inOrder);
        EXPECT_EQ(StateOf(*squad).GetItemHandle(), c.firstItem);
        EXPECT_EQ(StateOf(*squad).GetPlanHandle(), plan->constructionHandle);
        TearDown();
        SetUp();
    }
}

TEST_F(ConstructionWorld, AnotherPlayersPlanIsRefused)
{
    Squad* ours = Engineers(2, -20.0f, -20.0f);
    const auto planOf = [this](uint32_t player, const Squad* builder)
    {
        return Player(player).GetConstructionPlans().CreatePlan(
            0, *Group(kYard), {0.0f, 0.0f, 10.0f}, {0.0f, 0.0f, 20.0f}, true, builder);
    };
    const uint32_t theirs = planOf(kOrdovar, nullptr);
    const uint32_t mine = planOf(kVendrake, ours);
    ASSERT_NE(theirs, ConstructionPlan::kInvalidHandle);
    ASSERT_NE(mine, ConstructionPlan::kInvalidHandle);
    // Orders are taken or refused as they come, before the plans' update of the step.
    BuildPlan(*ours, theirs, kVendrake);
    EXPECT_NE(RunningState(*ours), SSID_Construction) << "none of our plans";
    // Nor may another player hand our squad our own plan.
    BuildPlan(*ours, mine, kOrdovar);
    EXPECT_NE(RunningState(*ours), SSID_Construction);
    BuildPlan(*ours, mine, kVendrake);
    EXPECT_EQ(RunningState(*ours), SSID_Construction);
}

TEST_F(ConstructionWorld, ASiteHeldByAThingThePlayerCannotMoveDropsTheItemWithARefund)
{
    Squad* squad = Engineers(2, -4.0f, 0.0f);
    Order(*squad, 0, {10.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 10.0f});
    const ResourceAmount paid = Player(kVendrake).GetResources();
    ASSERT_LT(paid.requisition, 5000.0f);
    // Something that is nobody's stands on the site after the order.
    SpawnAt("ebps\\neutral\\mending_post", Player::InvalidID, 10.0f, 0.5f);
    for (int tick = 0; tick < 200 && RunningState(*squad) == SSID_Construction; ++tick)
    {
        Step();
    }
    EXPECT_NE(RunningState(*squad), SSID_Construction);
    EXPECT_EQ(FindYard(), nullptr);
    EXPECT_GT(Player(kVendrake).GetResources().requisition, paid.requisition) << "refunded";
}

TEST_F(ConstructionWorld, FacingToleranceAndSelfBuildingStructures)
{
    // The yard stands on the building grid's cell centre (0.5, 8.5), straight ahead of the
    // member; its footprint's near edge is 2 m away.
    Squad* squad = Engineers(1, 0.5f, 0.0f);
    Entity* member = m_world->GetEntityFromID(squad->GetMemberIDs().front());
    const std::vector<Entity*> yards = PlaceStructuresNow(
        Player(kVendrake), 0, *Group(kYard), {0.0f, 0.0f, 8.0f}, {0.0f, 0.0f, 20.0f}, false);
    ASSERT_EQ(yards.size(), 1u);
    Entity* yard = yards.front();
    ASSERT_NEAR(yard->GetPosition().x, 0.5f, 1e-4f);
    ASSERT_TRUE(GetEntityConstructionExt(*yard)->IsConstructionInProgress());
    Target target;
    target.SetEntity(*yard);
    ConstructionFaceToState face;
    face.SetTarget(target);
    struct Case
    {
        float degrees;
        bool turns;
    };
    for (const Case& c : {Case{0.0f, false}, Case{4.0f, false}, Case{6.0f, true}})
    {
        const float radians = c.degrees * 0.017453292f;
        member->SetHeading({std::sin(radians), 0.0f, std::cos(radians)});
        EXPECT_EQ(face.HasWorkFor(*member), c.turns) << c.degrees;
    }
    ConstructionState build;
    build.SetStructure(yard);
    // The build radius is measured from the footprint, not from the centre 8.5 m away.
    for (const auto& [radius, builds] : {std::pair{10.0f, true}, {2.5f, true}, {1.5f, false}})
    {
        build.SetBuildRadius(radius);
        EXPECT_EQ(build.HasWorkFor(*member), builds) << radius;
    }
    build.SetBuildRadius(10.0f);
    GetEntityConstructionExt(*yard)->SwitchToSelfConstruction();
    EXPECT_FALSE(build.HasWorkFor(*member)) << "it builds itself";
}

TEST_F(ConstructionWorld, AStructureToldToStopWhileBuiltGoesOnBeingBuilt)
{
    const std::vector<Entity*> yards = PlaceStructuresNow(
        Player(kVendrake), 0, *Group(kYard), {0.0f, 0.0f, 8.0f}, {0.0f, 0.0f, 20.0f}, false);
    ASSERT_EQ(yards.size(), 1u);
    Entity* yard = yards.front();
    ConstructionExt& construction = *GetEntityConstructionExt(*yard);
    ASSERT_NE(yard->GetController()->IsStateActive(ESID_StructureBuilding), nullptr);
    construction.AddConstruction(yard, 30.0f);
    Step();
    const float left = construction.GetConstructionLeft();
    EXPECT_LT(left, static_cast<float>(construction.GetBuildTime()));
    WorldCommand stop(CMD_Stop, WorldCommand::PT_Immediate, kVendrake);
    stop.AddReceiver(WorldCommandReceiver::RT_Entity, yard->GetID());
    m_world->DoCommand(stop);
    Step();
    EXPECT_TRUE(construction.IsConstructionEnabled()) << "builders are not locked out";
    construction.AddConstruction(yard, 10.0f);
    Step();
    EXPECT_FLOAT_EQ(construction.GetConstructionLeft(), left - 10.0f);
}

// The drill yard brings a line squad ("on_construction_squad"): made with the structure, off
// the map while it is built, and standing beside it once it is finished.
TEST_F(ConstructionWorld, TheOnConstructionSquadWaitsForTheFinishedStructure)
{
    const std::vector<Entity*> yards = PlaceStructuresNow(
        Player(kVendrake), 0, *Group(kYard), {0.0f, 0.0f, 8.0f}, {0.0f, 0.0f, 20.0f}, false);
    ASSERT_EQ(yards.size(), 1u);
    ConstructionExt& construction = *GetEntityConstructionExt(*yards.front());
    Squad* squad = construction.GetOnConstructionSquad();
    ASSERT_NE(squad, nullptr);
    EXPECT_EQ(squad->GetBlueprint(), Group("sbps\\vendrake\\ember_line"));
    EXPECT_EQ(squad->GetOwnerID(), kVendrake);
    ASSERT_GT(squad->GetMemberCount(), 0u);
    EXPECT_TRUE(GetSquadMembers(squad, true).empty()) << "not on the map yet";
    construction.AddConstruction(yards.front(), construction.GetConstructionLeft() + 1.0f);
    Step();
    EXPECT_FALSE(construction.HasConstructionLeft());
    const std::vector<Entity*> placed = GetSquadMembers(squad, true);
    EXPECT_EQ(placed.size(), squad->GetMemberCount());
    for (const Entity* member : placed)
    {
        EXPECT_LT(DistanceSqr2D(member->GetPosition(), yards.front()->GetPosition()),
                  30.0f * 30.0f);
    }
}

// The world's rules with no way anywhere: the pathfinder finds no member a route to its leader.
class WalledInRules : public ModWorldRules
{
public:
    bool IsPathReachable(const Entity&, const Math::Vector3f&, float, int32_t) const override
    {
        return false;
    }
};

// When the state ends, members with no way to their leader are put at its position; members
// that can walk there stay where they stand.
TEST_F(ConstructionWorld, FinishingGathersMembersWithNoWayToTheLeader)
{
    WalledInRules walledIn;
    for (const bool reachable : {true, false})
    {
        SCOPED_TRACE(reachable);
        if (!reachable)
        {
            ModMatchRules::SetInstance(&walledIn);
        }
        Squad* squad = Engineers(2, -20.0f, -20.0f);
        const uint32_t handle = Player(kVendrake).GetConstructionPlans().CreatePlan(
            0, *Group(kYard), {0.0f, 0.0f, 10.0f}, {0.0f, 0.0f, 20.0f}, true, squad);
        BuildPlan(*squad, handle, kVendrake);
        ASSERT_EQ(RunningState(*squad), SSID_Construction);
        Step();
        // The plan goes: the state finds nothing more to do and ends.
        Player(kVendrake).GetConstructionPlans().CancelStructurePlan(handle, 0);
        for (int tick = 0; tick < 20 && RunningState(*squad) == SSID_Construction; ++tick)
        {
            Step();
        }
        ASSERT_NE(RunningState(*squad), SSID_Construction);
        EXPECT_EQ(m_codes.Count(GameEventSys::GE_StructureRefunded), 1u);
        const Entity* leader = FindLeaderEntityInGroup(*squad);
        ASSERT_NE(leader, nullptr);
        const Entity* other = m_world->GetEntityFromID(squad->GetMemberIDs().back());
        EXPECT_EQ(DistanceSqr2D(other->GetPosition(), leader->GetPosition()) < 0.01f, !reachable);
        ModMatchRules::SetInstance(nullptr);
        TearDown();
        SetUp();
    }
}
}  // namespace

namespace
{
// Completing a structure gives its owner the blueprint's gift and, for a "retreat_target", makes
// it the owner's preferred retreat target; a structure finished silently gives neither.
TEST_F(ConstructionWorld, AFinishedStructureGivesItsGiftAndBecomesItsOwnersRetreatTarget)
{
    auto& classes = const_cast<FamilyTable&>(
        FamilyManager::Instance()->GetFamily(FamilyManager::kTypeUnitClass));
    classes.typeNames.push_back("retreat_target");
    const auto retreatType = static_cast<int32_t>(classes.typeNames.size() - 1);
    auto& type = const_cast<TypeExtInfo&>(*QueryTypeExtInfo(*Group(kYard)));
    type.unitTypes.push_back(retreatType);
    const_cast<ConstructionExtInfo&>(*QueryConstructionExtInfo(*Group(kYard))).gift = {30.0f, 20.0f,
                                                                                       0.0f, 0.0f};
    ModPlayer& player = Player(kVendrake);
    for (const bool silent : {false, true})
    {
        SCOPED_TRACE(silent);
        player.GetRetreatTarget().Reset();
        const float x = silent ? -20.0f : 0.0f;
        const std::vector<Entity*> yards =
            PlaceStructuresNow(player, 0, *Group(kYard), {x, 0.0f, 8.0f}, {x, 0.0f, 20.0f}, false);
        ASSERT_EQ(yards.size(), 1u);
        player.SetResources({100.0f, 100.0f, 0.0f, 0.0f});
        const ResourceAmount before = player.GetResources();
        ConstructionExt& construction = *GetEntityConstructionExt(*yards.front());
        if (silent)
        {
            construction.CompleteNow();
        }
        else
        {
            construction.AddConstruction(yards.front(), construction.GetConstructionLeft() + 1.0f);
        }
        Step();
        ASSERT_FALSE(construction.HasConstructionLeft());
        const ResourceAmount after = player.GetResources();
        EXPECT_FLOAT_EQ(after.requisition - before.requisition, silent ? 0.0f : 30.0f);
        EXPECT_FLOAT_EQ(after.power - before.power, silent ? 0.0f : 20.0f);
        EXPECT_EQ(player.GetRetreatTarget().GetEntity(), silent ? nullptr : yards.front());
    }
    type.unitTypes.pop_back();
    classes.typeNames.pop_back();
}
// A structure ordered without a squad onto a strategic point the player holds: placed within
// the point's add-on build radius, paid, and tied to the point as its add-on and its
// construction (the enemy may not take the point meanwhile); finished, it secures the point.
// An order onto a point that already holds a structure, onto a point out of reach, or onto an
// entity that is no point places nothing.
TEST_F(ConstructionWorld, AStructureOrderedOntoAPointIsTiedToItAndSecuresItOnceBuilt)
{
    m_world->GetAlliance().SetPlayerTeam(&Player(kVendrake), 0);
    m_world->GetAlliance().SetPlayerTeam(&Player(kOrdovar), 1);
    Entity* pointEntity =
        SpawnAt("ebps\\neutral\\strategic_point", Player::InvalidID, -20.0f, -20.0f);
    StrategicPointExt* point = GetEntityStrategicPointExt(pointEntity);
    ASSERT_NE(point, nullptr);
    point->InstantCapture(&Player(kVendrake));
    ASSERT_EQ(point->GetCaptureState(), StrategicPointExt::CS_Captured);
    Entity* rifleman = SpawnAt(kRifleman, kVendrake, 20.0f, -20.0f);
    auto order = [&](const Entity* target, float x, float z)
    {
        ModPlayer& player = Player(kVendrake);
        std::unique_ptr<WorldCommand> command =
            WorldDoCommandPlayer(PCMD_ConstructStructure, false, &player, player);
        StructurePlacementData data;
        data.blueprintID = Group(kYard)->GetID();
        data.position = {x, 0.0f, z};
        data.heading = {x, 0.0f, z + 10.0f};
        data.entity = ConstEntityPointer(target);
        ASSERT_TRUE(PackCustomData(*command, data, CustomDataKind::StructurePlacementData));
        m_world->DoCommand(*command);
    };
    order(pointEntity, 20.0f, 20.0f);  // 57 m from the point: beyond its radius of 30
    order(rifleman, -8.0f, -20.0f);    // not a strategic point
    EXPECT_EQ(FindYard(), nullptr);

    const float before = Player(kVendrake).GetResources().requisition;
    order(pointEntity, -8.0f, -20.0f);
    Entity* yard = FindYard();
    ASSERT_NE(yard, nullptr);
    // The yard's 250 and the four riflemen (40 each) of the line its construction brings.
    EXPECT_FLOAT_EQ(Player(kVendrake).GetResources().requisition, before - 410.0f);
    ConstructionExt& construction = *GetEntityConstructionExt(*yard);
    EXPECT_EQ(construction.GetTiedEntity(), pointEntity);
    EXPECT_EQ(point->GetAddonIDs(), std::vector<uint32_t>{yard->GetID()});
    EXPECT_EQ(point->GetConstructionIDs(), std::vector<uint32_t>{yard->GetID()});
    EXPECT_FALSE(point->CanCapture(false, &Player(kOrdovar)));
    order(pointEntity, -20.0f, -8.0f);  // the point holds a structure already
    size_t yards = 0;
    for (const Entity* entity : m_world->GetEntitiesInIdOrder())
    {
        yards += entity->GetBlueprint() == Group(kYard) ? 1u : 0u;
    }
    EXPECT_EQ(yards, 1u);

    construction.AddConstruction(yard, construction.GetConstructionLeft() + 1.0f);
    Step();
    Step();
    EXPECT_EQ(point->GetCaptureState(), StrategicPointExt::CS_Secured);
    EXPECT_EQ(point->GetSecureEntityIDs(), std::vector<uint32_t>{yard->GetID()});
    EXPECT_TRUE(point->GetConstructionIDs().empty());
}
}  // namespace

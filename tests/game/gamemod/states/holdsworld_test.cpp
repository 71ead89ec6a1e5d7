// Garrisons and transports in motion, in one small match of two players: a squad of four
// carbines walks into a bunker with two windows (shooting at the enemy's squad in front as soon
// as it comes within range); the combat slot manager seats two of them at the windows, from where
// they shoot at that squad on an attack order, while the other two wait inside in limbo; an
// unload order with stagger 5 brings all four out through the back door, 5 ticks apart, toward
// formation spots; the last one out stops just past the door and fights the raiders (the first
// test says why). Two squads board a truck, the truck drives off with them, an
// unload order lets the first squad out and a stop order ends the unload with the second still
// aboard. A repair station's engineer walks to a damaged vehicle of its player, repairs it and
// goes back to idle. A vehicle sent out of control runs at the target marker beside its path and
// dies at the end of its run. The squads that board, the engineer and the runner move with ground
// dynamics over the pathfinder's maps; the truck and the raiders keep the plain movers of the hold
// tests. Orders go through the simulation controller (CommandInterface) and the echo strategy; the
// out-of-control action is the only event started between frames, at the same frame in recording
// and in playback. Positions, slots, hit points
// and states are golden at fixed ticks; two runs give the same checksums and draws, and the replay
// plays back without a checksum error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../ground/groundworld.h"
#include "../simulation/combatblueprints.h"
#include "engine/corvane/command/customdatarecord.h"
#include "engine/corvane/command/singletargetdata.h"
#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/randomdrawtally.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/state/basestate.h"
#include "engine/filesystem/filepath.h"
#include "engine/util/crc/crcblock.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/actions/outofcontrolaction.h"
#include "game/gamemod/simulation/customdata/commandrecords.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/holdableext.h"
#include "game/gamemod/simulation/extensions/holdext.h"
#include "game/gamemod/simulation/extensions/repairengineerext.h"
#include "game/gamemod/simulation/extensions/repairstationext.h"
#include "game/gamemod/simulation/hold/combathold.h"
#include "game/gamemod/simulation/hold/combatslotmanager.h"
#include "game/gamemod/simulation/hold/hold.h"
#include "game/gamemod/simulation/hold/holdslot.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/costextinfo.h"
#include "game/gamemod/simulation/propertybags/extremedeathextinfo.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/healthextinfo.h"
#include "game/gamemod/simulation/propertybags/holdextinfo.h"
#include "game/gamemod/simulation/propertybags/markerextinfo.h"
#include "game/gamemod/simulation/propertybags/ooctargetextinfo.h"
#include "game/gamemod/simulation/propertybags/repairengineerextinfo.h"
#include "game/gamemod/simulation/propertybags/repairstationextinfo.h"
#include "game/gamemod/simulation/propertybags/squadholdableextinfo.h"
#include "game/gamemod/simulation/propertybags/structureextinfo.h"
#include "game/gamemod/simulation/propertybags/typeextinfo.h"
#include "game/gamemod/simulation/states/squadstateunload.h"
#include "game/gamemod/simulation/states/stategarrison.h"
#include "game/gamemod/simulation/states/stateids.h"
#include "game/gamemod/simulation/states/staterepairengineer.h"
#include "game/gamemod/simulation/states/unloadstate.h"
#include "game/gameobj/controllermatch.h"
#include "game/gameobj/goldensnapshot.h"
#include "game/gameobj/replaytestsupport.h"
#include "support/tempfolder.h"

namespace
{
using namespace replaytest;
using simtest::kEnemy;
using simtest::kPlayerA;

constexpr int kFrames = 320;
constexpr int kSnapshotFrames[] = {60, 140, 200, 260, 320};
// The orders' frames.
constexpr int kUnloadBunkerFrame = 150;
constexpr int kDriveFrame = 60;
constexpr int kUnloadTruckFrame = 140;
constexpr int kStopTruckFrame = 146;
constexpr int kOutOfControlFrame = 20;
constexpr int kFireFrame = 100;

template <class Bag>
void AddBag(const PropertyBagGroup* blueprint, std::unique_ptr<Bag> bag)
{
    const_cast<PropertyBagGroup&>(*blueprint).AddBag(Bag::kKey, std::move(bag));
}

SlotMarker Window(uint32_t index, float x, float z, bool entrance = false)
{
    SlotMarker marker;
    marker.index = index;
    marker.position = {x, 2.0f, z};
    marker.entrance = entrance;
    marker.fieldOfFire = 90;
    return marker;
}

class HoldsMatch
{
public:
    explicit HoldsMatch(uint32_t seed) : ground(128, 128)
    {
        families.Write("attributes.attr",
                       "attrib 1\ntype_unit_class = { \"infantry\", \"vehicle\" }\n");
        fs::FilePath::AddAlias("HoldsMatch", "folder", families.Path(), 0);
        EXPECT_TRUE(FamilyManager::Create("HoldsMatch:"));
        ground.Generate();
        EntityDynamicsFactory::SetGroundDynamicsEnabled(false);
        // Held members leave the pathfinding maps and come back, and the station's engineer
        // joins them when it is spawned, as in the game's world.
        World().followsPathfinding = true;
        World().SetRandomSeed(seed);
        MakeBlueprints();
        Place();
    }
    ~HoldsMatch()
    {
        World().DestroyWorld();
        FamilyManager::Destroy();
        fs::FilePath::RemoveAlias("HoldsMatch");
    }
    HoldsMatch(const HoldsMatch&) = delete;
    HoldsMatch& operator=(const HoldsMatch&) = delete;

    simtest::AlliedWorld& World() { return ground.sim.world; }
    const simtest::AlliedWorld& World() const { return ground.sim.world; }
    uint32_t Checksum() const
    {
        CRCBlock block;
        World().GetSyncToken(block);
        return block.GetCRCValue();
    }
    Entity* Member(const Squad* squad, size_t i) const
    {
        return World().GetEntityFromID(squad->GetMemberIDs()[i]);
    }
    HoldExt& BunkerHold() const { return *GetEntityHoldExt(bunker); }
    HoldExt& TruckHold() const { return *GetEntityHoldExt(Member(truck, 0)); }

    // What happens between frames: the one action of the match.
    void At(int frame)
    {
        if (frame == kOutOfControlFrame)
        {
            Entity* unit = Member(runner, 0);
            Target target;
            target.SetEntity(*unit);
            OutOfControlAction action;
            World().UnLockRandom();
            EXPECT_TRUE(action.CheckTarget(ConstOwnerPointer(unit), target));
            action.Execute(ConstOwnerPointer(unit), target, DefaultActionExecuteContext());
            World().LockRandom();
        }
    }

    // The unit tests' fixtures keep these alive for the world's life.
    testsupport::TempFolder families;
    simtest::TestWeaponBlueprints weapons;
    groundtest::GroundWorld ground;

    Entity* bunker = nullptr;
    Entity* station = nullptr;
    Entity* cart = nullptr;
    Entity* marker = nullptr;
    Squad* line = nullptr;      // the four that garrison the bunker
    Squad* boarders = nullptr;  // three aboard the truck, let out
    Squad* stayers = nullptr;   // two aboard the truck, still aboard when it is stopped
    Squad* truck = nullptr;     // the transport
    Squad* runner = nullptr;    // the vehicle sent out of control
    Squad* raiders = nullptr;   // the enemy in front of the bunker

private:
    void MakeBlueprints()
    {
        simtest::TestBlueprints& bp = ground.sim.blueprints;
        const PropertyBagGroup* carbine = weapons.Make("wbps\\carbine", 10.0f, 5, 30.0f);
        soldier = simtest::MakeCombatUnit(bp, "ebps\\soldier", 100.0f,
                                          {{simtest::TestWeaponBlueprints::Entry(carbine)}},
                                          nullptr, {"moving_ext"});
        Walker(soldier, 4.0f, 3.0f);
        bp.SetValue(soldier, "moving_ext", "acceleration", 20.0f);  // a walker speeds up
        raider = simtest::MakeCombatUnit(bp, "ebps\\raider", 1000.0f, {}, nullptr, {"moving_ext"});
        Walker(raider, 4.0f, 3.0f);
        lineBlueprint = bp.Make("sbps\\line",
                                {"squad_holdable_ext", "squad_loadout_ext", "squad_ui_ext",
                                 "squad_formation_ext", "squad_combat_behaviour_ext"},
                                1);
        auto holdable = std::make_unique<SquadHoldableExtInfo>();
        holdable->holdType = 0;
        AddBag(lineBlueprint, std::move(holdable));
        raidersBlueprint = bp.Make("sbps\\raiders",
                                   {"squad_loadout_ext", "squad_ui_ext", "squad_formation_ext",
                                    "squad_combat_behaviour_ext"},
                                   1);
        vehicleSquad = bp.Make("sbps\\vehicle",
                               {"squad_loadout_ext", "squad_ui_ext", "squad_formation_ext"}, 1);

        // The bunker: two windows at its front (z + 3), the door at its back.
        bunkerBlueprint =
            bp.Make("ebps\\bunker", {"hold_ext", "marker_ext", "structure_ext", "health_ext"});
        auto hold = std::make_unique<HoldExtInfo>();
        hold->acceptableTypes.push_back(0);
        hold->revertOwnership = false;
        hold->numSlots = 6;
        hold->angleOfFire = 120.0f;
        hold->angleOfFireCosine = 0.5f;
        AddBag(bunkerBlueprint, std::move(hold));
        auto markers = std::make_unique<MarkerExtInfo>();
        markers->slotMarkers = {Window(0, 0.0f, -3.0f, true), Window(1, -1.0f, 3.0f),
                                Window(2, 1.0f, 3.0f)};
        AddBag(bunkerBlueprint, std::move(markers));
        AddBag(bunkerBlueprint, std::make_unique<StructureExtInfo>());
        auto bunkerHealth = std::make_unique<HealthExtInfo>();
        bunkerHealth->hitpoints = 500.0f;
        AddBag(bunkerBlueprint, std::move(bunkerHealth));

        // The truck: room for 12, 5 m/s.
        truckBlueprint = bp.Make("ebps\\truck", {"hold_ext", "moving_ext", "health_ext"});
        Walker(truckBlueprint, 5.0f, 3.0f);
        auto cargo = std::make_unique<HoldExtInfo>();
        cargo->acceptableTypes.push_back(0);
        cargo->revertOwnership = false;
        cargo->numSlots = 12;
        AddBag(truckBlueprint, std::move(cargo));
        auto truckHealth = std::make_unique<HealthExtInfo>();
        truckHealth->hitpoints = 300.0f;
        AddBag(truckBlueprint, std::move(truckHealth));

        // The repair station with one engineer, and a cart that can be repaired.
        mender = bp.Make("ebps\\mender", {"repair_engineer_ext", "moving_ext"});
        Walker(mender, 4.0f, 3.0f);
        auto rate = std::make_unique<RepairEngineerExtInfo>();
        rate->repairRate = 5.0f;
        AddBag(mender, std::move(rate));
        stationBlueprint = bp.Make("ebps\\depot", {"repair_station_ext", "cost_ext"});
        auto crew = std::make_unique<RepairStationExtInfo>();
        crew->numberOfEngineers = 1;
        crew->repairRadius = 20.0f;
        crew->engineerBlueprint = mender;
        AddBag(stationBlueprint, std::move(crew));
        auto cost = std::make_unique<CostExtInfo>();
        cost->time = 20;
        AddBag(stationBlueprint, std::move(cost));
        cartBlueprint = simtest::MakeCombatUnit(bp, "ebps\\cart", 100.0f, {},
                                                [](HealthExtInfo& info) { info.canRepair = true; });
        auto type = std::make_unique<TypeExtInfo>();
        type->unitTypes.push_back(1);  // "vehicle"
        AddBag(cartBlueprint, std::move(type));

        // The runner: 5 m/s turning 1 rad/s, its own out-of-control values; a target marker.
        runnerBlueprint =
            bp.Make("ebps\\runner", {"moving_ext", "health_ext", "extreme_death_ext"});
        Walker(runnerBlueprint, 5.0f, 1.0f);
        bp.SetValue(runnerBlueprint, "moving_ext", "acceleration", 50.0f);
        auto runnerHealth = std::make_unique<HealthExtInfo>();
        runnerHealth->hitpoints = 100.0f;
        AddBag(runnerBlueprint, std::move(runnerHealth));
        auto death = std::make_unique<ExtremeDeathExtInfo>();
        death->hasCustomOOCInfo = true;
        death->customOOCInfo.minDistance = 10.0f;
        death->customOOCInfo.maxDistance = 25.0f;
        death->customOOCInfo.maxTurnAngle = 1.5707964f;
        death->customOOCInfo.lowestSpeedFromTurnAllowed = 0.5f;
        death->minOOCTime = 0;
        AddBag(runnerBlueprint, std::move(death));
        markerBlueprint = bp.Make("ebps\\ooc_marker", {"ooc_target_ext"});
        AddBag(markerBlueprint, std::make_unique<OOCTargetExtInfo>());
    }
    void Walker(const PropertyBagGroup* blueprint, float speed, float rotation)
    {
        ground.sim.blueprints.SetValue(blueprint, "moving_ext", "speed_max", speed);
        ground.sim.blueprints.SetValue(blueprint, "moving_ext", "rotation_rate", rotation);
    }
    Squad* MakeSquad(const PropertyBagGroup* squadBlueprint, const PropertyBagGroup* member,
                     uint32_t owner, int count, float x, float z)
    {
        Squad* squad = World().CreateSquad(squadBlueprint, owner);
        for (int i = 0; i < count; ++i)
        {
            Entity* entity = ground.sim.Spawn(member, owner, x + 2.0f * static_cast<float>(i), z);
            squad->AddEntity(*entity);
            entity->GetController()->RefreshStateProcessingRequired();
        }
        squad->GetController()->RefreshStateProcessingRequired();
        return squad;
    }
    void Place()
    {
        bunker = ground.sim.Spawn(bunkerBlueprint, kPlayerA, -30.0f, 0.0f);
        EntityDynamicsFactory::SetGroundDynamicsEnabled(true);
        line = MakeSquad(lineBlueprint, soldier, kPlayerA, 4, -33.0f, -14.0f);
        EntityDynamicsFactory::SetGroundDynamicsEnabled(false);
        raiders = MakeSquad(raidersBlueprint, raider, kEnemy, 2, -31.0f, 26.0f);
        truck = MakeSquad(vehicleSquad, truckBlueprint, kPlayerA, 1, 20.0f, -20.0f);
        Member(truck, 0)->SetHeading({0.0f, 0.0f, 1.0f});
        EntityDynamicsFactory::SetGroundDynamicsEnabled(true);
        boarders = MakeSquad(lineBlueprint, soldier, kPlayerA, 3, 14.0f, -28.0f);
        stayers = MakeSquad(lineBlueprint, soldier, kPlayerA, 2, 24.0f, -28.0f);
        EntityDynamicsFactory::SetGroundDynamicsEnabled(false);
        station = ground.sim.Spawn(stationBlueprint, kPlayerA, 30.0f, 30.0f);
        cart = ground.sim.Spawn(cartBlueprint, kPlayerA, 38.0f, 30.0f);
        dynamic_cast<HealthExt*>(cart->GetController()->QI(EXTID_Health))->SetHealth(40.0f);
        // The runner, and the engineer the station makes on its first step, on ground dynamics
        // too.
        EntityDynamicsFactory::SetGroundDynamicsEnabled(true);
        runner = MakeSquad(vehicleSquad, runnerBlueprint, kPlayerA, 1, -45.0f, -45.0f);
        Member(runner, 0)->SetHeading({1.0f, 0.0f, 0.0f});
        marker = ground.sim.Spawn(markerBlueprint, kEnemy, -26.0f, -39.0f);
    }

    const PropertyBagGroup* soldier = nullptr;
    const PropertyBagGroup* raider = nullptr;
    const PropertyBagGroup* lineBlueprint = nullptr;
    const PropertyBagGroup* raidersBlueprint = nullptr;
    const PropertyBagGroup* vehicleSquad = nullptr;
    const PropertyBagGroup* bunkerBlueprint = nullptr;
    const PropertyBagGroup* truckBlueprint = nullptr;
    const PropertyBagGroup* mender = nullptr;
    const PropertyBagGroup* stationBlueprint = nullptr;
    const PropertyBagGroup* cartBlueprint = nullptr;
    const PropertyBagGroup* runnerBlueprint = nullptr;
    const PropertyBagGroup* markerBlueprint = nullptr;
};

std::unique_ptr<WorldCommand> SquadOrder(HoldsMatch& match, const Squad& squad, uint32_t id,
                                         const Target* target)
{
    std::unique_ptr<WorldCommand> command =
        WorldDoCommandSquad(id, false, match.World().GetPlayerFromID(squad.GetOwnerID()), squad);
    if (target != nullptr)
    {
        EXPECT_TRUE(SingleTargetData(*target).Write(*command));
    }
    return command;
}

void IssueOrders(HoldsMatch& match, CommandInterface& commands, int frame)
{
    if (frame == 1)
    {
        Target bunker;
        bunker.SetEntity(*match.bunker);
        commands.DoCommand(SquadOrder(match, *match.line, SCMD_Load, &bunker));
        Target truck;
        truck.SetEntity(*match.Member(match.truck, 0));
        commands.DoCommand(SquadOrder(match, *match.boarders, SCMD_Load, &truck));
        commands.DoCommand(SquadOrder(match, *match.stayers, SCMD_Load, &truck));
        // The runner gets going east, toward the marker's side.
        Target east;
        east.SetPosition({0.0f, 0.0f, -45.0f});
        commands.DoCommand(SquadOrder(match, *match.runner, SCMD_Move, &east));
    }
    if (frame == kFireFrame)
    {
        // From the windows at the raiders in front.
        Target raiders;
        raiders.SetSquad(*match.raiders);
        commands.DoCommand(SquadOrder(match, *match.line, SCMD_Attack, &raiders));
    }
    if (frame == kDriveFrame)
    {
        Target north;
        north.SetPosition({20.0f, 0.0f, 10.0f});
        commands.DoCommand(SquadOrder(match, *match.truck, SCMD_Move, &north));
    }
    if (frame == kUnloadTruckFrame)
    {
        commands.DoCommand(SquadOrder(match, *match.truck, SCMD_UnloadSquads, nullptr));
    }
    if (frame == kStopTruckFrame)
    {
        commands.DoCommand(SquadOrder(match, *match.truck, SCMD_Stop, nullptr));
    }
    if (frame == kUnloadBunkerFrame)
    {
        std::unique_ptr<WorldCommand> command =
            SquadOrder(match, *match.line, SCMD_Unload, nullptr);
        UnloadData unload;
        unload.pointA = {-30.0f, 0.0f, -3.0f};
        unload.pointB = {-30.0f, 0.0f, -5.0f};
        unload.destination = {-30.0f, 0.0f, -14.0f};
        unload.staggerTicks = 5;
        EXPECT_TRUE(PackCustomData(*command, unload));
        commands.DoCommand(std::move(command));
    }
}

int32_t SquadStateOf(const Squad* squad)
{
    const BaseState* state = squad->GetController()->GetStateProcessor().GetCurrentState();
    return state != nullptr ? state->GetStateID() : -1;
}

// The tracked entities: the line, the boarders, the stayers, the truck, the raiders, the cart,
// the runner, the engineer (when there is one).
std::vector<uint32_t> Tracked(const HoldsMatch& match)
{
    std::vector<uint32_t> ids;
    for (const Squad* squad :
         {match.line, match.boarders, match.stayers, match.truck, match.raiders})
    {
        ids.insert(ids.end(), squad->GetMemberIDs().begin(), squad->GetMemberIDs().end());
    }
    ids.push_back(match.cart->GetID());
    return ids;
}

// The tracked entities' positions and hit points; as states the squads' states, then the line's
// garrison states and slots, then the engineer's state.
Snapshot TakeSnapshot(const HoldsMatch& match, uint32_t runnerID)
{
    Snapshot snapshot;
    std::vector<uint32_t> ids = Tracked(match);
    ids.push_back(runnerID);
    const std::vector<Entity*> engineers = RepairStationExt::Of(*match.station)->GetEngineers();
    ids.push_back(engineers.empty() ? 0u : engineers.front()->GetID());
    for (uint32_t id : ids)
    {
        const Entity* entity = match.World().GetEntityFromID(id);
        if (entity == nullptr)
        {
            snapshot.positions.emplace_back(999.0f, 999.0f);
            snapshot.hitPoints.push_back(-1);
            continue;
        }
        snapshot.positions.emplace_back(entity->GetPosition().x, entity->GetPosition().z);
        const auto* health =
            dynamic_cast<const HealthExt*>(entity->GetController()->QI(EXTID_Health));
        snapshot.hitPoints.push_back(
            health != nullptr ? static_cast<int32_t>(std::lround(health->GetHealth())) : -1);
    }
    for (const Squad* squad : {match.line, match.boarders, match.stayers, match.truck})
    {
        snapshot.states.push_back(SquadStateOf(squad));
    }
    for (uint32_t id : match.line->GetMemberIDs())
    {
        const Entity* member = match.World().GetEntityFromID(id);
        const StateGarrison* garrison = StateGarrison::Of(member);
        snapshot.states.push_back(garrison != nullptr ? garrison->GetLastKnownState() : -1);
        const HoldableExt* holdable = GetHoldableExt(member);
        const HoldSlot* slot = holdable != nullptr ? holdable->GetSlot() : nullptr;
        snapshot.states.push_back(slot != nullptr ? slot->GetSlotID() : -1);
    }
    const BaseState* engineerState =
        engineers.empty() ? nullptr
                          : engineers.front()->GetController()->QIState(ESID_RepairEngineer);
    snapshot.states.push_back(engineerState != nullptr && engineerState->IsActive()
                                  ? engineerState->GetCurrentState()
                                  : -1);
    return snapshot;
}

struct MatchRun
{
    std::vector<uint32_t> checksums;
    std::vector<uint32_t> draws;
    RandomDrawTally drawsByTag;  // the whole match's draws, by four-letter id
    std::vector<Snapshot> snapshots;
    // Seen during the match.
    bool lineHeld = false;
    size_t mostSeated = 0;
    bool limboSeen = false;
    bool raidersHit = false;
    bool truckCarried = false;  // both squads aboard while the truck moved
    std::vector<int32_t> unloadDelays;
    std::vector<int32_t> truckStates;  // just before and at the stop order
    std::vector<bool> aboard;          // the boarders and the stayers, at the end
    bool cartRepaired = false;
    bool engineerIdleAfterRepair = false;
    int32_t runnerDiedAt = -1;
    size_t syncErrors = 0;
};

void Observe(const HoldsMatch& match, int frame, uint32_t runnerID, MatchRun& run)
{
    run.checksums.push_back(match.Checksum());
    run.draws.push_back(match.World().GetRandomDrawCount());
    for (int at : kSnapshotFrames)
    {
        if (frame == at)
        {
            run.snapshots.push_back(TakeSnapshot(match, runnerID));
        }
    }
    run.lineHeld |= match.BunkerHold().IsSquadHeld(*match.line);
    const CombatHold::CombatSlotManager& manager =
        match.BunkerHold().GetHold().GetCombatHold().GetSlotManager();
    run.mostSeated = std::max(run.mostSeated, manager.GetOccupiedSlots().size());
    for (uint32_t id : match.line->GetMemberIDs())
    {
        const StateGarrison* garrison = StateGarrison::Of(match.World().GetEntityFromID(id));
        run.limboSeen |= garrison != nullptr &&
                         garrison->GetLastKnownState() == StateGarrison::STATE_LIMBO &&
                         frame > kUnloadBunkerFrame;
    }
    for (uint32_t id : match.raiders->GetMemberIDs())
    {
        const Entity* raider = match.World().GetEntityFromID(id);
        const auto* health =
            dynamic_cast<const HealthExt*>(raider->GetController()->QI(EXTID_Health));
        run.raidersHit |= health != nullptr && health->GetHealth() < 1000.0f;
    }
    if (frame > kDriveFrame && frame < kUnloadTruckFrame)
    {
        const Entity* vehicle = match.Member(match.truck, 0);
        run.truckCarried |= match.TruckHold().IsSquadHeld(*match.boarders) &&
                            match.TruckHold().IsSquadHeld(*match.stayers) &&
                            vehicle->GetPosition().z > -15.0f;
    }
    if (const auto* unload = dynamic_cast<const SquadStateUnload*>(
            match.line->GetController()->QIState(SquadStateUnload::kStateID));
        unload != nullptr && !unload->GetUnloadState().GetOrderedDelays().empty())
    {
        run.unloadDelays = unload->GetUnloadState().GetOrderedDelays();
    }
    if (frame == kStopTruckFrame - 1 || frame == kStopTruckFrame)
    {
        run.truckStates.push_back(SquadStateOf(match.truck));
    }
    run.aboard = {match.TruckHold().IsSquadHeld(*match.boarders),
                  match.TruckHold().IsSquadHeld(*match.stayers)};
    const auto* cartHealth =
        dynamic_cast<const HealthExt*>(match.cart->GetController()->QI(EXTID_Health));
    const bool repaired = cartHealth->GetHealth() >= 100.0f;
    if (repaired && !run.cartRepaired)
    {
        run.cartRepaired = true;
    }
    const std::vector<Entity*> engineers = RepairStationExt::Of(*match.station)->GetEngineers();
    if (run.cartRepaired && !engineers.empty())
    {
        const BaseState* state = engineers.front()->GetController()->QIState(ESID_RepairEngineer);
        run.engineerIdleAfterRepair |=
            state != nullptr && state->IsActive() &&
            state->GetCurrentState() == StateRepairEngineer::STATE_IDLING;
    }
    const Entity* unit = match.World().GetEntityFromID(runnerID);
    if (run.runnerDiedAt < 0 && (unit == nullptr || !unit->HasEntityFlag(Entity::EF_Alive)))
    {
        run.runnerDiedAt = frame;
    }
}

MatchRun RecordMatch(GameRecorder* recorder, const GameInfo& info)
{
    HoldsMatch match(info.GetRandomSeed());
    MatchRun run;
    SetRandomDrawTally(match.World(), &run.drawsByTag);
    const uint32_t runnerID = match.runner->GetMemberIDs().front();
    run.syncErrors = RecordThroughController(
        recorder, info, kFrames,
        [&](CommandInterface& commands, int frame) { IssueOrders(match, commands, frame); },
        [&](int frame) { Observe(match, frame, runnerID, run); },
        [&](int frame) { match.At(frame); });
    SetRandomDrawTally(match.World(), nullptr);
    return run;
}

MatchRun PlayMatch(GameRecorder& recorder, const GameInfo& info)
{
    HoldsMatch match(info.GetRandomSeed());
    MatchRun run;
    SetRandomDrawTally(match.World(), &run.drawsByTag);
    const uint32_t runnerID = match.runner->GetMemberIDs().front();
    run.syncErrors = PlayThroughController(
        recorder, info, kFrames, [&](int frame) { Observe(match, frame, runnerID, run); },
        [&](int frame) { match.At(frame); });
    SetRandomDrawTally(match.World(), nullptr);
    return run;
}

const std::vector<Snapshot>& Goldens()
{
    static const std::vector<Snapshot> s_goldens = {
        {{{-30.0000f, 2.0000f},
          {-32.4963f, -0.4609f},
          {-28.5648f, -1.1981f},
          {-34.8306f, -2.0581f},
          {20.5000f, -21.5000f},
          {17.6788f, -20.7015f},
          {20.7015f, -23.3212f},
          {20.5000f, -20.5000f},
          {21.1167f, -23.4334f},
          {20.0000f, -20.0000f},
          {-31.0000f, 26.0000f},
          {-29.0000f, 26.0000f},
          {38.0000f, 30.0000f},
          {999.0000f, 999.0000f},
          {33.7000f, 30.0000f}},
         {100, 100, 100, 100, 100, 100, 100, 100, 100, 50, 870, 970, 100, -1, -1},
         {7, 7, 7, 1, 0, -1, 0, -1, 0, -1, 0, -1, 0}},
        {{{-31.0000f, 3.0000f},
          {-29.0000f, 3.0000f},
          {-30.0000f, 0.0000f},
          {-30.0000f, 0.0000f},
          {20.0000f, 10.0000f},
          {20.0000f, 10.0000f},
          {20.0000f, 10.0000f},
          {20.0000f, 10.0000f},
          {20.0000f, 10.0000f},
          {20.0000f, 10.0000f},
          {-31.0000f, 26.0000f},
          {-29.0000f, 26.0000f},
          {38.0000f, 30.0000f},
          {999.0000f, 999.0000f},
          {30.0000f, 30.0000f}},
         {100, 100, 100, 100, 100, 100, 100, 100, 100, 50, 560, 930, 100, -1, -1},
         {3, 0, 8, 9, 8, 1, 8, 2, 7, -1, 7, -1, 1}},
        {{{-32.5000f, -13.5000f},
          {-30.5000f, -13.5000f},
          {-29.0025f, -10.5150f},
          {-29.4855f, -3.3087f},
          {20.0000f, 10.0000f},
          {20.0000f, 10.0000f},
          {20.0000f, 10.0000f},
          {26.5000f, 9.5000f},
          {26.5000f, 10.5000f},
          {20.0000f, 10.0000f},
          {-31.0000f, 26.0000f},
          {-29.0000f, 26.0000f},
          {38.0000f, 30.0000f},
          {999.0000f, 999.0000f},
          {30.0000f, 30.0000f}},
         {100, 100, 100, 100, 100, 100, 100, 100, 100, 50, 460, 860, 100, -1, -1},
         {0, 0, 0, 0, 0, -1, 0, -1, 0, -1, 0, -1, 1}},
        {{{-32.5000f, -13.5000f},
          {-30.5000f, -13.5000f},
          {-29.5000f, -13.5000f},
          {-29.4855f, -3.3087f},
          {20.0000f, 10.0000f},
          {20.0000f, 10.0000f},
          {20.0000f, 10.0000f},
          {26.5000f, 9.5000f},
          {26.5000f, 10.5000f},
          {20.0000f, 10.0000f},
          {-31.0000f, 26.0000f},
          {-29.0000f, 26.0000f},
          {38.0000f, 30.0000f},
          {999.0000f, 999.0000f},
          {30.0000f, 30.0000f}},
         {100, 100, 100, 100, 100, 100, 100, 100, 100, 50, 460, 760, 100, -1, -1},
         {0, 0, 0, 0, 0, -1, 0, -1, 0, -1, 0, -1, 1}},
        {{{-32.5000f, -13.5000f},
          {-30.5000f, -13.5000f},
          {-29.5000f, -13.5000f},
          {-29.4855f, -3.3087f},
          {20.0000f, 10.0000f},
          {20.0000f, 10.0000f},
          {20.0000f, 10.0000f},
          {26.5000f, 9.5000f},
          {26.5000f, 10.5000f},
          {20.0000f, 10.0000f},
          {-31.0000f, 26.0000f},
          {-29.0000f, 26.0000f},
          {38.0000f, 30.0000f},
          {999.0000f, 999.0000f},
          {30.0000f, 30.0000f}},
         {100, 100, 100, 100, 100, 100, 100, 100, 100, 50, 460, 650, 100, -1, -1},
         {0, 0, 0, 0, 0, -1, 0, -1, 0, -1, 0, -1, 1}},
    };
    return s_goldens;
}

class HoldsWorldTest : public ReplayTest
{
};

TEST_F(HoldsWorldTest, GarrisonsTransportsRepairAndARunawayMatchTheirGoldenTicks)
{
    const MatchRun run = RecordMatch(nullptr, SinglePlayerInfo());
    ASSERT_EQ(run.snapshots.size(), std::size(kSnapshotFrames));
    ExpectGoldens(run.snapshots, Goldens(), kSnapshotFrames);
    // The bunker: the four went in, two sat at the windows and shot at the raiders, and the
    // unload took them out through limbo to the formation spots behind the bunker.
    EXPECT_TRUE(run.lineHeld);
    EXPECT_EQ(run.mostSeated, 2u);
    EXPECT_TRUE(run.raidersHit);
    EXPECT_TRUE(run.limboSeen);
    EXPECT_EQ(run.unloadDelays, (std::vector<int32_t>{5, 10, 15, 20}))
        << "the i-th member out waits i x stagger";
    const Snapshot& last = run.snapshots.back();
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_LT(last.positions[i].second, -2.0f) << "out through the back: " << i;
    }
    for (size_t i = 0; i < 3; ++i)
    {
        // Each member walks on from the door while the others are still inside.
        EXPECT_NEAR(last.positions[i].second, -14.0f, 1.0f) << "at its formation spot: " << i;
    }
    // The last one out fights instead. Once it is out the squad names no hold any more, so its
    // unload ends and it goes idle while that member still walks from the door. The idle
    // squad's combat takes every member whose combat extension has a target and stops it where
    // it stands; this member's carbine found the raiders, within its 30 m, as soon as its
    // weapons came back on outside, and a stop order ends the walk of a member leaving a hold.
    // The three before it are beyond the carbines' range by then and walk on.
    const Snapshot& before = run.snapshots[std::size(kSnapshotFrames) - 2];
    EXPECT_GT(last.positions[3].second, -5.0f) << "stopped just past the door";
    EXPECT_LT(last.hitPoints[10] + last.hitPoints[11], before.hitPoints[10] + before.hitPoints[11])
        << "still shooting at the raiders";
    // The truck carried both squads while it drove and let them out; its stop order ended its
    // unload at once.
    EXPECT_TRUE(run.truckCarried);
    EXPECT_EQ(run.aboard, (std::vector<bool>{true, false}))
        << "the squad of two out first; the stop ends the unload with the three aboard";
    EXPECT_EQ(run.truckStates, (std::vector<int32_t>{SSID_HoldUnload, SSID_Idle}));
    // The engineer repaired the cart and went back to idle.
    EXPECT_TRUE(run.cartRepaired);
    EXPECT_TRUE(run.engineerIdleAfterRepair);
    // The runner died at the end of its run, after it had started.
    EXPECT_GT(run.runnerDiedAt, kOutOfControlFrame + 5);
}

TEST_F(HoldsWorldTest, TwoRunsGiveTheSameChecksumsAndDrawsAndTheReplayPlaysBack)
{
    const RecordedRuns<MatchRun> runs =
        RecordTwiceAndPlayBack(m_recorder, SinglePlayerInfo(), kFrames, &RecordMatch, &PlayMatch);
    ExpectSameChecksumsAndNoSyncErrors(runs);
    EXPECT_EQ(runs.again.draws, runs.recorded.draws);
    EXPECT_EQ(runs.again.drawsByTag, runs.recorded.drawsByTag);
    // The match draws for its garrisons ('DORK' for a window approach, 'CTHD' for a free slot)
    // and its runaway ('OOCT' per candidate, 'OOCI' for the pick), the same by tag in every run.
    for (const FourLetterID tag :
         {FourLetterID("DORK"), FourLetterID("CTHD"), FourLetterID("OOCT"), FourLetterID("OOCI")})
    {
        EXPECT_GT(runs.recorded.drawsByTag.count(tag.GetValue()), 0u) << tag.ToString();
    }
    EXPECT_EQ(runs.played.draws, runs.recorded.draws);
    EXPECT_EQ(runs.played.drawsByTag, runs.recorded.drawsByTag);
    EXPECT_EQ(runs.played.snapshots, runs.recorded.snapshots);
}
}  // namespace

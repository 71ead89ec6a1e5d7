// Squad plans in one small match of two players, with the sample data's plans and formation:
// a rifle squad ordered to attack runs its ranged plan (it waits, walks until it has line of
// fire, fires three times, shapes up in the default formation, fights from the finished step
// and begins the plan again on the same target); a weapon team ordered to attack runs its
// set-up plan (it runs to the cover spots of a wall near it, sets its gun up and fires); a
// melee squad ordered into melee runs its melee plan (each member waits a drawn delay, then
// they charge and strike through the melee sub-states); the enemy squad the rifle squad
// attacks, standing idle, answers through its idle retaliation plan; and a plan order naming
// no plan is refused, the attack going on. Orders go through the simulation controller
// (CommandInterface) and the echo strategy. Positions, hit points, states, each member's plan
// step and shots, and each squad's plan phase are golden at fixed ticks; two runs give the
// same checksums, draws and draws of every tag, and the replay plays back without a checksum
// error.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/corvane/command/customdatarecord.h"
#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/randomdrawtally.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/state/basestate.h"
#include "engine/util/crc/crcblock.h"
#include "game/gamemod/simulation/combatblueprints.h"
#include "game/gamemod/simulation/cover/coverspotmanager.h"
#include "game/gamemod/simulation/cover/terraincoverspots.h"
#include "game/gamemod/simulation/cover/worldcoverqueries.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/customdata/commandrecords.h"
#include "game/gamemod/simulation/events/modevents.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/meleeext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/plandatabase.h"
#include "game/gamemod/simulation/plans/planstatedelay.h"
#include "game/gamemod/simulation/plans/planstatemaleablemove.h"
#include "game/gamemod/simulation/plans/squadplanprocessor.h"
#include "game/gamemod/simulation/plans/squadplanstate.h"
#include "game/gamemod/simulation/plans/squadstateplan.h"
#include "game/gamemod/simulation/propertybags/meleeextinfo.h"
#include "game/gamemod/simulation/propertybags/objcoverextinfo.h"
#include "game/gamemod/simulation/propertybags/squadcombatbehaviourextinfo.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/states/squadstatecombat.h"
#include "game/gamemod/simulation/states/squadstatemelee.h"
#include "game/gamemod/simulation/states/stateids.h"
#include "game/gamemod/simulation/weapon/weaponhardpoint.h"
#include "game/gamemod/simulation/weapon/weaponrecord.h"
#include "game/gameobj/controllermatch.h"
#include "game/gameobj/goldensnapshot.h"
#include "game/gameobj/replaytestsupport.h"

namespace
{
using namespace replaytest;
using simtest::kEnemy;
using simtest::kPlayerA;
using simtest::PlanDatabase;
using simtest::TestWeaponBlueprints;

constexpr int kFrames = 300;
constexpr int kSnapshotFrames[] = {30, 80, 150, 220, 300};
constexpr int kRefusedPlanFrame = 40;  // the rifle squad is given a plan no blueprint has
constexpr int32_t kNoSuchPlan = 9999;

// The wall the weapon team takes cover at: half extents 2 by 0.5, between the team and its
// target.
constexpr float kWallX = 22.0f;
constexpr float kWallZ = -55.0f;
constexpr float kWallHalfX = 2.0f;
constexpr float kWallHalfZ = 0.5f;

// The sample data's squad plans and the formation the ranged plan shapes up in.
PlanDatabase::Plans SampleData()
{
    return {{"ember_volley", PlanDatabase::SampleFile("squad_plan/ember_volley.attr")},
            {"ember_setup", PlanDatabase::SampleFile("squad_plan/ember_setup.attr")},
            {"cinder_charge", PlanDatabase::SampleFile("squad_plan/cinder_charge.attr")},
            {"formation/default", PlanDatabase::SampleFile("formation/default.attr")}};
}

// Counts the shots of the hardpoints it is attached to.
struct ShotCounter final : ModEventObserver
{
    void OnModEvent(const ModEvent& event) override
    {
        shots += event.kind == ModEvent_WeaponFired ? 1 : 0;
    }
    int32_t shots = 0;
};

// Takes every cover spot, in the order found.
class AnySpot final : public CoverSpotManager::ComparePred
{
public:
    bool Score(const CoverSpot&, uint32_t, CoverSpotManager::Score&) const override { return true; }
    bool IsBetter(const CoverSpotManager::Score&, const CoverSpotManager::Score&) const override
    {
        return false;
    }
};

void TeamGun(WeaponBag& bag)
{
    bag.setupTime = 8;
    bag.teardownTime = 6;
    bag.setupRotationRate = -1.0f;
}

void Sword(WeaponBag& bag)
{
    bag.isMelee = true;
}

class PlanMatch
{
public:
    explicit PlanMatch(uint32_t seed)
        : database(SampleData()), cover([](const Math::Vector2f&) { return 255; })
    {
        EXPECT_TRUE(database.loaded);
        CoverSpotManager::Install(&cover);
        CoverQueries::Install(&coverQueries);
        World().SetRandomSeed(seed);
        // Every draw folds its tag into the control log.
        World().EnableControlLogging();
        World().GetCollisionSystem().SetPlayArea(256.0f, 256.0f);
        const PropertyBagGroup* rifle = weapons.Make("weapons\\rifle", 2.0f, 5, 25.0f);
        const PropertyBagGroup* gun = weapons.Make("weapons\\team_gun", 3.0f, 8, 35.0f, &TeamGun);
        const PropertyBagGroup* sword = weapons.Make("weapons\\sword", 4.0f, 6, 2.0f, &Sword);
        const PropertyBagGroup* rifleman = Unit("ebps\\rifleman", rifle, 25.0f, false);
        const PropertyBagGroup* crew = Unit("ebps\\crew", gun, 35.0f, false);
        const PropertyBagGroup* swordsman = Unit("ebps\\swordsman", sword, 2.0f, true);
        const PropertyBagGroup* dummy =
            simtest::MakeCombatUnit(sim.blueprints, "ebps\\dummy", 10000.0f, {});

        // The sample assault squads' three plans; the guards retaliate by the ranged plan.
        const PropertyBagGroup* assault = SquadBlueprint("sbps\\assault");
        auto plans = std::make_unique<SquadCombatBehaviourExtInfo>();
        plans->rangedAttackPlan = PlanDatabase::Group("ember_volley");
        plans->setupWeaponAttackPlan = PlanDatabase::Group("ember_setup");
        plans->meleePlan = PlanDatabase::Group("cinder_charge");
        const_cast<PropertyBagGroup&>(*assault).AddBag(SquadCombatBehaviourExtInfo::kKey,
                                                       std::move(plans));
        const PropertyBagGroup* guard = SquadBlueprint("sbps\\guard");
        auto retaliation = std::make_unique<SquadCombatBehaviourExtInfo>();
        retaliation->idleRetaliationPlan = PlanDatabase::Group("ember_volley");
        const_cast<PropertyBagGroup&>(*guard).AddBag(SquadCombatBehaviourExtInfo::kKey,
                                                     std::move(retaliation));
        const PropertyBagGroup* plain = SquadBlueprint("sbps\\plain");

        volley = MakeSquad(assault, rifleman, kPlayerA, 3, -62.0f, -40.0f);
        guards = MakeSquad(guard, rifleman, kEnemy, 3, -62.0f, 5.0f);
        team = MakeSquad(assault, crew, kPlayerA, 2, 20.0f, -60.0f);
        targets = MakeSquad(plain, dummy, kEnemy, 2, 20.0f, -28.0f);
        raiders = MakeSquad(assault, swordsman, kPlayerA, 3, 68.0f, 20.0f);
        brutes = MakeSquad(plain, swordsman, kEnemy, 3, 68.0f, 40.0f);
        PlaceWall();
        for (const Squad* squad : Squads())
        {
            for (uint32_t id : squad->GetMemberIDs())
            {
                ids.push_back(id);
            }
        }
        counters.resize(ids.size());
        for (size_t i = 0; i < ids.size(); ++i)
        {
            const CombatExt* combat = CombatExt::Of(*World().GetEntityFromID(ids[i]));
            for (size_t h = 0; combat != nullptr && h < combat->GetHardpointCount(); ++h)
            {
                combat->FindHardpoint(static_cast<int32_t>(h))
                    ->AttachModObserver(&counters[i], ModEvent_WeaponFired);
            }
        }
    }
    ~PlanMatch()
    {
        CoverQueries::Install(nullptr);
        CoverSpotManager::Install(nullptr);
    }
    PlanMatch(const PlanMatch&) = delete;
    PlanMatch& operator=(const PlanMatch&) = delete;

    simtest::AlliedWorld& World() { return sim.world; }
    const simtest::AlliedWorld& World() const { return sim.world; }
    uint32_t Checksum() const
    {
        CRCBlock block;
        World().GetSyncToken(block);
        return block.GetCRCValue();
    }
    std::vector<const Squad*> Squads() const
    {
        return {volley, guards, team, targets, raiders, brutes};
    }
    const Entity* Member(uint32_t id) const { return World().GetEntityFromID(id); }
    int32_t ShotsOf(uint32_t id) const
    {
        for (size_t i = 0; i < ids.size(); ++i)
        {
            if (ids[i] == id)
            {
                return counters[i].shots;
            }
        }
        return -1;
    }

    // Declared before the world, so they outlive every entity that refers to them.
    PlanDatabase database;
    TerrainCoverSpots cover;  // no terrain cover; the wall's spots
    WorldCoverQueries coverQueries;
    TestWeaponBlueprints weapons;
    std::vector<ShotCounter> counters;  // one for each of `ids`
    simtest::SimWorld sim;
    Squad* volley = nullptr;    // the rifle squad sent to attack the guards
    Squad* guards = nullptr;    // the enemy rifle squad standing idle
    Squad* team = nullptr;      // the weapon team sent to attack the targets
    Squad* targets = nullptr;   // unarmed enemy dummies
    Squad* raiders = nullptr;   // the melee squad sent into melee with the brutes
    Squad* brutes = nullptr;    // enemy swordsmen
    std::vector<uint32_t> ids;  // every member, squad by squad, kept past their deaths

private:
    const PropertyBagGroup* Unit(const std::string& name, const PropertyBagGroup* weapon,
                                 float range, bool melee)
    {
        const PropertyBagGroup* blueprint = simtest::MakeCombatUnit(
            sim.blueprints, name, 600.0f, {{TestWeaponBlueprints::Entry(weapon)}}, nullptr,
            melee ? std::vector<std::string>{"moving_ext", "melee_ext"}
                  : std::vector<std::string>{"moving_ext"});
        sim.blueprints.SetValue(blueprint, "moving_ext", "speed_max", 4.0f);
        sim.blueprints.SetValue(blueprint, "moving_ext", "rotation_rate", 3.0f);
        sim.blueprints.SetValue(blueprint, "combat_ext", "max_range", range);
        if (melee)
        {
            auto info = std::make_unique<MeleeExtInfo>();
            info->meleeBaseSize = MeleeExtInfo::kSmallBaseSize;
            info->chargeRange = 8.0f;
            info->chargeMinimumRange = 2.0f;
            const_cast<PropertyBagGroup&>(*blueprint).AddBag(MeleeExtInfo::kKey, std::move(info));
        }
        return blueprint;
    }
    // Of the squad group type, so that its combat behaviour bag is found.
    const PropertyBagGroup* SquadBlueprint(const std::string& name)
    {
        return sim.blueprints.Make(name,
                                   {"squad_loadout_ext", "squad_ui_ext", "squad_formation_ext",
                                    "squad_combat_behaviour_ext"},
                                   1);
    }
    Squad* MakeSquad(const PropertyBagGroup* squadBlueprint, const PropertyBagGroup* unit,
                     uint32_t owner, int count, float x, float z)
    {
        Squad* squad = sim.SpawnSquad(squadBlueprint, unit, owner, count, x, z, 2.0f);
        for (uint32_t id : squad->GetMemberIDs())
        {
            World().GetEntityFromID(id)->GetController()->RefreshStateProcessingRequired();
        }
        squad->GetController()->RefreshStateProcessingRequired();
        return squad;
    }
    // A low wall giving object cover along its sides (not blocking shots).
    void PlaceWall()
    {
        const PropertyBagGroup* blueprint = sim.blueprints.Make("ebps\\wall", {"obj_cover_ext"});
        sim.blueprints.SetValue(blueprint, "obj_cover_ext", "is_obj_cover", 1.0f);
        auto info = std::make_unique<ObjCoverExtInfo>();
        info->isObjectCover = true;
        info->useSimboxRangePlusSpots = true;
        const_cast<PropertyBagGroup&>(*blueprint).AddBag(ObjCoverExtInfo::kKey, std::move(info));
        Entity* wall = World().CreateEntity(blueprint, kPlayerA, {kWallX, 0.0f, kWallZ});
        wall->SetSize({kWallHalfX, 1.0f, kWallHalfZ});
        wall->SetHeading({0.0f, 0.0f, 1.0f});
        wall->UpdatePathfindingFootprint();
        wall->SetEntityFlag(Entity::EF_Alive);
        World().SpawnEntity(*wall, {kWallX, 0.0f, kWallZ});
    }
};

std::unique_ptr<WorldCommand> SquadOrder(PlanMatch& match, const Squad& squad, uint32_t id,
                                         const Squad& target)
{
    std::unique_ptr<WorldCommand> command =
        WorldDoCommandSquad(id, false, match.World().GetPlayerFromID(squad.GetOwnerID()), squad);
    Target on;
    on.SetSquad(target);
    EXPECT_TRUE(SetCommandSingleTargetData(*command, on));
    return command;
}

std::unique_ptr<WorldCommand> PlanOrder(PlanMatch& match, const Squad& squad, int32_t planIndex,
                                        const Squad& target)
{
    std::unique_ptr<WorldCommand> command = WorldDoCommandSquad(
        SCMD_Plan, false, match.World().GetPlayerFromID(squad.GetOwnerID()), squad);
    PlanData data;
    data.target.SetSquad(target);
    data.planIndex = planIndex;
    EXPECT_TRUE(PackCustomData(*command, data));
    return command;
}

void IssueOrders(PlanMatch& match, CommandInterface& commands, int frame)
{
    if (frame == 1)
    {
        commands.DoCommand(SquadOrder(match, *match.volley, SCMD_Attack, *match.guards));
        commands.DoCommand(SquadOrder(match, *match.team, SCMD_Attack, *match.targets));
        commands.DoCommand(SquadOrder(match, *match.raiders, SCMD_Melee, *match.brutes));
    }
    if (frame == kRefusedPlanFrame)
    {
        commands.DoCommand(PlanOrder(match, *match.volley, kNoSuchPlan, *match.guards));
    }
}

const SquadStatePlan* RunningPlan(const Squad& squad)
{
    const auto* plan =
        dynamic_cast<const SquadStatePlan*>(squad.GetController()->QIState(SSID_Plan));
    return plan != nullptr && plan->IsActive() ? plan : nullptr;
}

// The index of the step of the running plan that holds the member, -1 when none does.
int32_t StepOf(const Squad& squad, uint32_t id)
{
    const SquadStatePlan* plan = RunningPlan(squad);
    if (plan == nullptr)
    {
        return -1;
    }
    const auto& steps = plan->GetProcessor().GetSteps();
    for (size_t k = 0; k < steps.size(); ++k)
    {
        if (steps[k]->HasCurrentEntity(id))
        {
            return static_cast<int32_t>(k);
        }
    }
    return -1;
}

int32_t PhaseOf(const Squad& squad)
{
    const SquadStatePlan* plan = RunningPlan(squad);
    return plan != nullptr ? plan->GetProcessor().GetCurrentPhase() : -1;
}

int32_t TopState(const BaseState* state)
{
    return state != nullptr ? state->GetStateID() : -1;
}
int32_t InternalState(const BaseState* state)
{
    return state != nullptr ? state->GetCurrentState() : -1;
}
const BaseState* CurrentState(const Entity& entity)
{
    return entity.GetController()->GetStateProcessor().GetCurrentState();
}
const BaseState* CurrentState(const Squad& squad)
{
    return squad.GetController()->GetStateProcessor().GetCurrentState();
}

// Every member's position and hit points; as states each member's state, plan step and shots
// (-2 for one gone), then each squad's state, internal state and plan phase.
Snapshot TakeSnapshot(const PlanMatch& match)
{
    Snapshot snapshot;
    for (const Squad* squad : match.Squads())
    {
        for (uint32_t id : squad->GetMemberIDs())
        {
            const Entity* entity = match.Member(id);
            snapshot.positions.emplace_back(entity->GetPosition().x, entity->GetPosition().z);
            const auto* health =
                dynamic_cast<const HealthExt*>(entity->GetController()->QI(EXTID_Health));
            snapshot.hitPoints.push_back(
                health != nullptr ? static_cast<int32_t>(std::lround(health->GetHealth())) : -1);
            snapshot.states.push_back(TopState(CurrentState(*entity)));
            snapshot.states.push_back(StepOf(*squad, id));
            snapshot.states.push_back(match.ShotsOf(id));
        }
    }
    for (const Squad* squad : match.Squads())
    {
        snapshot.states.push_back(TopState(CurrentState(*squad)));
        snapshot.states.push_back(InternalState(CurrentState(*squad)));
        snapshot.states.push_back(PhaseOf(*squad));
    }
    return snapshot;
}

// The steps a squad's members went through, in the order the squad first had a member in
// each: "phase:step name".
void Trail(const Squad& squad, std::vector<std::string>& trail)
{
    const SquadStatePlan* plan = RunningPlan(squad);
    if (plan == nullptr)
    {
        return;
    }
    for (const auto& step : plan->GetProcessor().GetSteps())
    {
        if (step->GetCurrentEntities().empty())
        {
            continue;
        }
        const std::string entry =
            std::to_string(plan->GetProcessor().GetCurrentPhase()) + ":" + step->GetName();
        bool seen = false;
        for (const std::string& known : trail)
        {
            seen = seen || known == entry;
        }
        if (!seen)
        {
            trail.push_back(entry);
        }
    }
}

struct MatchRun
{
    std::vector<uint32_t> checksums;
    std::vector<uint32_t> draws;
    std::vector<Snapshot> snapshots;
    uint32_t controlCRC = 0;
    uint32_t controlCount = 0;
    RandomDrawTally drawsByTag;
    size_t syncErrors = 0;
    std::vector<std::string> volleyTrail, teamTrail, raiderTrail, guardTrail;
    // The rifle squad's state, internal state and plan phase before and after the refused order.
    std::vector<int32_t> aroundRefusal;
    // The ranged plan.
    std::vector<int32_t> shotsAtAdvance;  // each rifleman's shots when the second phase began
    std::vector<Math::Vector2f> formationSpots;  // the maleable step's spots, last seen
    int32_t lastVolleyPhase = -1;
    int volleyRestarts = 0;  // the plan begun again after its last phase, on the same target
    // The set-up plan.
    std::vector<int32_t> teamCombatStates;  // the combat state's internal states, in order
    bool crewOnWallSpots = false;           // at the end, every crew member on a wall spot
    int setupBegan = -1;                    // the frame a gun first set up
    int teamFirstShot = -1;
    // The melee plan.
    std::map<uint32_t, int32_t> raiderDelays;  // each member's drawn delay, as first seen
    int meleeStepBegan = -1;
    bool charged = false;           // a member charging in the melee step
    bool struck = false;            // a member in its entity melee state in the melee step
    bool raidersRestarted = false;  // the delay step again after the melee step
    // The idle retaliation.
    bool guardsRetaliated = false;  // an idle fight of the combat state running its plan
};

void Observe(const PlanMatch& match, int frame, MatchRun& run)
{
    run.checksums.push_back(match.Checksum());
    run.draws.push_back(match.World().GetRandomDrawCount());
    for (int at : kSnapshotFrames)
    {
        if (frame == at)
        {
            run.snapshots.push_back(TakeSnapshot(match));
        }
    }
    if (frame == kRefusedPlanFrame - 1 || frame == kRefusedPlanFrame)
    {
        const BaseState* state = CurrentState(*match.volley);
        run.aroundRefusal.insert(run.aroundRefusal.end(),
                                 {TopState(state), InternalState(state), PhaseOf(*match.volley)});
    }
    Trail(*match.volley, run.volleyTrail);
    Trail(*match.team, run.teamTrail);
    Trail(*match.raiders, run.raiderTrail);
    Trail(*match.guards, run.guardTrail);

    if (run.shotsAtAdvance.empty() && PhaseOf(*match.volley) == 1)
    {
        for (uint32_t id : match.volley->GetMemberIDs())
        {
            run.shotsAtAdvance.push_back(match.ShotsOf(id));
        }
    }
    if (const SquadStatePlan* plan = RunningPlan(*match.volley);
        plan != nullptr && plan->GetProcessor().GetCurrentPhase() == 1)
    {
        const auto* maleable = dynamic_cast<const PlanStateMaleableMove*>(
            plan->GetProcessor().GetSteps().front().get());
        if (maleable != nullptr && !maleable->GetRecords().empty())
        {
            run.formationSpots.clear();
            for (const PlanStateMaleableMove::Record& record : maleable->GetRecords())
            {
                const Math::Vector3f at = record.destination.GetPosition();
                run.formationSpots.push_back({at.x, at.z});
            }
        }
    }
    const int32_t volleyPhase = PhaseOf(*match.volley);
    run.volleyRestarts += run.lastVolleyPhase == 1 && volleyPhase == 0 ? 1 : 0;
    run.lastVolleyPhase = volleyPhase;

    const auto* teamCombat =
        dynamic_cast<const SquadStateCombat*>(match.team->GetController()->QIState(SSID_Combat));
    if (teamCombat != nullptr && teamCombat->IsActive() &&
        (run.teamCombatStates.empty() ||
         run.teamCombatStates.back() != teamCombat->GetCurrentState()))
    {
        run.teamCombatStates.push_back(teamCombat->GetCurrentState());
    }
    if (frame == kFrames)
    {
        // Every spot of the wall, each a candidate.
        std::vector<CoverSpot> spots;
        match.cover.FindObjectCoverSpots({kWallX, kWallZ}, 8.0f, AnySpot(), 100, spots);
        run.crewOnWallSpots = !spots.empty();
        for (uint32_t id : match.team->GetMemberIDs())
        {
            const Math::Vector2f p = match.Member(id)->GetPosition2D();
            bool onSpot = false;
            for (const CoverSpot& spot : spots)
            {
                onSpot = onSpot || (std::fabs(spot.position.x - p.x) < 0.05f &&
                                    std::fabs(spot.position.y - p.y) < 0.05f);
            }
            run.crewOnWallSpots = run.crewOnWallSpots && onSpot;
        }
    }
    for (uint32_t id : match.team->GetMemberIDs())
    {
        const Weapon* gun = CombatExt::Of(*match.Member(id))->GetCurrentWeapon();
        if (run.setupBegan < 0 && gun != nullptr && gun->GetWeaponState() == WeaponRecord::WS_Setup)
        {
            run.setupBegan = frame;
        }
        if (run.teamFirstShot < 0 && match.ShotsOf(id) > 0)
        {
            run.teamFirstShot = frame;
        }
    }

    if (const SquadStatePlan* plan = RunningPlan(*match.raiders))
    {
        const auto& steps = plan->GetProcessor().GetSteps();
        if (const auto* delay = dynamic_cast<const PlanStateDelay*>(steps.front().get()))
        {
            for (const auto& countdown : delay->GetCountdowns())
            {
                run.raiderDelays.emplace(countdown.entityID, countdown.ticks);
            }
            run.raidersRestarted |= run.meleeStepBegan >= 0 && !delay->GetCurrentEntities().empty();
        }
        if (run.meleeStepBegan < 0 && steps.size() > 1 && !steps[1]->GetCurrentEntities().empty())
        {
            run.meleeStepBegan = frame;
        }
        for (uint32_t id :
             steps.size() > 1 ? steps[1]->GetCurrentEntities() : std::vector<uint32_t>{})
        {
            const Entity* member = match.Member(id);
            const MeleeExt* melee = MeleeExt::Of(*member);
            run.charged |= melee != nullptr && melee->IsCharging();
            run.struck |= TopState(CurrentState(*member)) == ESID_Melee;
        }
    }

    const auto* guardCombat =
        dynamic_cast<const SquadStateCombat*>(match.guards->GetController()->QIState(SSID_Combat));
    const SquadStatePlan* guardPlan = RunningPlan(*match.guards);
    run.guardsRetaliated |=
        guardCombat != nullptr && guardCombat->IsActive() && guardCombat->IsIdleFight() &&
        guardCombat->GetCurrentState() == SquadStateCombat::STATE_PLANCOMBAT &&
        guardPlan != nullptr && guardPlan->GetPlanIndex() == PlanDatabase::Index("ember_volley");
}

MatchRun RecordMatch(GameRecorder* recorder, const GameInfo& info)
{
    PlanMatch match(info.GetRandomSeed());
    MatchRun run;
    SetRandomDrawTally(match.World(), &run.drawsByTag);
    run.syncErrors = RecordThroughController(
        recorder, info, kFrames,
        [&](CommandInterface& commands, int frame) { IssueOrders(match, commands, frame); },
        [&](int frame) { Observe(match, frame, run); });
    run.controlCRC = match.World().GetControlCRC();
    run.controlCount = match.World().GetControlCount();
    SetRandomDrawTally(match.World(), nullptr);
    return run;
}

MatchRun PlayMatch(GameRecorder& recorder, const GameInfo& info)
{
    PlanMatch match(info.GetRandomSeed());
    MatchRun run;
    SetRandomDrawTally(match.World(), &run.drawsByTag);
    run.syncErrors = PlayThroughController(recorder, info, kFrames,
                                           [&](int frame) { Observe(match, frame, run); });
    run.controlCRC = match.World().GetControlCRC();
    run.controlCount = match.World().GetControlCount();
    SetRandomDrawTally(match.World(), nullptr);
    return run;
}

const std::vector<Snapshot>& Goldens()
{
    static const std::vector<Snapshot> s_goldens = {
        {{{-61.4849f, -28.4115f},
          {-62.6509f, -30.1944f},
          {-59.1382f, -30.4758f},
          {-62.0000f, 5.0000f},
          {-60.0000f, 5.0000f},
          {-58.0000f, 5.0000f},
          {20.0000f, -56.5200f},
          {21.0000f, -56.5200f},
          {20.0000f, -28.0000f},
          {22.0000f, -28.0000f},
          {68.0000f, 26.8000f},
          {70.0000f, 26.8000f},
          {72.0000f, 27.6000f},
          {68.0000f, 40.0000f},
          {70.0000f, 40.0000f},
          {72.0000f, 40.0000f}},
         {600, 600, 600, 600, 600, 600, 600, 600, 10000, 9994, 600, 600, 600, 600, 600, 600},
         {3, -1, 0,  3,  -1, 0, 3,  -1, 0, 2,  -1, 0, 2, -1, 0, 2,  -1, 0, 2,  1, 1, 2,
          1, 1,  2,  -1, 0,  2, -1, 0,  3, 1,  0,  3, 1, 0,  3, 1,  0,  2, -1, 0, 2, -1,
          0, 2,  -1, 0,  3,  4, -1, 0,  2, -1, 3,  1, 0, 0,  2, -1, 14, 2, 0,  0, 2, -1}},
        {{{-61.0054f, -17.6221f},
          {-62.6699f, -18.7498f},
          {-58.9776f, -19.7118f},
          {-61.1644f, 3.1829f},
          {-58.6571f, 2.5431f},
          {-58.9981f, 4.3338f},
          {20.0000f, -56.5200f},
          {21.0000f, -56.5200f},
          {20.0000f, -28.0000f},
          {22.0000f, -28.0000f},
          {68.0160f, 39.6899f},
          {69.9842f, 40.4982f},
          {72.2842f, 40.5494f},
          {68.1156f, 41.1830f},
          {72.0126f, 40.8595f},
          {74.0526f, 40.2277f}},
         {574, 600, 600, 592, 584, 600, 600, 600, 10000, 9961, 592, 596, 596, 596, 592, 596},
         {2, 0,  3,  3,  0, 4, 2,  0, 5, 3, 0, 5,  3, 0, 4, 3,  0,  4, 2,  1, 6,  2,
          1, 7,  2,  -1, 0, 2, -1, 0, 3, 1, 1, 13, 1, 2, 3, 1,  1,  3, -1, 2, 13, -1,
          1, 13, -1, 1,  3, 1, 1,  0, 4, 1, 3, 1,  0, 0, 2, -1, 14, 2, 0,  0, 4,  -1}},
        {{{-60.6536f, -15.2187f},
          {-62.2111f, -16.6590f},
          {-59.2134f, -16.7762f},
          {-60.1744f, 1.0302f},
          {-58.6180f, 2.4716f},
          {-61.6158f, 2.5867f},
          {20.0000f, -56.5200f},
          {21.0000f, -56.5200f},
          {20.0000f, -28.0000f},
          {22.0000f, -28.0000f},
          {67.9894f, 39.2908f},
          {70.3022f, 41.4422f},
          {73.1279f, 41.1129f},
          {68.1691f, 41.9848f},
          {72.9088f, 41.3010f},
          {75.2410f, 39.4321f}},
         {500, 600, 600, 568, 528, 600, 600, 600, 10000, 9910, 556, 556, 560, 564, 556, 556},
         {2,  0,  16, 2,  0, 16, 2,  0, 20, 2, 1, 18, 2, 1,  16, 2,  1,  16, 2,  0,  15, 2,
          0,  15, 2,  -1, 0, 2,  -1, 0, 13, 1, 9, 13, 1, 11, 13, 1,  11, 13, -1, 11, 13, -1,
          11, 13, -1, 10, 3, 1,  1,  0, 4,  0, 3, 1,  0, 0,  2,  -1, 14, 2,  0,  0,  4,  -1}},
        {{{-60.6536f, -15.2187f},
          {-62.2111f, -16.6590f},
          {-59.2134f, -16.7762f},
          {-60.1744f, 1.0302f},
          {-58.6180f, 2.4716f},
          {-61.6158f, 2.5867f},
          {20.0000f, -56.5200f},
          {21.0000f, -56.5200f},
          {20.0000f, -28.0000f},
          {22.0000f, -28.0000f},
          {67.9894f, 39.2908f},
          {70.3022f, 41.4422f},
          {73.1279f, 41.1129f},
          {68.1691f, 41.9848f},
          {72.9088f, 41.3010f},
          {75.2410f, 39.4321f}},
         {418, 600, 600, 540, 476, 600, 600, 600, 10000, 9862, 516, 520, 524, 524, 520, 516},
         {2,  1,  29, 2,  2, 30, 2,  2, 33, 2, 1,  32, 2, 1,  30, 2,  1,  29, 2,  1,  22, 2,
          1,  24, 2,  -1, 0, 2,  -1, 0, 13, 1, 19, 13, 1, 20, 13, 1,  21, 13, -1, 21, 13, -1,
          20, 13, -1, 19, 3, 1,  0,  0, 4,  0, 3,  1,  0, 0,  2,  -1, 14, 2,  0,  0,  4,  -1}},
        {{{-60.6536f, -15.2187f},
          {-62.2111f, -16.6590f},
          {-59.2134f, -16.7762f},
          {-60.1744f, 1.0302f},
          {-58.6180f, 2.4716f},
          {-61.6158f, 2.5867f},
          {20.0000f, -56.5200f},
          {21.0000f, -56.5200f},
          {20.0000f, -28.0000f},
          {22.0000f, -28.0000f},
          {67.9894f, 39.2908f},
          {70.3022f, 41.4422f},
          {73.1279f, 41.1129f},
          {68.1691f, 41.9848f},
          {72.9088f, 41.3010f},
          {75.2410f, 39.4321f}},
         {332, 600, 600, 512, 418, 600, 600, 600, 10000, 9814, 472, 476, 484, 484, 472, 468},
         {2,  0,  43, 2,  0, 44, 2,  0, 48, 2, 1,  46, 2, 1,  46, 2,  1,  42, 2,  1,  30, 2,
          1,  32, 2,  -1, 0, 2,  -1, 0, 13, 0, 29, 13, 0, 32, 13, 0,  33, 13, -1, 32, 13, -1,
          31, 13, -1, 29, 3, 1,  1,  0, 4,  0, 3,  1,  0, 0,  2,  -1, 14, 2,  0,  0,  4,  -1}},
    };
    return s_goldens;
}

GameInfo MatchInfo()
{
    return MakeGameInfo(GT_SINGLEPLAYER_SKIRMISH, {{GameInfo::LocalHuman, 0, kPlayerA},
                                                   {GameInfo::LocalComputer, 0, kEnemy}});
}

class PlanWorldTest : public ReplayTest
{
};

TEST_F(PlanWorldTest, TheSamplePlansRunTheirStepsAtTheirGoldenTicks)
{
    const MatchRun run = RecordMatch(nullptr, MatchInfo());
    ASSERT_EQ(run.snapshots.size(), std::size(kSnapshotFrames));
    ExpectGoldens(run.snapshots, Goldens(), kSnapshotFrames);
    // The rifle squad waited, walked until it had line of fire, fired three times (at least),
    // shaped up in the default formation, each rifleman on a spot of its own that it reached,
    // waited in the finished step fighting, and began the plan again on the same target.
    const std::vector<std::string> ranged = {"0:PlanStateMoveLOS", "0:PlanStateShootCount",
                                             "0:PlanStateFinished", "1:PlanStateMaleableMove",
                                             "1:PlanStateFinished"};
    EXPECT_EQ(run.volleyTrail, ranged);
    ASSERT_EQ(run.shotsAtAdvance.size(), 3u);
    for (int32_t shots : run.shotsAtAdvance)
    {
        EXPECT_GE(shots, 3);
    }
    ASSERT_EQ(run.formationSpots.size(), 3u);
    for (size_t a = 0; a < run.formationSpots.size(); ++a)
    {
        for (size_t b = a + 1; b < run.formationSpots.size(); ++b)
        {
            EXPECT_GT(std::hypot(run.formationSpots[a].x - run.formationSpots[b].x,
                                 run.formationSpots[a].y - run.formationSpots[b].y),
                      1.0f);
        }
    }
    EXPECT_GE(run.volleyRestarts, 1);
    // The refused plan order left the rifle squad's attack as it was.
    ASSERT_EQ(run.aroundRefusal.size(), 6u);
    EXPECT_EQ(std::vector<int32_t>(run.aroundRefusal.begin(), run.aroundRefusal.begin() + 3),
              std::vector<int32_t>(run.aroundRefusal.begin() + 3, run.aroundRefusal.end()));
    // The guards, standing idle, answered through their idle retaliation plan.
    EXPECT_TRUE(run.guardsRetaliated);
    EXPECT_EQ(run.guardTrail, ranged);
    // The weapon team ran to the wall's cover spots, set its gun up and fired. Its combat state
    // closes in first, runs the plan, leaves it for the set-up (the weapon transition) once the
    // gun engages, takes the plan up again and keeps it through the set-up: the crew reach their
    // spots and wait in the delay step, firing, and the plan begins again after each wait.
    EXPECT_EQ(run.teamTrail,
              (std::vector<std::string>{"0:PlanStateMoveNearCover", "0:PlanStateDelay"}));
    EXPECT_TRUE(run.crewOnWallSpots);
    EXPECT_EQ(run.teamCombatStates,
              (std::vector<int32_t>{
                  SquadStateCombat::STATE_MOVETOTARGET, SquadStateCombat::STATE_PLANCOMBAT,
                  SquadStateCombat::STATE_WEAPONTRANSITION, SquadStateCombat::STATE_PLANCOMBAT}));
    EXPECT_GT(run.setupBegan, 0);
    EXPECT_GT(run.teamFirstShot, run.setupBegan);
    // The raiders each waited a delay of their own draw (5 to 15 ticks, counted from the next
    // update), charged and struck in the melee step, and began the plan again; the squad's
    // melee countdown hands them all on at once, so the plan ends in that update.
    EXPECT_EQ(run.raiderTrail, (std::vector<std::string>{"0:PlanStateDelay", "0:PlanStateMelee"}));
    ASSERT_EQ(run.raiderDelays.size(), 3u);
    for (const auto& [id, ticks] : run.raiderDelays)
    {
        EXPECT_GE(ticks, 4) << id;
        EXPECT_LE(ticks, 14) << id;
    }
    EXPECT_GT(run.meleeStepBegan, 0);
    EXPECT_TRUE(run.charged);
    EXPECT_TRUE(run.struck);
    EXPECT_TRUE(run.raidersRestarted);
}

TEST_F(PlanWorldTest, TwoRunsGiveTheSameChecksumsAndDrawsAndTheReplayPlaysBack)
{
    const RecordedRuns<MatchRun> runs =
        RecordTwiceAndPlayBack(m_recorder, MatchInfo(), kFrames, &RecordMatch, &PlayMatch);
    ExpectSameChecksumsAndNoSyncErrors(runs);
    for (const MatchRun* run : {&runs.again, &runs.played})
    {
        EXPECT_EQ(run->draws, runs.recorded.draws);
        EXPECT_EQ(run->controlCRC, runs.recorded.controlCRC);
        EXPECT_EQ(run->controlCount, runs.recorded.controlCount);
        EXPECT_EQ(run->drawsByTag, runs.recorded.drawsByTag);
        EXPECT_EQ(run->snapshots, runs.recorded.snapshots);
    }
}
}  // namespace

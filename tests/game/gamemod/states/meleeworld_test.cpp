// Close combat in one small match of two players: a melee squad of four is sent at an enemy
// melee squad of four 20 m away (SCMD_Melee); its members walk, charge, take opponents and
// strike with their swords, whose swings choose special attacks. The enemy squad, in melee stance,
// walks past a rifle squad's flank and falls on it (SCMD_Melee); the rifle squad, ordered to
// attack it, turns to melee through its combat state. A killing blow of the swords becomes a sync
// kill: the victim dies at its start, is held on the attacker and thrown. A stop order given
// mid-swing lets the swing finish before the member leaves its melee state; a second melee order
// sends the squad in again. Orders go through the simulation controller (CommandInterface) and
// the echo strategy. Hit points, positions and every entity's state and internal state are
// golden at fixed ticks; two runs give the same checksums, draws, per-tag draw counts and control
// log, and the replay plays back without a checksum error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/randomdrawtally.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/state/basestate.h"
#include "engine/util/crc/crcblock.h"
#include "engine/util/dcakey.h"
#include "engine/util/dictionary.h"
#include "engine/util/fourletterid.h"
#include "game/gamemod/simulation/actions/core/synckillinfo.h"
#include "game/gamemod/simulation/combatblueprints.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/meleeext.h"
#include "game/gamemod/simulation/extensions/squadcombatstanceext.h"
#include "game/gamemod/simulation/extensions/syncdeathext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/markerextinfo.h"
#include "game/gamemod/simulation/propertybags/meleeextinfo.h"
#include "game/gamemod/simulation/propertybags/movingextinfo.h"
#include "game/gamemod/simulation/propertybags/postureextinfo.h"
#include "game/gamemod/simulation/propertybags/syncdeathextinfo.h"
#include "game/gamemod/simulation/propertybags/synckillextinfo.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/states/squadstatecombat.h"
#include "game/gamemod/simulation/states/squadstatemelee.h"
#include "game/gamemod/simulation/states/stateids.h"
#include "game/gamemod/simulation/states/statemelee.h"
#include "game/gamemod/simulation/weapon/meleeweapon.h"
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
using simtest::TestWeaponBlueprints;

constexpr int kFrames = 260;
constexpr int kSnapshotFrames[] = {20, 75, 104, 120, 260};
constexpr int kRaidFrame = 30;   // the raiders turn on the rifle squad
constexpr int kStopFrame = 74;   // the blades' stop order, given mid-swing
constexpr int kAgainFrame = 90;  // and their melee order again

// The swords' throwing kill: held from tick 3, thrown 5 m at tick 8, over at tick 12.
SyncKillInfo ThrowingKill()
{
    SyncKillInfo kill;
    kill.id = 7;
    kill.chance = 1.0f;
    kill.interpolationTime = 2;
    kill.hasInterpolationMarker = true;
    kill.interpolationMarker = dca::GetKey("grip");
    kill.attachTime = 3;
    kill.detachTime = 8;
    kill.totalTime = 12;
    kill.attachMarker = dca::GetKey("hand");
    kill.attachMarkerVictim = dca::GetKey("neck");
    kill.throwMarker = dca::GetKey("grip");
    kill.attachInsideKill = true;
    kill.hasThrowData = true;
    kill.throwData.flightDistance = 5.0f;
    return kill;
}

void Sword(WeaponBag& bag)
{
    bag.isMelee = true;
    bag.windUp = 2;
    bag.windDown = 2;
    WeaponBag::SpecialAttack sweep;
    sweep.name = dca::GetKey("sweep");
    sweep.chance = 1.0f;
    sweep.duration = 6;
    bag.specialAttacks = {sweep};
    bag.syncKills = {ThrowingKill()};
}

class MeleeMatch
{
public:
    explicit MeleeMatch(uint32_t seed)
    {
        World().SetRandomSeed(seed);
        // Every draw folds its tag ('MELE', 'SYKI', 'WSKL', 'CHER', 'OVLP'...) into the control
        // log: equal logs mean the same draws of each tag in the same order.
        World().EnableControlLogging();
        World().GetCollisionSystem().SetPlayArea(256.0f, 256.0f);
        const PropertyBagGroup* sword = weapons.Make("weapons\\sword", 15.0f, 6, 2.0f, &Sword);
        const PropertyBagGroup* rifle = weapons.Make("weapons\\rifle", 1.0f, 5, 25.0f);
        const PropertyBagGroup* fighter = Unit("ebps\\swordsman", {sword}, true);
        const PropertyBagGroup* rifleman = Unit("ebps\\rifleman", {rifle, sword}, false);
        const PropertyBagGroup* squad =
            sim.SquadBlueprint("sbps\\band", {"squad_combat_behaviour_ext"});
        shooters = MakeSquad(squad, rifleman, kPlayerA, -3.0f, 0.0f);
        raiders = MakeSquad(squad, fighter, kEnemy, -3.0f, 6.0f);
        blades = MakeSquad(squad, fighter, kPlayerA, -3.0f, 26.0f);
        GetSquadCombatStance(raiders)->SetRangeStance(1);
        // The blades' special attacks: a quarter chance a swing, carried on between swings.
        for (uint32_t id : blades->GetMemberIDs())
        {
            CombatExt::Of(*World().GetEntityFromID(id))->SetSpecialAttackChanceOverride(0.25f);
        }
    }
    MeleeMatch(const MeleeMatch&) = delete;
    MeleeMatch& operator=(const MeleeMatch&) = delete;

    simtest::AlliedWorld& World() { return sim.world; }
    const simtest::AlliedWorld& World() const { return sim.world; }
    uint32_t Checksum() const
    {
        CRCBlock block;
        World().GetSyncToken(block);
        return block.GetCRCValue();
    }
    std::vector<uint32_t> Tracked() const
    {
        std::vector<uint32_t> ids;
        for (const Squad* squad : {blades, raiders, shooters})
        {
            ids.insert(ids.end(), squad->GetMemberIDs().begin(), squad->GetMemberIDs().end());
        }
        return ids;
    }

    TestWeaponBlueprints weapons;  // outlives the world's weapons
    simtest::SimWorld sim;
    Squad* blades = nullptr;    // the melee squad sent at the raiders
    Squad* raiders = nullptr;   // the enemy melee squad, in melee stance
    Squad* shooters = nullptr;  // the rifle squad beside the raiders
    std::vector<uint32_t> ids;  // every member, kept past their deaths

private:
    const PropertyBagGroup* Unit(const std::string& name,
                                 const std::vector<const PropertyBagGroup*>& hardpointWeapons,
                                 bool charges)
    {
        std::vector<std::vector<CombatExtInfo::WeaponEntry>> hardpoints;
        for (const PropertyBagGroup* weapon : hardpointWeapons)
        {
            hardpoints.push_back({TestWeaponBlueprints::Entry(weapon)});
        }
        const PropertyBagGroup* blueprint = simtest::MakeCombatUnit(
            sim.blueprints, name, 120.0f, hardpoints, nullptr,
            {"moving_ext", "melee_ext", "posture_ext", "syncdeath_ext", "knockback_ext"});
        sim.blueprints.SetValue(blueprint, "moving_ext", "speed_max", 4.0f);
        sim.blueprints.SetValue(blueprint, "moving_ext", "rotation_rate", 3.0f);
        auto& group = const_cast<PropertyBagGroup&>(*blueprint);
        auto melee = std::make_unique<MeleeExtInfo>();
        melee->meleeBaseSize = MeleeExtInfo::kSmallBaseSize;
        melee->chargeRange = charges ? 8.0f : 0.0f;
        melee->chargeMinimumRange = 2.0f;
        group.AddBag(MeleeExtInfo::kKey, std::move(melee));
        // Members that stand in postures and walk can be struck with special attacks.
        auto moving = std::make_unique<MovingExtInfo>();
        moving->speedMax = 4.0f;
        moving->rotationRate = 3.0f;
        group.AddBag(MovingExtInfo::kKey, std::move(moving));
        auto posture = std::make_unique<PostureExtInfo>();
        posture->canCheer = true;
        group.AddBag(PostureExtInfo::kKey, std::move(posture));
        auto death = std::make_unique<SyncDeathExtInfo>();
        death->syncKillIDs = {ThrowingKill().id};
        group.AddBag(SyncDeathExtInfo::kKey, std::move(death));
        if (charges)
        {
            // Every killing blow of a swordsman is a sync kill (the chance 1 still draws 'MELE').
            auto kills = std::make_unique<SyncKillExtInfo>();
            kills->chance = 1.0f;
            group.AddBag(SyncKillExtInfo::kKey, std::move(kills));
            // The marker the victim is placed and thrown from, 1.5 ahead of the attacker.
            auto markers = std::make_unique<MarkerExtInfo>();
            MarkerRecord grip;
            grip.name = Dictionary::Instance().GetKey("grip");
            grip.position = {0.0f, 0.0f, 1.5f};
            markers->syncKillMarkers.push_back(grip);
            group.AddBag(MarkerExtInfo::kKey, std::move(markers));
        }
        return blueprint;
    }
    Squad* MakeSquad(const PropertyBagGroup* squadBlueprint, const PropertyBagGroup* unit,
                     uint32_t owner, float x, float z)
    {
        Squad* squad = sim.SpawnSquad(squadBlueprint, unit, owner, 4, x, z, 2.0f);
        for (uint32_t id : squad->GetMemberIDs())
        {
            World().GetEntityFromID(id)->GetController()->RefreshStateProcessingRequired();
        }
        squad->GetController()->RefreshStateProcessingRequired();
        return squad;
    }
};

std::unique_ptr<WorldCommand> SquadOrder(MeleeMatch& match, const Squad& squad, uint32_t id,
                                         const Squad* target)
{
    std::unique_ptr<WorldCommand> command =
        WorldDoCommandSquad(id, false, match.World().GetPlayerFromID(squad.GetOwnerID()), squad);
    if (target != nullptr)
    {
        Target on;
        on.SetSquad(*target);
        EXPECT_TRUE(SetCommandSingleTargetData(*command, on));
    }
    return command;
}

std::unique_ptr<WorldCommand> MoveOrder(MeleeMatch& match, const Squad& squad, float x, float z)
{
    std::unique_ptr<WorldCommand> command = WorldDoCommandSquad(
        SCMD_Move, false, match.World().GetPlayerFromID(squad.GetOwnerID()), squad);
    Target to;
    to.SetPosition({x, 0.0f, z});
    EXPECT_TRUE(SetCommandSingleTargetData(*command, to));
    return command;
}

// The blades go for the raiders, who walk off past the rifle squad's flank (the rifle squad
// shooting at them) and then fall on it; the blades' stop order comes mid-swing, and a second
// melee order after it.
void IssueOrders(MeleeMatch& match, CommandInterface& commands, int frame)
{
    if (frame == 1)
    {
        commands.DoCommand(SquadOrder(match, *match.blades, SCMD_Melee, match.raiders));
        commands.DoCommand(MoveOrder(match, *match.raiders, 12.0f, -6.0f));
        commands.DoCommand(SquadOrder(match, *match.shooters, SCMD_Attack, match.raiders));
    }
    if (frame == kRaidFrame)
    {
        commands.DoCommand(SquadOrder(match, *match.raiders, SCMD_Melee, match.shooters));
    }
    if (frame == kStopFrame)
    {
        commands.DoCommand(SquadOrder(match, *match.blades, SCMD_Stop, nullptr));
    }
    if (frame == kAgainFrame)
    {
        commands.DoCommand(SquadOrder(match, *match.blades, SCMD_Melee, match.raiders));
    }
}

int32_t TopState(const Entity& entity)
{
    const BaseState* state = entity.GetController()->GetStateProcessor().GetCurrentState();
    return state != nullptr ? state->GetStateID() : -1;
}
int32_t InternalState(const Entity& entity)
{
    const BaseState* state = entity.GetController()->GetStateProcessor().GetCurrentState();
    return state != nullptr ? state->GetCurrentState() : -1;
}
int32_t SquadState(const Squad& squad)
{
    const BaseState* state = squad.GetController()->GetStateProcessor().GetCurrentState();
    return state != nullptr ? state->GetStateID() : -1;
}
int32_t SwingOf(const Entity& entity)
{
    const CombatExt* combat = CombatExt::Of(entity);
    const Weapon* weapon = combat != nullptr ? combat->GetMeleeWeapon() : nullptr;
    return weapon != nullptr ? weapon->GetWeaponState() : -1;
}
bool MidSwing(const Entity& entity)
{
    const int32_t swing = SwingOf(entity);
    return swing >= WeaponRecord::WS_Windup && swing <= WeaponRecord::WS_Winddown;
}

// Every member's position and hit points; as states each member's state and internal state (-2
// for one gone), then the three squads' states.
Snapshot TakeSnapshot(const MeleeMatch& match)
{
    Snapshot snapshot;
    for (uint32_t id : match.ids)
    {
        const Entity* entity = match.World().GetEntityFromID(id);
        if (entity == nullptr)
        {
            snapshot.positions.emplace_back(999.0f, 999.0f);
            snapshot.hitPoints.push_back(-1);
            snapshot.states.insert(snapshot.states.end(), {-2, -2});
            continue;
        }
        snapshot.positions.emplace_back(entity->GetPosition().x, entity->GetPosition().z);
        const auto* health =
            dynamic_cast<const HealthExt*>(entity->GetController()->QI(EXTID_Health));
        snapshot.hitPoints.push_back(
            health != nullptr ? static_cast<int32_t>(std::lround(health->GetHealth())) : -1);
        snapshot.states.push_back(TopState(*entity));
        snapshot.states.push_back(InternalState(*entity));
    }
    for (const Squad* squad : {match.blades, match.raiders, match.shooters})
    {
        snapshot.states.push_back(SquadState(*squad));
    }
    return snapshot;
}

struct MatchRun
{
    std::vector<uint32_t> checksums;
    std::vector<uint32_t> draws;
    std::vector<Snapshot> snapshots;
    uint32_t controlCRC = 0;
    uint32_t controlCount = 0;
    std::map<uint32_t, uint32_t> drawsByTag;
    size_t syncErrors = 0;
    // Seen during the match, by the melee squad.
    bool walked = false;           // a member in its move state before any struck
    bool charged = false;          // a member charging its opponent
    bool allPicked = false;        // every member with an opponent of the raiders at once
    int firstStrike = -1;          // the frame a member first ran its entity melee state
    int syncKillAt = -1;           // the frame the first sync kill began
    uint32_t victim = 0;           // its victim
    bool victimDead = false;       // dead on the first frame of the kill
    bool victimHeld = false;       // held on the attacker during it
    bool victimThrown = false;     // then in its knock-back state
    float thrownBy = 0.0f;         // how far the victim moved from its place at the kill's start
    int specialAt = -1;            // the frame a special attack first ran
    std::vector<int32_t> swings;   // at and after the stop: the swinging member's swing state
    std::vector<int32_t> stopped;  // at and after the stop: that member's top state
    std::vector<int32_t> bladesAfterStop;  // the melee squad's state at and after the stop
    int shootersInMeleeAt = -1;            // the frame the rifle squad's combat state went to melee
    // The longest run of frames a melee squad's member stood idle, or in its melee state
    // without a target, on the spot of the live opponent it was given.
    std::map<uint32_t, int> standing;
    int longestStand = 0;
    // The longest run of frames a member of a squad in melee spent in its melee state without
    // a target.
    std::map<uint32_t, int> withoutTarget;
    int longestWithoutTarget = 0;
};

void Observe(const MeleeMatch& match, int frame, MatchRun& run, uint32_t& swinger,
             Math::Vector3f& victimStart)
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
    bool allPicked = true;
    for (uint32_t id : match.blades->GetMemberIDs())
    {
        const Entity* member = match.World().GetEntityFromID(id);
        if (member == nullptr)
        {
            continue;
        }
        const int32_t state = TopState(*member);
        run.walked |= run.firstStrike < 0 && state == ESID_Move;
        if (state == ESID_Melee && run.firstStrike < 0)
        {
            run.firstStrike = frame;
        }
        const MeleeExt* melee = MeleeExt::Of(*member);
        run.charged |= melee != nullptr && melee->IsCharging();
        allPicked = allPicked && melee != nullptr && melee->GetTarget() != nullptr &&
                    melee->GetTarget()->GetSquadID() == match.raiders->GetID();
        const StateMelee* fight = StateMelee::OfRunning(*member);
        if (fight != nullptr && fight->GetCurrentState() == StateMelee::STATE_SPECIAL &&
            run.specialAt < 0)
        {
            run.specialAt = frame;
        }
    }
    run.allPicked |= allPicked;
    // The first sync kill of either melee squad's fight.
    for (const Squad* squad : {match.blades, match.raiders})
    {
        for (uint32_t id : squad->GetMemberIDs())
        {
            const Entity* member = match.World().GetEntityFromID(id);
            const StateMelee* fight = member != nullptr ? StateMelee::OfRunning(*member) : nullptr;
            if (fight != nullptr && fight->GetCurrentState() == StateMelee::STATE_SYNCKILL &&
                run.syncKillAt < 0 && fight->GetSyncKillVictim() != nullptr)
            {
                run.syncKillAt = frame;
                const Entity* victim = fight->GetSyncKillVictim();
                run.victim = victim->GetID();
                run.victimDead = !victim->HasEntityFlag(Entity::EF_Alive);
                victimStart = victim->GetPosition();
            }
        }
    }
    if (run.victim != 0)
    {
        if (const Entity* victim = match.World().GetEntityFromID(run.victim))
        {
            const SyncDeathExt* death = SyncDeathExt::Of(*victim);
            run.victimHeld |= death != nullptr && death->IsHoldingEntity();
            run.victimThrown |= TopState(*victim) == ESID_Knockback;
            const Math::Vector3f at = victim->GetPosition();
            run.thrownBy =
                std::max(run.thrownBy, std::hypot(at.x - victimStart.x, at.z - victimStart.z));
        }
    }
    if (frame == kStopFrame - 1)
    {
        for (uint32_t id : match.blades->GetMemberIDs())
        {
            const Entity* member = match.World().GetEntityFromID(id);
            if (swinger == 0 && member != nullptr && MidSwing(*member) &&
                TopState(*member) == ESID_Melee)
            {
                swinger = id;
            }
        }
    }
    if (frame >= kStopFrame && frame < kStopFrame + 8)
    {
        const Entity* member = match.World().GetEntityFromID(swinger);
        run.swings.push_back(member != nullptr ? SwingOf(*member) : -2);
        run.stopped.push_back(member != nullptr ? TopState(*member) : -2);
        run.bladesAfterStop.push_back(SquadState(*match.blades));
    }
    for (const Squad* squad : {match.blades, match.raiders})
    {
        for (uint32_t id : squad->GetMemberIDs())
        {
            const Entity* member = match.World().GetEntityFromID(id);
            const MeleeExt* melee = member != nullptr ? MeleeExt::Of(*member) : nullptr;
            const Entity* opponent = melee != nullptr ? melee->GetTarget() : nullptr;
            const bool stands =
                opponent != nullptr && opponent->IsAliveAndSpawned() &&
                std::hypot(opponent->GetPosition().x - member->GetPosition().x,
                           opponent->GetPosition().z - member->GetPosition().z) < 0.1f &&
                (TopState(*member) == ESID_Idle ||
                 (TopState(*member) == ESID_Melee &&
                  InternalState(*member) == StateMelee::STATE_NOTARGET));
            int& frames = run.standing[id];
            frames = stands ? frames + 1 : 0;
            run.longestStand = std::max(run.longestStand, frames);
            const bool waits = member != nullptr && SquadState(*squad) == SSID_Melee &&
                               TopState(*member) == ESID_Melee &&
                               InternalState(*member) == StateMelee::STATE_NOTARGET;
            int& idle = run.withoutTarget[id];
            idle = waits ? idle + 1 : 0;
            run.longestWithoutTarget = std::max(run.longestWithoutTarget, idle);
        }
    }
    const auto* combat = dynamic_cast<const SquadStateCombat*>(
        match.shooters->GetController()->QIState(SSID_Combat));
    if (run.shootersInMeleeAt < 0 && combat != nullptr && combat->IsActive() &&
        combat->GetCurrentState() == SquadStateCombat::STATE_MELEE)
    {
        run.shootersInMeleeAt = frame;
    }
}

MatchRun RecordMatch(GameRecorder* recorder, const GameInfo& info)
{
    MeleeMatch match(info.GetRandomSeed());
    match.ids = match.Tracked();
    MatchRun run;
    SetRandomDrawTally(match.World(), &run.drawsByTag);
    uint32_t swinger = 0;
    Math::Vector3f victimStart;
    run.syncErrors = RecordThroughController(
        recorder, info, kFrames,
        [&](CommandInterface& commands, int frame) { IssueOrders(match, commands, frame); },
        [&](int frame) { Observe(match, frame, run, swinger, victimStart); });
    run.controlCRC = match.World().GetControlCRC();
    run.controlCount = match.World().GetControlCount();
    SetRandomDrawTally(match.World(), nullptr);
    return run;
}

MatchRun PlayMatch(GameRecorder& recorder, const GameInfo& info)
{
    MeleeMatch match(info.GetRandomSeed());
    match.ids = match.Tracked();
    MatchRun run;
    SetRandomDrawTally(match.World(), &run.drawsByTag);
    uint32_t swinger = 0;
    Math::Vector3f victimStart;
    run.syncErrors =
        PlayThroughController(recorder, info, kFrames,
                              [&](int frame) { Observe(match, frame, run, swinger, victimStart); });
    run.controlCRC = match.World().GetControlCRC();
    run.controlCount = match.World().GetControlCount();
    SetRandomDrawTally(match.World(), nullptr);
    return run;
}

// Tick 20: both melee squads on the move; 75: the stop under way (the blades' squad idle, one
// blade winding down its swing, two in special attacks); 104: the second charge; 120: a sync kill
// (a blade holding its dead victim); 260: the raiders gone, the squads idle.
const std::vector<Snapshot>& Goldens()
{
    static const std::vector<Snapshot> s_goldens = {
        {{{-1.8655f, 18.1096f},
          {0.0493f, 18.0934f},
          {2.1526f, 18.1132f},
          {3.5931f, 18.0294f},
          {2.9346f, 1.2523f},
          {4.5545f, 0.8128f},
          {7.0132f, 1.3523f},
          {6.2755f, -0.8579f},
          {-2.2845f, 1.4311f},
          {-0.8233f, 1.5902f},
          {0.0008f, 1.2497f},
          {2.8577f, 1.5937f}},
         {120, 120, 120, 120, 118, 118, 118, 117, 120, 120, 120, 120},
         {3, 0, 3, 0, 3, 0, 3, 0, 3, 0, 3, 0, 3, 0, 3, 0, 2, 0, 2, 0, 2, 0, 2, 0, 14, 1, 3}},
        {{{6.3330f, -0.8202f},
          {3.5406f, -0.8148f},
          {0.7374f, -0.4775f},
          {7.0523f, -1.1962f},
          {5.5773f, -0.5608f},
          {5.3971f, -1.2080f},
          {1.0367f, -0.3492f},
          {6.9136f, -0.5447f},
          {5.4043f, -0.7966f},
          {1.0229f, -1.3188f},
          {7.1706f, -1.4490f},
          {3.7662f, -0.0429f}},
         {120, 120, 120, 120, 98, 86, 68, 81, 90, 90, 90, 75},
         {2, 0, 13, 2, 13, 0, 13, 2, 3, 0, 3, 0, 3, 0, 13, 0, 3, 0, 13, 0, 13, 0, 3, 0, 0, 14, 3}},
        {{{7.4142f, 0.3218f},
          {4.0447f, -1.4129f},
          {3.9420f, 0.8101f},
          {6.2108f, -3.7770f},
          {0.9867f, -0.0878f},
          {6.6837f, -1.1520f},
          {4.8081f, 0.5451f},
          {2.8791f, 0.6668f},
          {0.5176f, 0.9680f},
          {8.1914f, -1.1502f},
          {10.4322f, 0.4318f},
          {-1.7438f, 0.9772f}},
         {120, 120, 120, 120, 37, 40, 20, 20, 75, 75, 45, 60},
         {13, 0, 3, 0, 3, 0, 3, 0, 3, 0, 13, 0, 3, 0, 3, 0, 13, 0, 13, 2, 3, 0, 3, 0, 14, 14, 3}},
        {{{7.9238f, 1.5851f},
          {-0.1398f, 0.3173f},
          {7.7856f, -0.9548f},
          {2.1128f, 1.0487f},
          {0.2949f, 0.3853f},
          {4.6776f, 1.0998f},
          {8.1306f, -1.1574f},
          {1.8899f, 1.6619f},
          {2.3036f, 1.6714f},
          {7.2603f, -0.3171f},
          {4.6051f, 1.1136f},
          {3.1525f, -0.0327f}},
         {120, 120, 120, 120, 0, 24, 18, 19, 60, 60, 45, 45},
         {13, 0, 13, 1, 13, 2, 3, 0, 1, 0, 3, 0, 13, 0, 13, 0, 2, 0, 3, 0, 3, 0, 3, 0, 14, 14, 3}},
        {{{5.1310f, 1.7645f},
          {-0.5350f, 0.2556f},
          {7.3833f, -0.8239f},
          {2.1126f, 1.5943f},
          {999.0000f, 999.0000f},
          {999.0000f, 999.0000f},
          {999.0000f, 999.0000f},
          {999.0000f, 999.0000f},
          {3.9609f, 1.5903f},
          {3.6373f, 1.9018f},
          {1.5964f, 2.4124f},
          {7.0804f, -0.5663f}},
         {120, 120, 120, 120, -1, -1, -1, -1, 45, 60, 45, 45},
         {2,  0,  13, 3, 2, 0, 13, 3, -2, -2, -2, -2, -2, -2,
          -2, -2, 2,  0, 2, 0, 13, 3, 13, 3,  0,  0,  0}},
    };
    return s_goldens;
}

// The players of the match: the raiders' player gives its own orders, as a computer player does.
GameInfo MatchInfo()
{
    return MakeGameInfo(GT_SINGLEPLAYER_SKIRMISH, {{GameInfo::LocalHuman, 0, kPlayerA},
                                                   {GameInfo::LocalComputer, 0, kEnemy}});
}

class MeleeWorldTest : public ReplayTest
{
};

TEST_F(MeleeWorldTest, MeleeSquadsChargeStrikeSyncKillAndStopAtTheirGoldenTicks)
{
    const MatchRun run = RecordMatch(nullptr, MatchInfo());
    ASSERT_EQ(run.snapshots.size(), std::size(kSnapshotFrames));
    ExpectGoldens(run.snapshots, Goldens(), kSnapshotFrames);
    // The blades walked and charged, every member took an opponent of the raiders, they struck
    // and a swing chose a special attack; in the melee fights a killing blow became a sync kill,
    // whose victim died at its start, was held on the attacker and then thrown (its knock-back
    // state).
    EXPECT_TRUE(run.walked);
    EXPECT_TRUE(run.charged);
    EXPECT_TRUE(run.allPicked);
    EXPECT_GT(run.firstStrike, 1);
    EXPECT_GE(run.specialAt, run.firstStrike);
    EXPECT_GT(run.syncKillAt, kAgainFrame);
    EXPECT_TRUE(run.victimDead);
    EXPECT_TRUE(run.victimHeld);
    EXPECT_TRUE(run.victimThrown);
    EXPECT_GT(run.thrownBy, 0.0f) << "placed on the attacker's marker";
    // The stop came in the swinger's wind-up: the swing went on to its strike and wind-down in
    // the melee state, and only then did the member leave it; the squad itself stopped at once.
    ASSERT_EQ(run.swings.size(), 8u);
    EXPECT_EQ(run.swings[0], WeaponRecord::WS_Firing);
    EXPECT_EQ(run.swings[1], WeaponRecord::WS_Winddown);
    EXPECT_EQ(run.stopped[0], ESID_Melee);
    EXPECT_EQ(run.stopped[1], ESID_Melee);
    EXPECT_NE(run.stopped[2], ESID_Melee);
    EXPECT_NE(run.bladesAfterStop[0], SSID_Melee);
    // The swings drew for the sync kill ('MELE') and its kind ('SYKI'), and for the special
    // attack ('WSKL') and which one ('SATK').
    for (const FourLetterID tag :
         {FourLetterID("MELE"), FourLetterID("SYKI"), FourLetterID("WSKL"), FourLetterID("SATK")})
    {
        EXPECT_GT(run.drawsByTag.count(tag.GetValue()), 0u) << tag.ToString();
    }
    // The rifle squad, under the raiders' melee attack, fought on in melee in its combat state.
    EXPECT_GT(run.shootersInMeleeAt, kRaidFrame);
}

TEST_F(MeleeWorldTest, TwoRunsGiveTheSameChecksumsAndDrawsAndTheReplayPlaysBack)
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

// Members that walk onto their opponents' spots (a walk to an entity ends on it) step back onto
// the contact distance and strike; they used to stand there, idle or without a target, for the
// rest of the fight.
TEST_F(MeleeWorldTest, NoMemberStandsOnItsOpponentsSpotWithoutStriking)
{
    const MatchRun run = RecordMatch(nullptr, MatchInfo());
    EXPECT_LT(run.longestStand, 30);
}

// A member whose opponent falls takes the next one at once: none waits in its melee state without
// a target while its squad fights on (their posture locks, raised at every stop and swing, used
// to run out only while they walked, so a fighter that stood kept the lock and was passed over).
TEST_F(MeleeWorldTest, NoFighterWaitsWithoutATargetWhileItsSquadFights)
{
    const MatchRun run = RecordMatch(nullptr, MatchInfo());
    EXPECT_LT(run.longestWithoutTarget, 5);
}
}  // namespace

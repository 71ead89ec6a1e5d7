// A small fight of two players on an open 256 x 256 area, each with three squads of four
// riflemen carrying rifles (range 20), ordered through the simulation
// controller (CommandInterface) and the echo strategy: an attack from out of range (the squad
// moves into range, fires and kills the target squad, which fires back from where it stands),
// an attack-move through an enemy squad (the squad stops to fight and goes on), and an attack
// stopped in mid-fight. Dead members, hit points, positions and squad states at fixed ticks are
// golden; two runs give the same checksums and the replay plays back without a checksum error.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/state/basestate.h"
#include "engine/util/crc/crcblock.h"
#include "game/gamemod/simulation/combatblueprints.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/states/stateids.h"
#include "game/gameobj/controllermatch.h"
#include "game/gameobj/replaytestsupport.h"

namespace
{
using namespace replaytest;

// Recording and playback both run this many ticks. The last snapshot tick is also 400, so a
// shorter run would miss a snapshot and fail the size check in the golden test.
constexpr int kFrames = 400;
constexpr uint32_t kPlayerA = kFirst;
constexpr uint32_t kPlayerB = kFirst + 1;
// The stop is issued in this frame, and Observe checks the targets in the same frame. The snapshot
// one tick later then shows the stopped squad in state 0.
constexpr int kStopFrame = 60;
// The ticks whose snapshots are golden.
constexpr int kSnapshotFrames[] = {40, kStopFrame + 1, 120, 250, 400};

// One complete match, built and torn down with the object. It installs its own members as global
// instances and resets them to null at the end, so two matches must not be alive at the same time.
class CombatMatch
{
public:
    // The seed comes from the GameInfo of the run, so a recording and its playback start from the
    // same world. Creators, instances and factories are in place before the first squad is
    // created.
    explicit CombatMatch(uint32_t seed)
    {
        RegisterExtensionCreators();
        RegisterStateCreators();
        GameEventSys::SetInstance(&eventSys);
        ModMatchRules::SetInstance(&rules);
        world.SetEntityFactory(&entityFactory);
        world.SetSquadFactory(&squadFactory);
        world.SetRandomSeed(seed);
        world.GetCollisionSystem().SetPlayArea(256.0f, 256.0f);
        const PropertyBagGroup* rifleman = simtest::MakeRifleman(blueprints, weapons, 4.0f, 20.0f);
        const PropertyBagGroup* squad = blueprints.Make(
            "sbps/rifle_squad", {"squad_loadout_ext", "squad_ui_ext", "squad_formation_ext",
                                 "squad_combat_behaviour_ext"});
        // Even indexes belong to player A and odd ones to player B, in pairs facing each other on
        // the lanes z = 0, -70 and 70. A braced list is evaluated left to right, so memberIDs
        // fills in the same order: squads[k] owns the entries 4k to 4k + 3. The orders, goldens
        // and expectations all rely on these indexes.
        squads = {MakeSquad(squad, rifleman, kPlayerA, -70.0f, 0.0f),
                  MakeSquad(squad, rifleman, kPlayerB, 0.0f, 0.0f),
                  MakeSquad(squad, rifleman, kPlayerA, -70.0f, -70.0f),
                  MakeSquad(squad, rifleman, kPlayerB, 0.0f, -70.0f),
                  MakeSquad(squad, rifleman, kPlayerA, -70.0f, 70.0f),
                  MakeSquad(squad, rifleman, kPlayerB, -35.0f, 70.0f)};
    }
    // Undoes the constructor in reverse: the world goes first, while the event system, rules and
    // creators it was built with are still in place.
    ~CombatMatch()
    {
        world.DestroyWorld();
        ModMatchRules::SetInstance(nullptr);
        GameEventSys::SetInstance(nullptr);
        UnregisterStateCreators();
        UnregisterExtensionCreators();
    }
    // The global instances hold the addresses of this object's members, so a copy must not exist.
    CombatMatch(const CombatMatch&) = delete;
    CombatMatch& operator=(const CombatMatch&) = delete;

    uint32_t Checksum() const
    {
        CRCBlock block;
        world.GetSyncToken(block);
        return block.GetCRCValue();
    }

    // Declaration order matters, since members are destroyed from the bottom up: the world goes
    // before the factories it points to and before the blueprints and weapons.
    simtest::TestWeaponBlueprints weapons;
    GameEventSys::SimulationScope simulation;
    simtest::TestBlueprints blueprints;
    GameEventSys eventSys;
    simtest::TestRules rules;
    EntityFactoryImp entityFactory;
    SquadFactoryImp squadFactory;
    corvanetest::TestWorld world{2};
    // Plain pointers to squads created by the world. They are still read after every member of a
    // squad has died.
    std::vector<Squad*> squads;
    // IDs are kept instead of pointers because a dead member can be gone from the world. Its slot
    // stays, so the indexes of the others never shift.
    std::vector<uint32_t> memberIDs;  // every member, squad by squad

private:
    Squad* MakeSquad(const PropertyBagGroup* squadBlueprint, const PropertyBagGroup* member,
                     uint32_t owner, float x, float z)
    {
        Squad* squad = world.CreateSquad(squadBlueprint, owner);
        for (int i = 0; i < 4; ++i)
        {
            // Members stand 2 apart along z: a squad placed at z = -70 has them at -70, -68, -66
            // and -64.
            const float at = z + 2.0f * static_cast<float>(i);
            Entity* entity = world.CreateEntity(member, owner, {x, 0.0f, at});
            // TakeSnapshot reads a member without this flag as having 0 hit points.
            entity->SetEntityFlag(Entity::EF_Alive);
            world.SpawnEntity(*entity, {x, 0.0f, at});
            squad->AddEntity(*entity);
            entity->GetController()->RefreshStateProcessingRequired();
            memberIDs.push_back(entity->GetID());
        }
        // Done only once all four members have joined; each member's own controller was refreshed
        // right after it joined.
        squad->GetController()->RefreshStateProcessingRequired();
        return squad;
    }
};

// The issuing player is looked up from the squad's owner, so an order comes from the side that
// owns the squad. Attack orders still need a target before they are sent; the stop order goes out
// as it is.
std::unique_ptr<WorldCommand> SquadOrder(const CombatMatch& match, uint32_t id, const Squad& squad)
{
    return WorldDoCommandSquad(id, false, match.world.GetPlayerFromID(squad.GetOwnerID()), squad);
}

// Acts only in frames 1 and kStopFrame. All orders go to squads of player A; player B gets none,
// so whatever its squads do is their own reaction. Playback does not call this function and
// depends on the recorded commands.
void IssueOrders(CombatMatch& match, CommandInterface& commands, int frame)
{
    const std::vector<Squad*>& s = match.squads;
    if (frame == 1)
    {
        // An attack from 70 away on a squad that fires back.
        std::unique_ptr<WorldCommand> attack = SquadOrder(match, SCMD_Attack, *s[0]);
        Target target;
        target.SetSquad(*s[1]);
        // The target has to be set before the command is moved into DoCommand, because the pointer
        // is empty afterwards.
        EXPECT_TRUE(SetCommandSingleTargetData(*attack, target));
        commands.DoCommand(std::move(attack));
        // An attack-move through an enemy squad, to a point beyond it.
        std::unique_ptr<WorldCommand> attackMove = SquadOrder(match, SCMD_AttackMove, *s[2]);
        Target destination;
        // Same lane as squads[3], which stands at x = 0, so the straight way from x = -70 to 60
        // leads through it.
        destination.SetPosition({60.0f, 0.0f, -70.0f});
        EXPECT_TRUE(SetCommandSingleTargetData(*attackMove, destination));
        commands.DoCommand(std::move(attackMove));
        // An attack that is stopped in mid-fight.
        std::unique_ptr<WorldCommand> stopped = SquadOrder(match, SCMD_Attack, *s[4]);
        Target near;
        // These squads start 35 apart, so the attackers need about 15 units to reach range 20. At
        // the 0.4 units per tick seen in the goldens that is some 38 ticks, which puts the stop at
        // tick 60 inside the fight. The first pair, 70 apart, is still closing in then.
        near.SetSquad(*s[5]);
        EXPECT_TRUE(SetCommandSingleTargetData(*stopped, near));
        commands.DoCommand(std::move(stopped));
    }
    else if (frame == kStopFrame)
    {
        commands.DoCommand(SquadOrder(match, SCMD_Stop, *s[4]));
    }
}

// Positions and hit points run parallel to CombatMatch::memberIDs, states parallel to
// CombatMatch::squads.
struct Snapshot
{
    std::vector<std::pair<float, float>> positions;  // every member, squad by squad
    std::vector<int32_t> hitpoints;                  // every member, rounded down; 0 dead
    std::vector<int32_t> states;                     // each squad's running state, -1 none
    // Compares floats exactly, which suits a recording against its playback. The goldens go
    // through IsNear instead.
    friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

Snapshot TakeSnapshot(const CombatMatch& match)
{
    Snapshot snapshot;
    for (uint32_t id : match.memberIDs)
    {
        const Entity* member = match.world.GetEntityFromID(id);
        // A missing member still adds an entry to both vectors, which keeps them at 24 entries.
        // The position alone does not tell the dead apart: the first member of squads[1] lives at
        // 0, 0, and only its 60 hit points show it.
        if (member == nullptr)
        {
            snapshot.positions.emplace_back(0.0f, 0.0f);
            snapshot.hitpoints.push_back(0);
            continue;
        }
        snapshot.positions.emplace_back(member->GetPosition().x, member->GetPosition().z);
        const auto* health =
            dynamic_cast<const HealthExt*>(member->GetController()->QI(EXTID_Health));
        // A member still in the world but no longer alive keeps its real position and reads 0 hit
        // points.
        snapshot.hitpoints.push_back(health != nullptr && member->HasEntityFlag(Entity::EF_Alive)
                                         ? static_cast<int32_t>(std::floor(health->GetHealth()))
                                         : 0);
    }
    for (const Squad* squad : match.squads)
    {
        const BaseState* state = squad->GetController()->GetStateProcessor().GetCurrentState();
        snapshot.states.push_back(state != nullptr ? state->GetStateID() : -1);
    }
    return snapshot;
}

// Holds values only, because the match it was taken from is destroyed before the results are
// compared.
struct MatchRun
{
    std::vector<uint32_t> checksums;
    std::vector<Snapshot> snapshots;
    size_t syncErrors = 0;
    bool stoppedTargetsEmpty = false;  // the stopped squad's members had no attack target
};

// Called for each frame by both recording and playback, so the two results can be compared entry
// by entry. Frames ascend like kSnapshotFrames, so snapshot i belongs to tick kSnapshotFrames[i].
void Observe(const CombatMatch& match, int frame, MatchRun& run)
{
    run.checksums.push_back(match.Checksum());
    for (int at : kSnapshotFrames)
    {
        if (frame == at)
        {
            run.snapshots.push_back(TakeSnapshot(match));
        }
    }
    if (frame == kStopFrame)
    {
        // Members that are gone or have no combat extension count as having no target. The golden
        // for tick 61 shows two members of this squad alive, so real targets are being checked.
        bool empty = true;
        for (uint32_t id : match.squads[4]->GetMemberIDs())
        {
            const Entity* member = match.world.GetEntityFromID(id);
            const CombatExt* combat = member != nullptr ? CombatExt::Of(*member) : nullptr;
            empty = empty && (combat == nullptr || !combat->GetPrimaryTarget().IsSet());
        }
        run.stoppedTargetsEmpty = empty;
    }
}

// The recorder may be null, as in the golden test; the match then just runs. Each call builds a
// fresh world.
MatchRun RecordMatch(GameRecorder* recorder, const GameInfo& info)
{
    CombatMatch match(info.GetRandomSeed());
    MatchRun run;
    run.syncErrors = RecordThroughController(
        recorder, info, kFrames,
        [&](CommandInterface& commands, int frame) { IssueOrders(match, commands, frame); },
        [&](int frame) { Observe(match, frame, run); });
    return run;
}

// Passes no order callback: the same seed and the recorder's commands have to reproduce the match.
MatchRun PlayMatch(GameRecorder& recorder, const GameInfo& info)
{
    CombatMatch match(info.GetRandomSeed());
    MatchRun run;
    run.syncErrors = PlayThroughController(recorder, info, kFrames,
                                           [&](int frame) { Observe(match, frame, run); });
    return run;
}

// Prints in the layout of the golden table, so the output can be compared with it directly. Four
// decimals are finer than the tolerance of IsNear.
void PrintSnapshot(const Snapshot& snapshot)
{
    for (const auto& [x, z] : snapshot.positions)
    {
        std::printf("{%.4ff, %.4ff}, ", static_cast<double>(x), static_cast<double>(z));
    }
    std::printf("\nhp:");
    for (int32_t hp : snapshot.hitpoints)
    {
        std::printf(" %d,", hp);
    }
    std::printf("\nstates:");
    for (int32_t state : snapshot.states)
    {
        std::printf(" %d,", state);
    }
    std::printf("\n");
}

// Golden snapshots at the ticks of kSnapshotFrames: positions and hit points of every member
// (squad by squad; a dead member's position reads 0, 0), then each squad's running state.
const std::vector<Snapshot>& Goldens()
{
    // One entry per tick of kSnapshotFrames, in that order. The first member of squads[2] shows
    // the walking speed: x goes from -54.3999 at tick 40 to -45.9999 at 61 and -22.3999 at 120,
    // which is 0.4 per tick. The last two entries are equal because the fighting is over by tick
    // 250 and nothing moves after it.
    static const std::vector<Snapshot> s_goldens = {
        {{{-54.4143f, 0.6680f},   {-56.4878f, 2.4457f},   {-56.2319f, -0.5560f},
          {-58.5770f, 4.8021f},   {0.0000f, 0.0000f},     {0.0000f, 2.0000f},
          {0.0000f, 4.0000f},     {0.0000f, 6.0000f},     {-54.3999f, -70.0000f},
          {-56.3956f, -68.1404f}, {-56.2560f, -71.1345f}, {-58.3821f, -65.6950f},
          {0.0000f, -70.0000f},   {0.0000f, -68.0000f},   {0.0000f, -66.0000f},
          {0.0000f, -64.0000f},   {-54.4570f, 71.3323f},  {-56.6044f, 73.0200f},
          {-56.2174f, 70.0231f},  {-58.7971f, 75.2438f},  {-35.0000f, 70.0000f},
          {-35.0000f, 72.0000f},  {-35.0000f, 74.0000f},  {-35.0000f, 76.0000f}},
         {60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60,
          60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60},
         {3, 0, 12, 0, 3, 0}},
        {{{-46.0221f, 1.0276f},   {-48.1033f, 2.8910f},   {-47.9301f, -0.7424f},
          {-50.1922f, 4.9651f},   {0.0000f, 0.0000f},     {0.0000f, 2.0000f},
          {0.0000f, 4.0000f},     {0.0000f, 6.0000f},     {-45.9999f, -70.0000f},
          {-47.9994f, -68.0527f}, {-47.9796f, -71.6731f}, {-49.9974f, -65.8855f},
          {0.0000f, -70.0000f},   {0.0000f, -68.0000f},   {0.0000f, -66.0000f},
          {0.0000f, -64.0000f},   {0.0000f, 0.0000f},     {0.0000f, 0.0000f},
          {-54.6729f, 70.3544f},  {-54.6042f, 74.8325f},  {0.0000f, 0.0000f},
          {-35.0000f, 72.0000f},  {-35.0000f, 74.0000f},  {-35.0000f, 76.0000f}},
         {60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60,
          60, 60, 60, 60, 0,  0,  60, 50, 0,  20, 60, 60},
         {3, 0, 12, 0, 0, 0}},
        {{{-22.4437f, 2.0381f},   {-24.5274f, 3.9477f},   {-24.3570f, -0.0269f},
          {-26.6116f, 5.8699f},   {0.0000f, 0.0000f},     {0.0000f, 2.0000f},
          {0.0000f, 4.0000f},     {0.0000f, 6.0000f},     {-22.3999f, -70.0000f},
          {-24.3999f, -68.0033f}, {-24.3998f, -71.9797f}, {-26.3999f, -65.9929f},
          {0.0000f, -70.0000f},   {0.0000f, -68.0000f},   {0.0000f, -66.0000f},
          {0.0000f, -64.0000f},   {0.0000f, 0.0000f},     {0.0000f, 0.0000f},
          {0.0000f, 0.0000f},     {0.0000f, 0.0000f},     {0.0000f, 0.0000f},
          {0.0000f, 0.0000f},     {-35.0000f, 73.0000f},  {-34.5555f, 71.0500f}},
         {60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 0, 0, 0, 0, 0, 0, 10, 60},
         {3, 0, 12, 0, 0, 0}},
        {{{0.0000f, 0.0000f}, {0.0000f, 0.0000f},  {0.0000f, 0.0000f},    {0.0000f, 0.0000f},
          {0.0000f, 3.0000f}, {-0.0000f, 6.0000f}, {-2.5981f, 1.5000f},   {2.5981f, 1.5000f},
          {0.0000f, 0.0000f}, {0.0000f, 0.0000f},  {0.0000f, 0.0000f},    {0.0000f, 0.0000f},
          {0.0000f, 0.0000f}, {0.0000f, 0.0000f},  {0.0000f, -67.0000f},  {-0.0000f, -69.0000f},
          {0.0000f, 0.0000f}, {0.0000f, 0.0000f},  {0.0000f, 0.0000f},    {0.0000f, 0.0000f},
          {0.0000f, 0.0000f}, {0.0000f, 0.0000f},  {-35.0000f, 73.0000f}, {-34.5555f, 71.0500f}},
         {0, 0, 0, 0, 40, 30, 10, 60, 0, 0, 0, 0, 0, 0, 20, 40, 0, 0, 0, 0, 0, 0, 10, 60},
         {0, 0, 0, 0, 0, 0}},
        {{{0.0000f, 0.0000f}, {0.0000f, 0.0000f},  {0.0000f, 0.0000f},    {0.0000f, 0.0000f},
          {0.0000f, 3.0000f}, {-0.0000f, 6.0000f}, {-2.5981f, 1.5000f},   {2.5981f, 1.5000f},
          {0.0000f, 0.0000f}, {0.0000f, 0.0000f},  {0.0000f, 0.0000f},    {0.0000f, 0.0000f},
          {0.0000f, 0.0000f}, {0.0000f, 0.0000f},  {0.0000f, -67.0000f},  {-0.0000f, -69.0000f},
          {0.0000f, 0.0000f}, {0.0000f, 0.0000f},  {0.0000f, 0.0000f},    {0.0000f, 0.0000f},
          {0.0000f, 0.0000f}, {0.0000f, 0.0000f},  {-35.0000f, 73.0000f}, {-34.5555f, 71.0500f}},
         {0, 0, 0, 0, 40, 30, 10, 60, 0, 0, 0, 0, 0, 0, 20, 40, 0, 0, 0, 0, 0, 0, 10, 60},
         {0, 0, 0, 0, 0, 0}},
    };
    return s_goldens;
}

// Hit points and states are integers and must match exactly; only positions get a tolerance. The
// size check comes first because the loop indexes both vectors with one counter.
bool IsNear(const Snapshot& a, const Snapshot& b)
{
    if (a.hitpoints != b.hitpoints || a.states != b.states ||
        a.positions.size() != b.positions.size())
    {
        return false;
    }
    for (size_t i = 0; i < a.positions.size(); ++i)
    {
        // The limit holds for each axis separately: against a golden of -54.4143, -54.4138 passes
        // and -54.4155 does not.
        if (std::fabs(a.positions[i].first - b.positions[i].first) >= 1e-3f ||
            std::fabs(a.positions[i].second - b.positions[i].second) >= 1e-3f)
        {
            return false;
        }
    }
    return true;
}

class SquadCombatWorldTest : public ReplayTest
{
};

TEST_F(SquadCombatWorldTest, SquadsFightToGoldenHitPointsPositionsAndStates)
{
    const MatchRun run = RecordMatch(nullptr, SinglePlayerInfo());
    // Fatal checks, since the loop below indexes the snapshots, the goldens and the tick list
    // together.
    ASSERT_EQ(run.snapshots.size(), std::size(kSnapshotFrames));
    ASSERT_EQ(Goldens().size(), run.snapshots.size());
    for (size_t i = 0; i < run.snapshots.size(); ++i)
    {
        // A mismatch does not end the loop, so one run reports and prints every tick that differs.
        const bool same = IsNear(run.snapshots[i], Goldens()[i]);
        EXPECT_TRUE(same) << "tick " << kSnapshotFrames[i];
        if (!same)
        {
            PrintSnapshot(run.snapshots[i]);
        }
    }
    // The stop ended the attack: no member kept its target.
    EXPECT_TRUE(run.stoppedTargetsEmpty);
    // The attacked idle squads fired back: each attacker lost members.
    const Snapshot& last = run.snapshots.back();
    // Hit points of the living are not negative and the dead read 0, so a sum of 0 means that both
    // are dead.
    EXPECT_EQ(last.hitpoints[0] + last.hitpoints[1], 0);  // two riflemen of the attack
    EXPECT_LT(last.hitpoints[8] + last.hitpoints[9] + last.hitpoints[10], 1);
    // The attack-move fought the squad on its way (tick 120: still attack-moving). Its members
    // close on the enemy in formation until each has a line of fire, and this fight goes to the
    // enemy: both squads lost members.
    EXPECT_EQ(run.snapshots[2].states[2], SSID_AttackMove);
    // 240 is a full squad, 4 members with 60 each. Here the last golden gives 0 + 0 + 20 + 40 =
    // 60, and the attackers below sum to 0.
    EXPECT_LT(last.hitpoints[12] + last.hitpoints[13] + last.hitpoints[14] + last.hitpoints[15],
              240);
    EXPECT_LT(last.hitpoints[8] + last.hitpoints[9] + last.hitpoints[10] + last.hitpoints[11], 240);
}

TEST_F(SquadCombatWorldTest, TwoRunsGiveTheSameChecksumsAndTheReplayPlaysBack)
{
    // Hands over both run functions, so the recordings and the playback each get their own
    // CombatMatch, one after the other.
    const auto runs =
        RecordTwiceAndPlayBack(m_recorder, SinglePlayerInfo(), kFrames, &RecordMatch, &PlayMatch);
    ExpectSameChecksumsAndNoSyncErrors(runs);
    // Exact equality, without the tolerance used for the goldens: playback must reach the very
    // same positions.
    EXPECT_EQ(runs.played.snapshots, runs.recorded.snapshots);
}
}  // namespace

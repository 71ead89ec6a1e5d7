// A small match of two players with two squads of four fixture infantry each and one strategic
// point, on an open 256 x 256 area, ordered through the simulation controller
// (CommandInterface) and the echo strategy: a move without and one with a facing target, a
// queued move behind the first, a stop in mid-move followed by a new move in the same frame, a
// stop alone, and the capture of the point. The members' positions, the squads' states and the
// point's owner are golden at fixed ticks; two runs give the same checksums and the replay plays
// back without a checksum error.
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
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/extensions/strategicpointext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gameobj/controllermatch.h"
#include "game/gameobj/replaytestsupport.h"

namespace
{
using namespace replaytest;

// The last entry of kSnapshotFrames equals this count. A shorter run would skip that snapshot, and
// the size check in the golden test would fail.
constexpr int kFrames = 300;
constexpr uint32_t kPlayerA = kFirst;
constexpr uint32_t kPlayerB = kFirst + 1;
// The ticks whose positions and states are golden.
constexpr int kSnapshotFrames[] = {21, 39, 60, 150, 300};

// Builds the complete match in its constructor, so recording and playback start from the same
// blueprints, squads and point. It installs process-wide creators and singletons that refer to its
// own members, and takes them down again in the destructor. A match therefore has to end before
// the next one is constructed.
class SquadMatch
{
public:
    explicit SquadMatch(uint32_t seed)
    {
        // Creators, singletons and factories are in place before the first blueprint or entity is
        // made further down.
        RegisterExtensionCreators();
        RegisterStateCreators();
        GameEventSys::SetInstance(&eventSys);
        ModMatchRules::SetInstance(&rules);
        world.SetEntityFactory(&entityFactory);
        world.SetSquadFactory(&squadFactory);
        // The seed comes from the GameInfo, which gives a recorded run and its playback the same
        // random sequence.
        world.SetRandomSeed(seed);
        world.GetCollisionSystem().SetPlayArea(256.0f, 256.0f);
        const PropertyBagGroup* infantry = blueprints.Make("ebps/infantry", {"moving_ext"});
        // The goldens depend on this speed. The first member of squad 0 goes from z 0 to 29.5
        // between its order at frame 1 and tick 60: 29.5 units in 59 ticks, or half a unit per
        // tick.
        blueprints.SetValue(infantry, "moving_ext", "speed_max", 5.0f);
        blueprints.SetValue(infantry, "moving_ext", "rotation_rate", 3.0f);
        const PropertyBagGroup* squad = blueprints.Make(
            "sbps/infantry_squad", {"squad_loadout_ext", "squad_ui_ext", "squad_formation_ext",
                                    "squad_capture_strategic_point_ext"});
        const PropertyBagGroup* pointBlueprint =
            blueprints.Make("ebps/strategic_point", {"strategic_point_ext"});
        // At tick 300 the four capturing members stand inside this radius. The first, at (2.96,
        // 25.63), is about 5.3 units from the point at (0, 30).
        blueprints.SetValue(pointBlueprint, "strategic_point_ext", "secure_radius", 6.0f);
        blueprints.SetValue(pointBlueprint, "strategic_point_ext", "capture_time", 3.0f);
        // The order matters: IssueOrders, the snapshots and the golden tables address squads by
        // index. 0 and 1 belong to player A, 2 and 3 to player B.
        squads = {MakeSquad(squad, infantry, kPlayerA, -40.0f, 0.0f),
                  MakeSquad(squad, infantry, kPlayerA, -40.0f, -20.0f),
                  MakeSquad(squad, infantry, kPlayerB, 40.0f, 0.0f),
                  MakeSquad(squad, infantry, kPlayerB, 40.0f, -20.0f)};
        // The point starts without a player owner, so a change of its owner team in the goldens
        // comes from the capture order.
        point = world.CreateEntity(pointBlueprint, Player::InvalidID, {0.0f, 0.0f, 30.0f});
        point->SetEntityFlag(Entity::EF_Alive);
        world.SpawnEntity(*point, {0.0f, 0.0f, 30.0f});
    }
    ~SquadMatch()
    {
        // The world is emptied first, while the rules, the event system and the registered
        // creators are still there for whatever its entities use on their way out. The rest is
        // undone in the reverse order of the constructor.
        world.DestroyWorld();
        ModMatchRules::SetInstance(nullptr);
        GameEventSys::SetInstance(nullptr);
        UnregisterStateCreators();
        UnregisterExtensionCreators();
    }
    // The singletons and the world hold addresses of this object's members, so a copy would still
    // be wired to the original.
    SquadMatch(const SquadMatch&) = delete;
    SquadMatch& operator=(const SquadMatch&) = delete;

    // Folds the world's sync token into one CRC, which makes two runs comparable tick by tick
    // without keeping their states.
    uint32_t Checksum() const
    {
        CRCBlock block;
        world.GetSyncToken(block);
        return block.GetCRCValue();
    }

    // Declared first, so it is constructed before the other members and destroyed after them.
    GameEventSys::SimulationScope simulation;
    simtest::TestBlueprints blueprints;
    GameEventSys eventSys;
    simtest::TestRules rules;
    EntityFactoryImp entityFactory;
    SquadFactoryImp squadFactory;
    // Declared after the factories, rules and event system it is wired to, so it is destroyed
    // before them.
    corvanetest::TestWorld world{2};
    // Plain pointers to squads created by the world; nothing here deletes them, and they must not
    // be used after DestroyWorld.
    std::vector<Squad*> squads;
    Entity* point = nullptr;

private:
    // Creates and spawns four members in a row along x, 2 units apart: x = -40 gives -40, -38, -36
    // and -34. The order of joining matters because the goldens list positions in member order.
    Squad* MakeSquad(const PropertyBagGroup* squadBlueprint, const PropertyBagGroup* member,
                     uint32_t owner, float x, float z)
    {
        Squad* squad = world.CreateSquad(squadBlueprint, owner);
        for (int i = 0; i < 4; ++i)
        {
            const float at = x + 2.0f * static_cast<float>(i);
            Entity* entity = world.CreateEntity(member, owner, {at, 0.0f, z});
            entity->SetEntityFlag(Entity::EF_Alive);
            world.SpawnEntity(*entity, {at, 0.0f, z});
            squad->AddEntity(*entity);
            entity->GetController()->RefreshStateProcessingRequired();
        }
        squad->GetController()->RefreshStateProcessingRequired();
        return squad;
    }
};

Target Position(float x, float z)
{
    Target target;
    target.SetPosition({x, 0.0f, z});
    return target;
}

// The issuing player is looked up from the squad's owner, so one command interface can carry the
// orders of both players.
std::unique_ptr<WorldCommand> SquadOrder(const SquadMatch& match, uint32_t id, bool queued,
                                         const Squad& squad)
{
    return WorldDoCommandSquad(id, queued, match.world.GetPlayerFromID(squad.GetOwnerID()), squad);
}

// A failed packing is reported by EXPECT_TRUE but does not stop the test; the command is returned
// either way.
std::unique_ptr<WorldCommand> MoveOrder(const SquadMatch& match, bool queued, const Squad& squad,
                                        float x, float z)
{
    std::unique_ptr<WorldCommand> command = SquadOrder(match, SCMD_Move, queued, squad);
    EXPECT_TRUE(SetCommandSingleTargetData(*command, Position(x, z)));
    return command;
}

// Runs only while recording. PlayMatch never calls it, so in playback the orders have to come from
// the recorder.
void IssueOrders(SquadMatch& match, CommandInterface& commands, int frame)
{
    const std::vector<Squad*>& s = match.squads;
    switch (frame)
    {
        case 1:
        {
            commands.DoCommand(MoveOrder(match, false, *s[0], -40.0f, 40.0f));
            // Queued, so it follows the first leg instead of replacing it. At tick 60 the squad is
            // still on the way to (-40, 40), and at tick 150 its first member stands at (-20, 60).
            commands.DoCommand(MoveOrder(match, true, *s[0], -20.0f, 60.0f));
            std::unique_ptr<WorldCommand> facing = SquadOrder(match, SCMD_Move, false, *s[1]);
            // The first position is the destination, the second the facing target. The goldens
            // show the first member ending at (-40, -50), not at (-70, -50).
            EXPECT_TRUE(
                PackCommandDualTarget(*facing, Position(-40.0f, -50.0f), Position(-70.0f, -50.0f)));
            commands.DoCommand(std::move(facing));
            commands.DoCommand(MoveOrder(match, false, *s[2], 40.0f, 80.0f));
            commands.DoCommand(MoveOrder(match, false, *s[3], 40.0f, -80.0f));
            break;
        }
        case 20:
            // Stop, then a new move in the same frame: the move is carried out.
            commands.DoCommand(SquadOrder(match, SCMD_Stop, false, *s[2]));
            commands.DoCommand(MoveOrder(match, false, *s[2], 70.0f, 10.0f));
            // A stop alone: the members stand where they are.
            commands.DoCommand(SquadOrder(match, SCMD_Stop, false, *s[3]));
            break;
        case 40:
        {
            // Issued after the snapshot at 39, so the snapshots at 21 and 39 both fall between the
            // stop at frame 20 and this order.
            std::unique_ptr<WorldCommand> capture = SquadOrder(match, SCMD_Capture, false, *s[3]);
            Target target;
            target.SetEntity(*match.point);
            EXPECT_TRUE(SetCommandSingleTargetData(*capture, target));
            commands.DoCommand(std::move(capture));
            break;
        }
        default:
            break;
    }
}

struct Snapshot
{
    // With four members per squad, member m of squad s is at index 4 * s + m; squad 3 fills 12 to
    // 15.
    std::vector<std::pair<float, float>> positions;  // every member, squad by squad
    std::vector<int32_t> states;                     // each squad's running state, -1 none
    int32_t pointOwnerTeam = 0;
    // Compares the floats exactly, which suits a replay against its recording. The goldens are
    // compared with a tolerance instead.
    friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

Snapshot TakeSnapshot(const SquadMatch& match)
{
    Snapshot snapshot;
    for (const Squad* squad : match.squads)
    {
        for (uint32_t id : squad->GetMemberIDs())
        {
            const Entity* member = match.world.GetEntityFromID(id);
            snapshot.positions.emplace_back(member->GetPosition().x, member->GetPosition().z);
        }
        const BaseState* state = squad->GetController()->GetStateProcessor().GetCurrentState();
        snapshot.states.push_back(state != nullptr ? state->GetStateID() : -1);
    }
    snapshot.pointOwnerTeam = GetEntityStrategicPointExt(match.point)->GetOwnerTeam();
    return snapshot;
}

struct MatchRun
{
    std::vector<uint32_t> checksums;
    std::vector<Snapshot> snapshots;
    size_t syncErrors = 0;
};

// Called once per frame, so checksums line up with frames and snapshots with kSnapshotFrames: tick
// 21 is at index 0, tick 60 at index 2.
void Observe(const SquadMatch& match, int frame, MatchRun& run)
{
    run.checksums.push_back(match.Checksum());
    for (int at : kSnapshotFrames)
    {
        if (frame == at)
        {
            run.snapshots.push_back(TakeSnapshot(match));
        }
    }
}

// The recorder may be null, as in the golden test, which needs no replay. Each call builds a new
// match, so nothing carries over between runs.
MatchRun RecordMatch(GameRecorder* recorder, const GameInfo& info)
{
    SquadMatch match(info.GetRandomSeed());
    MatchRun run;
    run.syncErrors = RecordThroughController(
        recorder, info, kFrames,
        [&](CommandInterface& commands, int frame) { IssueOrders(match, commands, frame); },
        [&](int frame) { Observe(match, frame, run); });
    return run;
}

MatchRun PlayMatch(GameRecorder& recorder, const GameInfo& info)
{
    SquadMatch match(info.GetRandomSeed());
    MatchRun run;
    run.syncErrors = PlayThroughController(recorder, info, kFrames,
                                           [&](int frame) { Observe(match, frame, run); });
    return run;
}

// Prints a snapshot in the form of the golden tables below (for updating them).
void PrintSnapshot(const Snapshot& snapshot)
{
    for (const auto& [x, z] : snapshot.positions)
    {
        // Four decimals round by at most 0.00005, well below the 1e-3 tolerance of the golden
        // comparison.
        std::printf("{%.4ff, %.4ff}, ", static_cast<double>(x), static_cast<double>(z));
    }
    std::printf("\nstates:");
    for (int32_t state : snapshot.states)
    {
        std::printf(" %d", state);
    }
    std::printf("\nowner team: %d\n", snapshot.pointOwnerTeam);
}

// The members' positions (squad by squad, in member order), the squads' running states and
// the point's owner team at ticks 60, 150 and 300.
struct Golden
{
    // Used only in the failure message; entries are matched to snapshots by position in the table.
    int frame;
    std::vector<std::pair<float, float>> positions;
    std::vector<int32_t> states;
    int32_t ownerTeam;
};
const std::vector<Golden>& Goldens()
{
    // Squads 0 to 2 have arrived by tick 150 and hold the same positions at 300. Squad 3 is still
    // in state 4 at 150; by 300 it is back in state 0 and the owner team has changed from 10000 to
    // 1001.
    static const std::vector<Golden> s_goldens = {
        {60,
         {{-40.0000f, 29.5000f},
          {-41.0576f, 27.5164f},
          {-39.7453f, 26.8506f},
          {-40.5281f, 25.5412f},
          {-40.0000f, -49.5000f},
          {-40.0450f, -49.4289f},
          {-37.2479f, -47.4753f},
          {-42.3219f, -47.6954f},
          {59.9889f, 9.6663f},
          {57.1490f, 9.8999f},
          {62.1658f, 11.0512f},
          {60.4337f, 6.9256f},
          {34.3884f, -20.7229f},
          {35.2123f, -21.8161f},
          {36.4466f, -21.7050f},
          {35.5118f, -22.3519f}},
         {1, 1, 1, 4},
         10000},
        {150,
         {{-20.0000f, 60.0000f},
          {-18.3971f, 62.5359f},
          {-22.9976f, 60.1202f},
          {-18.6053f, 57.3439f},
          {-40.0000f, -50.0000f},
          {-40.2985f, -52.9851f},
          {-37.2656f, -48.7660f},
          {-42.4359f, -48.2489f},
          {70.0000f, 10.0000f},
          {72.9868f, 10.2814f},
          {68.2630f, 12.4460f},
          {68.7503f, 7.2727f},
          {9.1363f, 16.5240f},
          {8.6301f, 13.7646f},
          {11.9034f, 15.9837f},
          {8.1244f, 11.0060f}},
         {0, 0, 0, 4},
         10000},
        {300,
         {{-20.0000f, 60.0000f},
          {-18.3971f, 62.5359f},
          {-22.9976f, 60.1202f},
          {-18.6053f, 57.3439f},
          {-40.0000f, -50.0000f},
          {-40.2985f, -52.9851f},
          {-37.2656f, -48.7660f},
          {-42.4359f, -48.2489f},
          {70.0000f, 10.0000f},
          {72.9868f, 10.2814f},
          {68.2630f, 12.4460f},
          {68.7503f, 7.2727f},
          {2.9636f, 25.6288f},
          {-4.0229f, 32.3697f},
          {-0.9926f, 35.0282f},
          {-3.9948f, 28.7642f}},
         {0, 0, 0, 0},
         1001},
    };
    return s_goldens;
}

class SquadStateWorldTest : public ReplayTest
{
};

TEST_F(SquadStateWorldTest, SquadsCarryOutTheirOrdersToGoldenPositionsStatesAndOwner)
{
    const MatchRun run = RecordMatch(nullptr, SinglePlayerInfo());
    // Fatal on purpose, since the lines below index the snapshots directly.
    ASSERT_EQ(run.snapshots.size(), std::size(kSnapshotFrames));
    // The squad stopped at frame 20 stands where it stopped until its capture order.
    const Snapshot& stopped = run.snapshots[0];
    const Snapshot& beforeCapture = run.snapshots[1];
    for (size_t i = 12; i < 16; ++i)
    {
        // Exact equality, because a standing member must not drift at all.
        EXPECT_EQ(beforeCapture.positions[i], stopped.positions[i]) << i;
    }
    EXPECT_EQ(beforeCapture.states[3], 0);  // idle after its stop
    for (size_t g = 0; g < Goldens().size(); ++g)
    {
        const Golden& golden = Goldens()[g];
        // The first two snapshots, ticks 21 and 39, have no golden entry, so entry 0 (tick 60)
        // belongs to snapshot 2.
        const Snapshot& snapshot = run.snapshots[g + 2];
        ASSERT_EQ(snapshot.positions.size(), golden.positions.size());
        bool same = snapshot.states == golden.states && snapshot.pointOwnerTeam == golden.ownerTeam;
        for (size_t i = 0; i < golden.positions.size(); ++i)
        {
            // Once false, the result stays false, so each tick gives one failure and one printout
            // instead of one per member.
            same = same &&
                   std::fabs(snapshot.positions[i].first - golden.positions[i].first) < 1e-3f &&
                   std::fabs(snapshot.positions[i].second - golden.positions[i].second) < 1e-3f;
        }
        EXPECT_TRUE(same) << "tick " << golden.frame;
        if (!same)
        {
            PrintSnapshot(snapshot);
        }
    }
}

TEST_F(SquadStateWorldTest, TwoRunsGiveTheSameChecksumsAndTheReplayPlaysBack)
{
    const auto runs =
        RecordTwiceAndPlayBack(m_recorder, SinglePlayerInfo(), kFrames, &RecordMatch, &PlayMatch);
    ExpectSameChecksumsAndNoSyncErrors(runs);
    // Also compares positions, states and owner directly, so a mismatch shows up in values as well
    // as in checksums.
    EXPECT_EQ(runs.played.snapshots, runs.recorded.snapshots);
}
}  // namespace

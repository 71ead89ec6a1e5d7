// A small match for the squad orders of patrols and jumps: on an open 256 x 256 area with a
// waypoint path of five points, one squad patrols the path in a loop with a pause at each waypoint,
// and a second squad attack-patrols the path once from the waypoint nearest to it; a squad of
// jumpers crosses 24 m in two waves, then jumps on after walking within range; a group move of
// three squads is laid out on the sample destination formation's spots. Orders go
// through the simulation controller (CommandInterface) and the echo strategy. Positions,
// waypoint indices and the squads' states are golden at fixed ticks; two runs give the same
// checksums and the replay plays back without a checksum error.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/corvane/command/customdatarecord.h"
#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/state/basestate.h"
#include "engine/util/crc/crcblock.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/customdata/commandrecords.h"
#include "game/gamemod/simulation/formation/destinationformation.h"
#include "game/gamemod/simulation/formation/layoutdestinationformation.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/squadjumpextinfo.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/states/squadstatepatrol.h"
#include "game/gamemod/simulation/worldwaypoints.h"
#include "game/gameobj/controllermatch.h"
#include "game/gameobj/replaytestsupport.h"

namespace
{
using namespace replaytest;

constexpr int kFrames = 400;
constexpr uint32_t kPlayerA = kFirst;
constexpr int kSnapshotFrames[] = {55, 100, 250, 400};

// The waypoint paths of the match: path 7 has five points.
class TestWaypoints : public WaypointInterface
{
public:
    static constexpr uint32_t kPathID = 7;
    TestWaypoints()
        : m_path{{0.0f, 0.0f}, {30.0f, 0.0f}, {30.0f, 30.0f}, {0.0f, 30.0f}, {-30.0f, 15.0f}}
    {
    }
    const char* GetPathName(uint32_t id) const override { return id == kPathID ? "ring" : nullptr; }
    const Path* GetPath(uint32_t id) const override { return id == kPathID ? &m_path : nullptr; }
    Path* GetPath(uint32_t id) override { return id == kPathID ? &m_path : nullptr; }
    size_t GetPathCount() const override { return 1; }
    uint32_t GetPathIdAt(size_t index) const override
    {
        return index == 0 ? kPathID : kInvalidPath;
    }
    uint32_t FindPath(const char*) const override { return kPathID; }

private:
    Path m_path;
};

class OrdersMatch
{
public:
    explicit OrdersMatch(uint32_t seed)
    {
        RegisterExtensionCreators();
        RegisterStateCreators();
        GameEventSys::SetInstance(&eventSys);
        ModMatchRules::SetInstance(&rules);
        SetWorldWaypoints(&waypoints);
        world.SetEntityFactory(&entityFactory);
        world.SetSquadFactory(&squadFactory);
        world.SetRandomSeed(seed);
        world.GetCollisionSystem().SetPlayArea(256.0f, 256.0f);
        const PropertyBagGroup* infantry = blueprints.Make("ebps/infantry", {"moving_ext"});
        blueprints.SetValue(infantry, "moving_ext", "speed_max", 5.0f);
        blueprints.SetValue(infantry, "moving_ext", "rotation_rate", 3.0f);
        const PropertyBagGroup* squad = blueprints.Make(
            "sbps/infantry_squad", {"squad_loadout_ext", "squad_ui_ext", "squad_formation_ext",
                                    "squad_combat_behaviour_ext"});
        // Jumpers: 20 m jumps at 1 m a tick, two jumpers at a time, take-offs staggered by up
        // to 10 ticks.
        const PropertyBagGroup* jumpers =
            blueprints.Make("sbps/jump_squad",
                            {"squad_loadout_ext", "squad_ui_ext", "squad_formation_ext",
                             "squad_combat_behaviour_ext", "squad_jump_ext"},
                            1);
        auto jump = std::make_unique<SquadJumpExtInfo>();
        jump->jumpInfo.jumpDistanceMax = 20.0f;
        jump->jumpInfo.jumpHeight = 5.0f;
        jump->jumpInfo.maxForwardSpeed = 1.0f;
        jump->jumpInfo.minForwardSpeed = 1.0f;
        jump->jumpInfo.numberOfJumpers = 2;
        jump->jumpDelayMax = 10;
        const_cast<PropertyBagGroup*>(jumpers)->AddBag(SquadJumpExtInfo::kKey, std::move(jump));
        squads = {MakeSquad(squad, infantry, kPlayerA, -10.0f, -10.0f, 4),
                  MakeSquad(squad, infantry, kPlayerA, 40.0f, 40.0f, 2),
                  MakeSquad(jumpers, infantry, kPlayerA, -90.0f, -90.0f, 4),
                  MakeSquad(squad, infantry, kPlayerA, 60.0f, -90.0f, 2),
                  MakeSquad(squad, infantry, kPlayerA, 70.0f, -90.0f, 2),
                  MakeSquad(squad, infantry, kPlayerA, 80.0f, -90.0f, 2)};
        std::string error;
        const char* source = std::getenv("AFL2_SOURCE_DIR");
        EXPECT_TRUE(source != nullptr &&
                    formation.LoadFile((std::string(source) +
                                        "/data/GameAssets/Data/config/destination_formation.lua")
                                           .c_str(),
                                       error))
            << error;
    }
    ~OrdersMatch()
    {
        world.DestroyWorld();
        SetWorldWaypoints(nullptr);
        ModMatchRules::SetInstance(nullptr);
        GameEventSys::SetInstance(nullptr);
        UnregisterStateCreators();
        UnregisterExtensionCreators();
    }
    OrdersMatch(const OrdersMatch&) = delete;
    OrdersMatch& operator=(const OrdersMatch&) = delete;

    uint32_t Checksum() const
    {
        CRCBlock block;
        world.GetSyncToken(block);
        return block.GetCRCValue();
    }
    const SquadStatePatrol* Patrol(size_t squad) const
    {
        return dynamic_cast<const SquadStatePatrol*>(
            squads[squad]->GetController()->QIState(SSID_Patrol));
    }

    GameEventSys::SimulationScope simulation;
    simtest::TestBlueprints blueprints;
    GameEventSys eventSys;
    simtest::TestRules rules;
    TestWaypoints waypoints;
    DestinationFormation formation;  // the sample file's
    ModEntityFactory entityFactory;
    ModSquadFactory squadFactory;
    corvanetest::TestWorld world{2};
    std::vector<Squad*> squads;

private:
    Squad* MakeSquad(const PropertyBagGroup* squadBlueprint, const PropertyBagGroup* member,
                     uint32_t owner, float x, float z, int count)
    {
        Squad* squad = world.CreateSquad(squadBlueprint, owner);
        for (int i = 0; i < count; ++i)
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

std::unique_ptr<WorldCommand> PatrolOrder(const OrdersMatch& match, const Squad& squad,
                                          const PatrolPathData& data)
{
    std::unique_ptr<WorldCommand> command = WorldDoCommandSquad(
        SCMD_Patrol, false, match.world.GetPlayerFromID(squad.GetOwnerID()), squad);
    EXPECT_TRUE(PackCustomData(*command, data));
    return command;
}

std::unique_ptr<WorldCommand> JumpOrder(const OrdersMatch& match, const Squad& squad, float x,
                                        float z)
{
    std::unique_ptr<WorldCommand> command = WorldDoCommandSquad(
        SCMD_Jump, false, match.world.GetPlayerFromID(squad.GetOwnerID()), squad);
    Target target;
    target.SetPosition({x, 0.0f, z});
    EXPECT_TRUE(SetCommandSingleTargetData(*command, target));
    return command;
}

std::unique_ptr<WorldCommand> MoveOrder(const OrdersMatch& match, const Squad& squad, float x,
                                        float z)
{
    std::unique_ptr<WorldCommand> command = WorldDoCommandSquad(
        SCMD_Move, false, match.world.GetPlayerFromID(squad.GetOwnerID()), squad);
    Target target;
    target.SetPosition({x, 0.0f, z});
    EXPECT_TRUE(SetCommandSingleTargetData(*command, target));
    return command;
}

// A jump with its own jump information (kind 37): every member jumps.
std::unique_ptr<WorldCommand> AllJumpOrder(const OrdersMatch& match, const Squad& squad, float x,
                                           float z)
{
    std::unique_ptr<WorldCommand> command = WorldDoCommandSquad(
        SCMD_Jump, false, match.world.GetPlayerFromID(squad.GetOwnerID()), squad);
    JumpData data;
    data.target.SetPosition({x, 0.0f, z});
    data.jumpInfo = QuerySquadJumpExtInfo(*squad.GetBlueprint())->jumpInfo;
    data.jumpInfo.numberOfJumpers = 0;
    EXPECT_TRUE(PackCustomData(*command, data));
    return command;
}

void IssueOrders(OrdersMatch& match, CommandInterface& commands, int frame)
{
    // The jump squad crosses to a point 24 m north (in range at once) in two waves: the bag's
    // two jumpers first, then every member (those across hop onto their spots); then a jump
    // 60 m further, which walks within range first.
    if (frame == 1)
    {
        commands.DoCommand(JumpOrder(match, *match.squads[2], -87.0f, -66.0f));
    }
    if (frame == 1)
    {
        // A group move of squads 3 to 5 north to (70, -50), laid out as the group-move UI
        // does it: one move per squad to its spot of the destination formation.
        const std::vector<const Squad*> group(match.squads.begin() + 3, match.squads.end());
        const Math::Vector3f destination{70.0f, 0.0f, -50.0f};
        std::vector<Math::Vector3f> spots;
        LayoutDestinationFormation(group, &match.formation,
                                   GroupMoveDirection(group, destination, nullptr), destination,
                                   spots);
        for (size_t i = 0; i < group.size(); ++i)
        {
            const Math::Vector3f to = i < spots.size() ? spots[i] : destination;
            commands.DoCommand(MoveOrder(match, *group[i], to.x, to.z));
        }
    }
    if (frame == 60)
    {
        commands.DoCommand(AllJumpOrder(match, *match.squads[2], -87.0f, -66.0f));
    }
    if (frame == 120)
    {
        commands.DoCommand(JumpOrder(match, *match.squads[2], -87.0f, -6.0f));
    }
    if (frame == 1)
    {
        // Looping, pausing 1 s (10 ticks) at each waypoint, from waypoint 0.
        commands.DoCommand(PatrolOrder(match, *match.squads[0],
                                       {TestWaypoints::kPathID, false, true, false, 1.0f}));
        // Once, from the nearest waypoint (2, at (30, 30)), attack-moving, without a pause.
        commands.DoCommand(PatrolOrder(match, *match.squads[1],
                                       {TestWaypoints::kPathID, true, false, true, 0.0f}));
    }
}

struct Snapshot
{
    std::vector<std::pair<float, float>> positions;
    std::vector<int32_t> states;
    std::vector<uint32_t> waypoints;
    friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

Snapshot TakeSnapshot(const OrdersMatch& match)
{
    Snapshot snapshot;
    for (size_t s = 0; s < match.squads.size(); ++s)
    {
        const Squad* squad = match.squads[s];
        for (uint32_t id : squad->GetMemberIDs())
        {
            const Entity* member = match.world.GetEntityFromID(id);
            snapshot.positions.emplace_back(member->GetPosition().x, member->GetPosition().z);
        }
        const BaseState* state = squad->GetController()->GetStateProcessor().GetCurrentState();
        snapshot.states.push_back(state != nullptr ? state->GetStateID() : -1);
        if (s < 2)
        {
            snapshot.waypoints.push_back(match.Patrol(s)->GetCurrentWaypoint());
        }
    }
    return snapshot;
}

struct MatchRun
{
    std::vector<uint32_t> checksums;
    std::vector<Snapshot> snapshots;
    std::vector<uint32_t> reached;  // per squad, at the end
    size_t syncErrors = 0;
};

void Observe(const OrdersMatch& match, int frame, MatchRun& run)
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

MatchRun RecordMatch(GameRecorder* recorder, const GameInfo& info)
{
    OrdersMatch match(info.GetRandomSeed());
    MatchRun run;
    run.syncErrors = RecordThroughController(
        recorder, info, kFrames,
        [&](CommandInterface& commands, int frame) { IssueOrders(match, commands, frame); },
        [&](int frame) { Observe(match, frame, run); });
    for (size_t s = 0; s < 2; ++s)
    {
        run.reached.push_back(match.Patrol(s)->GetWaypointsReached());
    }
    return run;
}

MatchRun PlayMatch(GameRecorder& recorder, const GameInfo& info)
{
    OrdersMatch match(info.GetRandomSeed());
    MatchRun run;
    run.syncErrors = PlayThroughController(recorder, info, kFrames,
                                           [&](int frame) { Observe(match, frame, run); });
    return run;
}

void PrintSnapshot(const Snapshot& snapshot)
{
    std::printf("{{");
    for (const auto& [x, z] : snapshot.positions)
    {
        std::printf("{%.4ff, %.4ff}, ", static_cast<double>(x), static_cast<double>(z));
    }
    std::printf("},\n {");
    for (int32_t state : snapshot.states)
    {
        std::printf("%d, ", state);
    }
    std::printf("},\n {");
    for (uint32_t waypoint : snapshot.waypoints)
    {
        std::printf("%u, ", waypoint);
    }
    std::printf("}}\n");
}

// The members' positions, the squads' running states and their current waypoints at the
// snapshot ticks.
const std::vector<Snapshot>& Goldens()
{
    static const std::vector<Snapshot> s_goldens = {
        {{{7.0000f, 0.0000f},
          {8.6989f, 1.9094f},
          {4.0112f, 0.2057f},
          {8.2682f, -2.6877f},
          {14.0961f, 32.7639f},
          {17.5744f, 31.8068f},
          {-89.4418f, -85.5347f},
          {-87.8127f, -85.5039f},
          {-89.5981f, -67.5000f},
          {-84.4019f, -67.5000f},
          {66.5485f, -63.8063f},
          {64.8471f, -65.4273f},
          {65.9813f, -63.3008f},
          {65.1125f, -65.4378f},
          {77.3221f, -63.1331f},
          {76.3516f, -65.2229f}},
         {13, 13, 0, 1, 1, 1},
         {1, 4}},
        {{{29.5000f, 0.0000f},
          {31.1298f, 0.1469f},
          {26.3613f, 2.2987f},
          {28.5000f, -2.5981f},
          {-6.7741f, 24.3564f},
          {-3.3548f, 23.5478f},
          {-87.0000f, -66.0000f},
          {-86.7684f, -63.0089f},
          {-89.7061f, -67.2950f},
          {-84.5255f, -67.6961f},
          {70.0000f, -50.0000f},
          {70.4390f, -48.0488f},
          {64.0019f, -50.1500f},
          {63.6559f, -48.1801f},
          {75.9981f, -49.8500f},
          {75.7509f, -47.8654f}},
         {13, 13, 0, 0, 0, 0},
         {1, 4}},
        {{{0.0000f, 30.0000f},
          {-3.0000f, 30.0000f},
          {1.5000f, 27.4019f},
          {1.5000f, 32.5981f},
          {-30.0000f, 15.0000f},
          {-31.8709f, 14.2931f},
          {-87.0000f, -6.0000f},
          {-87.0000f, -3.0000f},
          {-85.5902f, -25.7584f},
          {-89.7578f, -25.5686f},
          {70.0000f, -50.0000f},
          {70.4390f, -48.0488f},
          {64.0019f, -50.1500f},
          {63.6559f, -48.1801f},
          {75.9981f, -49.8500f},
          {75.7509f, -47.8654f}},
         {13, 0, 0, 0, 0, 0},
         {3, 4}},
        {{{-0.0367f, 0.0183f},
          {-1.9746f, 1.2034f},
          {-0.9971f, 3.2165f},
          {-4.9761f, 0.6267f},
          {-30.0000f, 15.0000f},
          {-31.8709f, 14.2931f},
          {-87.0000f, -6.0000f},
          {-87.0000f, -3.0000f},
          {-85.5902f, -25.7584f},
          {-89.7578f, -25.5686f},
          {70.0000f, -50.0000f},
          {70.4390f, -48.0488f},
          {64.0019f, -50.1500f},
          {63.6559f, -48.1801f},
          {75.9981f, -49.8500f},
          {75.7509f, -47.8654f}},
         {13, 0, 0, 0, 0, 0},
         {0, 4}},
    };
    return s_goldens;
}

class OrdersWorldTest : public ReplayTest
{
};

TEST_F(OrdersWorldTest, SquadsPatrolTheWaypointPathToGoldenPositionsAndWaypoints)
{
    const MatchRun run = RecordMatch(nullptr, SinglePlayerInfo());
    ASSERT_EQ(run.snapshots.size(), std::size(kSnapshotFrames));
    bool allSame = Goldens().size() == run.snapshots.size();
    for (size_t g = 0; g < run.snapshots.size(); ++g)
    {
        const Snapshot& snapshot = run.snapshots[g];
        bool same = g < Goldens().size() && snapshot.states == Goldens()[g].states &&
                    snapshot.waypoints == Goldens()[g].waypoints &&
                    snapshot.positions.size() == Goldens()[g].positions.size();
        for (size_t i = 0; same && i < snapshot.positions.size(); ++i)
        {
            same =
                std::fabs(snapshot.positions[i].first - Goldens()[g].positions[i].first) < 1e-3f &&
                std::fabs(snapshot.positions[i].second - Goldens()[g].positions[i].second) < 1e-3f;
        }
        EXPECT_TRUE(same) << "tick " << kSnapshotFrames[g];
        if (!same)
        {
            PrintSnapshot(snapshot);
        }
        allSame = allSame && same;
    }
    EXPECT_TRUE(allSame);
    // The jump squad (members 6 to 9) crosses in two waves: two members, then all.
    auto crossed = [](const Snapshot& snapshot)
    {
        int n = 0;
        for (size_t i = 6; i < 10; ++i)
        {
            n += snapshot.positions[i].second > -70.0f ? 1 : 0;
        }
        return n;
    };
    EXPECT_EQ(crossed(run.snapshots[0]), 2);
    EXPECT_EQ(crossed(run.snapshots[1]), 4);
    // The group move: the leaders of squads 3, 4 and 5 (members 10, 12, 14) stand on the
    // formation's first three spots, the destination and 6 m either side of it.
    const Snapshot& last = run.snapshots.back();
    const float spots[3][2] = {{70.0f, -50.0f}, {64.0f, -50.0f}, {76.0f, -50.0f}};
    for (size_t s = 0; s < 3; ++s)
    {
        EXPECT_NEAR(last.positions[10 + 2 * s].first, spots[s][0], 0.6f) << s;
        EXPECT_NEAR(last.positions[10 + 2 * s].second, spots[s][1], 0.6f) << s;
    }
    // The looping squad is still patrolling at the end; the single pass has ended.
    EXPECT_EQ(run.snapshots.back().states[0], SSID_Patrol);
    EXPECT_NE(run.snapshots.back().states[1], SSID_Patrol);
    // The single pass from waypoint 2 reaches waypoints 2, 3 and 4.
    EXPECT_EQ(run.reached[1], 3u);
    EXPECT_GE(run.reached[0], 5u);
}

TEST_F(OrdersWorldTest, TwoRunsGiveTheSameChecksumsAndTheReplayPlaysBack)
{
    const GameInfo info = SinglePlayerInfo();
    ASSERT_TRUE(m_recorder.OpenForWrite(GameRecorder::kTempReplayPath, info));
    const MatchRun recorded = RecordMatch(&m_recorder, info);
    ASSERT_TRUE(m_recorder.Close());
    const MatchRun again = RecordMatch(nullptr, info);
    EXPECT_EQ(again.checksums, recorded.checksums);
    EXPECT_EQ(recorded.syncErrors, 0u);

    GameInfo read;
    ASSERT_EQ(m_recorder.OpenForRead(GameRecorder::kTempReplayPath, read),
              static_cast<uint32_t>(kFrames));
    const MatchRun played = PlayMatch(m_recorder, read);
    EXPECT_EQ(played.syncErrors, 0u);
    EXPECT_EQ(played.checksums, recorded.checksums);
    EXPECT_EQ(played.snapshots, recorded.snapshots);
}
}  // namespace

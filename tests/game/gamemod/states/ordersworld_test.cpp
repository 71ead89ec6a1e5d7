// Two small matches for the squad orders. On an open 256 x 256 area with a waypoint path of
// five points, one squad patrols the path in a loop with a pause at each waypoint, and a second
// squad attack-patrols the path once from the waypoint nearest to it, fighting the enemy it
// meets on the way and going on after it; a squad of jumpers
// crosses 24 m in two waves, then jumps on after walking within range; a group move of three
// squads is laid out on the sample destination formation's spots. On the sample mod,
// engineers build a line of three sandbags from the end nearest them and then an unfinished
// sandbag nearby, and a squad picks up a dropped weapon that one of its members then carries;
// in a campaign an enemy killed leaves its wargear, which a squad picks up and wears; the
// sample flamer pack takes two carbines' place. Orders go through the simulation controller
// (CommandInterface) and the echo strategy.
// Positions, waypoint indices, construction progress and the squads' states are golden at fixed
// ticks; two runs give the same checksums and the replay plays back without a checksum error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/corvane/command/customdatarecord.h"
#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/state/basestate.h"
#include "engine/util/crc/crcblock.h"
#include "game/gamemod/mod/checksworld.h"
#include "game/gamemod/mod/constructionplanmanager.h"
#include "game/gamemod/mod/wargeardropselection.h"
#include "game/gamemod/simulation/actions/actiontemplatetable.h"
#include "game/gamemod/simulation/combatblueprints.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/customdata/commandrecords.h"
#include "game/gamemod/simulation/dynamics/worldwaypoints.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/extensions/squadwargearext.h"
#include "game/gamemod/simulation/extensions/wargeardropext.h"
#include "game/gamemod/simulation/extensions/wargearext.h"
#include "game/gamemod/simulation/formation/destinationformation.h"
#include "game/gamemod/simulation/formation/layoutdestinationformation.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/squadjumpextinfo.h"
#include "game/gamemod/simulation/savebytes.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/states/squadstateconstruction.h"
#include "game/gamemod/simulation/states/squadstatepatrol.h"
#include "game/gamemod/simulation/weapon/weaponhardpoint.h"
#include "game/gameobj/controllermatch.h"
#include "game/gameobj/replaytestsupport.h"
#include "support/tempfolder.h"

namespace
{
using namespace replaytest;

constexpr uint32_t kPlayerA = kFirst;
constexpr uint32_t kPlayerB = kFirst + 1;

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

// What a match did: the checksum after every tick, the snapshots at its snapshot ticks, what
// the match counts on the way or at the end, and the checksum errors seen.
template <class SnapshotT>
struct Run
{
    std::vector<uint32_t> checksums;
    std::vector<SnapshotT> snapshots;
    std::vector<uint32_t> reached;
    size_t syncErrors = 0;
};

struct Snapshot
{
    std::vector<std::pair<float, float>> positions;
    std::vector<int32_t> states;
    std::vector<uint32_t> waypoints;
    friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

using MatchRun = Run<Snapshot>;

class OrdersMatch
{
public:
    static constexpr int kFrames = 400;
    static constexpr int kSnapshotFrames[] = {55, 100, 250, 400};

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
        // The attack-patrol's riflemen, and an unarmed enemy beside the path from waypoint 2
        // to waypoint 3.
        const PropertyBagGroup* rifleman = simtest::MakeRifleman(blueprints, weapons, 5.0f, 20.0f);
        const PropertyBagGroup* unarmed =
            simtest::MakeCombatUnit(blueprints, "ebps/unarmed", 30.0f, {}, nullptr, {});
        squads = {MakeSquad(squad, infantry, kPlayerA, -10.0f, -10.0f, 4),
                  MakeSquad(squad, rifleman, kPlayerA, 40.0f, 40.0f, 2),
                  MakeSquad(jumpers, infantry, kPlayerA, -90.0f, -90.0f, 4),
                  MakeSquad(squad, infantry, kPlayerA, 60.0f, -90.0f, 2),
                  MakeSquad(squad, infantry, kPlayerA, 70.0f, -90.0f, 2),
                  MakeSquad(squad, infantry, kPlayerA, 80.0f, -90.0f, 2)};
        enemy = MakeSquad(squad, unarmed, kPlayerB, 15.0f, 42.0f, 1);
        enemyMember = enemy->GetMemberIDs().front();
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
    void IssueOrders(CommandInterface& commands, int frame);
    // The members' positions, the squads' running states and the patrols' current waypoints.
    Snapshot TakeSnapshot() const;
    void Track(Run<Snapshot>&) const {}
    // The waypoints each patrol reached, then 1 when the enemy is dead.
    void Finish(Run<Snapshot>& run) const
    {
        for (size_t s = 0; s < 2; ++s)
        {
            run.reached.push_back(Patrol(s)->GetWaypointsReached());
        }
        const Entity* foe = world.GetEntityFromID(enemyMember);
        run.reached.push_back(foe == nullptr || !foe->IsAliveAndSpawned() ? 1u : 0u);
    }

    simtest::TestWeaponBlueprints weapons;
    GameEventSys::SimulationScope simulation;
    simtest::TestBlueprints blueprints;
    GameEventSys eventSys;
    simtest::TestRules rules;
    TestWaypoints waypoints;
    DestinationFormation formation;  // the sample file's
    EntityFactoryImp entityFactory;
    SquadFactoryImp squadFactory;
    corvanetest::TestWorld world{2};
    std::vector<Squad*> squads;  // those the snapshots follow
    Squad* enemy = nullptr;
    uint32_t enemyMember = 0;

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

void OrdersMatch::IssueOrders(CommandInterface& commands, int frame)
{
    OrdersMatch& match = *this;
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

Snapshot OrdersMatch::TakeSnapshot() const
{
    const OrdersMatch& match = *this;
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

// A match type gives its frame count and snapshot ticks (kFrames, kSnapshotFrames), IssueOrders,
// TakeSnapshot, Track (after every tick) and Finish (at the end).
template <class Match, class RunT>
void Observe(Match& match, int frame, RunT& run)
{
    run.checksums.push_back(match.Checksum());
    match.Track(run);
    for (int at : Match::kSnapshotFrames)
    {
        if (frame == at)
        {
            run.snapshots.push_back(match.TakeSnapshot());
        }
    }
}

template <class Match>
auto RecordMatch(GameRecorder* recorder, const GameInfo& info)
{
    Match match(info.GetRandomSeed());
    Run<decltype(match.TakeSnapshot())> run;
    run.syncErrors = RecordThroughController(
        recorder, info, Match::kFrames,
        [&](CommandInterface& commands, int frame) { match.IssueOrders(commands, frame); },
        [&](int frame) { Observe(match, frame, run); });
    match.Finish(run);
    return run;
}

template <class Match>
auto PlayMatch(GameRecorder& recorder, const GameInfo& info)
{
    Match match(info.GetRandomSeed());
    Run<decltype(match.TakeSnapshot())> run;
    run.syncErrors = PlayThroughController(recorder, info, Match::kFrames,
                                           [&](int frame) { Observe(match, frame, run); });
    return run;
}

// Records the match, runs it again and plays the recording back: the same checksums every
// time, no checksum error and the same snapshots on playback.
template <class Match>
void ExpectTwoRunsAndTheReplayAgree(GameRecorder& recorder)
{
    const auto runs = RecordTwiceAndPlayBack(recorder, SinglePlayerInfo(), Match::kFrames,
                                             &RecordMatch<Match>, &PlayMatch<Match>);
    ExpectSameChecksumsAndNoSyncErrors(runs);
    EXPECT_EQ(runs.played.snapshots, runs.recorded.snapshots);
}

// Golden positions and amounts hold to a thousandth.
bool NearlyEqual(float a, float b)
{
    return std::fabs(a - b) < 1e-3f;
}
bool NearlyEqual(const std::vector<std::pair<float, float>>& a,
                 const std::vector<std::pair<float, float>>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const auto& p, const auto& q)
                      { return NearlyEqual(p.first, q.first) && NearlyEqual(p.second, q.second); });
}

// A snapshot's positions and states as the golden table writes them, up to the next list.
void PrintPositionsAndStates(const std::vector<std::pair<float, float>>& positions,
                             const std::vector<int32_t>& states)
{
    std::printf("{{");
    for (const auto& [x, z] : positions)
    {
        std::printf("{%.4ff, %.4ff}, ", static_cast<double>(x), static_cast<double>(z));
    }
    std::printf("},\n {");
    for (int32_t state : states)
    {
        std::printf("%d, ", state);
    }
    std::printf("},\n {");
}

void PrintSnapshot(const Snapshot& snapshot)
{
    PrintPositionsAndStates(snapshot.positions, snapshot.states);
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
          {20.2134f, 34.9182f},
          {22.6143f, 33.4440f},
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
         {1, 3}},
        {{{29.5000f, 0.0000f},
          {31.1298f, 0.1469f},
          {26.3613f, 2.2987f},
          {28.5000f, -2.5981f},
          {-0.7450f, 26.7852f},
          {1.8740f, 25.6374f},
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
          {-31.8723f, 14.2968f},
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
          {-31.8723f, 14.2968f},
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
    const MatchRun run = RecordMatch<OrdersMatch>(nullptr, SinglePlayerInfo());
    ASSERT_EQ(run.snapshots.size(), std::size(OrdersMatch::kSnapshotFrames));
    bool allSame = Goldens().size() == run.snapshots.size();
    for (size_t g = 0; g < run.snapshots.size(); ++g)
    {
        const Snapshot& snapshot = run.snapshots[g];
        const bool same = g < Goldens().size() && snapshot.states == Goldens()[g].states &&
                          snapshot.waypoints == Goldens()[g].waypoints &&
                          NearlyEqual(snapshot.positions, Goldens()[g].positions);
        EXPECT_TRUE(same) << "tick " << OrdersMatch::kSnapshotFrames[g];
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
    // The enemy beside the attack-patrol's path was fought on the way, and the patrol went on
    // to waypoints 3 and 4 after it.
    EXPECT_EQ(run.reached[2], 1u);
}

TEST_F(OrdersWorldTest, TwoRunsGiveTheSameChecksumsAndTheReplayPlaysBack)
{
    ExpectTwoRunsAndTheReplayAgree<OrdersMatch>(m_recorder);
}

// The construction and pickup match, on the sample mod with a few blueprints of the test's
// own: engineers (a line of three) are ordered through the player's fence command to build a
// line of three sandbags and start at the item nearest to them, the far end; with the line
// done they take the unfinished sandbag of another squad's plan nearby. A second line walks
// to a dropped weapon, its leader takes it and a member wears it. Orders go through the
// simulation controller and the echo strategy.
constexpr char kSandbag[] = "ebps\\vendrake\\sandbag";
constexpr char kFlamer[] = "wargear\\wargear\\ember_flamer";
constexpr char kLine[] = "sbps\\vendrake\\ember_line";
constexpr char kRifleman[] = "ebps\\vendrake\\ember_rifleman";
constexpr char kDrop[] = "ebps\\neutral\\wargear_drop";

// A copy of the sample blueprints with the sandbag, the weapon whose grant equips the squad
// that takes it, and riflemen that may build sandbags and wear wargear.
class BuildBlueprints
{
public:
    BuildBlueprints()
    {
        const std::filesystem::path attrib = Path();
        std::filesystem::copy(checkstest::SampleModWorld::SampleAttribFolder(), attrib,
                              std::filesystem::copy_options::recursive);
        const std::string riflemanFile = (attrib / "EBPs/vendrake/ember_rifleman.attr").string();
        std::string rifleman = testsupport::ReadFile(riflemanFile);
        const std::string structures = "structures = { \"ebps\\vendrake\\drill_yard\" }";
        const size_t at = rifleman.find(structures);
        EXPECT_NE(at, std::string::npos);
        if (at != std::string::npos)
        {
            rifleman.replace(at, structures.size(),
                             "structures = { \"ebps\\vendrake\\drill_yard\", "
                             "\"ebps\\vendrake\\sandbag\" }");
        }
        m_folder.Write("Attrib/EBPs/vendrake/ember_rifleman.attr", rifleman + "wargear_ext = {}\n");
        m_folder.Write("Attrib/EBPs/vendrake/sandbag.attr", R"(attrib 1
entity_blueprint_ext = {
	art_name = "art\races\vendrake\structures\sandbag",
	spatial_bucket = true,
	sim_box = { x = 2, z = 0.5 },
}
type_ext = {
	race = "racebps\vendrake",
	armour_type = "building",
	unit_type_list = { "structure" },
}
cost_ext = {
	time_cost = {
		cost = { requisition = 10, power = 0, popcap = 0, grakka = 0 },
		time_seconds = 4,
	},
}
population_ext = { personnel_pop = 0, vehicle_pop = 0 }
structure_ext = { require_all_cells_clear = true }
construction_ext = {
	construction_menus = { { construction_type = "core", priority = 3 } },
	gift = { requisition = 0, power = 0, popcap = 0, grakka = 0 },
	max_engineers = 3,
	cancel_refund_percentage = 75,
}
)");
        m_folder.Write("Attrib/wargear/wargear/ember_flamer.attr", R"(attrib 1
wargear = {
	type = "weapon",
	slot = 1,
	leader_equip_type = "leader_preferred",
	squad_wargear_count = 1,
	weapons = { "weapons\weapon\ember_machine_gun" },
	on_grant_entity_actions = {
		<actions\upgrade\equip_wargear_action> { wargear = "wargear\wargear\ember_flamer" },
	},
}
)");
    }
    std::filesystem::path Path() const { return std::filesystem::path(m_folder.Path()) / "Attrib"; }

private:
    testsupport::TempFolder m_folder;
};

struct BuildSnapshot
{
    std::vector<std::pair<float, float>> positions;  // the engineers', then the pickup line's
    std::vector<int32_t> states;                     // engineers, other builders, pickup line
    std::vector<float> progress;                     // the sandbags placed so far, in id order
    int32_t item = -1;     // the engineers' current item, -1 outside construction
    uint32_t wearing = 0;  // members of the pickup line wearing the weapon
    friend bool operator==(const BuildSnapshot&, const BuildSnapshot&) = default;
};

class BuildMatch
{
public:
    static constexpr int kFrames = 400;
    static constexpr int kSnapshotFrames[] = {40, 120, 250, 400};
    static constexpr uint32_t kVendrake = checkstest::kVendrake;

    explicit BuildMatch(uint32_t seed)
    {
        RegisterExtensionCreators();
        RegisterStateCreators();
        GameEventSys::SetInstance(&eventSys);
        ActionTemplateTable::RegisterAll();  // the weapon's grant action
        mod.StartWithSampleMod(blueprints.Path());
        ModWorld& world = *mod.m_world;
        world.GetCollisionSystem().SetPlayArea(64.0f, 64.0f);
        world.SetEntityFactory(&entityFactory);
        world.SetSquadFactory(&squadFactory);
        world.SetRandomSeed(seed);
        mod.Player(kVendrake).SetResources({5000.0f, 5000.0f, 0.0f, 0.0f});
        engineers = Line(3, 18.0f, 4.0f);
        others = Line(1, -28.0f, 28.0f);
        carriers = Line(2, -20.0f, -24.0f);
        // The other squad's sandbag, placed and not built, 14 m west of the line's west end.
        ConstructionPlanManager& plans = mod.Player(kVendrake).GetConstructionPlans();
        nearbyPlan = plans.CreatePlan(0, *Group(kSandbag), {-18.0f, 0.0f, 10.0f},
                                      {-18.0f, 0.0f, 20.0f}, true, others);
        EXPECT_TRUE(plans.PlaceStructurePlan(nearbyPlan, 0));
        drop = world.CreateEntity(Group(kDrop), Player::InvalidID, {-20.0f, 0.0f, 18.0f});
        drop->SetEntityFlag(Entity::EF_Alive);
        world.SpawnEntity(*drop, {-20.0f, 0.0f, 18.0f});
        WargearDropExt::Of(*drop)->SetWargear(Group(kFlamer));
    }
    ~BuildMatch()
    {
        mod.Unload();
        GameEventSys::SetInstance(nullptr);
        UnregisterStateCreators();
        UnregisterExtensionCreators();
    }
    BuildMatch(const BuildMatch&) = delete;
    BuildMatch& operator=(const BuildMatch&) = delete;

    static const PropertyBagGroup* Group(const char* name)
    {
        return checkstest::SampleModWorld::Group(name);
    }
    uint32_t Checksum() const
    {
        CRCBlock block;
        mod.m_world->GetSyncToken(block);
        return block.GetCRCValue();
    }
    const SquadStateConstruction* Construction() const
    {
        const BaseState* state = engineers->GetController()->GetStateProcessor().GetCurrentState();
        return state != nullptr && state->GetStateID() == SSID_Construction
                   ? dynamic_cast<const SquadStateConstruction*>(state)
                   : nullptr;
    }

    void IssueOrders(CommandInterface& commands, int frame)
    {
        if (frame != 1)
        {
            return;
        }
        // A line of three sandbags from x = -4 to 4; the engineers stand east of it.
        ModPlayer& player = mod.Player(kVendrake);
        std::unique_ptr<WorldCommand> fence =
            WorldDoCommandPlayer(PCMD_ConstructFence, false, &player, player);
        StructurePlacementData data;
        data.blueprintID = Group(kSandbag)->GetID();
        data.position = {-4.0f, 0.0f, 10.0f};
        data.heading = {4.0f, 0.0f, 10.0f};
        data.squad = ConstSquadPointer(engineers);
        EXPECT_TRUE(PackCustomData(*fence, data, CustomDataKind::FencePlacementData));
        commands.DoCommand(std::move(fence));
        std::unique_ptr<WorldCommand> pickup =
            WorldDoCommandSquad(SCMD_Pickup, false, &player, *carriers);
        Target target;
        target.SetEntity(*drop);
        EXPECT_TRUE(SetCommandSingleTargetData(*pickup, target));
        commands.DoCommand(std::move(pickup));
    }
    BuildSnapshot TakeSnapshot() const
    {
        BuildSnapshot snapshot;
        for (const Squad* squad : {engineers, carriers})
        {
            for (uint32_t id : squad->GetMemberIDs())
            {
                const Entity* member = mod.m_world->GetEntityFromID(id);
                snapshot.positions.emplace_back(member->GetPosition().x, member->GetPosition().z);
                snapshot.wearing +=
                    squad == carriers && WargearExt::Of(*member)->IsWearing(Group(kFlamer)) ? 1 : 0;
            }
        }
        for (const Squad* squad : {engineers, others, carriers})
        {
            const BaseState* state = squad->GetController()->GetStateProcessor().GetCurrentState();
            snapshot.states.push_back(state != nullptr ? state->GetStateID() : -1);
        }
        for (const Entity* entity : mod.m_world->GetEntitiesInIdOrder())
        {
            if (entity->GetBlueprint() == Group(kSandbag))
            {
                snapshot.progress.push_back(GetEntityConstructionExt(*entity)->GetProgress());
            }
        }
        const SquadStateConstruction* construction = Construction();
        snapshot.item =
            construction != nullptr ? static_cast<int32_t>(construction->GetItemHandle()) : -1;
        return snapshot;
    }
    // The engineers' work in order: (plan, item) each time they take another item.
    void Track(Run<BuildSnapshot>& run) const
    {
        const SquadStateConstruction* construction = Construction();
        if (construction == nullptr)
        {
            return;
        }
        const uint32_t plan = construction->GetPlanHandle() == nearbyPlan ? 1u : 0u;
        const uint32_t item = construction->GetItemHandle();
        const size_t n = run.reached.size();
        if (n < 2 || run.reached[n - 2] != plan || run.reached[n - 1] != item)
        {
            run.reached.push_back(plan);
            run.reached.push_back(item);
        }
    }
    // Whether the pickup line has the weapon.
    void Finish(Run<BuildSnapshot>& run) const
    {
        run.reached.push_back(QuerySquadWargearExt(carriers)->HasWargear(Group(kFlamer)) ? 1u : 0u);
    }

    BuildBlueprints blueprints;
    GameEventSys::SimulationScope simulation;
    GameEventSys eventSys;
    checkstest::SampleModWorld mod;
    EntityFactoryImp entityFactory;
    SquadFactoryImp squadFactory;
    Squad* engineers = nullptr;
    Squad* others = nullptr;
    Squad* carriers = nullptr;
    Entity* drop = nullptr;
    uint32_t nearbyPlan = ConstructionPlan::kInvalidHandle;

private:
    // A line squad of `count` riflemen 1.5 m apart from (x, z) eastward.
    Squad* Line(int count, float x, float z)
    {
        ModWorld& world = *mod.m_world;
        Squad* squad = world.CreateSquad(Group(kLine), kVendrake);
        for (int i = 0; i < count; ++i)
        {
            const Math::Vector3f at{x + 1.5f * static_cast<float>(i), 0.0f, z};
            Entity* entity = world.CreateEntity(Group(kRifleman), kVendrake, at);
            entity->SetEntityFlag(Entity::EF_Alive);
            world.SpawnEntity(*entity, at);
            squad->AddEntity(*entity);
        }
        return squad;
    }
};

void PrintSnapshot(const BuildSnapshot& snapshot)
{
    PrintPositionsAndStates(snapshot.positions, snapshot.states);
    for (float progress : snapshot.progress)
    {
        std::printf("%.4ff, ", static_cast<double>(progress));
    }
    std::printf("},\n %d, %u}\n", snapshot.item, snapshot.wearing);
}

// The engineers' and the pickup line's positions, the three squads' running states, the
// sandbags' progress, the engineers' item and the members wearing the weapon at the snapshot
// ticks. Each sandbag's footprint is its simulation box, 4 m along the line (2.84 m across, the
// smallest), which the engineers' reach is measured to.
const std::vector<BuildSnapshot>& BuildGoldens()
{
    static const std::vector<BuildSnapshot> s_goldens = {
        {{{13.6381f, 5.8694f},
          {15.5264f, 7.4769f},
          {15.2222f, 8.4214f},
          {-19.8816f, -7.9254f},
          {-21.2313f, -9.2999f}},
         {6, -1, 17},
         {0.0000f, 0.4750f},
         2,
         0},
        {{{6.1987f, 7.7963f},
          {5.8562f, 10.3650f},
          {6.2192f, 9.2418f},
          {-19.5000f, 18.5000f},
          {-20.5000f, 16.5000f}},
         {6, -1, 0},
         {0.0000f, 1.0000f, 1.0000f, 0.5250f},
         0,
         1},
        {{{-11.5307f, 10.1121f},
          {-10.0983f, 8.3546f},
          {-10.5652f, 10.8109f},
          {-19.5000f, 18.5000f},
          {-20.5000f, 16.5000f}},
         {0, -1, 0},
         {1.0000f, 1.0000f, 1.0000f, 1.0000f},
         -1,
         1},
        {{{-11.5307f, 10.1121f},
          {-10.0983f, 8.3546f},
          {-10.5652f, 10.8109f},
          {-19.5000f, 18.5000f},
          {-20.5000f, 16.5000f}},
         {0, -1, 0},
         {1.0000f, 1.0000f, 1.0000f, 1.0000f},
         -1,
         1},
    };
    return s_goldens;
}

TEST_F(OrdersWorldTest, EngineersBuildTheSandbagsNearEndFirstAndASquadPicksUpAWeapon)
{
    const auto run = RecordMatch<BuildMatch>(nullptr, SinglePlayerInfo());
    ASSERT_EQ(run.snapshots.size(), std::size(BuildMatch::kSnapshotFrames));
    bool allSame = BuildGoldens().size() == run.snapshots.size();
    for (size_t g = 0; g < run.snapshots.size(); ++g)
    {
        const BuildSnapshot& snapshot = run.snapshots[g];
        const BuildSnapshot* golden = g < BuildGoldens().size() ? &BuildGoldens()[g] : nullptr;
        const bool same =
            golden != nullptr && snapshot.states == golden->states &&
            snapshot.item == golden->item && snapshot.wearing == golden->wearing &&
            NearlyEqual(snapshot.positions, golden->positions) &&
            std::equal(snapshot.progress.begin(), snapshot.progress.end(), golden->progress.begin(),
                       golden->progress.end(), [](float a, float b) { return NearlyEqual(a, b); });
        EXPECT_TRUE(same) << "tick " << BuildMatch::kSnapshotFrames[g];
        if (!same)
        {
            PrintSnapshot(snapshot);
        }
        allSame = allSame && same;
    }
    EXPECT_TRUE(allSame);
    // The line's items from its east end, the one nearest the engineers (2, 1, 0), then the
    // other squad's sandbag nearby (plan 1, item 0); and the pickup line has the weapon.
    EXPECT_EQ(run.reached, (std::vector<uint32_t>{0, 2, 0, 1, 0, 0, 1, 0, 1}));
    const BuildSnapshot& last = run.snapshots.back();
    EXPECT_EQ(last.progress, (std::vector<float>{1.0f, 1.0f, 1.0f, 1.0f})) << "all four built";
    EXPECT_NE(last.states[0], SSID_Construction) << "nothing left to build";
    EXPECT_EQ(last.wearing, 1u) << "one member carries the weapon";
}

TEST_F(OrdersWorldTest, TheConstructionAndPickupMatchRunsTwiceAlikeAndPlaysBack)
{
    ExpectTwoRunsAndTheReplayAgree<BuildMatch>(m_recorder);
}

// The wargear the test's killed units leave: the sample match's weapon, for whoever gets it.
const PropertyBagGroup* DropTheFlamer(const Player&, int32_t, int32_t)
{
    return checkstest::SampleModWorld::Group(kFlamer);
}

TEST(WargearDeathDropTest, AKilledEnemyLeavesItsWargearAndASquadPicksItUpAndWearsIt)
{
    constexpr int32_t kSinglePlayerCampaign = 2;
    BuildBlueprints blueprints;
    GameEventSys::SimulationScope simulation;
    GameEventSys events;
    simtest::RecordingEvents heard;
    events.AddListener(&heard);
    RegisterExtensionCreators();
    RegisterStateCreators();
    GameEventSys::SetInstance(&events);
    ActionTemplateTable::RegisterAll();
    checkstest::SampleModWorld mod;
    mod.StartWithSampleMod(blueprints.Path());
    EntityFactoryImp entityFactory;
    SquadFactoryImp squadFactory;
    ModWorld& world = *mod.m_world;
    world.GetCollisionSystem().SetPlayArea(64.0f, 64.0f);
    world.SetEntityFactory(&entityFactory);
    world.SetSquadFactory(&squadFactory);
    world.GetAlliance().SetPlayerTeam(&mod.Player(checkstest::kVendrake), 0);
    world.GetAlliance().SetPlayerTeam(&mod.Player(checkstest::kOrdovar), 1);
    SetDeathWargearSelector(&DropTheFlamer);
    const PropertyBagGroup* flamer = checkstest::SampleModWorld::Group(kFlamer);
    const PropertyBagGroup* dropBlueprint = checkstest::SampleModWorld::Group(kDrop);
    const auto drops = [&]
    {
        std::vector<Entity*> found;
        for (Entity* entity : world.GetEntitiesInIdOrder())
        {
            if (entity->GetBlueprint() == dropBlueprint)
            {
                found.push_back(entity);
            }
        }
        return found;
    };
    const auto killOne = [&](uint32_t owner, float x)
    {
        Entity* victim = mod.Spawn("ebps\\ordovar\\slate_breaker", owner, x);
        world.KillEntity(*victim, 0, false);
        for (int tick = 0; tick < 5; ++tick)
        {
            world.Simulate();
        }
    };

    // Outside a campaign, and a unit of the first player's own, leave nothing.
    killOne(checkstest::kOrdovar, -10.0f);
    mod.m_setup.SetGameType(kSinglePlayerCampaign);
    killOne(checkstest::kVendrake, -6.0f);
    EXPECT_TRUE(drops().empty());

    // An enemy of the first player killed in a campaign leaves the wargear for that player.
    killOne(checkstest::kOrdovar, 10.0f);
    ASSERT_EQ(drops().size(), 1u);
    Entity* drop = drops().front();
    EXPECT_EQ(WargearDropExt::Of(*drop)->GetWargear(), flamer);
    EXPECT_EQ(drop->GetOwnerID(), checkstest::kVendrake);
    EXPECT_EQ(heard.Count(GameEventSys::GE_WargearDropped), 1u);

    // A squad of that player walks over, picks it up, and one of its members wears it.
    Squad* squad =
        world.CreateSquad(checkstest::SampleModWorld::Group(kLine), checkstest::kVendrake);
    for (float x : {-4.0f, -2.5f})
    {
        const Math::Vector3f at{x, 0.0f, -12.0f};
        Entity* member = world.CreateEntity(checkstest::SampleModWorld::Group(kRifleman),
                                            checkstest::kVendrake, at);
        member->SetEntityFlag(Entity::EF_Alive);
        world.SpawnEntity(*member, at);
        squad->AddEntity(*member);
    }
    std::unique_ptr<WorldCommand> pickup = WorldDoCommandSquad(
        SCMD_Pickup, false, world.GetPlayerFromID(checkstest::kVendrake), *squad);
    Target target;
    target.SetEntity(*drop);
    ASSERT_TRUE(SetCommandSingleTargetData(*pickup, target));
    world.DoCommand(*pickup);
    for (int tick = 0; tick < 300 && WargearDropExt::Of(*drop)->GetWargear() != nullptr; ++tick)
    {
        world.Simulate();
    }
    EXPECT_EQ(WargearDropExt::Of(*drop)->GetWargear(), nullptr) << "taken";
    EXPECT_TRUE(QuerySquadWargearExt(squad)->HasWargear(flamer));
    uint32_t wearing = 0;
    for (uint32_t id : squad->GetMemberIDs())
    {
        wearing += WargearExt::Of(*world.GetEntityFromID(id))->IsWearing(flamer) ? 1 : 0;
    }
    EXPECT_EQ(wearing, 1u);

    SetDeathWargearSelector(&SelectDeathWargearForPlayer);
    mod.Unload();
    GameEventSys::SetInstance(nullptr);
    UnregisterStateCreators();
    UnregisterExtensionCreators();
    events.RemoveListener(&heard);
}

// The sample mod's flamer pack: two of three riflemen of a line carry its flamer on hardpoint 0
// in place of their carbines, and have their carbines back when it comes off.
TEST(SampleFlamerPack, TwoRiflemenTakeTheFlamerInPlaceOfTheirCarbines)
{
    GameEventSys::SimulationScope simulation;
    GameEventSys events;
    RegisterExtensionCreators();
    RegisterStateCreators();
    GameEventSys::SetInstance(&events);
    ActionTemplateTable::RegisterAll();
    checkstest::SampleModWorld mod;
    mod.StartWithSampleMod();
    EntityFactoryImp entityFactory;
    SquadFactoryImp squadFactory;
    ModWorld& world = *mod.m_world;
    world.GetCollisionSystem().SetPlayArea(64.0f, 64.0f);
    world.SetEntityFactory(&entityFactory);
    world.SetSquadFactory(&squadFactory);
    Squad* line =
        world.CreateSquad(checkstest::SampleModWorld::Group(kLine), checkstest::kVendrake);
    for (float x : {-4.0f, -2.5f, -1.0f})
    {
        const Math::Vector3f at{x, 0.0f, -12.0f};
        Entity* member = world.CreateEntity(checkstest::SampleModWorld::Group(kRifleman),
                                            checkstest::kVendrake, at);
        member->SetEntityFlag(Entity::EF_Alive);
        world.SpawnEntity(*member, at);
        line->AddEntity(*member);
    }
    const auto carrying = [&](const char* weapon)
    {
        int n = 0;
        for (uint32_t id : line->GetMemberIDs())
        {
            const WeaponHardPoint* mount =
                CombatExt::Of(*world.GetEntityFromID(id))->FindHardpoint(0);
            n +=
                mount != nullptr && mount->GetCurrentWeapon() != nullptr &&
                        mount->GetCurrentEntry().weapon == checkstest::SampleModWorld::Group(weapon)
                    ? 1
                    : 0;
        }
        return n;
    };
    const PropertyBagGroup* pack =
        checkstest::SampleModWorld::Group("wargear\\wargear\\ember_flamer_pack");
    QuerySquadWargearExt(line)->Equip(pack);
    EXPECT_EQ(carrying("weapons\\weapon\\ember_flamer"), 2);
    EXPECT_EQ(carrying("weapons\\weapon\\ember_carbine"), 1);
    ASSERT_TRUE(QuerySquadWargearExt(line)->Unequip(pack));
    EXPECT_EQ(carrying("weapons\\weapon\\ember_carbine"), 3);

    mod.Unload();
    GameEventSys::SetInstance(nullptr);
    UnregisterStateCreators();
    UnregisterExtensionCreators();
}
// A line wearing the flamer pack attack-moves on a squad of slingers. Saved on the way, read back
// and told that the game was loaded, it goes on exactly as the run that was never saved: the
// members keep the flamers their own saves put back, with the weapons' state (choosing the
// receivers again used to take each flamer off and put it on anew).
TEST(SampleFlamerPack, ALineResumedFromASaveGoesOnAsUninterrupted)
{
    constexpr int kSaveTick = 40;
    constexpr int kTicks = 120;
    // The checksums of every tick; with `resume`, every controller saved and loaded at the save
    // tick.
    const auto fight = [&](bool resume)
    {
        GameEventSys::SimulationScope simulation;
        GameEventSys events;
        RegisterExtensionCreators();
        RegisterStateCreators();
        GameEventSys::SetInstance(&events);
        ActionTemplateTable::RegisterAll();
        std::vector<uint32_t> checksums;
        {
            checkstest::SampleModWorld mod;
            mod.StartWithSampleMod();
            EntityFactoryImp entityFactory;
            SquadFactoryImp squadFactory;
            ModWorld& world = *mod.m_world;
            world.GetCollisionSystem().SetPlayArea(64.0f, 64.0f);
            world.SetEntityFactory(&entityFactory);
            world.SetSquadFactory(&squadFactory);
            world.SetRandomSeed(20261228);
            world.GetAlliance().SetPlayerTeam(&mod.Player(checkstest::kVendrake), 0);
            world.GetAlliance().SetPlayerTeam(&mod.Player(checkstest::kOrdovar), 1);
            const auto team = [&](const char* squadBlueprint, const char* member, uint32_t owner,
                                  float z, float heading)
            {
                Squad* squad =
                    world.CreateSquad(checkstest::SampleModWorld::Group(squadBlueprint), owner);
                for (float x : {-3.0f, -1.5f, 0.0f})
                {
                    const Math::Vector3f at{x, 0.0f, z};
                    Entity* entity =
                        world.CreateEntity(checkstest::SampleModWorld::Group(member), owner, at);
                    entity->SetEntityFlag(Entity::EF_Alive);
                    world.SpawnEntity(*entity, at);
                    entity->SetHeading({0.0f, 0.0f, heading});
                    squad->AddEntity(*entity);
                }
                return squad;
            };
            Squad* line = team(kLine, kRifleman, checkstest::kVendrake, -12.0f, 1.0f);
            team("sbps\\ordovar\\quarry_line", "ebps\\ordovar\\quarry_slinger",
                 checkstest::kOrdovar, -4.0f, -1.0f);
            QuerySquadWargearExt(line)->Equip(
                checkstest::SampleModWorld::Group("wargear\\wargear\\ember_flamer_pack"));
            std::unique_ptr<WorldCommand> attack = WorldDoCommandSquad(
                SCMD_AttackMove, false, world.GetPlayerFromID(checkstest::kVendrake), *line);
            Target toward;
            toward.SetPosition({-1.5f, 0.0f, -4.0f});
            EXPECT_TRUE(SetCommandSingleTargetData(*attack, toward));
            world.DoCommand(*attack);
            for (int tick = 0; tick < kTicks; ++tick)
            {
                if (resume && tick == kSaveTick)
                {
                    const std::vector<ControllerBase*> controllers =
                        simtest::ControllersInIdOrder(world);
                    std::vector<std::vector<uint8_t>> saved;
                    for (const ControllerBase* controller : controllers)
                    {
                        saved.push_back(simtest::SaveBytes(*controller));
                    }
                    for (size_t i = 0; i < controllers.size(); ++i)
                    {
                        EXPECT_TRUE(simtest::LoadBytes(*controllers[i], saved[i])) << i;
                    }
                    for (ControllerBase* controller : controllers)
                    {
                        controller->SendEvent(SimEvent(SimEvent::SE_GameLoaded));
                    }
                }
                world.Simulate();
                CRCBlock block;
                world.GetSyncToken(block);
                checksums.push_back(block.GetCRCValue());
            }
            uint32_t burning = 0;
            for (uint32_t id : line->GetMemberIDs())
            {
                const WeaponHardPoint* mount =
                    CombatExt::Of(*world.GetEntityFromID(id))->FindHardpoint(0);
                burning +=
                    mount != nullptr && mount->GetCurrentWeapon() != nullptr &&
                            mount->GetCurrentEntry().weapon ==
                                checkstest::SampleModWorld::Group("weapons\\weapon\\ember_flamer")
                        ? 1
                        : 0;
            }
            EXPECT_EQ(burning, 2u);
            mod.Unload();
        }
        GameEventSys::SetInstance(nullptr);
        UnregisterStateCreators();
        UnregisterExtensionCreators();
        return checksums;
    };
    const std::vector<uint32_t> uninterrupted = fight(false);
    const std::vector<uint32_t> resumed = fight(true);
    ASSERT_EQ(resumed.size(), uninterrupted.size());
    for (size_t tick = 0; tick < resumed.size(); ++tick)
    {
        EXPECT_EQ(resumed[tick], uninterrupted[tick]) << "tick " << tick;
    }
}
}  // namespace

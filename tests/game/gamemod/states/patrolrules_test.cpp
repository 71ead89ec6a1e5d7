// The patrol state's rules on their own: the start waypoint, the payload readers of a station's
// stream, the pause count and the park of an unreadable order.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "engine/corvane/command/customdatarecord.h"
#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "game/gamemod/simulation/dynamics/worldwaypoints.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/states/squadstatepatrol.h"

namespace
{
// Checks a squad patrol state on three levels: its static rules called without a squad, the
// running state driven through world orders, and its saved members carried into another squad's
// state. The payload tests pack a record into a command, read it back, and then spoil the bytes or
// the values. The fixture tests need the waypoints installed in the world before an order arrives,
// and count ticks from the first simulation after it. This class supplies those waypoints: path 1
// has three points in a line along x, path 2 exists but is empty, and other ids give null.
class OnePath : public WaypointInterface
{
public:
    // Path 2 is counted and can be fetched but has no name, so a null name does not mean that the
    // id is unknown.
    const char* GetPathName(uint32_t id) const override { return id == 1 ? "one" : nullptr; }
    const Path* GetPath(uint32_t id) const override
    {
        return id == 1 ? &points : id == 2 ? &empty : nullptr;
    }
    Path* GetPath(uint32_t id) override { return id == 1 ? &points : id == 2 ? &empty : nullptr; }
    size_t GetPathCount() const override { return 2; }
    uint32_t GetPathIdAt(size_t index) const override
    {
        // Indices 0 and 1 give ids 1 and 2, in step with GetPathCount; a larger index gives
        // kInvalidPath.
        return index < 2 ? static_cast<uint32_t>(index + 1) : kInvalidPath;
    }
    // The name is ignored, so a lookup gives path 1 whatever is asked.
    uint32_t FindPath(const char*) const override { return 1; }
    Path points{{0.0f, 0.0f}, {10.0f, 0.0f}, {20.0f, 0.0f}};
    Path empty;
};

WorldCommand Command()
{
    return WorldCommand(SCMD_Patrol, WorldCommand::PT_Immediate, Player::InvalidID);
}

TEST(PatrolRulesTest, TheStartWaypointIsTheNearestUnlessTheSquadIsPastIt)
{
    const WaypointInterface::Path line{{0.0f, 0.0f}, {10.0f, 0.0f}, {20.0f, 0.0f}};
    struct Case
    {
        float x, z;
        bool loop;
        uint32_t start;
    } cases[] = {
        {-5.0f, 0.0f, false, 0},  // before the first: walks to it
        {9.0f, 1.0f, false, 1},   // short of waypoint 1 along the path
        {11.0f, 1.0f, false, 2},  // past waypoint 1: goes on to 2
        {25.0f, 0.0f, false, 2},  // nearest is the last without a loop
        {25.0f, 0.0f, true, 2},   // beyond the last, 0 lies the same way on: keeps it
        {19.0f, 0.0f, true, 0},   // short of the last, 0 lies back: wraps to 0
        {5.0f, 3.0f, false, 1},   // equal distance to 0 and 1: the first (0) is past
    };
    for (const Case& c : cases)
    {
        // Two questions decide a result: which point is nearest, and whether the squad is past it
        // towards the next. At (11, 1) point 1 is nearest and already 1 unit behind, so the answer
        // is 2. At (19, 0) with a loop, 2 is nearest and the next is 0, on the side where the
        // squad already stands, so it wraps.
        EXPECT_EQ(SquadStatePatrol::FindStartWaypoint(line, {c.x, 0.0f, c.z}, c.loop), c.start)
            << c.x << ", " << c.z << (c.loop ? " loop" : "");
    }
    // An empty path also gives 0, which is no valid index there, so a caller has to check for
    // points before using the result.
    EXPECT_EQ(SquadStatePatrol::FindStartWaypoint({}, {1.0f, 0.0f, 1.0f}, true), 0u);
}

TEST(PatrolRulesTest, AWaypointPatrolNeedsAKnownPathWithPointsAndAFinitePause)
{
    OnePath paths;
    struct Case
    {
        uint32_t path;
        float pause;
        bool accepted;
    } cases[] = {{1, 1.0f, true},
                 {2, 1.0f, false},  // empty path
                 {9, 1.0f, false},  // unknown path
                 {1, std::numeric_limits<float>::quiet_NaN(), false}};
    for (const Case& c : cases)
    {
        WorldCommand command = Command();
        // Attack is clear while the other two flags are set, so a reader that mixed it up with
        // either of them would fail the flag check below.
        ASSERT_TRUE(PackCustomData(command, PatrolPathData{c.path, true, true, false, c.pause}));
        PatrolPathData out;
        // The payload is complete in all four cases; its content decides. Path 2 resolves to an
        // empty list, path 9 to null, and the last case has a good path but a NaN pause.
        EXPECT_EQ(SquadStatePatrol::ReadWaypointPatrol(command, &paths, out), c.accepted) << c.path;
        if (c.accepted)
        {
            EXPECT_EQ(out.pathID, c.path);
            EXPECT_TRUE(out.startAtNearest && out.loop && !out.attack);
        }
    }
    WorldCommand command = Command();
    ASSERT_TRUE(PackCustomData(command, PatrolPathData{1, false, false, false, 0.0f}));
    PatrolPathData out;
    EXPECT_FALSE(SquadStatePatrol::ReadWaypointPatrol(command, nullptr, out));  // no paths
    // A payload one byte short is refused.
    std::vector<uint8_t> bytes(command.GetCustomData().begin(), command.GetCustomData().end());
    bytes.pop_back();
    WorldCommand shortened = Command();
    // The cut bytes are set raw, since PackCustomData would write a whole record again.
    shortened.SetCustomDataRaw(30, bytes.data(), bytes.size());
    EXPECT_FALSE(SquadStatePatrol::ReadWaypointPatrol(shortened, &paths, out));
}

TEST(PatrolRulesTest, AnExplicitPathIsBoundedFiniteAndClampedInsideTheWorld)
{
    simtest::SimWorld sim;
    // The area is centred on the origin, so it spans -50 to 50 on both axes. It must be set before
    // the reads below, which clamp against it.
    sim.world.GetCollisionSystem().SetPlayArea(100.0f, 100.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto path = [](uint32_t current, std::vector<SimPathPoint> points)
    {
        SimPathData data;
        data.currentPoint = current;
        data.points = std::move(points);
        return data;
    };
    const SimPathPoint inside{{10.0f, 20.0f}, {1.0f, 0.0f}, 1, 0.0f, 0};
    const SimPathPoint outside{{500.0f, -500.0f}, {0.0f, 1.0f}, 0, 0.0f, 0};
    const SimPathPoint notFinite{{nan, 0.0f}, {0.0f, 1.0f}, 0, 0.0f, 0};
    struct Case
    {
        SimPathData data;
        bool accepted;
    } cases[] = {{path(0, {inside, outside}), true},
                 {path(1, {inside, outside}), true},
                 {path(2, {inside, outside}), false},  // current index past the points
                 {path(0, {}), false},                 // no points
                 {path(0, {inside, notFinite}), false}};
    for (const Case& c : cases)
    {
        WorldCommand command = Command();
        ASSERT_TRUE(PackCustomData(command, c.data));
        SimPathData out;
        // ASSERT ends the test on a wrong result, so the points are indexed only after a read that
        // succeeded. With two points, current index 1 is the last one accepted.
        ASSERT_EQ(SquadStatePatrol::ReadExplicitPath(command, out), c.accepted)
            << c.data.points.size() << " points, current " << c.data.currentPoint;
        if (c.accepted)
        {
            EXPECT_EQ(out.points[0].position.x, 10.0f);
            // Clamped half a cell inside the 100 x 100 world.
            EXPECT_EQ(out.points[1].position.x, 49.5f);
            EXPECT_EQ(out.points[1].position.y, -49.5f);
        }
    }
    // A count beyond the bytes left is refused without reserving for it.
    WorldCommand command = Command();
    ASSERT_TRUE(PackCustomData(command, path(0, {inside})));
    std::vector<uint8_t> bytes(command.GetCustomData().begin(), command.GetCustomData().end());
    // Bytes 4 to 7 hold the point count, after the four bytes of the current index. Low byte first
    // they now read 0x7FFFFFFF, over two thousand million points, while the payload still carries
    // one.
    bytes[4] = 0xFF;
    bytes[5] = 0xFF;
    bytes[6] = 0xFF;
    bytes[7] = 0x7F;
    WorldCommand forged = Command();
    forged.SetCustomDataRaw(31, bytes.data(), bytes.size());
    SimPathData out;
    EXPECT_FALSE(SquadStatePatrol::ReadExplicitPath(forged, out));
}

class PatrolStateTest : public ::testing::Test
{
protected:
    PatrolStateTest()
    {
        // Installs a pointer to a member of this fixture, so it must be in place before an order
        // names path 1.
        SetWorldWaypoints(&paths);
        sim.world.GetCollisionSystem().SetPlayArea(256.0f, 256.0f);
        const PropertyBagGroup* infantry = sim.blueprints.Make("ebps/infantry", {"moving_ext"});
        sim.blueprints.SetValue(infantry, "moving_ext", "speed_max", 5.0f);
        squad = sim.SpawnSquad(sim.SquadBlueprint("sbps/patrol"), infantry, simtest::kPlayerA, 1,
                               0.0f, 0.0f);
        // The cast gives null if the squad has no such state. ASSERT macros cannot be used in a
        // constructor, so the tests check the pointer before they use it.
        patrol = dynamic_cast<SquadStatePatrol*>(squad->GetController()->QIState(SSID_Patrol));
    }
    // The body runs before the members are destroyed, so the installed pointer is cleared while
    // the paths still exist.
    ~PatrolStateTest() override { SetWorldWaypoints(nullptr); }

    // The patrol order for the squad, through the world.
    std::unique_ptr<WorldCommand> Order() const
    {
        // The order carries no payload yet: Start packs one in, and the parking test uses it bare
        // as an unreadable order.
        return WorldDoCommandSquad(SCMD_Patrol, false, sim.world.GetPlayerFromID(simtest::kPlayerA),
                                   *squad);
    }
    template <typename Record>
    void Start(const Record& record)
    {
        std::unique_ptr<WorldCommand> command = Order();
        // A failed ASSERT returns from this helper alone; the test that called it goes on without
        // the order having been given.
        ASSERT_TRUE(PackCustomData(*command, record));
        sim.world.DoCommand(*command);
        sim.world.Simulate();
    }

    simtest::SimWorld sim;
    OnePath paths;
    Squad* squad = nullptr;
    SquadStatePatrol* patrol = nullptr;
};

TEST_F(PatrolStateTest, APauseCountsTenTicksASecondAndAZeroTickPauseResumesAtOnce)
{
    ASSERT_NE(patrol, nullptr);
    // The ticks from the order (the squad stands on waypoint 0, so its walk there ends in the
    // order's tick) to the walk to waypoint 1: the pause and the tick that leaves it. A pause
    // that truncates to 0 ticks leaves at its first update.
    struct Case
    {
        float pause;
        uint32_t ticks;
    } cases[] = {{1.0f, 10}, {0.25f, 2}, {0.05f, 1}};
    for (const Case& c : cases)
    {
        // An earlier case may have set the squad walking towards waypoint 1, so its one member is
        // put back on waypoint 0 first.
        sim.world.GetEntityFromID(squad->GetMemberIDs()[0])->SetPosition({0.0f, 0.0f, 0.0f});
        Start(PatrolPathData{1, false, true, false, c.pause});
        // Starts at 1 because Start has already simulated the order's tick. A pause of 0.25 s is
        // 2.5 ticks, cut to 2, so the loop runs once and ends with 2; 0.05 s is cut to 0 and the
        // loop does not run. The bound of 400 turns a squad that stays put into a failed check
        // instead of an endless loop.
        uint32_t ticks = 1;
        for (; ticks < 400 && patrol->GetCurrentWaypoint() == 0; ++ticks)
        {
            sim.world.Simulate();
        }
        EXPECT_EQ(patrol->GetCurrentWaypoint(), 1u) << c.pause;
        EXPECT_EQ(ticks, c.ticks) << c.pause;
        // Ends the patrol so that the next case enters the state afresh, with its own pause.
        sim.world.DoCommand(*WorldDoCommandSquad(
            SCMD_Stop, false, sim.world.GetPlayerFromID(simtest::kPlayerA), *squad));
        sim.world.Simulate();
        ASSERT_FALSE(patrol->IsActive());
    }
}

TEST_F(PatrolStateTest, AnUnreadableOrderParksTheSquadUntilTheStateIsEnded)
{
    ASSERT_NE(patrol, nullptr);
    // Entered directly: the prioritiser would refuse the order.
    std::unique_ptr<WorldCommand> command = Order();
    EXPECT_FALSE(patrol->AcceptsCommand(command.get()));
    patrol->Enter(command.get());
    EXPECT_TRUE(patrol->IsParked());
    // Twenty updates are two seconds at ten ticks a second; a parked squad's pause must not run
    // out in that time as an ordinary one would.
    for (int i = 0; i < 20; ++i)
    {
        patrol->Update();
    }
    EXPECT_TRUE(patrol->IsActive());
    EXPECT_EQ(patrol->GetCurrentState(), SquadStatePatrol::STATE_PAUSE);
    // The request alone is not relied on to end the state: the update after it is what the check
    // below waits for.
    patrol->RequestExit();
    patrol->Update();
    EXPECT_FALSE(patrol->IsActive());
}
}  // namespace

namespace
{
TEST_F(PatrolStateTest, TheWalkUnderWaySurvivesASaveAndDamagedBytesAreRefused)
{
    sim.world.GetEntityFromID(squad->GetMemberIDs()[0])->SetPosition({15.0f, 0.0f, 0.0f});
    Start(PatrolPathData{1, true, true, false, 2.0f});
    for (int i = 0; i < 30; ++i)
    {
        sim.world.Simulate();
    }
    const std::vector<uint8_t> bytes = patrol->SaveMembers();
    ASSERT_FALSE(bytes.empty());
    // The expected values are read from the running state, not written as constants, so the
    // comparison holds wherever the walk has got to after 30 ticks.
    const uint32_t waypoint = patrol->GetCurrentWaypoint();
    const uint32_t pause = patrol->GetPauseTicksLeft();
    // Another squad's fresh state takes the walk up.
    Squad* other = sim.SpawnSquad(sim.SquadBlueprint("sbps/other"),
                                  sim.blueprints.Make("ebps/other", {"moving_ext"}),
                                  simtest::kPlayerA, 1, 0.0f, 0.0f);
    auto* copy = dynamic_cast<SquadStatePatrol*>(other->GetController()->QIState(SSID_Patrol));
    ASSERT_TRUE(copy->RestoreMembers(bytes));
    EXPECT_EQ(copy->GetPathID(), 1u);
    EXPECT_EQ(copy->GetCurrentWaypoint(), waypoint);
    EXPECT_EQ(copy->GetPauseTicksLeft(), pause);
    EXPECT_TRUE(copy->GetLoop());
    EXPECT_EQ(copy->GetPauseTime(), 2.0f);
    // Restoring needs the exact size: one byte less is refused, though the fields before it are
    // intact.
    std::vector<uint8_t> shortened(bytes.begin(), bytes.end() - 1);
    EXPECT_FALSE(copy->RestoreMembers(shortened));
    std::vector<uint8_t> badResume = bytes;
    // The sum is the offset of the field, 21, built from the sizes of the fields saved before it.
    // It must follow a change in the saved layout, or the test would damage some other field.
    badResume[4 + 4 + 4 + 1 + 4 + 4] = 2;  // the resume state: STATE_PAUSE
    EXPECT_FALSE(copy->RestoreMembers(badResume));
    // The resume state is still the one from the good restore, so the refused value has not leaked
    // into the state.
    EXPECT_EQ(copy->GetResumeState(), static_cast<uint32_t>(SquadStatePatrol::STATE_PATROL));
}
}  // namespace

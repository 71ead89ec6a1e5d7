// The drive loop and its modules over a path held in memory, without a world (open land).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "game/gamemod/simulation/dynamics/driveloop.h"
#include "game/gamemod/simulation/dynamics/drivermodule.h"
#include "game/gamemod/simulation/dynamics/drivestate.h"
#include "game/gamemod/simulation/dynamics/fixedspeedmodule.h"
#include "game/gamemod/simulation/dynamics/moveunitmodule.h"
#include "game/gamemod/simulation/dynamics/throttlemodule.h"
#include "game/gamemod/simulation/dynamics/turnunitmodule.h"
#include "game/gamemod/simulation/simbase/pathfinding/simpath.h"

namespace
{
// The direction is stored as given, without normalising, so callers pass unit vectors.
SimPathPoint Point(float x, float y, float dx, float dy, uint32_t flags)
{
    SimPathPoint point;
    point.position = {x, y};
    point.direction = {dx, dy};
    point.flags = flags;
    return point;
}

// Places a unit on the first point of the path, facing that point's direction, whatever the
// current waypoint is. The path must not be empty and must outlive the state, which keeps a
// pointer to it and moves its waypoint index on.
DriveState State(SimPath& path, float speed, float maxSpeed)
{
    DriveState state;
    state.path = &path;
    state.position = path[0].position;
    state.heading = path[0].direction;
    state.speed = speed;
    state.maxSpeed = maxSpeed;
    state.rotationRate = 3.0f;
    state.acceleration = 4.0f;
    state.deceleration = 4.0f;
    state.timeLeft = 0.1f;
    return state;
}

// The throttle's minimum of 0 lets a vehicle brake to a full stop, where the walker's throttle
// below keeps creeping at 0.1.
DriverModuleChain VehicleChain()
{
    DriverModuleChain chain;
    chain.start.push_back(std::make_shared<ThrottleModule>(0.0f, false));
    chain.repeat.push_back(std::make_shared<TurnUnitModule>());
    chain.repeat.push_back(std::make_shared<MoveUnitModule>());
    return chain;
}

// A module that changes nothing, and one that flips the heading on every pass.
class StillModule final : public DriverModule
{
public:
    int32_t Drive(DriveState&) override { return kContinue; }
};
class FlipModule final : public DriverModule
{
public:
    int32_t Drive(DriveState& state) override
    {
        // The heading differs after each pass although no time is spent and the unit does not
        // move, so neither used-up time nor a lack of change can end the loop.
        state.heading = {-state.heading.x, -state.heading.y};
        return kContinue;
    }
};

TEST(DriveLoopTest, BrakesToZeroOnTheStopPointAndTakesTheFinalFacing)
{
    // From 4 per second with deceleration 4 the unit needs 2 to stop: it drives on, brakes on
    // the last 2 of the leg of 6, stops on the point and turns there to face +x.
    SimPath path;
    path.Append(Point(0.0f, 0.0f, 0.0f, 1.0f, 0x3));
    path.Append(Point(0.0f, 6.0f, 0.0f, 1.0f, 0x1));
    // Same position as the point before, only the direction differs: what is left here is a turn
    // in place.
    path.Append(Point(0.0f, 6.0f, 1.0f, 0.0f, 0x7));
    DriveState state = State(path, 4.0f, 4.0f);
    const DriverModuleChain chain = VehicleChain();
    int32_t result = DriverModule::kTimeUsed;
    float previous = state.speed;
    int32_t steps = 0;
    // The drive takes about 1 s at full speed, 1 s of braking and 0.52 s of turning (90 degrees at
    // 3 rad/s), some 26 steps; 200 only keeps a failing run from hanging.
    for (; steps < 200 && result == DriverModule::kTimeUsed; ++steps)
    {
        // Each run spends the state's time, so it is refilled for every step.
        state.timeLeft = 0.1f;
        result = DriveLoop::RunDriverModules(state, chain);
        // The unit starts at its limit of 4, so its speed may only hold or fall.
        EXPECT_LE(state.speed, previous + 1e-6f) << steps;
        previous = state.speed;
    }
    EXPECT_EQ(result, DriverModule::kPathEnd);
    EXPECT_EQ(state.position.x, 0.0f);
    EXPECT_EQ(state.position.y, 6.0f);
    EXPECT_EQ(state.speed, 0.0f);
    EXPECT_NEAR(state.heading.x, 1.0f, 1e-6f);
    EXPECT_NEAR(state.heading.y, 0.0f, 1e-6f);
}

TEST(DriveLoopTest, AWalkersMinimumSpeedAndTheFixedSpeed)
{
    SimPath path;
    path.Append(Point(0.0f, 0.0f, 0.0f, 1.0f, 0x3));
    path.Append(Point(0.0f, 50.0f, 0.0f, 1.0f, 0x7));
    struct Case
    {
        float maxSpeed;
        float acceleration;
        float expected;
    };
    // Standing still with no acceleration: the minimum 0.1, or the limit when that is lower.
    const Case cases[] = {{2.0f, 0.0f, 0.1f}, {0.05f, 0.0f, 0.05f}, {2.0f, 10.0f, 1.0f}};
    // Aims at the far point: over 50 units a deceleration of 4 allows a speed of 20, so braking
    // does not touch the cases. The third one gains 10 x 0.1 = 1 in its step, under its limit of
    // 2.
    path.SetCurrentWaypoint(1);
    for (const Case& c : cases)
    {
        DriveState state = State(path, 0.0f, c.maxSpeed);
        state.acceleration = c.acceleration;
        ThrottleModule throttle(0.1f, false);
        EXPECT_EQ(throttle.Drive(state), DriverModule::kContinue);
        EXPECT_FLOAT_EQ(state.speed, c.expected) << c.maxSpeed << " " << c.acceleration;
    }
    // From standing to 3.5 in one pass, where an acceleration of 4 would give only 0.4 in 0.1 s.
    DriveState fixed = State(path, 0.0f, 3.5f);
    FixedSpeedModule().Drive(fixed);
    EXPECT_EQ(fixed.speed, 3.5f);
}

TEST(DriveLoopTest, APivotPointIsPassedAtOnceAndTheIndexMovesOn)
{
    // Angles below, at and above 3 degrees: the size of the turn must not decide whether the index
    // moves on.
    for (const float degrees : {2.0f, 3.0f, 45.0f})
    {
        const float a = degrees * 0.017453292f;
        SimPath path;
        path.Append(Point(0.0f, 0.0f, 0.0f, 1.0f, 0x80000));
        path.Append(Point(0.0f, 5.0f, std::sin(a), std::cos(a), 0x0));
        DriveState state = State(path, 1.0f, 1.0f);
        TurnUnitModule turn;
        EXPECT_EQ(turn.Drive(state), DriverModule::kContinue);
        EXPECT_EQ(path.GetCurrentWaypoint(), 1u) << degrees;
        // The pivot itself spends no time: the turn is the animation's.
        EXPECT_EQ(state.timeLeft, 0.1f);
    }
}

TEST(DriveLoopTest, AChainWithoutProgressIsBlockedAndAnEndlessOneStopsAtThePassLimit)
{
    SimPath path;
    path.Append(Point(0.0f, 0.0f, 0.0f, 1.0f, 0x0));
    path.Append(Point(0.0f, 5.0f, 0.0f, 1.0f, 0x0));
    path.SetCurrentWaypoint(1);
    DriveState still = State(path, 0.0f, 0.0f);
    DriverModuleChain stillChain;
    stillChain.repeat.push_back(std::make_shared<StillModule>());
    EXPECT_EQ(DriveLoop::RunDriverModules(still, stillChain), DriverModule::kBlocked);

    DriveState flipping = State(path, 0.0f, 0.0f);
    DriverModuleChain flipChain;
    flipChain.repeat.push_back(std::make_shared<FlipModule>());
    // Here kPathEnd tells only that the passes ran out; the unit still stands on the first point.
    EXPECT_EQ(DriveLoop::RunDriverModules(flipping, flipChain), DriverModule::kPathEnd);
}

TEST(DriveLoopTest, TheCornerSpeedAndTheLookAhead)
{
    const SimPathPoint corner = Point(0.0f, 1.0f, 1.0f, 0.0f, 0x0);
    // A 90 degree turn at 3 rad/s takes 0.5236 s; a leg of 1 at speed 4 takes 0.25 s.
    EXPECT_NEAR(DriveLoop::CornerSpeed({0.0f, 0.0f}, corner, {0.0f, 1.0f}, 4.0f, 3.0f),
                1.0f / (1.5707964f / 3.0f), 1e-4f);
    // At speed 1 the leg takes 1 s, longer than the turn's 0.5236 s, so the limit stands.
    EXPECT_EQ(DriveLoop::CornerSpeed({0.0f, 0.0f}, corner, {0.0f, 1.0f}, 1.0f, 3.0f), 1.0f);
    // Already on the corner: the leg has no length, and the result is the full limit, not 0.
    EXPECT_EQ(DriveLoop::CornerSpeed({0.0f, 1.0f}, corner, {0.0f, 1.0f}, 4.0f, 3.0f), 4.0f);

    // The points lie 0, 2 and 4 along the path. A look ahead of 1 gives the direction of the point
    // at 2, one of 3 that of the point at 4, and anything past the end stays with the last point.
    SimPath path;
    path.Append(Point(0.0f, 0.0f, 0.0f, 1.0f, 0x0));
    path.Append(Point(0.0f, 2.0f, 1.0f, 0.0f, 0x0));
    path.Append(Point(2.0f, 2.0f, 0.0f, -1.0f, 0x0));
    DriveState state = State(path, 0.0f, 0.0f);
    EXPECT_EQ(DriveLoop::LookAheadDirection(state, 0.0f).y, 1.0f);
    EXPECT_EQ(DriveLoop::LookAheadDirection(state, 1.0f).x, 1.0f);
    EXPECT_EQ(DriveLoop::LookAheadDirection(state, 3.0f).y, -1.0f);
    EXPECT_EQ(DriveLoop::LookAheadDirection(state, 100.0f).y, -1.0f);
}
}  // namespace

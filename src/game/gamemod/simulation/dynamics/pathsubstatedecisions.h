#pragma once

// The small decisions that turn the path follower's answers into the ground dynamics' next
// path sub-state. Each returns the next sub-state; kNoChange means "stay". The follower's
// fields a decision clears or sets are passed in as a record, the path planner's replan as a
// callback (it counts the attempt itself).

#include <cstdint>
#include <functional>

namespace PathSubStateDecisions
{
enum SubState : int32_t
{
    SS_WaitingForPath = 0,
    SS_WaitBlocked = 1,
    SS_FollowingPath = 2,
    SS_ReachedGoal = 4,
    SS_NextSector = 5,
    SS_CantReach = 6,
    SS_Stop = 7,
    SS_Override = 8,
    kNoChange = 9,
};

// Path results: 1 a new path is wanted, 2 the sector leg ended. Follow results: 2 the path is
// finished, 3 blocked, 4 moving on.
constexpr int32_t kPathRepath = 1;
constexpr int32_t kPathNextSector = 2;
constexpr int32_t kFollowFinished = 2;
constexpr int32_t kFollowBlocked = 3;
constexpr int32_t kFollowMoving = 4;
constexpr uint32_t kBlockedWaitTicks = 4;

// What the decisions read and change of the follower and the dynamics.
struct FollowerState
{
    int32_t stepCount = 0;
    float distance = 0.0f;
    float speed = 0.0f;  // the dynamics' current speed
    uint32_t waitEnd = 0;
    bool blocked = false;
    bool waiting = false;
    int32_t attempts = 0;
};

// The planner's answer for the current sub-state (it counts one more attempt).
using Replan = std::function<int32_t(int32_t subState)>;

// 1 gives waiting for a path, 2 the next sector, anything else no change.
int32_t AfterPathResult(int32_t pathResult);
int32_t ReplanPath(FollowerState& follower, int32_t subState, const Replan& replan);

struct WaitingInput
{
    int32_t subState = SS_WaitingForPath;
    bool targetIsDirection = false;
    bool targetInOwnCell = false;
    bool waitTimePassed = false;
};
int32_t WaitingForPath(const WaitingInput& input, FollowerState& follower, const Replan& replan);
int32_t WaitBlocked(uint32_t tick, int32_t pathResult, int32_t followResult,
                    FollowerState& follower, const Replan& replan);
int32_t FollowingPath(uint32_t tick, bool stepsLeft, int32_t pathResult, int32_t followResult,
                      FollowerState& follower);

struct ArrivalInput
{
    int32_t movementMode = 0;
    float distanceToTarget = 0.0f;
    float arrivalDistance = 0.0f;
    bool held = false;  // held units test their hold distance
    float holdDistance = 0.0f;
    bool targetIsPosition = true;
};
// `clearPath` is set when modes 0 and 1 start over.
int32_t ArrivalCheck(const ArrivalInput& input, bool& clearPath);
}  // namespace PathSubStateDecisions

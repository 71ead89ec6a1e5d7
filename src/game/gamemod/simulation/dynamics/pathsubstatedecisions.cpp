/*
 * Maps path results and follow results to the next path sub-state with functions that store
 * nothing themselves; what has to last between calls lives in the caller's FollowerState.
 * FollowingPath sets the deadline when the follower is blocked, and WaitBlocked measures the tick
 * against it later. In both, a path result that asks for a change is taken before the follower's
 * answer. ArrivalCheck stands apart and decides from its input alone.
 */
#include "game/gamemod/simulation/dynamics/pathsubstatedecisions.h"

namespace PathSubStateDecisions
{
namespace
{
// Path results 1 and 2 win over the follower's answer.
bool PathResultDecides(int32_t pathResult, int32_t& next)
{
    // The out value is written in both cases, but it is a decision only when the function returns
    // true.
    next = AfterPathResult(pathResult);
    return next != kNoChange;
}

int32_t FinishedOrReached(int32_t pathResult)
{
    const int32_t next = AfterPathResult(pathResult);
    return next == kNoChange ? static_cast<int32_t>(SS_ReachedGoal) : next;
}
}  // namespace

int32_t AfterPathResult(int32_t pathResult)
{
    if (pathResult == kPathRepath)
    {
        return SS_WaitingForPath;
    }
    return pathResult == kPathNextSector ? static_cast<int32_t>(SS_NextSector) : kNoChange;
}

int32_t ReplanPath(FollowerState& follower, int32_t subState, const Replan& replan)
{
    // The attempt counts even without a callback; WaitingForPath relies on the count to tell a
    // first try from a later one.
    ++follower.attempts;
    return replan ? replan(subState) : kNoChange;
}

int32_t WaitingForPath(const WaitingInput& input, FollowerState& follower, const Replan& replan)
{
    // While waiting for a path, a direction target or a target in the own cell replans on every
    // call. A passed wait time does so only before the first attempt. In other sub-states nothing
    // changes.
    if (input.subState != SS_WaitingForPath || input.targetIsDirection || input.targetInOwnCell ||
        (input.waitTimePassed && follower.attempts == 0))
    {
        return input.subState == SS_WaitingForPath ? ReplanPath(follower, input.subState, replan)
                                                   : kNoChange;
    }
    follower.waiting = true;
    return SS_WaitingForPath;
}

int32_t WaitBlocked(uint32_t tick, int32_t pathResult, int32_t followResult,
                    FollowerState& follower, const Replan& replan)
{
    // The deadline is tested first, so once it has passed even a follower that reports moving
    // leads to a replan.
    if (tick >= follower.waitEnd)
    {
        follower.blocked = false;
        return ReplanPath(follower, SS_WaitBlocked, replan);
    }
    int32_t next = kNoChange;
    if (PathResultDecides(pathResult, next))
    {
        return next;
    }
    switch (followResult)
    {
        case kFollowFinished:
            return FinishedOrReached(pathResult);
        case kFollowBlocked:
            // Still blocked: the deadline is left alone, so repeated blocks cannot stretch the
            // wait.
            follower.stepCount = 0;
            return SS_WaitBlocked;
        case kFollowMoving:
            return SS_FollowingPath;
        default:
            return kNoChange;
    }
}

int32_t FollowingPath(uint32_t tick, bool stepsLeft, int32_t pathResult, int32_t followResult,
                      FollowerState& follower)
{
    if (!stepsLeft)
    {
        return kNoChange;
    }
    int32_t next = kNoChange;
    if (PathResultDecides(pathResult, next))
    {
        return next;
    }
    switch (followResult)
    {
        case kFollowFinished:
            follower.distance = 0.0f;
            follower.speed = 0.0f;
            return FinishedOrReached(pathResult);
        case kFollowBlocked:
            // Blocked at tick 100 sets the end to 104, and WaitBlocked replans from tick 104 on.
            follower.waitEnd = tick + kBlockedWaitTicks;
            follower.stepCount = 0;
            return SS_WaitBlocked;
        case kFollowMoving:
            return SS_FollowingPath;
        default:
            return kNoChange;
    }
}

int32_t ArrivalCheck(const ArrivalInput& input, bool& clearPath)
{
    // Set on entry so that a true left by an earlier call does not survive into another mode.
    clearPath = false;
    switch (input.movementMode)
    {
        case 0:
        case 1:
        {
            // The hold distance replaces the arrival distance for held units, and a distance
            // exactly equal to the reach counts as arrived.
            const float reach = input.held ? input.holdDistance : input.arrivalDistance;
            if (input.distanceToTarget <= reach)
            {
                return SS_Stop;
            }
            clearPath = true;
            return SS_WaitingForPath;
        }
        case 2:
            return SS_Stop;
        case 3:
        case 4:
        case 5:
            // An arrival distance of 0.8 with the target 0.5 away stops. An arrival distance of 3
            // gives SS_CantReach even at 0.5, because it is above 1.
            return input.targetIsPosition && input.arrivalDistance <= 1.0f &&
                           input.distanceToTarget <= input.arrivalDistance
                       ? SS_Stop
                       : SS_CantReach;
        default:
            return kNoChange;
    }
}
}  // namespace PathSubStateDecisions

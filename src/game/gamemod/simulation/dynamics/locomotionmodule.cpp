/*
 * Walks a unit along its path one slice of time per call and answers whether it goes on or was
 * refused a position. Drive chooses the object that holds the transition timer and gait: the
 * module itself, or a temporary copy while predicting. Step first deals with the current point's
 * flags, then runs down a timed transition, moves along the leg, and turns the heading by the time
 * that move used. ReachPoint runs in between, once the leg's end is reached, and the path index
 * advances last.
 */
#include "game/gamemod/simulation/dynamics/locomotionmodule.h"

#include <algorithm>
#include <cmath>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "game/gamemod/simulation/dynamics/driveloop.h"
#include "game/gamemod/simulation/dynamics/drivestate.h"
#include "game/gamemod/simulation/dynamics/speedclasses.h"
#include "game/gamemod/simulation/events/modevents.h"
#include "game/gamemod/simulation/extensions/postureext.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/simbase/pathfinding/simpath.h"

namespace
{
// (gait row, gait) of the transition pairs, by a point's parameter.
constexpr int32_t kTransitionPairs[12][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 2}, {1, 3}, {1, 4},
                                             {1, 5}, {2, 0}, {2, 2}, {2, 3}, {2, 4}, {2, 5}};

// The comparison is exact, so a unit even slightly off the point counts as off it and has to walk
// the leg first.
bool OnPoint(const DriveState& state, const SimPathPoint& point)
{
    return state.position.x == point.position.x && state.position.y == point.position.y;
}

// The walker's posture extension, which plays its transitions; none while predicting.
PostureExt* PostureOf(const DriveState& state)
{
    return state.predicting ? nullptr : GetEntityPostureExt(state.entity);
}

// A transition pair (posture, speed class) from a point's parameter.
const int32_t* PairOf(const SimPathPoint& point)
{
    // Parameters above 11 fall back to the last pair, so 20 gives {2, 5} instead of reading past
    // the table.
    return kTransitionPairs[std::min<uint32_t>(point.extra, 11)];
}
}  // namespace

float LocomotionModule::GaitSpeed(const Entity* entity, int32_t gait)
{
    // A negative gait becomes the no-class value here, before the cast could turn it into a huge
    // class number.
    const uint32_t speedClass = gait >= 0 ? static_cast<uint32_t>(gait) : speedclass::kNoClass;
    return entity != nullptr
               ? speedclass::GetSpeedForClass(*entity, speedClass)
               : speedclass::GetSpeedClassFactor(speedClass) * speedclass::kReferenceSpeed;
}

int32_t LocomotionModule::Drive(DriveState& state)
{
    if (state.predicting)
    {
        // Step changes the timer, gait and row, so a prediction runs on a copy that is dropped
        // afterwards. The drive state itself is still changed, since it is passed by reference.
        LocomotionModule scratch(*this);
        return scratch.Step(state);
    }
    return Step(state);
}

int32_t LocomotionModule::Step(DriveState& state)
{
    SimPath& path = *state.path;
    const SimPathPoint& point = path[path.GetCurrentWaypoint()];
    // A transition starts only while none is running (timer below zero). Without that test, one
    // that spans several calls would be restarted by each of them.
    if ((point.flags & DriveLoop::kLocomotionStart) != 0 && m_transitionTimer < 0.0f)
    {
        const int32_t* pair = PairOf(point);
        m_gaitRow = pair[0];
        m_gait = pair[1];
        m_transitionTimer = point.delay;
        if (PostureExt* posture = PostureOf(state))
        {
            posture->SetLocomotion(static_cast<uint32_t>(pair[0]), static_cast<uint32_t>(pair[1]),
                                   0.0f, static_cast<uint32_t>(m_gait));
        }
        // Already on the point, so the index moves on at once and the same point cannot start its
        // transition again. The timer then runs in later calls, against the direction of the new
        // current point.
        if (OnPoint(state, point))
        {
            DriveLoop::AdvancePathIndex(path);
            return kContinue;
        }
    }
    else if ((point.flags & DriveLoop::kFidgetPoint) != 0)
    {
        // A fidget cancels a running transition and puts gait and row back to their initial
        // values. The event goes out only for a real step, not for a prediction.
        m_transitionTimer = -1.0f;
        m_gait = kNoGait;
        m_gaitRow = 3;
        if (!state.predicting && state.entity != nullptr &&
            state.entity->GetController() != nullptr)
        {
            state.entity->GetController()->SendModEvent(EntityFidgetStartEvent(point.extra != 0));
        }
        if (OnPoint(state, point))
        {
            DriveLoop::AdvancePathIndex(path);
            return kContinue;
        }
    }
    else if ((point.flags & DriveLoop::kPivotPoint) != 0)
    {
        m_transitionTimer = -1.0f;
        m_gait = kNoGait;
        m_gaitRow = 3;
        DriveLoop::PivotAtPoint(state);
        return kContinue;
    }
    const SimPathPoint& target = path[path.GetCurrentWaypoint()];
    if (m_transitionTimer >= 0.0f)
    {
        // The transition ends within this step and the rest of the time is left for walking: with
        // 0.5 left and 0.3 on the timer, 0.2 remains. The gait is adjusted first because the speed
        // is derived from it.
        if (state.timeLeft >= m_transitionTimer)
        {
            state.timeLeft -= m_transitionTimer;
            m_transitionTimer = -1.0f;
            state.heading = target.direction;
            m_gait = static_cast<int32_t>(speedclass::AdjustSpeedClass(
                static_cast<uint32_t>(m_gaitRow), static_cast<uint32_t>(m_gait), state.entity));
            state.maxSpeed = GaitSpeed(state.entity, m_gait);
            state.speed = state.maxSpeed;
        }
        else
        {
            state.speed = 0.0f;
            // The turn is spread evenly over the transition. With 0.4 on the timer and 0.1 left, a
            // quarter of the angle is turned; the next 0.1 turns a third of what remains, which is
            // the same amount.
            const float fraction =
                m_transitionTimer > 0.0f ? state.timeLeft / m_transitionTimer : 1.0f;
            state.heading = DriveLoop::RotateTowards(
                target.direction, state.heading,
                DriveLoop::AngleBetween(state.heading, target.direction) * fraction);
            m_transitionTimer -= state.timeLeft;
            state.timeLeft = 0.0f;
        }
    }
    // Past this point both time and speed are above zero, which the division by speed below relies
    // on.
    if (state.timeLeft <= 0.0f || state.speed <= 0.0f)
    {
        return kContinue;
    }
    const float dx = target.position.x - state.position.x;
    const float dy = target.position.y - state.position.y;
    const float d = std::sqrt(dx * dx + dy * dy);
    const bool last = path.GetCurrentWaypoint() + 1 >= path.GetSize();
    bool reached = false;
    Math::Vector2f to = target.position;
    float used = state.timeLeft;
    // Speed 4 with 0.5 left covers 2. A leg of 1 is finished and uses 0.25; a leg of 5 is walked
    // to the fraction 0.4 and uses all the time.
    if (state.speed * state.timeLeft >= d)
    {
        reached = true;
        used = d / state.speed;
    }
    else
    {
        const float f = state.speed * state.timeLeft / d;
        to = {state.position.x + dx * f, state.position.y + dy * f};
    }
    // A refused position leaves the time and the heading as they were, and the point is not
    // treated as reached.
    if (!DriveLoop::TryMoveTo(state, to))
    {
        state.speed = 0.0f;
        return kBlocked;
    }
    // The time is charged before ReachPoint, which works out its transition offset from what is
    // left.
    state.timeLeft -= used;
    if (reached)
    {
        ReachPoint(state, target, last);
    }
    // The turn is limited by the time spent moving, not by the whole step. At the last point
    // ReachPoint has already zeroed the speed, so the look-ahead distance is zero there.
    const Math::Vector2f look = DriveLoop::LookAheadDirection(state, state.speed * 0.06f);
    const float allowed = state.rotationRate * used;
    const float angle = DriveLoop::AngleBetween(state.heading, look);
    if (allowed >= angle)
    {
        state.heading = look;
    }
    else if (reached && last)
    {
        // With an angle of 1.0, 0.4 allowed, a rate of 2 and 0.5 left, extra is 1.0. The missing
        // 0.6 costs 0.3 of the time and 0.2 remains. Extra is above zero in the branch that
        // divides by it, because allowed alone fell short of the angle.
        const float extra = state.timeLeft * state.rotationRate;
        if (allowed + extra > angle)
        {
            state.heading = look;
            state.timeLeft -= state.timeLeft * std::clamp((angle - allowed) / extra, 0.0f, 1.0f);
        }
        else
        {
            state.heading = DriveLoop::RotateTowards(look, state.heading, allowed + extra);
            state.timeLeft = 0.0f;
        }
    }
    else
    {
        state.heading = DriveLoop::RotateTowards(look, state.heading, allowed);
    }
    // Advancing waits until the look-ahead has been taken with the reached point still current.
    if (reached && !last)
    {
        DriveLoop::AdvancePathIndex(path);
    }
    return kContinue;
}

void LocomotionModule::ReachPoint(DriveState& state, const SimPathPoint& point, bool last)
{
    PostureExt* posture = PostureOf(state);
    if (posture != nullptr && (point.flags & DriveLoop::kGaitChange) != 0)
    {
        const int32_t* pair = PairOf(point);
        // The gait is looked up before the last point zeroes the speed below, and the floor of
        // 0.01 keeps the looked-up speed positive.
        const uint32_t gait = speedclass::FindSpeedClass(posture->GetPosture(), state.entity,
                                                         std::max(state.speed, 0.01f));
        posture->SetLocomotion(static_cast<uint32_t>(pair[0]), static_cast<uint32_t>(pair[1]),
                               0.1f - state.timeLeft, gait);
    }
    if (last)
    {
        state.speed = 0.0f;
        if (posture != nullptr)
        {
            posture->StopLocomotion();
        }
    }
}

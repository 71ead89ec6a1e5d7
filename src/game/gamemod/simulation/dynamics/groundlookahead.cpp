#include "game/gamemod/simulation/dynamics/groundlookahead.h"

#include <algorithm>

#include "engine/math/scalar.h"
#include "engine/math/vector2helpers.h"
#include "game/gamemod/simulation/dynamics/pathsubstatedecisions.h"

namespace
{
constexpr int32_t kPathingModeNoLookAhead = 5;
constexpr int32_t kFollowGoesOn = 1;
constexpr int32_t kFollowMoving = 4;
}  // namespace

void GroundLookAhead::Tick()
{
    if (m_countdown < 0)
    {
        return;
    }
    if (m_countdown > 0)
    {
        --m_countdown;
    }
    if (m_host.GetPathSubState() == PathSubStateDecisions::SS_Stop || m_host.IsSuspended() ||
        !m_host.HasOccupancyMap())
    {
        return;
    }
    Predict();
    m_host.StampLayer1(m_own);
    if (m_countdown > 0)
    {
        return;
    }
    m_kind = Classify();
    if (m_kind == kNone)
    {
        return;
    }
    m_blocker = !m_blockers.empty() && m_blockers.back().lookAhead != nullptr
                    ? m_blockers.back().lookAhead->GetOwnPrediction()
                    : m_own;
    if (m_kind == kSameOwnerAhead)
    {
        m_countdown = kRefreshTicks;
        m_host.RefreshPath();
    }
    else
    {
        m_countdown = kRepathTicks;
        m_host.RequestRepath();
    }
}

void GroundLookAhead::Predict()
{
    const int32_t subState = m_host.GetPathSubState();
    const bool following = subState >= PathSubStateDecisions::SS_WaitBlocked && subState <= 3;
    if (!following || !(m_host.GetSpeed() > 0.0f))
    {
        m_own = m_host.GetPredictedPosition(kHorizon);
        return;
    }
    m_host.BeginFollowerCopy();
    Prediction pose = m_host.GetPredictedPosition(0.0f);
    for (int32_t i = 0; i < kHorizonSteps; ++i)
    {
        const int32_t answer = m_host.StepFollowerCopy(kStepTime, pose);
        if (answer != kFollowMoving && answer != kFollowGoesOn)
        {
            break;
        }
    }
    m_host.ClampInsideWorld(pose.position);
    m_own = pose;
}

int32_t GroundLookAhead::Classify()
{
    int32_t kind = kNone;
    if (m_host.GetPathingMode() == kPathingModeNoLookAhead)
    {
        return kind;
    }
    const float ownDistance = m_host.GetDistanceToTarget();
    for (uint32_t probe = 0; probe < m_host.GetProbeCount() && m_host.GetLookAheadDistance() > 0.0f;
         ++probe)
    {
        m_blockers.clear();
        for (const Neighbour& other : m_host.QueryProbe(probe))
        {
            if (other.lookAhead == nullptr ||
                std::any_of(m_blockers.begin(), m_blockers.end(),
                            [&](const Neighbour& n) { return n.id == other.id; }))
            {
                continue;
            }
            if (!other.moving)
            {
                m_blockers.push_back(other);
                return kStanding;
            }
            const float angle =
                Math::Vector2Angle(m_own.heading, other.lookAhead->GetOwnPrediction().heading);
            if (angle <= kHeadOnAngle || angle >= Math::kPi - kHeadOnAngle)
            {
                m_blockers.push_back(other);
                return kCrossingMover;
            }
            if (other.sameOwner && other.distanceToTarget < ownDistance)
            {
                m_blockers.push_back(other);
            }
        }
        if (!m_blockers.empty())
        {
            return kSameOwnerAhead;
        }
    }
    return kind;
}

void GroundLookAhead::StampHeadOnBlocker()
{
    if (m_countdown <= 0 || m_kind != kCrossingMover || m_blockers.empty())
    {
        return;
    }
    const auto found =
        std::find_if(m_blockers.rbegin(), m_blockers.rend(),
                     [](const Neighbour& n) { return n.groundDynamics && n.lookAhead != nullptr; });
    if (found == m_blockers.rend())
    {
        return;
    }
    const Neighbour& blocker = *found;
    const Prediction predicted = blocker.lookAhead->GetOwnPrediction();
    if (m_host.StampLayer2(blocker.id, predicted))
    {
        m_host.RemoveLayer2(blocker.id, predicted);
    }
    const Prediction current = m_host.GetCurrentPose(blocker.id);
    if (m_host.StampLayer2(blocker.id, current))
    {
        m_host.RemoveLayer2(blocker.id, current);
    }
}

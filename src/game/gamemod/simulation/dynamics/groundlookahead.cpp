/*
 * Moves the avoidance on by one step: it predicts a pose, hands it to the host as a footprint and,
 * once the counter is at 0, searches that footprint's cells for other units. The mode and blockers
 * found decide whether the host yields or repeats its request, and the counter then holds off the
 * next search. PlaceBlocker and RemoveBlocker bracket a path search and depend on that same mode,
 * counter and blocker list.
 */
#include "game/gamemod/simulation/dynamics/groundlookahead.h"

#include <algorithm>
#include <cmath>

#include "engine/corvane/command/worldcommandreadstream.h"
#include "engine/corvane/command/worldcommandwritestream.h"
#include "engine/math/scalar.h"
#include "engine/math/vector2helpers.h"

namespace
{
constexpr int32_t kDriveContinue = 1;
constexpr int32_t kDriveTimeUsed = 4;
constexpr int32_t kDisabled = -1;
}  // namespace

void GroundLookAhead::Tick()
{
    if (m_counter < 0)
    {
        return;
    }
    // The cooldown runs before the pause test, so it goes on while the owner is paused. Set to 15,
    // it reaches 0 on the 15th step after, and that same step searches again.
    if (m_counter > 0)
    {
        --m_counter;
    }
    if (m_host.IsAvoidancePaused())
    {
        return;
    }
    Predict();
    m_host.PlacePredictedFootprint(m_predicted);
    if (m_counter > 0)
    {
        return;
    }
    m_mode = FindBlockers();
    if (m_mode == kNone)
    {
        return;
    }
    m_focus = m_blockers.empty() ? m_predicted : m_lastBlockerPrediction;
    if (m_mode == kYield)
    {
        // The counter is set before the host call in both branches: IsYielding and the path-search
        // bracket hold only with a counter above 0, and the call may lead back to them.
        m_counter = kYieldTicks;
        m_host.Yield();
    }
    else
    {
        m_counter = kRepathTicks;
        m_host.ReissueRequest();
    }
}

void GroundLookAhead::Predict()
{
    if (!m_host.IsDrivingAlongPath())
    {
        m_predicted = m_host.PredictPoseAhead(kHorizon);
        return;
    }
    Prediction pose = m_host.BeginPathCopy();
    // kHorizon in slices of kStepTime, counted whole so that no rounding adds a slice.
    for (int32_t slice = 0; slice < kHorizonSlices; ++slice)
    {
        const int32_t answer = m_host.StepPathCopy(kStepTime, pose);
        // Another answer ends the drive early, and the pose reached by then stands as the
        // prediction.
        if (answer != kDriveContinue && answer != kDriveTimeUsed)
        {
            break;
        }
    }
    m_host.ClampIntoWorld(pose.position);
    m_predicted = pose;
}

int32_t GroundLookAhead::FindBlockers()
{
    if (m_host.RequestTargetsDirection())
    {
        return kNone;
    }
    m_blockers.clear();
    const uint32_t ownId = m_host.GetOwnerId();
    const float ownDistance = m_host.GetOwnDistanceToGoalSq();
    const uint32_t cells = m_host.GetPredictedCellCount();
    for (uint32_t cell = 0; cell < cells; ++cell)
    {
        for (const Neighbour& other : m_host.TestPredictedCell(cell))
        {
            // A unit that already lists this one is passed over, so the two do not both react to
            // each other; the last test drops a unit reported twice for one cell.
            if (other.lookAhead == nullptr || other.lookAhead->ListsBlocker(ownId) ||
                ListsBlocker(other.id))
            {
                continue;
            }
            // Id and prediction are stored together, so m_lastBlockerPrediction belongs to
            // m_blockers.back(), the unit the bracket places.
            const auto add = [&]
            {
                m_blockers.push_back(other.id);
                m_lastBlockerPrediction = other.lookAhead->GetPrediction();
            };
            if (!other.moving)
            {
                add();
                return kStandingBlocker;
            }
            const float angle =
                Math::Vector2Angle(m_predicted.heading, other.lookAhead->GetPrediction().heading);
            // An angle of 30 or 150 degrees ends the search at once; 90 lies between 72 and 108
            // and goes on to the yield test.
            if (angle >= Math::kPi - kCrossingAngle || angle <= kCrossingAngle)
            {
                add();
                return kWayCrossed;
            }
            if (other.sameOwner && ownDistance > other.distanceToGoalSq &&
                m_blockers.size() < kMaxBlockers)
            {
                add();
            }
        }
        // Yield blockers are gathered through one whole cell, so a standing or crossing unit later
        // in that cell still overrides them. Further cells are then not tested.
        if (!m_blockers.empty())
        {
            return kYield;
        }
    }
    return kNone;
}

bool GroundLookAhead::ListsBlocker(uint32_t id) const
{
    return std::find(m_blockers.begin(), m_blockers.end(), id) != m_blockers.end();
}

// A standing blocker (mode 3) gets no bracket, though the request is repeated for it too.
// RemoveBlocker evaluates this again, so mode, counter and blockers must stay the same between
// placing and removing, or the footprint is not taken off.
bool GroundLookAhead::BracketHolds(int32_t searchKind) const
{
    return (searchKind == kSearchFull || searchKind == kSearchLeg) && m_counter > 0 &&
           m_mode == kWayCrossed && !m_blockers.empty() &&
           m_host.HasGroundOrFlightDynamics(m_blockers.back());
}

void GroundLookAhead::PlaceBlocker(int32_t searchKind)
{
    if (!BracketHolds(searchKind))
    {
        return;
    }
    const uint32_t blocker = m_blockers.back();
    if (!m_host.PlaceBlockerFootprint(blocker, m_focus))
    {
        return;
    }
    // The predicted footprint covers the unit itself: the blocker where it stands instead.
    m_host.RemoveBlockerFootprint(blocker);
    if (m_host.PlaceBlockerFootprint(blocker, m_host.GetCurrentPose(blocker)))
    {
        m_host.RemoveBlockerFootprint(blocker);
    }
}

void GroundLookAhead::RemoveBlocker(int32_t searchKind)
{
    if (BracketHolds(searchKind))
    {
        m_host.RemoveBlockerFootprint(m_blockers.back());
    }
}

void GroundLookAhead::Reset()
{
    m_counter = 0;
    m_mode = kNone;
    m_blockers.clear();
}

void GroundLookAhead::Disable()
{
    // Below 0, Tick returns before it predicts, so the predicted footprint is no longer moved
    // either.
    m_counter = kDisabled;
    m_mode = kNone;
    m_blockers.clear();
}

void GroundLookAhead::Save(WorldCommandWriteStream& stream) const
{
    stream.Transfer(m_mode, m_counter, m_focus.position, m_focus.heading, m_predicted.position,
                    m_predicted.heading, static_cast<uint32_t>(m_blockers.size()));
    for (uint32_t id : m_blockers)
    {
        stream.Transfer(id);
    }
}

bool GroundLookAhead::Load(WorldCommandReadStream& stream)
{
    int32_t mode = kNone;
    int32_t counter = 0;
    Prediction focus{};
    Prediction predicted{};
    uint32_t count = 0;
    stream.Transfer(mode, counter, focus.position, focus.heading, predicted.position,
                    predicted.heading, count);
    const auto finite = [](const Prediction& p)
    {
        return std::isfinite(p.position.x) && std::isfinite(p.position.y) &&
               std::isfinite(p.heading.x) && std::isfinite(p.heading.y);
    };
    // The count is checked before a vector is sized from it, so a damaged record cannot ask for a
    // huge allocation. A counter of -1 (disabled) passes, -2 or 31 does not.
    if (stream.HasFailed() || mode < kNone || mode > kStandingBlocker || counter < kDisabled ||
        counter > kRepathTicks || count > kMaxBlockers || !finite(focus) || !finite(predicted))
    {
        stream.Fail();
        return false;
    }
    std::vector<uint32_t> blockers(count);
    for (uint32_t& id : blockers)
    {
        stream.Transfer(id);
    }
    if (stream.HasFailed())
    {
        return false;
    }
    m_mode = mode;
    m_counter = counter;
    m_focus = focus;
    m_predicted = predicted;
    m_blockers = std::move(blockers);
    return true;
}

void GroundLookAhead::TakeSavedState(const GroundLookAhead& loaded)
{
    // Copied member by member because m_host is a reference: this record keeps its own owner.
    m_mode = loaded.m_mode;
    m_counter = loaded.m_counter;
    m_focus = loaded.m_focus;
    m_predicted = loaded.m_predicted;
    m_blockers = loaded.m_blockers;
}

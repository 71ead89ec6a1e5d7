/*
 * Spends one step's time along a path. RunDriverModules runs the start modules once and then the
 * repeat modules in passes, all of them changing the one DriveState, until the time is gone, the
 * path ends, a module stops the step or a pass changes nothing. Between passes ReachedLast moves
 * the path index on when the unit stands on its current point. The other functions are building
 * blocks for modules; those that index the path need it non-empty with an index in range, which
 * RunDriverModules establishes on entry.
 */
#include "game/gamemod/simulation/dynamics/driveloop.h"

#include <algorithm>
#include <cmath>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/debug/trace.h"
#include "engine/math/vector2helpers.h"
#include "engine/numbrel/detmath.h"
#include "game/gamemod/simulation/dynamics/drivermodule.h"
#include "game/gamemod/simulation/dynamics/drivestate.h"
#include "game/gamemod/simulation/dynamics/groundmovementmaps.h"
#include "game/gamemod/simulation/events/modevents.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathcells.h"
#include "game/gamemod/simulation/simbase/pathfinding/simpath.h"
#include "game/gamemod/simulation/simbase/pathfinding/sparsegrid.h"

namespace
{
constexpr float kRadiansToDegrees = 57.29578f;
constexpr float kPi = 3.14159265f;
constexpr float kPivotEventDegrees = 3.0f;

float Distance(const Math::Vector2f& a, const Math::Vector2f& b)
{
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    return std::sqrt(dx * dx + dy * dy);
}

Math::Vector2f Normalised(const Math::Vector2f& v)
{
    Math::Vector2f out;
    Math::Vector2NormalizeSafe(v, out);
    return out;
}

// The values whose change counts as progress in a pass. The comparison is exact, so even the
// smallest change keeps the loop going, while a module that alters nothing but other fields counts
// as blocked. A NaN is unequal to itself and would leave the ending to the time test, a module's
// result or the pass limit.
struct Snapshot
{
    float timeLeft;
    float speed;
    Math::Vector2f position;
    Math::Vector2f heading;
    uint32_t index;

    static Snapshot Of(const DriveState& s)
    {
        return {s.timeLeft, s.speed, s.position, s.heading, s.path->GetCurrentWaypoint()};
    }
    bool operator==(const Snapshot& o) const
    {
        return timeLeft == o.timeLeft && speed == o.speed && position.x == o.position.x &&
               position.y == o.position.y && heading.x == o.heading.x && heading.y == o.heading.y &&
               index == o.index;
    }
};

// The reached test with its handling: true when the path is finished.
bool ReachedLast(DriveState& state)
{
    if (!DriveLoop::IsAtCurrentPathPoint(state))
    {
        return false;
    }
    SimPath& path = *state.path;
    if (path.GetCurrentWaypoint() + 1 >= path.GetSize())
    {
        return true;
    }
    // The result is ignored because moving onto the last index does not finish the path: the unit
    // still has to reach that point, which the next test decides. One call passes one point at
    // most.
    DriveLoop::AdvancePathIndex(path);
    return false;
}
}  // namespace

namespace DriveLoop
{
int32_t RunDriverModules(DriveState& state, const DriverModuleChain& chain)
{
    if (state.path == nullptr || state.path->IsEmpty())
    {
        return DriverModule::kPathEnd;
    }
    // AdvancePathIndex increments without a bound, so the index may lie past the end; it is pulled
    // back to the last point before anything reads the path through it.
    if (state.path->GetCurrentWaypoint() >= state.path->GetSize())
    {
        state.path->SetCurrentWaypoint(static_cast<uint32_t>(state.path->GetSize() - 1));
    }
    if (ReachedLast(state))
    {
        return DriverModule::kPathEnd;
    }
    for (const auto& module : chain.start)
    {
        const int32_t result = module->Drive(state);
        if (result != DriverModule::kContinue)
        {
            return result;
        }
    }
    // Taken after the start modules, so their changes do not count as progress of the first pass.
    // An index moved by ReachedLast inside the loop does count.
    Snapshot snapshot = Snapshot::Of(state);
    for (int32_t passes = 0;; ++passes)
    {
        if (state.timeLeft <= 0.0f)
        {
            // The reached test runs once more here, so that a unit landing on the last point with
            // its last bit of time answers path end and not time used.
            return ReachedLast(state) ? DriverModule::kPathEnd : DriverModule::kTimeUsed;
        }
        // Stops units that swing between states: each pass differs from the one before, so the
        // snapshot test alone would never end them.
        if (passes > kPassLimit)
        {
#ifndef NDEBUG
            dbTracef("GRND -- drive loop of %p passed %d times without finishing",
                     static_cast<const void*>(state.entity), passes);
#endif
            return DriverModule::kPathEnd;
        }
        if (ReachedLast(state))
        {
            return DriverModule::kPathEnd;
        }
        for (const auto& module : chain.repeat)
        {
            const int32_t result = module->Drive(state);
            if (result != DriverModule::kContinue)
            {
                return result;
            }
        }
        const Snapshot now = Snapshot::Of(state);
        if (now == snapshot)
        {
            return DriverModule::kBlocked;
        }
        snapshot = now;
    }
}

bool IsAtCurrentPathPoint(const DriveState& state)
{
    const SimPath& path = *state.path;
    const SimPathPoint& point = path[path.GetCurrentWaypoint()];
    // A held point never counts as reached, so ReachedLast neither passes it nor ends the path on
    // it.
    if ((point.flags & kHeldPoint) != 0)
    {
        return false;
    }
    // Exact equality, so being close is not enough: a module has to put the unit on the point's
    // own coordinates, as TryMoveTo does when given them as target.
    if (state.position.x != point.position.x || state.position.y != point.position.y)
    {
        return false;
    }
    if ((point.flags & kStopBits) == 0)
    {
        return true;
    }
    const float dot = Dot(Normalised(state.heading), Normalised(point.direction));
    // The tolerance on the dot product allows about 0.0014 radians, or 0.08 degrees, between
    // heading and point direction.
    return std::fabs(1.0f - dot) <= 1e-6f;
}

bool AdvancePathIndex(SimPath& path)
{
    const uint32_t index = path.GetCurrentWaypoint() + 1;
    path.SetCurrentWaypoint(index);
    // With 3 points, moving from 0 to 1 gives false and from 1 to 2 gives true.
    return index + 1 >= path.GetSize();
}

const SimPathPoint& NextPathPoint(const SimPath& path)
{
    const size_t index = path.GetCurrentWaypoint() + 1;
    // On the last point this returns that same point. An empty path is not allowed, as the size
    // minus one would wrap round.
    return path[std::min(index, path.GetSize() - 1)];
}

bool IsAtStopPoint(const DriveState& state)
{
    const SimPath& path = *state.path;
    const uint32_t index = path.GetCurrentWaypoint();
    const SimPathPoint& point = path[index];
    if ((point.flags & kStopBits) != 0 && state.position.x == point.position.x &&
        state.position.y == point.position.y)
    {
        return true;
    }
    if (index == 0)
    {
        return false;
    }
    const SimPathPoint& previous = path[index - 1];
    // The index may already have moved on while the unit still stands on the stop point, so the
    // point behind is tested too. Index 0 returned above, which keeps index - 1 from wrapping.
    return (previous.flags & 0x1) != 0 && state.position.x == previous.position.x &&
           state.position.y == previous.position.y;
}

Math::Vector2f LookAheadDirection(const DriveState& state, float distance)
{
    const SimPath& path = *state.path;
    Math::Vector2f from = state.position;
    float walked = 0.0f;
    // The walk starts at the unit, not at a path point. With points 2 ahead and 3 further on, a
    // distance of 4 sums to 2, then 5, and gives the second point's direction.
    for (size_t i = path.GetCurrentWaypoint(); i < path.GetSize(); ++i)
    {
        walked += Distance(from, path[i].position);
        if (walked >= distance)
        {
            return path[i].direction;
        }
        from = path[i].position;
    }
    return path[path.GetSize() - 1].direction;
}

float CornerSpeed(const Math::Vector2f& refPosition, const SimPathPoint& point,
                  const Math::Vector2f& refDirection, float speed, float rotationRate)
{
    const float e = Distance(refPosition, point.position);
    if (e == 0.0f || !(rotationRate > 0.0f))
    {
        return speed;
    }
    const float turnTime = AngleBetween(point.direction, refDirection) / rotationRate;
    // For a point 2 away and a turn of 1 radian at 0.5 per second, the turn takes 2 seconds. Speed
    // 4 would arrive after 0.5, so the answer is 2 / 2 = 1. A turn time of 0 returns here, before
    // the division below.
    if (!(speed > 0.0f) || e / speed >= turnTime)
    {
        return speed;
    }
    return e / turnTime;
}

bool TryMoveTo(DriveState& state, const Math::Vector2f& target)
{
    if (state.skipAll || state.maps == nullptr || state.maps->cells == nullptr)
    {
        state.position = target;
        return true;
    }
    const GroundMovementMaps& maps = *state.maps;
    const PathCell from = maps.CellOf(state.position);
    const PathCell to = maps.CellOf(target);
    // Inside its own cell the unit is not tested, so it can still move there when that cell has
    // become too narrow or occupied.
    if (from == to)
    {
        state.position = target;
        return true;
    }
    const int32_t size = state.params.size;
    // Clearance must be at least the unit's size: size 3 is refused at clearance 2 and passes at
    // 3. A negative layer reads layer 0. A refusal leaves the position unchanged.
    if (!state.skipClearance && maps.cells->HasPreciseMap() &&
        maps.cells->GetClearance(std::max(state.params.layer, 0), to) < size)
    {
        return false;
    }
    if (!state.skipOccupancy && maps.occupancy != nullptr &&
        maps.occupancy->TestCell(to, size, state.priority, state.passLayer, 0, state.entity,
                                 nullptr) != SparseGrid::kFree)
    {
        return false;
    }
    state.position = target;
    return true;
}

void TurnInPlace(DriveState& state, const Math::Vector2f& direction)
{
    const Math::Vector2f wanted = Normalised(direction);
    const float angle = AngleBetween(state.heading, wanted);
    const float maxTurn = state.rotationRate * state.timeLeft;
    // At 2 radians per second with 0.5 seconds left the unit can turn 1 radian. A turn of 0.4
    // costs 0.2 seconds and keeps the speed; a turn of 1.5 stops 1 radian along with speed and
    // time at 0. An exact fit also takes the second way.
    if (maxTurn > angle)
    {
        if (state.rotationRate > 0.0f)
        {
            state.timeLeft -= angle / state.rotationRate;
        }
        state.heading = wanted;
        return;
    }
    state.heading = Normalised(RotateTowards(wanted, state.heading, maxTurn));
    state.speed = 0.0f;
    state.timeLeft = 0.0f;
}

float AngleBetween(const Math::Vector2f& a, const Math::Vector2f& b)
{
    // Rounding can push the dot product of two unit vectors slightly beyond 1, where the arc
    // cosine is undefined.
    return Numbrel::Acos(std::clamp(Dot(a, b), -1.0f, 1.0f));
}

Math::Vector2f RotateTowards(const Math::Vector2f& target, const Math::Vector2f& current,
                             float angle)
{
    Math::Vector2f out;
    Math::Vector2RotateTowards(target, out, current, std::max(angle, 0.0f));
    return out;
}
// The pivot at the current point: tells the entity of a turn above 3 degrees and moves on.
void PivotAtPoint(DriveState& state)
{
    SimPath& path = *state.path;
    Math::Vector2f next;
    Math::Vector2f heading;
    Math::Vector2NormalizeSafe(NextPathPoint(path).direction, next);
    Math::Vector2NormalizeSafe(state.heading, heading);
    float angle = Math::Vector2AngleCCW(next, heading);
    // Brings the angle to the shorter way round: 350 degrees becomes -10, so threshold and
    // duration go by 10 degrees while the sign keeps the side.
    if (angle > kPi)
    {
        angle -= 2.0f * kPi;
    }
    if (std::fabs(angle) * kRadiansToDegrees > kPivotEventDegrees && !state.predicting &&
        state.entity != nullptr && state.entity->GetController() != nullptr)
    {
        const float duration =
            state.rotationRate > 0.0f ? std::fabs(angle) / state.rotationRate : 0.0f;
        state.entity->GetController()->SendModEvent(
            EntityPivotStartEvent(angle * kRadiansToDegrees, duration));
    }
    // The index moves on whether or not an event was sent, so a prediction follows the path just
    // as the real step does.
    AdvancePathIndex(path);
}
}  // namespace DriveLoop

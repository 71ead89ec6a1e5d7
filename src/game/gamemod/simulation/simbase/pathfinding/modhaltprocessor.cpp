/*
 * Shortens a unit's path to the distance it needs to brake. The entity overload filters by
 * blueprint and reads speed and deceleration, then hands over to the overload that works on plain
 * values. That one builds the shortened path in m_scratch while reading the old one, and swaps the
 * two at the end, so a refusal leaves the path untouched.
 */
#include "game/gamemod/simulation/simbase/pathfinding/modhaltprocessor.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitydynamics.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"

bool ModHaltProcessor::TruncateToHalt(SimPath& path, Entity* entity)
{
    if (entity == nullptr)
    {
        return false;
    }
    const BlueprintAccess& access = BlueprintAccess::Instance();
    const PropertyBagGroup* blueprint = entity->GetBlueprint();
    if (access.HasBag(blueprint, "posture_ext") || !access.HasBag(blueprint, "moving_ext"))
    {
        return false;
    }
    // A missing value becomes 0, which the other overload refuses.
    const float deceleration = access.GetValue(blueprint, "moving_ext", "deceleration", 0.0f);
    const EntityDynamics* dynamics = GroundDynamicsUtils::GetEntityGroundDynamics(entity);
    if (dynamics == nullptr)
    {
        return false;
    }
    const Math::Vector3f& heading = entity->GetHeading();
    return TruncateToHalt(path, entity->GetPosition2D(), {heading.x, heading.z},
                          dynamics->GetMovementData().speed, deceleration);
}

bool ModHaltProcessor::TruncateToHalt(SimPath& path, const Math::Vector2f& position,
                                      const Math::Vector2f& heading, float speed,
                                      float deceleration)
{
    // A deceleration of 0 or below (or not a number) gives no braking distance: the unit keeps
    // its path and stops at its end.
    if (!(deceleration > 0.0f) || !(speed > 0.0f) || path.GetCurrentWaypoint() >= path.GetSize())
    {
        return false;
    }
    m_scratch.Clear();
    m_scratch.Reserve(path.GetSize());
    SimPathPoint start;
    start.position = position;
    start.direction = heading;
    m_scratch.Append(start);

    // At speed 6 and deceleration 4 this is 36 / 8 = 4.5. With waypoints 3 and then 4 further on,
    // the first is kept, 1.5 remains, and the stop lies 1.5 / 4 = 0.375 along the second segment.
    float remaining = speed * speed / (2.0f * deceleration);
    Math::Vector2f previous = position;
    Math::Vector2f previousDirection = heading;
    for (size_t i = path.GetCurrentWaypoint(); i < path.GetSize(); ++i)
    {
        const SimPathPoint& point = path[i];
        const Math::Vector2f step = point.position - previous;
        const float d = Math::Length(step);
        // On equality the stop replaces the waypoint at the same spot, and that waypoint's own
        // flags are not carried over.
        if (d >= remaining)
        {
            SimPathPoint stop;
            stop.flags = SimPath::kHoldPoint;
            if (d > 0.0f)
            {
                stop.position = previous + step * (remaining / d);
                stop.direction = {step.x / d, step.y / d};
                // A segment that runs against the previous direction would turn the unit round at
                // the stop; flipping the sign keeps it facing the side it had.
                if (Math::Dot(stop.direction, previousDirection) < 0.0f)
                {
                    stop.direction = -stop.direction;
                }
            }
            else
            {
                // No distance left and no segment to take a direction from.
                stop.position = previous;
                stop.direction = previousDirection;
            }
            m_scratch.Append(stop);
            break;
        }
        m_scratch.Append(point);
        // Tested after the append, so the stop or hold point itself ends the new path, even with
        // braking distance left.
        if ((point.flags & (SimPath::kStopPoint | SimPath::kHoldPoint)) != 0)
        {
            break;
        }
        previous = point.position;
        previousDirection = point.direction;
        remaining -= d;
    }
    const uint32_t waypoint = path.GetCurrentWaypoint();
    path.SetCurrentWaypoint(m_scratch.GetCurrentWaypoint());
    m_scratch.SetCurrentWaypoint(waypoint);
    // The old points are now in m_scratch and stay there until a later call clears it.
    path.Swap(m_scratch);
    return true;
}

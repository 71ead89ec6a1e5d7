/*
 * Moves an entity across the ground plane straight to a goal, one step per Simulate call.
 * RequestMove stores the goal and sets m_moving; Simulate turns the heading, advances the position
 * and clears both once the goal is within one step. GetMoveResult reads the same flag, so an
 * entity that was never sent anywhere also reports arrival.
 */
#include "game/gamemod/simulation/dynamics/straightgrounddynamics.h"

#include <algorithm>
#include <cmath>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/simconversions.h"
#include "engine/math/vector2helpers.h"

StraightGroundDynamics::StraightGroundDynamics(Entity& entity, int32_t type, float speed,
                                               float rotationRate)
    : EntityDynamics(entity), m_type(type), m_speed(speed), m_rotationRate(rotationRate)
{
}

void StraightGroundDynamics::RequestMove(const Target& target)
{
    m_target = target;
    m_moving = target.IsSet();
}

void StraightGroundDynamics::ResetMovement()
{
    EntityDynamics::ResetMovement();
    m_target = Target();
    m_moving = false;
}

int32_t StraightGroundDynamics::GetMoveResult() const
{
    return m_moving ? MR_Moving : MR_Arrived;
}

void StraightGroundDynamics::Simulate()
{
    if (!m_moving)
    {
        return;
    }
    Entity& entity = GetEntity();
    const Math::Vector3f position = entity.GetPosition();
    const Math::Vector3f goal = m_target.GetPosition();
    const Math::Vector2f offset{goal.x - position.x, goal.z - position.z};
    const float distance = std::sqrt(offset.x * offset.x + offset.y * offset.y);
    // Capping the step at the remaining distance prevents overshoot and triggers the arrival test
    // below: with 0.3 left and a full step of 0.5, step becomes 0.3 and distance <= step holds.
    const float step = std::min(distance, PerSecondToPerTick()(m_speed));

    // On the goal itself there is no direction to normalise, so the heading is left alone.
    if (distance > 0.0f)
    {
        const Math::Vector2f wanted{offset.x / distance, offset.y / distance};
        const Math::Vector2f heading{entity.GetHeading().x, entity.GetHeading().z};
        Math::Vector2f turned;
        Math::Vector2RotateTowards(wanted, turned, heading, PerSecondToPerTick()(m_rotationRate));
        entity.SetHeading({turned.x, 0.0f, turned.y});
    }
    MovementData& movement = GetMovement();
    if (distance <= step)
    {
        entity.SetPosition({goal.x, position.y, goal.z});
        movement.velocity = {offset.x, offset.y};
        movement.speed = 0.0f;
        m_target = Target();
        m_moving = false;
        return;
    }
    const float scale = step / distance;
    // The velocity is the displacement of one tick, not a rate per second.
    movement.velocity = {offset.x * scale, offset.y * scale};
    movement.speed = step;
    entity.SetPosition(
        {position.x + movement.velocity.x, position.y, position.z + movement.velocity.y});
}

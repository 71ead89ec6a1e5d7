#include "game/gamemod/simulation/dynamics/straightlinedynamics.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/simconversions.h"
#include "engine/math/vector2helpers.h"
#include "game/gamemod/simulation/dynamics/getspeedmultiplier.h"

StraightLineDynamics::StraightLineDynamics(Entity& entity, int32_t type, float speed,
                                           float rotationRate, float deceleration)
    : EntityDynamics(entity),
      m_type(type),
      m_speed(speed),
      m_rotationRate(rotationRate),
      m_deceleration(deceleration)
{
}

StraightLineDynamics::~StraightLineDynamics() = default;

StraightLineDynamics* StraightLineDynamics::OfMover(const EntityController& controller)
{
    EntityDynamics* dynamics = controller.GetDynamics();
    if (dynamics == nullptr ||
        (dynamics->GetDynamicsType() != DT_Ground && dynamics->GetDynamicsType() != DT_Flight))
    {
        return nullptr;
    }
    return static_cast<StraightLineDynamics*>(dynamics);
}

void StraightLineDynamics::SetSpeedMultiplier(
    std::shared_ptr<const pathmap::GetSpeedMultiplier> multiplier)
{
    m_multiplier = std::move(multiplier);
}

void StraightLineDynamics::RequestMove(const Target& target)
{
    m_target = target;
    m_state = target.IsSet() ? MS_Moving : MS_Idle;
}

void StraightLineDynamics::ResetMovement()
{
    EntityDynamics::ResetMovement();
    m_target = Target();
    m_state = MS_Idle;
}

int32_t StraightLineDynamics::GetMoveResult() const
{
    return m_state != MS_Idle ? MR_Moving : MR_Arrived;
}

float StraightLineDynamics::StepSpeed(float distance)
{
    float speed = m_speedCap >= 0.0f ? std::min(m_speed, m_speedCap) : m_speed;
    m_state = MS_Moving;
    if (m_deceleration > 0.0f && speed * speed > 2.0f * m_deceleration * distance)
    {
        // v^2 = 2ad: the speed from which the deceleration stops the entity on the goal.
        speed = std::sqrt(2.0f * m_deceleration * distance);
        m_state = MS_Braking;
    }
    return speed;
}

void StraightLineDynamics::Simulate()
{
    if (m_state == MS_Idle)
    {
        return;
    }
    Entity& entity = GetEntity();
    const Math::Vector3f position = entity.GetPosition();
    const Math::Vector3f goal = m_target.GetPosition();
    const Math::Vector2f offset{goal.x - position.x, goal.z - position.z};
    const float distance = std::sqrt(offset.x * offset.x + offset.y * offset.y);
    const float step = std::min(distance, PerSecondToPerTick()(StepSpeed(distance)));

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
        m_state = MS_Idle;
        return;
    }
    const float scale = step / distance;
    movement.velocity = {offset.x * scale, offset.y * scale};
    movement.speed = step;
    entity.SetPosition(
        {position.x + movement.velocity.x, position.y, position.z + movement.velocity.y});
}

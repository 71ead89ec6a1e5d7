/*
 * Drives an entity in one of three ways per tick: an installed override takes the whole step, a
 * facing request turns it on the spot, or a move carries it straight to its goal. RequestMove,
 * RequestGroundPath and RequestFacing set m_state and the data for it, and Simulate works on that
 * until it returns m_state to idle. GetMoveResult combines the idle state with m_failed, which is
 * how a refused path differs from an arrival. Only the x and z coordinates change; the entity
 * keeps its height.
 */
#include "game/gamemod/simulation/dynamics/straightlinedynamics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/simconversions.h"
#include "engine/math/vector2helpers.h"
#include "game/gamemod/simulation/dynamics/getspeedmultiplier.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/dynamics/pathblockmap.h"
#include "game/gamemod/simulation/states/dynamicsoverride.h"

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

// The type tag is the only check before the static_cast, so dynamics that report ground or flight
// must derive from this class. A projectile's dynamics yield null although they may be of this
// class too.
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

// Clears what an earlier path request left behind, so a plain move runs right onto the goal with
// no approach distance and no extra multiplier. An unset target leaves the entity idle and
// reporting arrival.
void StraightLineDynamics::RequestMove(const Target& target)
{
    m_target = target;
    m_state = target.IsSet() ? MS_Moving : MS_Idle;
    m_approach = 0.0f;
    m_requestMultiplier = 1.0f;
    m_failed = false;
    m_failReason = FR_None;
}

// Leaves m_failed and m_failReason as they are, so halting after a refused path request still
// reports MR_CannotReach.
void StraightLineDynamics::ResetMovement()
{
    EntityDynamics::ResetMovement();
    m_target = Target();
    m_state = MS_Idle;
    m_approach = 0.0f;
    m_requestMultiplier = 1.0f;
}

int32_t StraightLineDynamics::GetMoveResult() const
{
    if (m_state != MS_Idle)
    {
        return MR_Moving;
    }
    return m_failed ? MR_CannotReach : MR_Arrived;
}

void StraightLineDynamics::RequestGroundPath(const Target& target, float approach, uint32_t flags,
                                             float speedMultiplier, int32_t /*highwaySize*/,
                                             const Math::Vector2f& /*finalDirection*/,
                                             int32_t /*reserved*/, bool /*keepMoving*/)
{
    // Resetting before the goal is judged means a refused request also ends the previous movement,
    // leaving the entity idle with no target.
    ResetMovement();
    m_pathFlags = flags;
    m_failed = false;
    m_failReason = FR_None;
    const Math::Vector3f goal = target.GetPosition();
    const Math::Vector2f point{goal.x, goal.z};
    const bool finite = std::isfinite(goal.x) && std::isfinite(goal.z);
    int32_t reason = FR_None;
    // The order matters: the world test and the cell conversion below are reached only with a set
    // target and finite coordinates.
    if (!target.IsSet() || !finite || !GroundDynamicsUtils::IsPointInsideWorld2D(point))
    {
        reason = FR_Terrain;
    }
    else if (const PathBlockMap* map = PathBlockMap::Instance())
    {
        const PathCell cell = GroundDynamicsUtils::WorldToCell(point.x, point.y);
        if ((map->GetImpassBits(cell) & kGoalImpassBits) != 0)
        {
            reason = FR_Terrain;
        }
        else
        {
            // The holder value is used directly as the fail reason, so it has to follow the
            // FailReason numbering, with 0 for a free cell. Without a map, neither this nor the
            // impassability test applies.
            reason = map->GetHolder(cell, GetEntity());
        }
    }
    if (reason != FR_None)
    {
        m_failed = true;
        m_failReason = reason;
        return;
    }
    m_target = target;
    // A NaN, infinite, zero or negative approach becomes 0, which turns the early stop in Simulate
    // off; a bad multiplier likewise falls back to 1.
    m_approach = std::isfinite(approach) && approach > 0.0f ? approach : 0.0f;
    m_requestMultiplier =
        std::isfinite(speedMultiplier) && speedMultiplier > 0.0f ? speedMultiplier : 1.0f;
    m_state = MS_Moving;
}

void StraightLineDynamics::RequestFacing(const Math::Vector2f& direction)
{
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y);
    // The negated comparison also catches NaN. Returning before ResetMovement lets a movement in
    // progress carry on when the direction is unusable.
    if (!(length > 0.0f) || !std::isfinite(length))
    {
        return;
    }
    ResetMovement();
    m_facing = {direction.x / length, direction.y / length};
    m_state = MS_Turning;
}

bool StraightLineDynamics::GetFacingGoal(Math::Vector2f& direction) const
{
    if (m_state == MS_Turning)
    {
        direction = m_facing;
        return true;
    }
    if (!IsFollowingPath())
    {
        return false;
    }
    const Math::Vector3f goal = m_target.GetPosition();
    const Math::Vector3f& position = GetEntity().GetPosition();
    const Math::Vector2f offset{goal.x - position.x, goal.z - position.z};
    const float length = std::sqrt(offset.x * offset.x + offset.y * offset.y);
    if (!(length > 0.0f) || !std::isfinite(length))
    {
        return false;
    }
    direction = {offset.x / length, offset.y / length};
    return true;
}

void StraightLineDynamics::AppendDebugString(std::string& text) const
{
    const Math::Vector3f goal = m_target.GetPosition();
    char line[128];
    std::snprintf(line, sizeof(line), " state(%d) goal(%.1f, %.1f) ap(%.1f) fail(%d)",
                  static_cast<int>(m_state), static_cast<double>(goal.x),
                  static_cast<double>(goal.z), static_cast<double>(m_approach),
                  static_cast<int>(m_failReason));
    text += line;
}

// The slot holds a raw pointer that this class never deletes, so an override must outlive its time
// in the slot.
void StraightLineDynamics::SetDynamicsOverride(DynamicsOverride* override)
{
    if (override == m_override)
    {
        return;
    }
    if (m_override != nullptr)
    {
        m_override->OnDetach();
    }
    m_override = override;
    if (m_override != nullptr)
    {
        m_override->OnAttach();
    }
}

void StraightLineDynamics::GetSyncToken(CRCBlock& block) const
{
    EntityDynamics::GetSyncToken(block);
    if (m_override != nullptr)
    {
        m_override->GetSyncToken(block);
    }
}

// Also decides between moving and braking, afresh each step. With a deceleration of 2 and 4 units
// left, the limit is sqrt(2 * 2 * 4) = 4: a speed of 6 is cut to 4 and marked braking, while a
// speed of 3 passes unchanged.
float StraightLineDynamics::StepSpeed(float distance)
{
    float speed = m_speedCap >= 0.0f ? std::min(m_speed, m_speedCap) : m_speed;
    speed *= m_requestMultiplier;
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
    // The override replaces the whole step, including turning and arrival. The target and state
    // are not touched here, so a pending move can resume once the slot is empty.
    if (m_override != nullptr)
    {
        m_override->Advance();
        m_override->ApplyToEntity();
        return;
    }
    if (m_state == MS_Idle)
    {
        return;
    }
    Entity& entity = GetEntity();
    if (m_state == MS_Turning)
    {
        const Math::Vector2f heading{entity.GetHeading().x, entity.GetHeading().z};
        Math::Vector2f turned;
        const bool reached = Math::Vector2RotateTowards(m_facing, turned, heading,
                                                        PerSecondToPerTick()(m_rotationRate));
        entity.SetHeading({turned.x, 0.0f, turned.y});
        // The final heading is applied before the state goes idle, so the turn is complete when it
        // is reported finished.
        if (reached)
        {
            m_state = MS_Idle;
        }
        return;
    }
    const Math::Vector3f position = entity.GetPosition();
    const Math::Vector3f goal = m_target.GetPosition();
    const Math::Vector2f offset{goal.x - position.x, goal.z - position.z};
    const float distance = std::sqrt(offset.x * offset.x + offset.y * offset.y);
    // Tested before any step is taken, so the entity is not pulled onto the goal: with an approach
    // of 2 and 1.5 left it stops 1.5 short.
    if (m_approach > 0.0f && distance <= m_approach)
    {
        // Close enough: it stands where it is.
        GetMovement() = MovementData();
        m_target = Target();
        m_state = MS_Idle;
        return;
    }
    // Braking does not leave the entity creeping forever, because the braked speed shrinks with
    // the square root of the distance. With a deceleration of 2 and ticks of 0.1 seconds, 0.04
    // left gives a speed of 0.4 and a step of 0.04, which arrives.
    const float step = std::min(distance, PerSecondToPerTick()(StepSpeed(distance)));

    if (distance > 0.0f)
    {
        const Math::Vector2f wanted{offset.x / distance, offset.y / distance};
        const Math::Vector2f heading{entity.GetHeading().x, entity.GetHeading().z};
        Math::Vector2f turned;
        // Only the heading is limited by the rotation rate. The position below goes straight for
        // the goal even while the entity still faces elsewhere.
        Math::Vector2RotateTowards(wanted, turned, heading, PerSecondToPerTick()(m_rotationRate));
        entity.SetHeading({turned.x, 0.0f, turned.y});
    }
    MovementData& movement = GetMovement();
    if (distance <= step)
    {
        entity.SetPosition({goal.x, position.y, goal.z});
        // On the arrival tick the velocity still holds the last displacement, while the speed
        // already reads 0.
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

#pragma once

// The stand-in of the ground and flight dynamics until the movement subsystem brings its own:
// it moves the entity in a straight line towards its target at the blueprint's speed, turning
// its heading at the blueprint's rotation rate, and arrives on the target's position.

#include <cstdint>

#include "engine/corvane/entity/entitydynamics.h"
#include "engine/corvane/target/target.h"

class StraightGroundDynamics : public EntityDynamics
{
public:
    // `type` DT_Ground or DT_Flight; speed per second, rotation rate in radians per second.
    StraightGroundDynamics(Entity& entity, int32_t type, float speed, float rotationRate);

    int32_t GetDynamicsType() const override { return m_type; }
    void RequestMove(const Target& target) override;
    void ResetMovement() override;
    int32_t GetMoveResult() const override;
    void Simulate() override;
    bool NeedsSimulate() const override { return m_moving; }

    // What the moving extension tells the dynamics each step.
    float GetSpeed() const { return m_speed; }
    void SetSpeedLimit(float speed) { m_speed = speed; }
    float GetRotationRate() const { return m_rotationRate; }
    void SetRotationRate(float rotationRate) { m_rotationRate = rotationRate; }
    // A negative priority means the default; an unchanged one is ignored.
    void SetRightOfWayPriority(int32_t priority) { m_rightOfWayPriority = priority; }
    int32_t GetRightOfWayPriority() const { return m_rightOfWayPriority; }
    void SetRetreating(bool retreating) { m_retreating = retreating; }
    bool IsRetreating() const { return m_retreating; }
    // The stand-in stops at once: it never brakes.
    bool IsBraking() const { return false; }

private:
    int32_t m_type;
    float m_speed;
    float m_rotationRate;
    Target m_target;
    bool m_moving = false;
    int32_t m_rightOfWayPriority = -1;
    bool m_retreating = false;
};

#pragma once

// The stand-in of the ground, flight and projectile dynamics until the movement and weapon
// subsystems bring their own: it moves the entity in a straight line towards its target at its
// speed, turning its heading at its rotation rate, and arrives on the target's position. With
// a deceleration it brakes: within the distance it needs to stop it slows to the speed that
// stops it on the target, and reports its braking state meanwhile.
//
// The ground path request of the stand-in: the path is the straight line; it arrives once it is
// within the approach distance of the goal; it finds no path when the goal is not a finite
// point inside the world or its cell is impassable on the path block map (reason terrain) or
// held there by a building or another entity (reasons building and entity). A facing request
// turns the heading at the rotation rate. One dynamics override may be installed; while it is,
// it moves the entity in place of the dynamics. Float arithmetic only.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/corvane/entity/entitydynamics.h"
#include "engine/corvane/target/target.h"

class DynamicsOverride;
class EntityController;

namespace pathmap
{
class GetSpeedMultiplier;
}

class StraightLineDynamics : public EntityDynamics
{
public:
    // The sub-state of the movement.
    enum MoveState : int32_t
    {
        MS_Idle = 0,
        MS_Moving = 2,
        MS_Braking = 3,
        MS_Turning = 4,
    };
    // Why a path request found no path (GetFailReason).
    enum FailReason : int32_t
    {
        FR_None = 0,
        FR_Terrain = 1,
        FR_Building = 2,
        FR_Entity = 3,
    };
    // The impassability bits that bar a goal cell.
    static constexpr uint8_t kGoalImpassBits = 0x10 | 0x20;

    // `type` DT_Ground, DT_Flight or DT_Projectile; speed per second, rotation rate in radians
    // per second, deceleration per second squared (0 or less: stops at once).
    StraightLineDynamics(Entity& entity, int32_t type, float speed, float rotationRate,
                         float deceleration = 0.0f);
    ~StraightLineDynamics() override;

    // The controller's ground or flight dynamics (those the moving and posture extensions
    // drive), else null.
    static StraightLineDynamics* OfMover(const EntityController& controller);

    int32_t GetDynamicsType() const override { return m_type; }
    void RequestMove(const Target& target) override;
    void ResetMovement() override;
    // MR_Moving while moving or turning; MR_CannotReach after a request without a path, else
    // MR_Arrived.
    int32_t GetMoveResult() const override;
    void Simulate() override;
    // A projectile rests until it is fired; a unit's dynamics step every tick, standing or
    // moving, as the ground dynamics do: the step's completion drives the unit's posture.
    bool NeedsSimulate() const override
    {
        return m_type != DT_Projectile || m_state != MS_Idle || m_override != nullptr;
    }
    // The base's values, then the installed override's token.
    void GetSyncToken(CRCBlock& block) const override;

    // The ground path request: goal, approach distance (arrived within it), path flags, speed
    // multiplier, highway size, final direction, a reserved value and the keep-moving flag.
    // Only the goal, approach distance and speed multiplier steer the stand-in; the rest are
    // kept for the debug text.
    virtual void RequestGroundPath(const Target& target, float approach, uint32_t flags,
                                   float speedMultiplier, int32_t highwaySize,
                                   const Math::Vector2f& finalDirection, int32_t reserved,
                                   bool keepMoving);
    int32_t GetFailReason() const { return m_failReason; }
    float GetApproachDistance() const { return m_approach; }
    uint32_t GetPathFlags() const { return m_pathFlags; }
    // Turns towards the ground direction at the rotation rate (a zero direction is ignored).
    virtual void RequestFacing(const Math::Vector2f& direction);
    bool IsTurning() const { return m_state == MS_Turning; }
    // Its path is the straight line: followed while moving or braking.
    bool IsFollowingPath() const override { return m_state == MS_Moving || m_state == MS_Braking; }
    // Turning: the requested direction; on its line: the way to the goal.
    bool GetFacingGoal(Math::Vector2f& direction) const override;
    // Neither moving nor turning.
    bool IsIdle() const { return m_state == MS_Idle; }
    // Stands where it is (the halt and the stop of the states).
    void Halt() { ResetMovement(); }
    // " state(%d) goal(%.1f, %.1f) ap(%.1f) fail(%d)".
    virtual void AppendDebugString(std::string& text) const;

    // The override slot. Installing the installed one does nothing; otherwise the one there
    // hears OnDetach, the slot takes the new one (or none) and it hears OnAttach.
    virtual void SetDynamicsOverride(DynamicsOverride* override);
    DynamicsOverride* GetInstalledOverride() const { return m_override; }

    // What the moving extension tells the dynamics each step.
    float GetSpeed() const { return m_speed; }
    virtual void SetSpeedLimit(float speed) { m_speed = speed; }
    float GetRotationRate() const { return m_rotationRate; }
    void SetRotationRate(float rotationRate) { m_rotationRate = rotationRate; }
    // A negative priority means the default; an unchanged one is ignored.
    void SetRightOfWayPriority(int32_t priority) { m_rightOfWayPriority = priority; }
    int32_t GetRightOfWayPriority() const { return m_rightOfWayPriority; }
    void SetRetreating(bool retreating) { m_retreating = retreating; }
    bool IsRetreating() const { return m_retreating; }
    int32_t GetMoveState() const { return m_state; }
    // The passability the entity paths with: its blueprint's, and the one it uses now (the
    // jump pass type while jumping).
    void SetPassTypes(int32_t defaultPassType, int32_t passType)
    {
        m_defaultPassType = defaultPassType;
        m_passType = passType;
    }
    int32_t GetDefaultPassType() const { return m_defaultPassType; }
    int32_t GetPassType() const { return m_passType; }
    bool IsBraking() const { return m_state == MS_Braking; }

    // What the posture extension tells and asks.
    // The posture's speed cap; negative: none. The entity moves at the lower of cap and limit.
    void SetSpeedCap(float speed) { m_speedCap = speed; }
    float GetSpeedCap() const { return m_speedCap; }
    // The speed the current movement asks for: the limit while moving, else 0.
    float GetRequestedSpeed() const { return m_state != MS_Idle ? m_speed : 0.0f; }
    // The movement is finished: idle.
    bool IsMovementFinished() const { return m_state == MS_Idle; }
    void SetAlignToTerrain(bool align) { m_alignToTerrain = align; }
    // Moving linked with others (mode 1 with a count above 0 slows the posture's speed to a
    // tenth).
    void SetLinkedMovement(int32_t mode, int32_t count)
    {
        m_linkedMode = mode;
        m_linkedCount = count;
    }
    bool IsSlowedByLinkedMovement() const { return m_linkedMode == 1 && m_linkedCount > 0; }
    bool IsAlignedToTerrain() const { return m_alignToTerrain; }

    // The ground's speed factors, for the pathfinding; shared with the factory.
    void SetSpeedMultiplier(std::shared_ptr<const pathmap::GetSpeedMultiplier> multiplier);
    const pathmap::GetSpeedMultiplier* GetSpeedMultiplier() const { return m_multiplier.get(); }

protected:
    // What ground dynamics keep in the shared record for the entity-level queries.
    void SetMoveState(int32_t state) { m_state = state; }
    void SetFailReason(int32_t reason, bool failed)
    {
        m_failReason = reason;
        m_failed = failed;
    }
    void SetOverrideSlot(DynamicsOverride* override) { m_override = override; }
    float GetDeceleration() const { return m_deceleration; }
    float GetRequestMultiplier() const { return m_requestMultiplier; }

private:
    // The speed of this step, per second, `distance` from the goal.
    float StepSpeed(float distance);

    int32_t m_type;
    float m_speed;
    float m_rotationRate;
    float m_deceleration;
    float m_speedCap = -1.0f;
    Target m_target;
    int32_t m_state = MS_Idle;
    int32_t m_rightOfWayPriority = -1;
    bool m_retreating = false;
    bool m_alignToTerrain = false;
    int32_t m_linkedMode = 0;
    int32_t m_linkedCount = 0;
    int32_t m_defaultPassType = -1;
    int32_t m_passType = -1;
    std::shared_ptr<const pathmap::GetSpeedMultiplier> m_multiplier;
    // The path request and the facing request
    float m_approach = 0.0f;
    float m_requestMultiplier = 1.0f;
    uint32_t m_pathFlags = 0;
    int32_t m_failReason = FR_None;
    bool m_failed = false;
    Math::Vector2f m_facing{0.0f, 1.0f};
    DynamicsOverride* m_override = nullptr;
};

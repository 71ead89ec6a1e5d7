#pragma once

// How an entity moves: the base of the movement dynamics (ground units, flyers, buildings,
// projectiles). The entity's controller owns it for the entity's life, steps it when it
// NeedsSimulate and writes it into the sync token at the high sync-checking level. The base
// keeps the movement record and implements the operations every kind shares; the kinds
// override the rest.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/math/shapes.h"
#include "engine/math/vector.h"
#include "engine/util/recycledblocks.h"

class CRCBlock;
class Entity;
class Target;

// What the dynamics tells of the entity's movement.
struct MovementData
{
    Math::Vector2f velocity;  // per tick, on the ground plane (x, z)
    float speed = 0.0f;       // per tick
};

class EntityDynamics
{
public:
    // GetDynamicsType
    enum DynamicsType : int32_t
    {
        DT_Ground = 0,
        DT_Building = 1,
        DT_Projectile = 2,
        DT_Flight = 3,
    };
    // GetMoveResult
    enum MoveResult : int32_t
    {
        MR_Moving = 0,
        MR_Arrived = 1,
        MR_CannotReach = 3,
    };

    explicit EntityDynamics(Entity& entity);
    virtual ~EntityDynamics();
    // Made and destroyed every few frames: its blocks are recycled.
    AFL2_RECYCLED_ALLOCATION
    EntityDynamics(const EntityDynamics&) = delete;
    EntityDynamics& operator=(const EntityDynamics&) = delete;

    Entity& GetEntity() const { return m_entity; }
    // True while the movement record's speed is above 0.
    bool IsMoving() const { return m_movement.speed > 0.0f; }

    // The slots, in order
    virtual int32_t GetDynamicsType() const = 0;
    virtual const MovementData& GetMovementData() const;
    // Starts moving towards the target; nothing by default.
    virtual void RequestMove(const Target& target);
    // Drops any request and stands; the base clears the movement record.
    virtual void ResetMovement();
    // Puts the entity at once at the ground position (x, z); `snap` also sets its height from
    // the terrain.
    virtual void RequestTeleport(const Math::Vector2f& position, bool snap);
    // Turns the entity at once to face the ground direction (x, z); a zero direction is ignored.
    virtual void RequestEntityFacing(const Math::Vector2f& direction);
    // Moving along a path; false by default.
    virtual bool IsFollowingPath() const;
    // The ground direction (x, z) the dynamics turn the entity to now: a facing request's, or
    // the way along the path it follows. False (nothing written) when they turn it nowhere,
    // as by default.
    virtual bool GetFacingGoal(Math::Vector2f& direction) const;
    virtual void OnAddWorld();
    virtual void OnRemWorld();
    virtual void OnConstructed();
    virtual int32_t GetMoveResult() const;
    virtual bool IsBlocked() const;
    // One simulation step.
    virtual void Simulate() = 0;
    virtual bool NeedsSimulate() const = 0;
    // Sets the entity's height to the terrain's under it.
    virtual void SnapPosition();
    virtual void AddPathfinding();
    virtual void RemPathfinding();
    // The footprint: the position with zero extents and the world axes.
    virtual Math::OBB2f GetOBB() const;
    // The ground position after `seconds` at the current velocity.
    virtual bool GetPredictedPosition(float seconds, Math::Vector2f& out) const;
    // "DynamicsType", "Speed", "VelocityX", "VelocityZ"; a derived dynamics calls it first.
    virtual void GetSyncToken(CRCBlock& block) const;
    // A saved game's record of the movement under way (none by default), and taking it back
    // once the loaded entity stands in the world again; false refuses the bytes and changes
    // nothing.
    virtual std::vector<uint8_t> SaveState() const;
    virtual bool RestoreState(std::span<const uint8_t> bytes);

protected:
    MovementData& GetMovement() { return m_movement; }

private:
    Entity& m_entity;
    MovementData m_movement;
};

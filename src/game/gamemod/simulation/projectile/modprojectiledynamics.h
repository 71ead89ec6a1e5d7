#pragma once

// The flight of a projectile entity, one tick at a time, in one of three models: an artillery
// arc (a parabola over a planned lifespan, optionally skewed), a steering missile (accelerating
// and turning toward a point inside its target entity) or a straight missile (accelerating along
// its heading, pitching toward the target). Each tick's segment is tested against entities and
// the ground; a hit or leaving the world stops the flight. The entity keeps only a ground
// heading, so the full forward axis is kept here. Draws: 'PRX2', 'PRJX', 'PRY2', 'PRJY',
// 'PRZ2', 'PRJZ' once per steering launch at an entity. Simulation thread.

#include <cstdint>

#include "engine/math/vector.h"
#include "game/gamemod/simulation/dynamics/projectiledynamics.h"

namespace fs
{
class ByteStreamAdapter;
}
class ProjectileExt;
class ProjectileExtInfo;

class ModProjectileDynamics final : public ProjectileDynamics
{
public:
    enum EntityState : int32_t
    {
        ES_Flying = 0,
        ES_Stopped = 1,
    };
    enum ProjectileType : int32_t
    {
        PT_Artillery = 0,
        PT_SteeringMissile = 1,
        PT_StraightMissile = 2,
    };
    enum StopType : int32_t
    {
        ST_None = 0,
        ST_Collided = 1,
        ST_LeftWorld = 2,
    };

    explicit ModProjectileDynamics(Entity& entity);
    ~ModProjectileDynamics() override;

    // A move request starts a flight at the target.
    void RequestMove(const Target& target) override { SetTarget(target); }
    void ResetMovement() override {}
    int32_t GetMoveResult() const override;
    void Simulate() override;
    bool NeedsSimulate() const override { return m_entityState == ES_Flying; }
    void GetSyncToken(CRCBlock& block) const override;

    // Starts a flight at the target: resets, takes the type, plans the model, runs a first tick.
    void SetTarget(const Target& target);
    // Entity State: 0 flying, 1 stopped.
    int32_t GetMoveStatus() const { return m_entityState; }
    int32_t GetProjectileType() const { return m_projectileType; }
    int32_t GetStopType() const { return m_stopType; }
    bool HasCollided() const { return m_collided; }
    const Math::Vector3f& GetCollidedPosition() const { return m_collidedPosition; }
    Entity* GetCollidedEntity() const;
    const Math::Vector3f& GetForward() const { return m_forward; }
    const Math::Vector3f& GetOrigin() const { return m_origin; }
    int32_t GetCurrentTime() const { return m_currentTime; }
    float GetSpeed() const { return m_speed; }
    float GetProgress() const { return m_progress; }
    float GetArtilleryPeakHeight() const { return m_artilleryPeakHeight; }
    int32_t GetArtilleryLifespan() const { return m_artilleryLifespan; }

    // The flight in field order; Load answers false, changing nothing, for values no flight
    // can have (a state, type or stop outside its range, a number that is not finite).
    void SaveFlight(fs::ByteStreamAdapter& out) const;
    bool LoadFlight(fs::ByteStreamAdapter& in);

    // The point an artillery weapon aims at: halfway, raised by the arc's peak.
    static Math::Vector3f ComputeArtilleryAimPoint(const ProjectileExtInfo& info, float maxRange,
                                                   const Math::Vector3f& target,
                                                   const Math::Vector3f& muzzle);

private:
    void Reset();
    Math::Vector3f StepArtillery(Math::Vector3f& heading);
    Math::Vector3f StepStraight(Math::Vector3f& heading);
    Math::Vector3f StepHoming(Math::Vector3f& heading);
    void RefreshTarget();
    int32_t StopTest(Math::Vector3f& next, Entity*& hitEntity);
    bool CollisionTest(const Math::Vector3f& from, const Math::Vector3f& to,
                       Math::Vector3f& position, Entity*& hitEntity) const;
    // Where the step from `from` to `to` (which ends at or below the terrain) meets the ground.
    Math::Vector3f GroundContact(const Math::Vector3f& from, const Math::Vector3f& to) const;
    void SetProjectileTransform(const Math::Vector3f& heading, const Math::Vector3f& position);
    float TerrainHeight(const Math::Vector3f& at) const;
    // The target's point: the target entity's centre plus the aim offset for a steering
    // missile with an entity, else the target's position.
    Math::Vector3f AimPoint() const;

    const ProjectileExtInfo* m_info = nullptr;
    int32_t m_entityState = ES_Stopped;
    int32_t m_projectileType = PT_StraightMissile;
    int32_t m_stopType = ST_None;
    bool m_collided = false;
    Math::Vector3f m_collidedPosition;
    uint32_t m_collidedEntityID = 0;
    Math::Vector3f m_previousPosition;
    Math::Vector3f m_origin;
    Math::Vector3f m_trackingOffset;
    bool m_hasTrackingOffset = false;
    int32_t m_currentTime = 0;
    float m_speed = 0.0f;
    float m_skewProgressFraction = 1.0f;
    float m_skewTailFraction = 1.0f;
    Math::Vector3f m_groundHeading;
    Math::Vector3f m_randomOffset;
    float m_artilleryPeakHeight = 0.0f;
    int32_t m_artilleryLifespan = 0;
    Math::Vector3f m_forward{0.0f, 0.0f, 1.0f};
    float m_progress = 0.0f;
    Target m_flightTarget;
};

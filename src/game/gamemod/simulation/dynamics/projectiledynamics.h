#pragma once

// The base of a projectile's dynamics: it keeps the target its move request gives; the flight
// itself (Simulate) belongs to the projectile dynamics of the weapons.

#include "engine/corvane/entity/entitydynamics.h"
#include "engine/corvane/target/target.h"

class ProjectileDynamics : public EntityDynamics
{
public:
    explicit ProjectileDynamics(Entity& entity) : EntityDynamics(entity) {}

    int32_t GetDynamicsType() const override { return DT_Projectile; }
    void RequestMove(const Target& target) override { m_target = target; }
    int32_t GetMoveResult() const override { return MR_Moving; }
    // A point at the projectile's position.
    Math::OBB2f GetOBB() const override;
    void GetSyncToken(CRCBlock& block) const override;

    const Target& GetTarget() const { return m_target; }

private:
    Target m_target;
};

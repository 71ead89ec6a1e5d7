#pragma once

// Drops an entity to the ground under it: from its start the height falls by
// gravity x (elapsed ticks x 0.1 s)^2 / 2 until it reaches the terrain, in the number of ticks
// that takes. Gravity is the world tuning's "knockback_gravity" (9.8 by default). Finished when
// its time is up or another override took its place.

#include <cstdint>

#include "engine/math/vector.h"
#include "game/gamemod/simulation/states/dynamicsoverride.h"

class FallDynamicsOverride : public DynamicsOverride
{
public:
    using DynamicsOverride::DynamicsOverride;

    bool IsFinished() const override;
    void Update() override;
    void ApplyPosition() override;
    // "FallDynamicsOverride": the base token, "m_vStart", "m_vEnd", "m_vCurrent", "m_iElapse",
    // "m_iDuration".
    void GetSyncToken(CRCBlock& block) const override;
    // Starts the fall at the position.
    virtual void Start(const Math::Vector3f& position);

    const Math::Vector3f& GetCurrent() const { return m_current; }
    int32_t GetDuration() const { return m_duration; }

private:
    Math::Vector3f m_start{0.0f, 0.0f, 0.0f};
    Math::Vector3f m_end{0.0f, 0.0f, 0.0f};
    Math::Vector3f m_current{0.0f, 0.0f, 0.0f};
    int32_t m_elapsed = 0;
    int32_t m_duration = 0;
    float m_gravity = 9.8f;
};

#pragma once

// Carries an entity through a jump from a start to an end point: for a number of ticks it moves
// along the straight line and lifts it by an arc whose apex and skew come from the jump
// information. With the jump's horizontal length d against its full length L (the maximum
// distance, 50 when that is 0) and f = d / L:
//   duration = trunc(d / ((max speed - min speed) f + min speed) + 1) ticks (1 when the speed
//              is 0 or not a number: a jump without speed lands at once),
//   peak     = (height - min height) f + min height + |height difference| / 2,
// and at progress t (elapsed / duration, 1 from the last tick) with aggression a:
//   u = (a t + 1 - a) t, s = 2 (u - 0.5), lift = (1 - s^2) peak,
// so a = 0 has its apex at mid-jump and a = 1 at t = sqrt(0.5). The ground position is kept
// inside the world by the entity's path size. Finished when its time is up or another
// override took its place.

#include <cstdint>

#include "engine/math/vector.h"
#include "game/gamemod/simulation/propertybags/jumpinfo.h"
#include "game/gamemod/simulation/states/dynamicsoverride.h"

class CRCBlock;

class JumpDynamicsOverride : public DynamicsOverride
{
public:
    static constexpr float kDefaultFullLength = 50.0f;

    using DynamicsOverride::DynamicsOverride;

    bool IsFinished() const override;
    void Advance() override;
    void ApplyToEntity() override;
    // "JumpDynamicsOverride": the base token, "m_vStart", "m_vEnd", "m_vCurrent", "m_iElapse",
    // "m_iDuration", "m_fPeak", "m_fJumpAggression", the jump information's token.
    void GetSyncToken(CRCBlock& block) const override;
    // `crushMode` is the crush level the jump's pass type gives (0 to 3).
    void Start(const Math::Vector3f& start, const Math::Vector3f& end, const JumpInfo& info,
               int32_t crushMode);
    // elapsed / duration before the last tick, then 1.
    float GetProgress() const;

    const Math::Vector3f& GetCurrent() const { return m_current; }
    int32_t GetDuration() const { return m_duration; }
    float GetPeak() const { return m_peak; }

    // "JumpDynamicsOverride::JumpInfo": its fields in order under their member names, the pass
    // type as its id and the crush mode.
    static void GetInfoSyncToken(CRCBlock& block, const JumpInfo& info, int32_t crushMode);

private:
    Math::Vector3f m_start{0.0f, 0.0f, 0.0f};
    Math::Vector3f m_end{0.0f, 0.0f, 0.0f};
    Math::Vector3f m_current{0.0f, 0.0f, 0.0f};
    int32_t m_elapsed = 0;
    int32_t m_duration = 0;
    float m_peak = 0.0f;
    float m_aggression = 0.0f;
    JumpInfo m_info;
    int32_t m_crushMode = 0;
};

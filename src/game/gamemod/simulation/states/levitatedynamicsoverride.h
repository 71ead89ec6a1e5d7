#pragma once

// Lifts an entity from its start position to loft x 2.45 above it, linearly over its start to
// end ticks; finished once the current tick reaches the end tick.

#include <cstdint>

#include "engine/math/vector.h"
#include "game/gamemod/simulation/states/dynamicsoverride.h"

class LevitateDynamicsOverride : public DynamicsOverride
{
public:
    using DynamicsOverride::DynamicsOverride;

    bool IsFinished() const override;
    void Advance() override;
    void ApplyToEntity() override;
    // "LevitateDynamicsOverride": the base token, "m_vStartPosition", "m_vCurrentPosition",
    // "m_startTick", "m_endTick", "m_loft".
    void GetSyncToken(CRCBlock& block) const override;

    // The rise from the entity's position between the ticks; the loft is held at 0 or above.
    void Setup(int32_t startTick, int32_t endTick, float loft);
    // From the entity's position for `durationTicks` from now (a negative duration counts as 0).
    void Start(int32_t durationTicks, float loft);
    const Math::Vector3f& GetCurrent() const { return m_current; }

    // The rise in a saved game, in place (the state that owns it saves it).
    template <typename Self, typename Stream>
    static void Transfer(Self& self, Stream& stream)
    {
        stream.Transfer(self.m_start, self.m_current, self.m_startTick, self.m_endTick,
                        self.m_loft);
    }

private:
    Math::Vector3f m_start{0.0f, 0.0f, 0.0f};
    Math::Vector3f m_current{0.0f, 0.0f, 0.0f};
    int32_t m_startTick = 0;
    int32_t m_endTick = 0;
    float m_loft = 0.0f;
};

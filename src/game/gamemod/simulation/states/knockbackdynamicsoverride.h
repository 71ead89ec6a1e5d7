#pragma once

// Throws an entity along a parabola from a start to an end position over its flight ticks.
// Peak = loft x 2.45 + the higher of the two end heights; shift = sqrt(peak - start height);
// scale = sqrt(peak - end height) + shift; at time fraction t the ground position is
// start + (end - start) t and the height peak - (scale t - shift)^2. The next position is the
// same two ticks ahead while that is before the end tick. The loft is held at 0 or above, so
// both roots are of numbers of 0 or more. A push of the entity shifts every position and tells
// the listener.

#include <cstdint>

#include "engine/math/vector.h"
#include "game/gamemod/simulation/states/dynamicsoverride.h"

class DynamicsOverrideListener;

class KnockbackDynamicsOverride : public DynamicsOverride
{
public:
    KnockbackDynamicsOverride(Entity& entity, DynamicsOverrideListener* listener)
        : DynamicsOverride(entity), m_listener(listener)
    {
    }

    bool IsFinished() const override;
    void Advance() override;
    bool MoveBy(const Math::Vector3f& position) override;
    void ApplyToEntity() override;
    // "KnockbackDynamicsOverride": the base token, "m_vStartPosition", "m_vEndPosition",
    // "m_vCurrentPosition", "m_vNextPosition", "m_startTick", "m_endTick", "m_loft",
    // "m_parabolaShiftParam", "m_parabolaScaleParam", "m_parabolaPeak".
    void GetSyncToken(CRCBlock& block) const override;

    void Setup(const Math::Vector3f& start, const Math::Vector3f& end, int32_t startTick,
               int32_t endTick, float loft);
    // The flight of `durationTicks` from now (a negative duration from data counts as 0: the
    // entity stays at the start and the flight is finished on the tick it starts).
    void Start(const Math::Vector3f& start, const Math::Vector3f& end, int32_t durationTicks,
               float loft);
    // The time fraction of the current tick (0 for a flight of no duration).
    float GetProgress() const;
    // The position at time fraction t (0..1).
    Math::Vector3f PositionAt(float t) const;
    const Math::Vector3f& GetCurrent() const { return m_current; }
    const Math::Vector3f& GetNext() const { return m_next; }
    float GetPeak() const { return m_peak; }

    // The flight in a saved game, in place (the state that owns it saves it).
    template <typename Self, typename Stream>
    static void Transfer(Self& self, Stream& stream)
    {
        stream.Transfer(self.m_start, self.m_end, self.m_current, self.m_next, self.m_startTick,
                        self.m_endTick, self.m_loft, self.m_shift, self.m_scale, self.m_peak);
    }

private:
    DynamicsOverrideListener* m_listener;
    Math::Vector3f m_start{0.0f, 0.0f, 0.0f};
    Math::Vector3f m_end{0.0f, 0.0f, 0.0f};
    Math::Vector3f m_current{0.0f, 0.0f, 0.0f};
    Math::Vector3f m_next{0.0f, 0.0f, 0.0f};
    int32_t m_startTick = 0;
    int32_t m_endTick = 0;
    float m_loft = 0.0f;
    float m_shift = 0.0f;
    float m_scale = 0.0f;
    float m_peak = 0.0f;
};

#pragma once

// Slides an entity from a start to an end position over its slide ticks with the eased
// fraction 1 - (1 - t)^2; it stays installed until start tick + slide ticks + the extra ticks.
// A push of the entity shifts every position and tells the listener.

#include <cstdint>

#include "engine/math/vector.h"
#include "game/gamemod/simulation/states/dynamicsoverride.h"

class DynamicsOverrideListener;

class SlideDynamicsOverride : public DynamicsOverride
{
public:
    SlideDynamicsOverride(Entity& entity, DynamicsOverrideListener* listener)
        : DynamicsOverride(entity), m_listener(listener)
    {
    }

    bool IsFinished() const override;
    void Advance() override;
    bool MoveBy(const Math::Vector3f& position) override;
    void ApplyToEntity() override;
    // "SlideDynamicsOverride": the base token, "m_vStartPosition", "m_vEndPosition",
    // "m_vNextPosition", "m_vCurrentPosition", "m_startTick", "m_movingEndTick",
    // "m_totalEndTick".
    void GetSyncToken(CRCBlock& block) const override;

    void Setup(const Math::Vector3f& start, const Math::Vector3f& end, int32_t startTick,
               int32_t slideTicks, int32_t extraTicks);
    // The slide from now: `movingTicks` of easing out, then `settleTicks` at the end (negative
    // durations from data count as 0; a slide of no moving time is at its end at once).
    void Start(const Math::Vector3f& start, const Math::Vector3f& end, int32_t movingTicks,
               int32_t settleTicks);
    // The time fraction of the moving part at the current tick.
    float GetProgress() const;
    const Math::Vector3f& GetNext() const { return m_next; }
    // 1 - (1 - t)^2.
    static float Ease(float t);
    const Math::Vector3f& GetCurrent() const { return m_current; }

    // The slide in a saved game, in place (the state that owns it saves it).
    template <typename Self, typename Stream>
    static void Transfer(Self& self, Stream& stream)
    {
        stream.Transfer(self.m_start, self.m_end, self.m_next, self.m_current, self.m_startTick,
                        self.m_movingEndTick, self.m_totalEndTick);
    }

private:
    float ProgressAt(int32_t tick) const;
    Math::Vector3f PositionAt(int32_t tick) const;

    DynamicsOverrideListener* m_listener;
    Math::Vector3f m_start{0.0f, 0.0f, 0.0f};
    Math::Vector3f m_end{0.0f, 0.0f, 0.0f};
    Math::Vector3f m_next{0.0f, 0.0f, 0.0f};
    Math::Vector3f m_current{0.0f, 0.0f, 0.0f};
    int32_t m_startTick = 0;
    int32_t m_movingEndTick = 0;
    int32_t m_totalEndTick = 0;
};

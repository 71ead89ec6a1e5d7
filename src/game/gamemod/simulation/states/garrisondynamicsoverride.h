#pragma once

// Walks an entity into a building: first to the entry point (start), then on to the end, at most
// speedPerTick a tick, until the end tick. It may start with the entity put at the entry point;
// Reverse walks it back out from where it is to the entry point, for as long as it walked in
// plus one tick. It ends when the entity is unconscious, dead or no longer moved by it. It
// handles no push.

#include <cstdint>

#include "engine/math/vector.h"
#include "game/gamemod/simulation/states/dynamicsoverride.h"

class GarrisonDynamicsOverride : public DynamicsOverride
{
public:
    static constexpr float kReachedSquared = 0.5f;
    static constexpr float kMinSpeedPerTick = 0.1f;

    explicit GarrisonDynamicsOverride(Entity& entity) : DynamicsOverride(entity) {}

    bool IsFinished() const override;
    void ApplyToEntity() override;
    // "GarrisonDynamicsOverride": the base token, "m_vStartPosition", "m_vEndPosition",
    // "m_speedPerTick", "m_startTick", "m_endTick".
    void GetSyncToken(CRCBlock& block) const override;

    // From now for `durationTicks` (a negative duration counts as 0); `teleport` puts the
    // entity at the start at once.
    void Start(const Math::Vector3f& start, const Math::Vector3f& end, int32_t durationTicks,
               float speedPerTick, bool teleport);
    void Reverse();
    // A tenth of the entity's maximum speed, at least kMinSpeedPerTick.
    static float SpeedFor(const Entity& entity);
    bool HasReachedStart() const { return m_reachedStart; }
    // A saved game: the path as it was (the owner state writes and reads it).
    struct Path
    {
        Math::Vector3f start{0.0f, 0.0f, 0.0f};
        Math::Vector3f end{0.0f, 0.0f, 0.0f};
        int32_t endTick = 0;
        int32_t startTick = 0;
        float speedPerTick = 0.0f;
        bool reachedStart = false;

        template <typename Self, typename Stream>
        static void Transfer(Self& self, Stream& stream)
        {
            stream.Transfer(self.start, self.end, self.endTick, self.startTick, self.speedPerTick,
                            self.reachedStart);
        }
    };
    Path GetPath() const
    {
        return {m_start, m_end, m_endTick, m_startTick, m_speedPerTick, m_reachedStart};
    }
    void SetPath(const Path& path)
    {
        m_start = path.start;
        m_end = path.end;
        m_endTick = path.endTick;
        m_startTick = path.startTick;
        m_speedPerTick = path.speedPerTick;
        m_reachedStart = path.reachedStart;
    }
    int32_t GetEndTick() const { return m_endTick; }

private:
    // Moves the entity towards the point by at most the step.
    void MoveCloser(const Math::Vector3f& point) const;

    Math::Vector3f m_start{0.0f, 0.0f, 0.0f};
    Math::Vector3f m_end{0.0f, 0.0f, 0.0f};
    int32_t m_endTick = 0;
    int32_t m_startTick = 0;
    float m_speedPerTick = 0.0f;
    bool m_reachedStart = false;
};

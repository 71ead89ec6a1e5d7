#pragma once

// Drops an entity to the ground under it: from its start the height falls by
// gravity x (elapsed ticks x 0.1 s)^2 / 2 until it reaches the terrain, in the number of ticks
// that takes. Gravity is the world tuning's "knockback_gravity" (9.8 by default). Finished when
// its time is up or another override took its place.

#include <cstddef>
#include <cstdint>

#include "engine/math/vector.h"
#include "game/gamemod/simulation/states/dynamicsoverride.h"

class FallDynamicsOverride : public DynamicsOverride
{
public:
    using DynamicsOverride::DynamicsOverride;

    bool IsFinished() const override;
    void Advance() override;
    void ApplyToEntity() override;
    // "FallDynamicsOverride": the base token, "m_vStart", "m_vEnd", "m_vCurrent", "m_iElapse",
    // "m_iDuration".
    void GetSyncToken(CRCBlock& block) const override;
    // Starts the fall at the position.
    virtual void Start(const Math::Vector3f& position);

    const Math::Vector3f& GetCurrent() const { return m_current; }
    int32_t GetDuration() const { return m_duration; }

    // The fall's course as a saved game keeps it, in wire order.
    struct Course
    {
        static constexpr size_t kWireSize = 3 * 12 + 3 * 4;
        Math::Vector3f start{0.0f, 0.0f, 0.0f};
        Math::Vector3f end{0.0f, 0.0f, 0.0f};
        Math::Vector3f current{0.0f, 0.0f, 0.0f};
        int32_t elapsed = 0;
        int32_t duration = 0;
        float gravity = 9.8f;
        template <typename Self, typename Stream>
        static void Transfer(Self& self, Stream& stream)
        {
            stream.Transfer(self.start, self.end, self.current, self.elapsed, self.duration,
                            self.gravity);
        }
        // A course a fall can have: 0 <= elapsed <= duration, gravity above 0.
        bool IsPossible() const;
    };
    Course GetCourse() const;
    // Takes the course up where it was (the caller checked IsPossible).
    void ResumeCourse(const Course& course);

private:
    Math::Vector3f m_start{0.0f, 0.0f, 0.0f};
    Math::Vector3f m_end{0.0f, 0.0f, 0.0f};
    Math::Vector3f m_current{0.0f, 0.0f, 0.0f};
    int32_t m_elapsed = 0;
    int32_t m_duration = 0;
    float m_gravity = 9.8f;
};

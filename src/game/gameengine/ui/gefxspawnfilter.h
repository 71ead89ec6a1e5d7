#pragma once

// Stops effects from being spawned far outside the current camera view: an effect whose
// sphere (at its position, radius 5 x its larger extent) misses the camera manager's current
// camera frustum is refused and counted. A disabled filter allows every spawn. Main thread.

#include <cstdint>

#include "engine/math/vector.h"

class GEFXSpawnFilter
{
public:
    // True allows the spawn.
    bool AllowSpawn(const Math::Vector3f& position, float extentA, float extentB);

    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool IsEnabled() const { return m_enabled; }
    uint32_t GetRejectedCount() const { return m_rejected; }

private:
    bool m_enabled = true;
    uint32_t m_rejected = 0;
};

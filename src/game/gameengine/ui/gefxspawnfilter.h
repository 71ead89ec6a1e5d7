#pragma once

// The game's effect spawn filter: stops effects from being spawned far outside the current
// camera view. An effect whose sphere (at its position, radius 5 x the larger of its |scale|
// and |length|) misses the camera manager's current camera frustum is refused and counted. A
// disabled filter, or one without a camera manager, allows every spawn. Main thread.

#include <cstdint>

#include "engine/math/matrix.h"
#include "engine/math/vector.h"
#include "shared/fx/fxobjectmanager.h"

class GEFXSpawnFilter : public FXObjectManagerInterface::SpawnFilterInterface
{
public:
    void SetEnabled(bool enabled) override { m_enabled = enabled; }
    void BeginFrame() override {}
    uint32_t GetCullCount() const override { return m_culled; }
    // The sphere test at the transform's position.
    bool ShouldSpawn(const FXType* type, const Math::Matrix43f& transform, float scale,
                     float length) override;

    // True allows the spawn.
    bool AllowSpawn(const Math::Vector3f& position, float extentA, float extentB);
    bool IsEnabled() const { return m_enabled; }

private:
    bool m_enabled = true;
    uint32_t m_culled = 0;
};

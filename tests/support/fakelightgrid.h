#pragma once

// A light grid for tests: one set of coefficients everywhere (or, with `positionInZero`, the
// sampled position in coefficient 0), regions searched as the real grid does, and a count of
// the samples taken.

#include <vector>

#include "engine/math/vector.h"
#include "shared/renderanim/lightgrid.h"

namespace testsupport
{
class FakeLightGrid : public LightGrid
{
public:
    uint32_t version = 1;
    const pm::Texture* lightmap = nullptr;
    const pm::Texture* terrainNormals = nullptr;
    std::vector<LightGridRegion> regions;
    Coefficients coefficients{};
    bool positionInZero = false;
    mutable int samples = 0;

    uint32_t GetVersion() const override { return version; }
    const pm::Texture* GetLightmapTexture() const override { return lightmap; }
    const pm::Texture* GetTerrainNormalsTexture() const override { return terrainNormals; }

    const LightGridRegion* FindNearestRegion(const Math::Vector3f& position) const override
    {
        const LightGridRegion* nearest = nullptr;
        float best = 0.0f;
        for (const LightGridRegion& region : regions)
        {
            const float d = Math::LengthSq(region.position - position);
            if (nearest == nullptr || d < best)
            {
                nearest = &region;
                best = d;
            }
        }
        return nearest;
    }

    void Sample(const Math::Vector3f& position, Coefficients& out) const override
    {
        ++samples;
        out = coefficients;
        if (positionInZero)
        {
            out[0] = position;
        }
    }
};
}  // namespace testsupport

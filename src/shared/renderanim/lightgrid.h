#pragma once

// The scene's light grid as the object lighting sees it: baked ambient light over the ground
// plane (nine RGB spherical-harmonic coefficients per cell), a light-map and a terrain-normals
// texture, and environment regions with a reflection map each. The scene views own the grid
// and its implementation; the light manager only reads it. Main thread.

#include <array>
#include <cstdint>

#include "engine/math/vector.h"

namespace pm
{
class Texture;
}

// One environment region: where it is and the reflection map it gives the objects near it.
struct LightGridRegion
{
    Math::Vector3f position;
    const pm::Texture* environmentMap = nullptr;
};

class LightGrid
{
public:
    // The nine coefficients, coefficient k at index k, channels r, g, b.
    using Coefficients = std::array<Math::Vector3f, 9>;

    virtual ~LightGrid() = default;

    // Changes whenever the grid's contents change; never 0 (0 means "never sampled" to its
    // readers).
    virtual uint32_t GetVersion() const = 0;
    // Null when the grid has none.
    virtual const pm::Texture* GetLightmapTexture() const = 0;
    virtual const pm::Texture* GetTerrainNormalsTexture() const = 0;

    // The region with the smallest squared (3D) distance to the position, the first of equals;
    // null when the grid has no region.
    virtual const LightGridRegion* FindNearestRegion(const Math::Vector3f& position) const = 0;
    // The bilinear blend of the four cells around the position (x and z clamped into the
    // grid's bounds); `out` is zeroed first.
    virtual void Sample(const Math::Vector3f& position, Coefficients& out) const = 0;
};

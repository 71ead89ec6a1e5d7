#pragma once

// The ground as the physics world reads it: the presentation's copy of the terrain's heights
// (the height mirror), never the simulation's terrain, whose heights deformation writes inside
// the simulation's steps. Positions are world x and z with y up, centred on the world origin.

#include <cstdint>

#include "engine/math/vector.h"

namespace Havok
{
// A plain height grid: heights[x + z * samplesX]; heights null when the ground keeps none.
struct PhysicsHeightGrid
{
    const float* heights = nullptr;
    int32_t samplesX = 0;
    int32_t samplesZ = 0;
};

class PhysicsGround
{
public:
    virtual ~PhysicsGround() = default;

    // World distance between neighbouring height samples.
    virtual float GetSampleSpacing() const = 0;
    // Ground height and unit normal at (x, z).
    virtual float GetHeightAndNormal(float x, float z, Math::Vector3f& normal) const = 0;
    // Spacing x (samples - 1) along x and along z.
    virtual float GetWorldWidth() const = 0;
    virtual float GetWorldLength() const = 0;
    // The heights in place (they must outlive a body made over them); none without a grid.
    virtual PhysicsHeightGrid GetHeightFieldData() const = 0;
};
}  // namespace Havok

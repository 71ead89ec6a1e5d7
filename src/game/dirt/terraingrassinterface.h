#pragma once

// The grass of the terrain as the presentation reaches it (TerrainVis::GetGrass): clearing
// the grass of a disc of the ground, reloading the grass types from their files and writing
// the blade texture for inspection. Its one implementation is Dirt::GrassManager (grass.h).
// Main thread.

#include "engine/math/vector.h"

class TerrainGrassInterface
{
public:
    virtual ~TerrainGrassInterface() = default;

    // Removes the grass of the cells within `radius` world units of `position` (x, z).
    virtual void ClearDisc(const Math::Vector2f& position, float radius) = 0;
    // Reloads the types and blades from their files (nothing while grass is disabled).
    virtual void Reload() = 0;
    // Writes the page texture of the blades to "SCREEN:blade_tp.tga".
    virtual void SaveTexture() = 0;
};

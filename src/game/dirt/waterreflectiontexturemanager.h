#pragma once

// The water reflection manager's settings as the terrain stores them: the three texture names,
// the two scalar settings and the switch. The textures, the reflection target and the wind's
// scrolling join it with the drawing of the water; until then every name is taken as given.

#include "game/dirt/terraindata.h"

namespace Dirt
{
class WaterReflectionTextureManager
{
public:
    const TerrainWaterSettings& GetSettings() const { return m_settings; }
    void SetSettings(const TerrainWaterSettings& settings) { m_settings = settings; }

private:
    TerrainWaterSettings m_settings;
};
}  // namespace Dirt

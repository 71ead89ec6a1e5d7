/*
 * Adapts the engine's SimTerrain to the queries of ImpassTerrain: each call is forwarded, and a
 * point counts as water when its surface kind is SK_Water. Only a reference is kept, so later
 * queries see later terrain changes.
 */
#include "game/gamemod/mod/impassterrain.h"

#include "engine/corvane/collision/simterrain.h"

namespace
{
class SimTerrainImpass final : public ImpassTerrain
{
public:
    explicit SimTerrainImpass(const SimTerrain& terrain) : m_terrain(terrain) {}

    float GetHeight(float x, float z) const override { return m_terrain.GetHeight(x, z); }
    bool IsWater(float x, float z) const override
    {
        return m_terrain.GetSurfaceKind(x, z) == SimTerrain::SK_Water;
    }
    float GetWaterHeight(float x, float z) const override { return m_terrain.GetWaterHeight(x, z); }

private:
    const SimTerrain& m_terrain;
};
}  // namespace

std::unique_ptr<ImpassTerrain> MakeImpassTerrain(const SimTerrain& terrain)
{
    return std::make_unique<SimTerrainImpass>(terrain);
}

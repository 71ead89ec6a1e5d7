#include "game/gamemod/mod/impassterrain.h"

#include "game/gamemod/mod/simterrain.h"

namespace
{
class SimTerrainImpass final : public ImpassTerrain
{
public:
    explicit SimTerrainImpass(const ModSimTerrain& terrain) : m_terrain(terrain) {}

    float GetHeight(float x, float z) const override { return m_terrain.GetHeight(x, z); }
    bool IsWater(float x, float z) const override { return m_terrain.IsWater(x, z); }
    float GetWaterHeight(float x, float z) const override { return m_terrain.GetWaterHeight(x, z); }

private:
    const ModSimTerrain& m_terrain;
};
}  // namespace

std::unique_ptr<ImpassTerrain> MakeImpassTerrain(const ModSimTerrain& terrain)
{
    return std::make_unique<SimTerrainImpass>(terrain);
}

#include "game/gamemod/mod/impassterrain.h"

#include <algorithm>
#include <cmath>

#include "game/gamemod/mod/simterrain.h"

namespace
{
class SimTerrainImpass final : public ImpassTerrain
{
public:
    explicit SimTerrainImpass(const SimTerrain& terrain) : m_terrain(terrain) {}

    float GetHeight(float x, float z) const override
    {
        return m_terrain.GetHeightField().GetInterpolatedHeight(x, z);
    }

    bool IsWater(float x, float z) const override
    {
        const Dirt::TerrainData* data = m_terrain.GetTerrainData();
        return data != nullptr && data->hasWaterHeights && GetWaterHeight(x, z) > GetHeight(x, z);
    }

    float GetWaterHeight(float x, float z) const override
    {
        const Dirt::TerrainData* data = m_terrain.GetTerrainData();
        if (data == nullptr || data->width == 0 || data->height == 0)
        {
            return 0.0f;
        }
        const HeightField& field = m_terrain.GetHeightField();
        return data->GetWaterHeightAtSample(Sample(x - field.GetMinX(), data->width),
                                            Sample(z - field.GetMinZ(), data->height));
    }

private:
    // The nearest sample, kept on the grid (NaN gives the first).
    static uint32_t Sample(float offset, uint32_t samples)
    {
        const float nearest = std::floor(offset + 0.5f);
        const float last = static_cast<float>(samples - 1);
        return !(nearest > 0.0f) ? 0u : static_cast<uint32_t>(std::min(nearest, last));
    }

    const SimTerrain& m_terrain;
};
}  // namespace

std::unique_ptr<ImpassTerrain> MakeImpassTerrain(const SimTerrain& terrain)
{
    return std::make_unique<SimTerrainImpass>(terrain);
}

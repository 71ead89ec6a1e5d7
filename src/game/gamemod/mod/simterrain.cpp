/*
 * Answers ground and water heights for the simulation from a height field at one-metre spacing.
 * The field is copied from a loaded terrain record or sized from the map's dimensions alone. The
 * record is kept only in the first case; it is the one source of water and is what gets written
 * back. Without it, writing makes a temporary flat record from the field's own sample counts.
 */
#include "game/gamemod/mod/simterrain.h"

#include <algorithm>
#include <cmath>

#include "game/dirt/terrainsavechunk.h"

namespace
{
// Samples for a side of `size` metres at one metre apart.
int32_t SamplesFor(uint32_t size)
{
    // A side of n metres needs n + 1 samples, so the size is capped one below the maximum before
    // the addition: 4 metres give 5 samples, and an oversized side gives exactly kMaxSamples.
    const uint32_t limit = static_cast<uint32_t>(HeightField::kMaxSamples - 1);
    return static_cast<int32_t>(std::min(size, limit)) + 1;
}

HeightField MakeHeightField(const Dirt::TerrainData& data)
{
    // The grid's spacing is 1 whatever the height field stored.
    HeightField field(static_cast<int32_t>(data.width), static_cast<int32_t>(data.height), 1.0f);
    for (uint32_t row = 0; row < data.height; ++row)
    {
        for (uint32_t column = 0; column < data.width; ++column)
        {
            field.SetHeightAt(static_cast<int32_t>(column), static_cast<int32_t>(row),
                              data.base.GetHeightAt(column, row));
        }
    }
    return field;
}
}  // namespace

ModSimTerrain::ModSimTerrain(uint32_t width, uint32_t length)
    : m_heightField(SamplesFor(width), SamplesFor(length), 1.0f)
{
}

// m_heightField is declared before m_data, so the copy reads the record before the pointer is
// moved away. Swapping the two members would dereference a null pointer.
ModSimTerrain::ModSimTerrain(std::unique_ptr<Dirt::TerrainData> data)
    : m_heightField(MakeHeightField(*data)), m_data(std::move(data))
{
}

ModSimTerrain::~ModSimTerrain() = default;

std::unique_ptr<ModSimTerrain> ModSimTerrain::Read(fs::Chunky& reader, bool loadWater)
{
    std::unique_ptr<Dirt::TerrainData> data = Dirt::LoadTerrain(reader, loadWater);
    return data == nullptr ? nullptr : std::make_unique<ModSimTerrain>(std::move(data));
}

void ModSimTerrain::Write(fs::Chunky& writer) const
{
    if (m_data != nullptr)
    {
        Dirt::SaveTerrain(writer, *m_data);
        return;
    }
    const std::unique_ptr<Dirt::TerrainData> flat = Dirt::TerrainData::MakeFlat(
        static_cast<uint32_t>(m_heightField.GetWidth()),
        static_cast<uint32_t>(m_heightField.GetHeight()), GetWidth(), GetLength());
    Dirt::SaveTerrain(writer, *flat);
}

uint32_t ModSimTerrain::NearestSample(float offset, uint32_t samples)
{
    const float nearest = std::floor(offset + 0.5f);
    const float last = static_cast<float>(samples - 1);
    // The negated comparison also sends NaN to sample 0. With 5 samples an offset of 2.5 gives
    // sample 3, and 9.2 is held at 4. The count must be at least 1, which GetWaterHeight checks
    // beforehand.
    return !(nearest > 0.0f) ? 0u : static_cast<uint32_t>(std::min(nearest, last));
}

float ModSimTerrain::GetWaterHeight(float x, float z) const
{
    if (m_data == nullptr || m_data->width == 0 || m_data->height == 0)
    {
        return 0.0f;
    }
    return m_data->GetWaterHeightAtSample(
        NearestSample(x - m_heightField.GetMinX(), m_data->width),
        NearestSample(z - m_heightField.GetMinZ(), m_data->height));
}

bool ModSimTerrain::IsWater(float x, float z) const
{
    return m_data != nullptr && m_data->hasWaterHeights && GetWaterHeight(x, z) > GetHeight(x, z);
}

float ModSimTerrain::GetHeightWithWater(float x, float z) const
{
    return IsWater(x, z) ? GetWaterHeight(x, z) : GetHeight(x, z);
}

/*
 * Presents one borrowed HeightFieldData as a height field that can be read and changed. Heights
 * and level bytes share the same row-major index, while normals are worked out from the current
 * heights on each request, so nothing needs refreshing after a height is written. Both normal
 * helpers wrap their source in an accessor and share one calculation.
 */
#include "game/dirt/heightfield.h"

#include <algorithm>
#include <cstddef>

#include "game/dirt/heightaccessor.h"

namespace Dirt
{
namespace
{
size_t IndexOf(const HeightFieldData& data, int32_t column, int32_t row)
{
    return static_cast<size_t>(row) * data.width + static_cast<size_t>(column);
}
}  // namespace

HeightFieldInterface::~HeightFieldInterface() = default;

HeightFieldFlatImp::HeightFieldFlatImp(HeightFieldData* data) : m_data(data) {}

uint32_t HeightFieldFlatImp::GetWidth() const
{
    return m_data->width;
}

uint32_t HeightFieldFlatImp::GetHeight() const
{
    return m_data->height;
}

float HeightFieldFlatImp::GetSpacing() const
{
    return m_data->spacing;
}

void HeightFieldFlatImp::SetHeightAt(int32_t column, int32_t row, float value)
{
    m_data->heights[IndexOf(*m_data, column, row)] = value;
}

float HeightFieldFlatImp::GetHeightAt(int32_t column, int32_t row) const
{
    return m_data->heights[IndexOf(*m_data, column, row)];
}

Math::Vector3f& HeightFieldFlatImp::GetNormalAt(Math::Vector3f& out, int32_t column,
                                                int32_t row) const
{
    out = {0.0f, 1.0f, 0.0f};
    out = SampleNormal(*m_data, column, row);
    return out;
}

// A sample with no level reads as -1, so any level from 0 up replaces it. An equal level is not
// stored again and gives false.
bool HeightFieldFlatImp::RaiseLevel(int32_t column, int32_t row, int32_t level)
{
    if (GetLevel(column, row) < level)
    {
        SetLevel(column, row, level);
        return true;
    }
    return false;
}

void HeightFieldFlatImp::SetLevel(int32_t column, int32_t row, int32_t level)
{
    // Only the low eight bits are kept, so levels must stay within 0 to 254: 255 is the mark for
    // no level and would read back as -1.
    m_data->levels[IndexOf(*m_data, column, row)] = static_cast<uint8_t>(level);
}

void HeightFieldFlatImp::ClearLevel(int32_t column, int32_t row)
{
    m_data->levels[IndexOf(*m_data, column, row)] = HeightFieldData::kNoLevel;
}

int32_t HeightFieldFlatImp::GetLevel(int32_t column, int32_t row) const
{
    const uint8_t level = m_data->levels[IndexOf(*m_data, column, row)];
    return level == HeightFieldData::kNoLevel ? -1 : level;
}

void HeightFieldFlatImp::ClearLevels()
{
    std::fill(m_data->levels.begin(), m_data->levels.end(), HeightFieldData::kNoLevel);
}

Math::Vector3f SampleNormal(const HeightFieldData& data, int32_t column, int32_t row)
{
    const HeightFieldAccessor accessor(&data);
    return SampleNormal(accessor, data.spacing, column, row);
}

// The slopes use the `spacing` passed in; the field's own spacing is not consulted. The accessor
// lives only for this call, and each height read goes through the field's virtual GetHeightAt.
Math::Vector3f SampleNormal(const HeightFieldInterface& field, float spacing, int32_t column,
                            int32_t row)
{
    const HeightFieldInterfaceAccessor accessor(&field);
    return SampleNormal(accessor, spacing, column, row);
}
}  // namespace Dirt

/*
 * Lets algorithms read heights the same way from a plain data block, a height field or a collision
 * object. The accessors borrow their source and fetch on each call, so a height changed there
 * shows in the next read, and the source must outlive them. The range scan and the normal
 * calculation see the source through this interface alone.
 */
#include "game/dirt/heightaccessor.h"

#include <cstddef>

#include "engine/math/scalar.h"
#include "game/dirt/heightcollision.h"
#include "game/dirt/heightfield.h"

namespace Dirt
{
HeightAccessor::~HeightAccessor() = default;

uint32_t HeightFieldAccessor::GetWidth() const
{
    return m_data->width;
}

uint32_t HeightFieldAccessor::GetHeight() const
{
    return m_data->height;
}

float HeightFieldAccessor::GetSpacing() const
{
    return m_data->spacing;
}

float HeightFieldAccessor::GetHeightAt(int32_t column, int32_t row) const
{
    // Widened before the multiplication, so the index is formed in size_t; with width 513, row 2
    // and column 3 give 1029.
    return m_data->heights[static_cast<size_t>(row) * m_data->width + static_cast<size_t>(column)];
}

uint32_t HeightFieldInterfaceAccessor::GetWidth() const
{
    return m_field->GetWidth();
}

uint32_t HeightFieldInterfaceAccessor::GetHeight() const
{
    return m_field->GetHeight();
}

float HeightFieldInterfaceAccessor::GetSpacing() const
{
    return m_field->GetSpacing();
}

float HeightFieldInterfaceAccessor::GetHeightAt(int32_t column, int32_t row) const
{
    return m_field->GetHeightAt(column, row);
}

uint32_t HeightAccessor_HCI::GetWidth() const
{
    return m_collision->GetWidth();
}

uint32_t HeightAccessor_HCI::GetHeight() const
{
    return m_collision->GetHeight();
}

float HeightAccessor_HCI::GetSpacing() const
{
    // The collision interface offers no spacing, so the value given at construction answers.
    return m_spacing;
}

float HeightAccessor_HCI::GetHeightAt(int32_t column, int32_t row) const
{
    return m_collision->GetSampleHeight({column, row, true});
}

HeightRange GetHeightRange(const HeightAccessor& accessor, const SampleRect& rect)
{
    const int32_t width = static_cast<int32_t>(accessor.GetWidth());
    const int32_t height = static_cast<int32_t>(accessor.GetHeight());
    const auto inside = [](int32_t value, int32_t size) { return value >= 0 && value < size; };
    // An inverted rectangle holds no sample: it has no range either.
    if (width == 0 || height == 0 || !inside(rect.x0, width) || !inside(rect.x1, width) ||
        !inside(rect.z0, height) || !inside(rect.z1, height) || rect.x1 < rect.x0 ||
        rect.z1 < rect.z0)
    {
        return {};
    }
    // Starting from an inverted range makes the first ordinary height set both ends. That needs
    // two separate tests below: a single sample of 5 must become minimum and maximum alike. A NaN
    // height fails both and changes nothing.
    HeightRange range{true, Math::kMaxFloat, -Math::kMaxFloat};
    for (int32_t z = rect.z0; z <= rect.z1; ++z)
    {
        for (int32_t x = rect.x0; x <= rect.x1; ++x)
        {
            const float value = accessor.GetHeightAt(x, z);
            if (value < range.minimum)
            {
                range.minimum = value;
            }
            if (value > range.maximum)
            {
                range.maximum = value;
            }
        }
    }
    return range;
}

Math::Vector3f SampleNormal(const HeightAccessor& accessor, float spacing, int32_t column,
                            int32_t row)
{
    const int32_t lastColumn = static_cast<int32_t>(accessor.GetWidth()) - 1;
    const int32_t lastRow = static_cast<int32_t>(accessor.GetHeight()) - 1;
    // Each flag is both the step to a neighbour and the switch for its share of the span. At
    // column 0 `left` is 0, so the sample itself stands in for the missing neighbour and xSpan is
    // one spacing.
    const int32_t left = column > 0 ? 1 : 0;
    const int32_t right = column < lastColumn ? 1 : 0;
    const int32_t down = row > 0 ? 1 : 0;
    const int32_t up = row < lastRow ? 1 : 0;
    const float xSpan = (left != 0 ? spacing : 0.0f) + (right != 0 ? spacing : 0.0f);
    const float zSpan = (down != 0 ? spacing : 0.0f) + (up != 0 ? spacing : 0.0f);
    const float dx =
        accessor.GetHeightAt(column + right, row) - accessor.GetHeightAt(column - left, row);
    const float dz =
        accessor.GetHeightAt(column, row + up) - accessor.GetHeightAt(column, row - down);
    // This is (-dx / xSpan, 1, -dz / zSpan) scaled by xSpan * zSpan, which avoids dividing by the
    // spans. Inside a field with spacing 2, dx = 4 and dz = 0 give (-16, 16, 0), or about (-0.71,
    // 0.71, 0) as a unit vector. Both spans must be nonzero, hence at least two samples each way,
    // or the length is 0.
    const Math::Vector3f n{-dx * zSpan, zSpan * xSpan, -dz * xSpan};
    const float length = Math::SqrtF(n.x * n.x + n.y * n.y + n.z * n.z);
    return {n.x / length, n.y / length, n.z / length};
}
}  // namespace Dirt

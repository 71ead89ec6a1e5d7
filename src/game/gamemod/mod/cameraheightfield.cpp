/*
 * Samples the terrain into a regular grid centred on the origin and answers height and line
 * queries from that copy. Generate fills the grid, and later terrain changes show only after it
 * runs again. Height lookups interpolate within one cell; the crossing search compares such
 * heights with a segment's ends, and the projection walks a line in short segments through that
 * search. Outside the grid the height reads as 0, so callers that care must test the bounds first.
 */
#include "game/gamemod/mod/cameraheightfield.h"

#include <algorithm>
#include <cmath>

#include "engine/corvane/collision/collisionsystem.h"

namespace
{
constexpr int32_t kMaxSamples = 4097;

int32_t SamplesFor(float size)
{
    const float intervals = std::floor(size / CameraHeightField::kSpacing);
    // Written as a negation so that NaN also gets the minimum of two samples, which interpolation
    // needs to form a cell.
    if (!(intervals >= 1.0f))
    {
        return 2;
    }
    // One more sample than intervals: size 10 gives 2 intervals and 3 samples. Capping before the
    // cast keeps a huge size within int32_t.
    return static_cast<int32_t>(std::min(intervals + 1.0f, static_cast<float>(kMaxSamples)));
}
}  // namespace

void CameraHeightField::Generate(const CollisionSystem& collision, float width, float length)
{
    m_columns = SamplesFor(width);
    m_rows = SamplesFor(length);
    // Derived from the sample count and not from the width, so the grid stays centred: width 10
    // gives samples at -4, 0 and 4, leaving a metre uncovered on each side.
    m_minX = -0.5f * static_cast<float>(m_columns - 1) * kSpacing;
    m_minZ = -0.5f * static_cast<float>(m_rows - 1) * kSpacing;
    m_heights.resize(static_cast<size_t>(m_columns) * static_cast<size_t>(m_rows));
    for (int32_t row = 0; row < m_rows; ++row)
    {
        const float z = m_minZ + static_cast<float>(row) * kSpacing;
        for (int32_t column = 0; column < m_columns; ++column)
        {
            const float x = m_minX + static_cast<float>(column) * kSpacing;
            m_heights[static_cast<size_t>(row) * static_cast<size_t>(m_columns) +
                      static_cast<size_t>(column)] =
                collision.QueryTerrainHeight(x, z, CollisionSystem::QT_All);
        }
    }
}

SimTerrainDebugOverlaySource CameraHeightField::GetDebugGrid() const
{
    SimTerrainDebugOverlaySource grid;
    if (m_heights.empty())
    {
        return grid;
    }
    // Points into m_heights without copying, so the grid must not outlive this object.
    grid.heights = m_heights.data();
    grid.columns = static_cast<uint32_t>(m_columns);
    grid.rows = static_cast<uint32_t>(m_rows);
    grid.box.minimum = {m_minX, 0.0f, m_minZ};
    grid.box.maximum = {m_minX + static_cast<float>(m_columns - 1) * kSpacing, 0.0f,
                        m_minZ + static_cast<float>(m_rows - 1) * kSpacing};
    // The vertical range starts at 0 and only widens, so heights from 5 to 9 give a box from 0 to
    // 9.
    for (const float height : m_heights)
    {
        grid.box.minimum.y = std::min(grid.box.minimum.y, height);
        grid.box.maximum.y = std::max(grid.box.maximum.y, height);
    }
    return grid;
}

bool CameraHeightField::IsInside(float x, float z) const
{
    if (m_heights.empty())
    {
        return false;
    }
    const float maxX = m_minX + static_cast<float>(m_columns - 1) * kSpacing;
    const float maxZ = m_minZ + static_cast<float>(m_rows - 1) * kSpacing;
    return x >= m_minX && x <= maxX && z >= m_minZ && z <= maxZ;
}

float CameraHeightField::HeightAt(float x, float z, float offset) const
{
    if (!IsInside(x, z))
    {
        return 0.0f;
    }
    const float fx = (x - m_minX) / kSpacing;
    const float fz = (z - m_minZ) / kSpacing;
    // A point on the far edge belongs to the last cell. With 3 columns, x = 4 gives fx = 2, which
    // is clamped to column 1 with tx = 1, so column + 1 stays in range.
    const int32_t column = std::min(static_cast<int32_t>(fx), m_columns - 2);
    const int32_t row = std::min(static_cast<int32_t>(fz), m_rows - 2);
    const float tx = fx - static_cast<float>(column);
    const float tz = fz - static_cast<float>(row);
    const auto at = [this](int32_t c, int32_t r)
    {
        return m_heights[static_cast<size_t>(r) * static_cast<size_t>(m_columns) +
                         static_cast<size_t>(c)];
    };
    const float near = at(column, row) + (at(column + 1, row) - at(column, row)) * tx;
    const float far = at(column, row + 1) + (at(column + 1, row + 1) - at(column, row + 1)) * tx;
    return near + (far - near) * tz + offset;
}

float CameraHeightField::Above(const Math::Vector3f& point) const
{
    return point.y - HeightAt(point.x, point.z);
}

bool CameraHeightField::FindCrossing(const Math::Vector3f& start, const Math::Vector3f& end,
                                     Math::Vector3f& crossing) const
{
    // A point exactly on the field counts as above. Only the ends are compared, so a segment that
    // passes through a ridge and out again reports no crossing.
    const bool startAbove = Above(start) >= 0.0f;
    if (startAbove == (Above(end) >= 0.0f))
    {
        return false;
    }
    Math::Vector3f low = start;
    Math::Vector3f high = end;
    // low stays on the start's side and high on the other. Sixteen halvings shrink a 4 metre
    // segment to about 0.00006 metres.
    for (int i = 0; i < kCrossingHalvings; ++i)
    {
        const Math::Vector3f middle{0.5f * (low.x + high.x), 0.5f * (low.y + high.y),
                                    0.5f * (low.z + high.z)};
        if ((Above(middle) >= 0.0f) == startAbove)
        {
            low = middle;
        }
        else
        {
            high = middle;
        }
    }
    crossing =
        Math::Vector3f{0.5f * (low.x + high.x), 0.5f * (low.y + high.y), 0.5f * (low.z + high.z)};
    return true;
}

Math::Vector3f CameraHeightField::ProjectAlong(const Math::Vector3f& direction,
                                               const Math::Vector3f& point) const
{
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y +
                                   direction.z * direction.z);
    // Rejecting a zero or NaN length here protects the divisions below.
    if (m_heights.empty() || !(length > 0.0f) || Above(point) == 0.0f)
    {
        return point;
    }
    // Walk the line a sample spacing at a time across the grid and halve the first step that
    // crosses the field.
    const float step = kSpacing / length;
    // In units of the direction's length, like step: a direction of length 2 gets step 2, which is
    // 4 metres. Columns plus rows exceeds the grid's diagonal, enough to cross it from any point
    // inside.
    const float reach = (static_cast<float>(m_columns + m_rows) * kSpacing) / length;
    Math::Vector3f from = point;
    for (float t = step; t <= reach + step; t += step)
    {
        const Math::Vector3f to{point.x + direction.x * t, point.y + direction.y * t,
                                point.z + direction.z * t};
        Math::Vector3f crossing;
        // Both ends must be inside, since the 0 read outside would fake a crossing at the border.
        // A line that starts outside can still enter and hit later.
        if (IsInside(from.x, from.z) && IsInside(to.x, to.z) && FindCrossing(from, to, crossing))
        {
            return crossing;
        }
        from = to;
    }
    return point;
}
